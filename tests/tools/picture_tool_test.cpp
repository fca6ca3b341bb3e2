// The picture tool: pictures to indexed PNG images and back, and the images it refuses.
#include "support/fixture.h"

#ifdef VORNA_PICTURE_TOOL

#include <png.h>
#include <sys/wait.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/version.h"
#include "pic/png_picture.h"

namespace {

// An image as a test writes or reads it: indices, or grey or RGB samples, with its palette.
struct TestImage {
    // The defaults are the size and kind that frompng accepts, so a test sets only what should
    // differ; the palette and samples start empty and must be filled to suit.
    int width = 320;
    int height = 200;
    int colourType = PNG_COLOR_TYPE_PALETTE;
    int bitDepth = 8;
    std::vector<png_color> palette;
    std::vector<uint8_t> samples;  // rows of width x channels bytes, one byte per index
    std::vector<uint8_t> chunk;    // the picture palette chunk, empty when there is none
};

// Covers the palette, grey and RGB types used in these tests. SaveImage derives its row stride
// from this, so a type with alpha would need a case of its own here first.
int Channels(int colourType) {
    return colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
}

// Uses libpng's low-level writer so that a test decides the colour type, bit depth and chunk
// itself. The result is false when the file cannot be opened, libpng reports an error or the final
// close fails.
bool SaveImage(const std::string& path, const TestImage& image) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero.
    // It has to be set before the calls below, and both the writer and the file are released here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty()) {
        png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
    }
    png_unknown_chunk unknown{};
    if (!image.chunk.empty()) {
        // Five bytes take in the closing zero, as the name field holds four letters and a
        // terminator.
        std::memcpy(unknown.name, "vrPL", 5);
        unknown.data = const_cast<png_bytep>(image.chunk.data());
        unknown.size = image.chunk.size();
        // Places the chunk after the palette and ahead of the pixel data.
        unknown.location = PNG_HAVE_PLTE;
        // The capital fourth letter marks the chunk as unsafe to copy, and libpng leaves such a
        // chunk out on writing unless told to keep it.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS,
                                    reinterpret_cast<png_const_bytep>("vrPL"), 1);
        png_set_unknown_chunks(png, info, &unknown, 1);
    }
    png_write_info(png, info);
    // The samples hold one index per byte, so libpng has to pack them for smaller depths: at 4
    // bits a row of 320 indices becomes 160 bytes.
    if (image.bitDepth < 8) {
        png_set_packing(png);
    }
    const size_t stride = static_cast<size_t>(image.width) * Channels(image.colourType);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, image.samples.data() + y * stride);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what is still buffered, so a failed last write shows up only here.
    return std::fclose(file) == 0;
}

