// The page's program: the two folders, the game, then the page is told that it has ended.
#include <emscripten.h>
#include <sys/stat.h>

#include "platform/common/files.h"
#include "platform/web/web_backend.h"
#include "shell/shell.h"

// clang-format off
EM_JS(void, VornaEnded, (int status), { Module.vornaEnded(status); });
// clang-format on

int main() {
    // Emscripten's processes start with a mask that takes every permission from a new file, so
    // a file the game writes could not be read back; the mask of an ordinary login instead.
    ::umask(022);
    // The data is preloaded into /vorna; the player's folder is the one the page keeps in
    // IndexedDB, given its first vorna.ini and vorna.scr on the first visit.
    ChooseFolders("", "/vorna", "/player");
    const int status = RunVorna();
    web::ShowFrame();  // the text console the game leaves behind
    VornaEnded(status);
    return status;
}
