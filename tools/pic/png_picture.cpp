// Pictures as indexed PNG images, both ways, through libpng.
#include "pic/png_picture.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Converts between a Picture and an indexed PNG whose pixel bytes are the picture's own indices.
// ToPng gathers palettes and row pointers for WriteIndexedPng; FromPng lets ReadIndexedPng fill a
// PngContent and the picture's rows, then checks the format and rebuilds the palette. The raw
// palette bytes travel in the chunk named here, because the visible PNG palette cannot carry them
// exactly. The two helpers own the libpng structs, while their callers open and close the file.
constexpr png_byte kChunkName[5] = {'v', 'r', 'P', 'L', '\0'};

// What a PNG brings along; filled by ReadIndexedPng.
struct PngContent {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colourType = 0;
    int paletteSize = 0;
    png_color palette[256] = {};
    bool hasChunk = false;
    uint8_t chunk[kPaletteBytes] = {};
    std::vector<uint8_t> pixels;  // width x height indices, only for indexed images
    char problem[200] = {};
};

// libpng requires its error handler not to return, so this saves the message in the PngContent
// given as error pointer and jumps back to the setjmp in ReadIndexedPng.
void OnPngError(png_structp png, png_const_charp message) {
    auto* content = static_cast<PngContent*>(png_get_error_ptr(png));
    std::snprintf(content->problem, sizeof content->problem, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Only plain data lives in this function, so leaving it by the error jump skips no destructor.
bool ReadIndexedPng(FILE* file, PngContent& content, std::vector<png_bytep>& rows) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &content, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(content.problem, sizeof content.problem, "out of memory");
        return false;
    }
    // png and info are set before this point and not changed after it, so they still hold their
    // values when an error jumps back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    // Must precede png_read_info, or libpng would drop the unknown chunk while reading the header.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kChunkName, 1);
    png_read_info(png, info);
    int bitDepth = 0;
    png_get_IHDR(png, info, &content.width, &content.height, &bitDepth, &content.colourType,
                 nullptr, nullptr, nullptr);
    if (content.colourType != PNG_COLOR_TYPE_PALETTE || content.width != kPictureWidth ||
        content.height != kPictureHeight) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;  // the caller names what is wrong
    }
    png_colorp palette = nullptr;
    if (png_get_PLTE(png, info, &palette, &content.paletteSize) & PNG_INFO_PLTE) {
        std::memcpy(content.palette, palette, sizeof(png_color) * content.paletteSize);
    }
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(png, info, &chunks);
    for (int i = 0; i < count; ++i) {
        // Only chunks ahead of the image data are known by now; a chunk of another length is
        // passed over, and of several matches the last one counts.
        if (std::memcmp(chunks[i].name, kChunkName, 4) == 0 && chunks[i].size == kPaletteBytes) {
            content.hasChunk = true;
            std::memcpy(content.chunk, chunks[i].data, kPaletteBytes);
        }
    }
    // Images of 1, 2 or 4 bits a pixel are spread out to one byte an index.
    png_set_packing(png);
    png_read_update_info(png, info);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool WriteIndexedPng(FILE* file, const png_color* palette, const uint8_t* chunk,
                     std::vector<png_bytep>& rows, char* problem) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(problem, 200, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::snprintf(problem, 200, "cannot write the PNG");
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kPictureWidth, kPictureHeight, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 256);
    // The capital last letter of the chunk name marks it unsafe to copy, and libpng writes such a
    // chunk only when told to keep it.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kChunkName, 1);
    png_unknown_chunk unknown{};
    std::memcpy(unknown.name, kChunkName, 5);
    unknown.data = const_cast<png_bytep>(chunk);
    unknown.size = kPaletteBytes;
    // Places the chunk between palette and image data, where ReadIndexedPng looks for it.
    unknown.location = PNG_HAVE_PLTE;
    png_set_unknown_chunks(png, info, &unknown, 1);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

uint8_t EightBits(uint8_t sixBits) {
    // Rounds to the nearest value: 32 gives 8191 / 63 = 130. Input above 63 would not fit the byte
    // (64 gives 259), so callers mask with 63 first.
    return static_cast<uint8_t>((sixBits * 255 + 31) / 63);
}