// Asks libpng for no conversion, so 8-bit samples are the file's own indices and can be compared
// directly with picture bytes. The palette and chunk are assigned only if the file has them, so
// pass a fresh image; after a failure it may be partly filled.
bool LoadImage(const std::string& path, TestImage& image) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // libpng drops chunks it does not know unless told otherwise, and this must come before
    // png_read_info, which already reads the chunks ahead of the pixels.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS,
                                reinterpret_cast<png_const_bytep>("vrPL"), 1);
    png_read_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.colourType = png_get_color_type(png, info);
    image.bitDepth = png_get_bit_depth(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    // The palette returned belongs to the info structure, so it is copied before that is
    // destroyed; the chunk data below is handled the same way.
    if (png_get_PLTE(png, info, &palette, &entries)) {
        image.palette.assign(palette, palette + entries);
    }
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(png, info, &chunks);
    for (int i = 0; i < count; ++i) {
        if (std::memcmp(chunks[i].name, "vrPL", 4) == 0) {
            image.chunk.assign(chunks[i].data, chunks[i].data + chunks[i].size);
        }
    }
    const size_t stride = png_get_rowbytes(png, info);
    image.samples.resize(stride * image.height);
    for (int y = 0; y < image.height; ++y) {
        png_read_row(png, image.samples.data() + y * stride, nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

class PictureToolTest : public HeadlessTest {
   protected:
    // Runs the tool in the scratch folder; returns its exit status, its messages in `errors`.
    int Tool(const std::string& arguments) {
        // The change of folder lets the arguments use bare file names and puts tool-errors.txt
        // where ReadBack finds it. The arguments reach the shell unquoted, so a caller can add a
        // redirection of standard output.
        const std::string command =
            "cd '" + dir + "' && '" + VORNA_PICTURE_TOOL + "' " + arguments + " 2> tool-errors.txt";
        const int status = std::system(command.c_str());
        errors = ReadBack("tool-errors.txt");
        // An abnormal end gives -1, which matches none of the statuses the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Converts to unsigned bytes, as plain char may be signed and a value such as 200 would then
    // compare as negative.
    std::vector<uint8_t> Bytes(const std::string& name) {
        const std::string text = ReadBack(name);
        return {text.begin(), text.end()};
    }
    std::string errors;
};

}  // namespace

TEST(PictureToolColours, SixBitsToEightAndBackAreExact) {
    EXPECT_EQ(EightBits(0), 0);
    // The factor is 255/63, rounded to the nearest: 1 gives 4.05, hence 4, and 32 gives 129.52,
    // hence 130.
    EXPECT_EQ(EightBits(1), 4);
    EXPECT_EQ(EightBits(32), 130);
    EXPECT_EQ(EightBits(63), 255);
    // The byte-for-byte round trip of palettes relies on this holding for each of the 64 levels.
    for (int c = 0; c <= 63; ++c) {
        EXPECT_EQ(SixBits(EightBits(static_cast<uint8_t>(c))), c);
    }
    // Colours painted in eight bits go to the nearest six-bit step.
    EXPECT_EQ(SixBits(255), 63);
    // Scaled by 63/255, 2 becomes 0.49 and falls to 0, while 3 becomes 0.74 and rises to 1.
    EXPECT_EQ(SixBits(2), 0);
    EXPECT_EQ(SixBits(3), 1);
    EXPECT_EQ(SixBits(128), 32);
}

TEST_F(PictureToolTest, ToPngShowsThePictureAsThePlayerSeesIt) {
    CopyGameData({"vorna.pal", "Lev5.pal", "Lev5_1.vrn", "Lev5_2.vrn"});
    ASSERT_EQ(Tool("topng Lev5 out.png"), 0) << errors;
    TestImage image;
    ASSERT_TRUE(LoadImage(dir + "/out.png", image));
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 200);
    EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(image.bitDepth, 8);
    ASSERT_EQ(image.palette.size(), 256u);
    const std::vector<uint8_t> start = Bytes("vorna.pal");
    const std::vector<uint8_t> own = Bytes("Lev5.pal");
    for (int i = 0; i < 256; ++i) {
        // Entries 0 to 39 are shown from the start palette and the rest from the picture's own.
        const std::vector<uint8_t>& from = i < 40 ? start : own;
        EXPECT_EQ(image.palette[i].red, EightBits(from[3 * i])) << i;
        EXPECT_EQ(image.palette[i].green, EightBits(from[3 * i + 1])) << i;
        EXPECT_EQ(image.palette[i].blue, EightBits(from[3 * i + 2])) << i;
    }
    const std::vector<uint8_t> top = Bytes("Lev5_1.vrn");
    const std::vector<uint8_t> bottom = Bytes("Lev5_2.vrn");
    // Each half is 11 leading bytes and 100 rows of 320 pixels: 11 + 32000 = 32011.
    ASSERT_EQ(top.size(), 32011u);
    ASSERT_EQ(bottom.size(), 32011u);
    EXPECT_TRUE(std::equal(top.begin() + 11, top.end(), image.samples.begin()));
    // Sample 32000 is the first pixel of row 100, where the lower half begins.
    EXPECT_TRUE(std::equal(bottom.begin() + 11, bottom.end(), image.samples.begin() + 32000));
    // The chunk carries the whole own palette, including the first 40 entries that the visible
    // palette replaces.
    EXPECT_EQ(image.chunk, own);
}

TEST_F(PictureToolTest, RoundTripGivesEveryFileBackByteForByte) {
    CopyGameData();
    for (const std::string name : {"Menu", "Save", "High", "Lev5", "Lev31"}) {
        // Stops at a failure, since trip.png and the Back files are reused and those of the
        // previous name would otherwise be compared.
        ASSERT_EQ(Tool("topng " + name + " trip.png"), 0) << name << errors;
        ASSERT_EQ(Tool("frompng trip.png Back"), 0) << name << errors;
        EXPECT_EQ(Bytes("Back.pal"), Bytes(name + ".pal")) << name;
        EXPECT_EQ(Bytes("Back_1.vrn"), Bytes(name + "_1.vrn")) << name;
        EXPECT_EQ(Bytes("Back_2.vrn"), Bytes(name + "_2.vrn")) << name;
    }
}

TEST_F(PictureToolTest, APaintedImageGivesItsOwnColours) {
    CopyGameData({"vorna.pal", "Lev9.pal", "Lev9_1.vrn", "Lev9_2.vrn"});
    ASSERT_EQ(Tool("topng Lev9 trip.png"), 0) << errors;
    TestImage image;
    ASSERT_TRUE(LoadImage(dir + "/trip.png", image));
    const std::vector<uint8_t> own = Bytes("Lev9.pal");
    const std::vector<uint8_t> start = Bytes("vorna.pal");

    // Repainted in another program, which kept the chunk: the changed colour wins over it.
    image.palette[200] = {255, 0, 128};
    image.samples[0] = 200;
    ASSERT_TRUE(SaveImage(dir + "/edited.png", image));
    ASSERT_EQ(Tool("frompng edited.png Edited"), 0) << errors;
    std::vector<uint8_t> expected = own;
    // Entry 200 starts at byte 3 * 200 = 600, and its 255, 0, 128 become 63, 0, 32. The other
    // entries keep the chunk's values, even the first 40, because their visible colours were not
    // changed.
    expected[600] = 63;
    expected[601] = 0;
    expected[602] = 32;
    EXPECT_EQ(Bytes("Edited.pal"), expected);
    // The first pixel follows the 11 leading bytes.
    EXPECT_EQ(Bytes("Edited_1.vrn")[11], 200);

    // Without the chunk the palette comes from the image alone, as the player saw it.
    image.chunk.clear();
    ASSERT_TRUE(SaveImage(dir + "/plain.png", image));
    ASSERT_EQ(Tool("frompng plain.png Plain"), 0) << errors;
    const std::vector<uint8_t> plain = Bytes("Plain.pal");
    ASSERT_EQ(plain.size(), 768u);
    // The first 120 bytes are the 40 entries that topng took from the start palette; with no chunk
    // their own values cannot be recovered.
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 120, start.begin()));
    EXPECT_TRUE(std::equal(plain.begin() + 120, plain.end(), expected.begin() + 120));
    // The changed pixel lies in the top row, so the lower half must come back untouched.
    EXPECT_EQ(Bytes("Plain_2.vrn"), Bytes("Lev9_2.vrn"));
}

