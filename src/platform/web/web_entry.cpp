// The page's program: the player's saved files into place, the game, then the page is told
// that it has ended.
#include <emscripten.h>
#include <unistd.h>

#include "platform/web/web_backend.h"
#include "shell/shell.h"

// clang-format off
EM_JS(void, VornaRestorePlayerFiles, (), { Module.vornaRestorePlayerFiles(); });
EM_JS(void, VornaEnded, (int status), { Module.vornaEnded(status); });
// clang-format on

int main() {
    // The data is preloaded into /vorna; the game opens its files by bare name there.
    if (chdir("/vorna") != 0) {
        return 1;
    }
    VornaRestorePlayerFiles();
    const int status = RunVorna();
    web::ShowFrame();  // the text console the game leaves behind
    VornaEnded(status);
    return status;
}
