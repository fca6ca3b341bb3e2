// The end-to-end run's measuring tool: colours of screenshot pixels against a palette file, and
// tones found in a raw recording of the speaker (16-bit mono, 48 kHz).
//
//   vorna-probe pixel SHOT.png X Y                 prints "R G B"
//   vorna-probe colour PALETTE.pal INDEX           prints the entry as the display shows it
//   vorna-probe count SHOT.png X0 Y0 X1 Y1 PALETTE.pal FIRST LAST
//                                                  how many game pixels of the rectangle (in
//                                                  320 x 200 coordinates, found in the shot's
//                                                  4:3 picture) show one of the entries
//                                                  FIRST..LAST
//   vorna-probe size SHOT.png                      prints "WIDTH HEIGHT"
//   vorna-probe tones RECORDING.raw HERTZ          the stretches where HERTZ sounds alone
//   vorna-probe peak RECORDING.raw                 the largest sample, as its magnitude
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pc/dac.h"
#include "platform/pc/picture_rect.h"

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

Picture ReadPng(const char* path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "vorna-probe: cannot read %s\n", path);
        std::exit(2);
    }
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "vorna-probe: cannot decode %s\n", path);
        std::exit(2);
    }
    return picture;
}

std::vector<uint8_t> ReadBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vorna-probe: cannot read %s\n", path);
        std::exit(2);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t EntryColour(const std::vector<uint8_t>& palette, int index) {
    if (palette.size() < 768 || index < 0 || index > 255) {
        std::fprintf(stderr, "vorna-probe: no palette entry %d\n", index);
        std::exit(2);
    }
    return pc::DacColour(&palette[static_cast<size_t>(index) * 3]) & 0xFFFFFF;
}

uint32_t PixelColour(const Picture& picture, int x, int y) {
    const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
    return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
}

// Game pixels x0..x1, y0..y1 (of the 320 x 200 frame), each looked at in the middle of where
// the 4:3 picture of the shot shows it; counts those that show one of the entries.
int CountMatches(const Picture& picture, int x0, int y0, int x1, int y1,
                 const std::vector<uint8_t>& palette, int first, int last) {
    std::vector<uint32_t> wanted;
    for (int i = first; i <= last; ++i) {
        wanted.push_back(EntryColour(palette, i));
    }
    const pc::Rect shown = pc::PictureRect(picture.width, picture.height);
    int matches = 0;
    for (int y = std::max(0, y0); y <= std::min(199, y1); ++y) {
        for (int x = std::max(0, x0); x <= std::min(319, x1); ++x) {
            const int px = shown.x + static_cast<int>((x + 0.5) * shown.w / 320.0);
            const int py = shown.y + static_cast<int>((y + 0.5) * shown.h / 200.0);
            const uint32_t colour = PixelColour(picture, px, py);
            for (uint32_t w : wanted) {
                if (colour == w) {
                    ++matches;
                    break;
                }
            }
        }
    }
    return matches;
}

// Windows of two cycles where one frequency carries most of the power (a square wave's
// fundamental holds 81 % of it) and the level is well above silence.
int FindTones(const std::vector<uint8_t>& bytes, int hertz) {
    const double rate = 48000.0;
    std::vector<double> x(bytes.size() / 2);
    for (size_t i = 0; i < x.size(); ++i) {
        const auto sample = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        x[i] = sample / 32768.0;
    }
    const auto window = static_cast<size_t>(std::lround(2.0 * rate / hertz));
    const size_t hop = std::max<size_t>(1, window / 4);
    int stretches = 0;
    bool inside = false;
    size_t began = 0;
    for (size_t at = 0; at + window <= x.size(); at += hop) {
        double re = 0.0;
        double im = 0.0;
        double power = 0.0;
        double mean = 0.0;
        for (size_t i = 0; i < window; ++i) {
            mean += x[at + i];
        }
        mean /= static_cast<double>(window);
        for (size_t i = 0; i < window; ++i) {
            const double v = x[at + i] - mean;
            const double angle = 2.0 * M_PI * hertz * static_cast<double>(i) / rate;
            re += v * std::cos(angle);
            im += v * std::sin(angle);
            power += v * v;
        }
        const double tonePower = 2.0 * (re * re + im * im) / static_cast<double>(window);
        const double rms = std::sqrt(power / static_cast<double>(window));
        const bool found = rms > 0.05 && tonePower > 0.6 * power;
        if (found && !inside) {
            began = at;
        }
        if (!found && inside) {
            ++stretches;
            std::printf("%d Hz at %.3f s for about %.1f ms\n", hertz, began / rate,
                        (at - hop + window - began) / rate * 1000.0);
        }
        inside = found;
    }
    if (inside) {
        ++stretches;
        std::printf("%d Hz at %.3f s to the end\n", hertz, began / rate);
    }
    return stretches;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: vorna-probe pixel SHOT X Y | colour PAL INDEX |\n"
                 "       count SHOT X0 Y0 X1 Y1 PAL FIRST LAST | tones RAW HERTZ | peak RAW\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    if (command == "pixel" && argc == 5) {
        const Picture picture = ReadPng(argv[2]);
        const int x = std::atoi(argv[3]);
        const int y = std::atoi(argv[4]);
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
            return 2;
        }
        const uint32_t c = PixelColour(picture, x, y);
        std::printf("%u %u %u\n", c >> 16, (c >> 8) & 0xFF, c & 0xFF);
        return 0;
    }
    if (command == "size" && argc == 3) {
        const Picture picture = ReadPng(argv[2]);
        std::printf("%d %d\n", picture.width, picture.height);
        return 0;
    }
    if (command == "colour" && argc == 4) {
        const uint32_t c = EntryColour(ReadBytes(argv[2]), std::atoi(argv[3]));
        std::printf("%u %u %u\n", c >> 16, (c >> 8) & 0xFF, c & 0xFF);
        return 0;
    }
    if (command == "count" && argc == 10) {
        const Picture picture = ReadPng(argv[2]);
        std::printf("%d\n", CountMatches(picture, std::atoi(argv[3]), std::atoi(argv[4]),
                                         std::atoi(argv[5]), std::atoi(argv[6]), ReadBytes(argv[7]),
                                         std::atoi(argv[8]), std::atoi(argv[9])));
        return 0;
    }
    if (command == "tones" && argc == 4) {
        const int found = FindTones(ReadBytes(argv[2]), std::atoi(argv[3]));
        std::printf("%d\n", found);
        return 0;
    }
    if (command == "peak" && argc == 3) {
        const std::vector<uint8_t> bytes = ReadBytes(argv[2]);
        int peak = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto sample = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        std::printf("%d\n", peak);
        return 0;
    }
    return Usage();
}