TEST_F(PictureToolTest, SmallIndexedImagesAndShortPalettesAreTaken) {
    TestImage image;
    // Two indices share a byte in this file, so the tool has to unpack them to one byte per pixel.
    image.bitDepth = 4;
    image.palette = {{0, 0, 0}, {255, 255, 255}, {0, 130, 255}};
    image.samples.assign(320 * 200, 0);
    image.samples[5] = 2;
    image.samples[319 + 320 * 199] = 1;
    ASSERT_TRUE(SaveImage(dir + "/small.png", image));
    ASSERT_EQ(Tool("frompng small.png Small"), 0) << errors;
    const std::vector<uint8_t> pal = Bytes("Small.pal");
    ASSERT_EQ(pal.size(), 768u);
    EXPECT_EQ(std::vector<uint8_t>(pal.begin(), pal.begin() + 9),
              (std::vector<uint8_t>{0, 0, 0, 63, 63, 63, 0, 32, 63}));
    // Entries past the three given are filled with black.
    EXPECT_TRUE(std::all_of(pal.begin() + 9, pal.end(), [](uint8_t b) { return b == 0; }));
    const std::vector<uint8_t> top = Bytes("Small_1.vrn");
    const std::vector<uint8_t> bottom = Bytes("Small_2.vrn");
    ASSERT_EQ(top.size(), 32011u);
    ASSERT_EQ(bottom.size(), 32011u);
    EXPECT_EQ(top[11 + 5], 2);
    // The image's last pixel is in row 199, which is row 99 of the lower half: 11 + 319 + 31680 =
    // 32010, the file's last byte.
    EXPECT_EQ(bottom[11 + 319 + 320 * 99], 1);
    // Of the 32000 pixels in the upper half only the one set to 2 is not zero.
    EXPECT_EQ(std::count(top.begin() + 11, top.end(), 0), 31999);
}