uint8_t SixBits(uint8_t eightBits) {
    // 130 gives 8317 / 255 = 32, the value EightBits started from.
    return static_cast<uint8_t>((eightBits * 63 + 127) / 255);
}

std::string ToPng(const std::string& directory, const std::string& name,
                  const std::string& pngPath) {
    Picture picture;
    std::string problem = ReadPicture(directory, name, picture);
    if (!problem.empty()) {
        return problem;
    }
    uint8_t start[256][3] = {};
    problem = ReadPaletteFile(directory + "/vorna.pal", start);
    if (!problem.empty()) {
        return problem;
    }
    png_color shown[256] = {};
    for (int i = 0; i < 256; ++i) {
        // The display uses the low six bits of what is written to it, as the VGA does.
        const uint8_t* c = i < 40 ? start[i] : picture.palette[i];
        shown[i] = {EightBits(c[0] & 63), EightBits(c[1] & 63), EightBits(c[2] & 63)};
    }
    // Unmasked bytes, including entries 0..39 that the PNG palette shows from vorna.pal instead.
    const std::string paletteFile = PaletteFileBytes(picture.palette);
    std::vector<png_bytep> rows(kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y) {
        rows[y] = picture.pixels[y];
    }
    FILE* file = std::fopen(pngPath.c_str(), "wb");
    if (!file) {
        return "cannot write " + pngPath;
    }
    char failure[200] = {};
    const bool written = WriteIndexedPng(
        file, shown, reinterpret_cast<const uint8_t*>(paletteFile.data()), rows, failure);
    // fclose comes first so that it runs even after a failed write; it can itself fail when
    // flushing the last buffered bytes.
    if (std::fclose(file) != 0 || !written) {
        return failure[0] ? std::string(failure) : "cannot write " + pngPath;
    }
    return "";
}

std::string FromPng(const std::string& pngPath, const std::string& directory,
                    const std::string& name) {
    FILE* file = std::fopen(pngPath.c_str(), "rb");
    if (!file) {
        return "cannot read " + pngPath;
    }
    PngContent content;
    Picture picture;
    content.pixels.resize(static_cast<size_t>(kPictureWidth) * kPictureHeight);
    std::vector<png_bytep> rows(kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y) {
        rows[y] = picture.pixels[y];
    }
    const bool read = ReadIndexedPng(file, content, rows);
    std::fclose(file);
    if (!read) {
        return pngPath + " is not a readable PNG image (" + content.problem + ")";
    }
    if (content.colourType != PNG_COLOR_TYPE_PALETTE) {
        return pngPath + " has no palette: a picture must be an indexed image of 256 colours";
    }
    if (content.width != kPictureWidth || content.height != kPictureHeight) {
        return pngPath + " is " + std::to_string(content.width) + " x " +
               std::to_string(content.height) + " pixels; a picture is 320 x 200";
    }
    for (int i = 0; i < 256; ++i) {
        // A PNG may hold fewer than 256 colours; the rest count as black.
        const png_color c = i < content.paletteSize ? content.palette[i] : png_color{0, 0, 0};
        const uint8_t* kept = content.chunk + 3 * i;
        const bool unchanged = content.hasChunk && c.red == EightBits(kept[0] & 63) &&
                               c.green == EightBits(kept[1] & 63) &&
                               c.blue == EightBits(kept[2] & 63);
        // Converting back would lose the top two bits: a kept byte 96 is shown as 96 & 63 = 32,
        // thus 130, and SixBits(130) gives 32, not 96. Entries below 40 skip the comparison
        // because the PNG shows vorna.pal's colours there.
        if (content.hasChunk && (i < 40 || unchanged)) {
            std::memcpy(picture.palette[i], kept, 3);
        } else {
            picture.palette[i][0] = SixBits(c.red);
            picture.palette[i][1] = SixBits(c.green);
            picture.palette[i][2] = SixBits(c.blue);
        }
    }
    return WritePicture(directory, name, picture);
}
