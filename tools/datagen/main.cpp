// vorna-data DIR [--icons ICONDIR]: writes every data file of the game into DIR, and the
// desktop's icons into ICONDIR.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "datagen/art.h"
#include "datagen/datagen.h"

void WriteDataFile(const std::string& directory, const std::string& name,
                   std::string_view content) {
    const std::string path = directory + "/" + name;
    // A file that already holds these bytes is left alone, so a rebuild leaves its date.
    std::ifstream old(path, std::ios::binary);
    if (old) {
        std::string present((std::istreambuf_iterator<char>(old)),
                            std::istreambuf_iterator<char>());
        if (present == content) {
            return;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "vorna-data: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

bool DataFileExists(const std::string& directory, const std::string& name) {
    struct stat info {};
    return ::stat((directory + "/" + name).c_str(), &info) == 0;
}

int main(int argc, char** argv) {
    // The icons go to a folder of their own: they belong to the desktop, not to the game.
    // The page's icons for phones, likewise (a phone shapes them itself).
    const bool icons = argc >= 4 && std::string(argv[2]) == "--icons";
    const bool phoneIcons = argc == 6 && icons && std::string(argv[4]) == "--phone-icons";
    if (argc != 2 && !(argc == 4 && icons) && !phoneIcons) {
        std::fprintf(stderr,
                     "usage: vorna-data DIRECTORY [--icons ICON_DIRECTORY "
                     "[--phone-icons PAGE_ICON_DIRECTORY]]\n");
        return 2;
    }
    const std::string directory = argv[1];
    ::mkdir(directory.c_str(), 0755);
    WriteStartPalette(directory);
    WritePieceShapes(directory);
    WritePlayerFiles(directory);
    WriteTitleScreens(directory);
    WriteInfoScreens(directory);
    WriteSaverPicture(directory);
    WriteLevelPictures(directory);
    if (icons) {
#ifdef VORNA_DATAGEN_ICONS
        WriteIcons(directory, argv[3]);
        if (phoneIcons) {
            WritePhoneIcons(argv[5]);
        }
#else
        std::fprintf(stderr, "vorna-data: built without libpng, no icons\n");
        return 1;
#endif
    }
    return 0;
}