TEST_F(PictureToolTest, RefusesImagesThatAreNoPicture) {
    struct Case {
        const char* what;
        int width, height, colourType;
        const char* message;
    };
    // Each case departs from an acceptable image in one respect, either size or colour type, so
    // the message shows which check refused it.
    const Case cases[] = {
        {"one row short", 320, 199, PNG_COLOR_TYPE_PALETTE, "320 x 199 pixels"},
        {"one column wide", 321, 200, PNG_COLOR_TYPE_PALETTE, "321 x 200 pixels"},
        {"true colour", 320, 200, PNG_COLOR_TYPE_RGB, "no palette"},
        {"grey", 320, 200, PNG_COLOR_TYPE_GRAY, "no palette"},
    };
    for (const Case& c : cases) {
        TestImage image;
        image.width = c.width;
        image.height = c.height;
        image.colourType = c.colourType;
        if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
            image.palette.assign(256, png_color{10, 20, 30});
        }
        image.samples.assign(static_cast<size_t>(c.width) * c.height * Channels(c.colourType), 1);
        ASSERT_TRUE(SaveImage(dir + "/wrong.png", image)) << c.what;
        EXPECT_EQ(Tool("frompng wrong.png Wrong"), 1) << c.what;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
        // A refusal must come before any output is written.
        EXPECT_FALSE(FileExists("Wrong.pal")) << c.what;
        EXPECT_FALSE(FileExists("Wrong_1.vrn")) << c.what;
    }
}

// Status 1 stands for files that cannot be used, status 2 for a command line that is malformed.
TEST_F(PictureToolTest, RefusesMissingFilesAndBadCommands) {
    WriteFile("text.png", std::string("not an image at all"));
    EXPECT_EQ(Tool("frompng text.png Wrong"), 1);
    EXPECT_NE(errors.find("not a readable PNG"), std::string::npos) << errors;
    EXPECT_EQ(Tool("frompng absent.png Wrong"), 1);
    EXPECT_NE(errors.find("cannot read absent.png"), std::string::npos) << errors;
    EXPECT_FALSE(FileExists("Wrong.pal"));
    // A picture with its second half missing cannot be shown.
    CopyGameData({"vorna.pal", "Help.pal", "Help_1.vrn"});
    EXPECT_EQ(Tool("topng Help out.png"), 1);
    EXPECT_NE(errors.find("Help_2.vrn"), std::string::npos) << errors;
    EXPECT_FALSE(FileExists("out.png"));
    EXPECT_EQ(Tool(""), 2);
    EXPECT_NE(errors.find("usage"), std::string::npos);
    EXPECT_EQ(Tool("topng Help"), 2);
    EXPECT_EQ(Tool("paint Help out.png"), 2);
    EXPECT_EQ(Tool("--help extra"), 2);
    EXPECT_EQ(Tool("--version extra"), 2);
}

// Asked for, the usage and the version go to standard output and end with 0.
TEST_F(PictureToolTest, HelpAndVersionAnswerOnStandardOutput) {
    for (const char* option : {"--help", "-h"}) {
        EXPECT_EQ(Tool(std::string(option) + " > said.txt"), 0) << option;
        const std::string said = ReadBack("said.txt");
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix.
        EXPECT_EQ(said.rfind("usage: vorna-pic topng NAME OUT.png", 0), 0u) << option << said;
        EXPECT_NE(said.find("vorna-pic frompng IN.png NAME"), std::string::npos) << said;
        EXPECT_EQ(errors, "") << option;
    }
    EXPECT_EQ(Tool("--version > said.txt"), 0);
    // The literals are joined at compile time, so VORNA_VERSION has to be a string literal itself.
    EXPECT_EQ(ReadBack("said.txt"), "vorna-pic " VORNA_VERSION "\n");
    EXPECT_EQ(errors, "");
}

#else

// Stands in for the tests above when the tool is not configured, so that the run reports a skip
// instead of silently having fewer tests.
TEST(PictureTool, NotBuiltWithoutLibpng) {
    GTEST_SKIP() << "vorna-pic needs libpng";
}

#endif
