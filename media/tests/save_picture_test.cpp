// The BMP and PNG writers of the screen and sprite saves: byte layout, the
// suffix rule, the key colour, and that a failed save keeps the old file.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/picture_save.h"
#include "platform/testing/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, because the stream iterator starts at its
// end.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian read; the top byte is widened to uint32_t before the shift by 24, so the result
// cannot overflow int.
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Decodes a PNG to RGBA rows, top row first.
bool DecodePng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // libpng's simplified API: the begin call reads only the header. Setting RGBA before
    // PNG_IMAGE_SIZE makes the buffer width*height*4 bytes, and a stride of 0 means packed rows,
    // top row first.
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    rgba->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) return false;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
}

class SavePictureTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) { return folder_ + "/" + name; }
    // Only the target itself may be left in the folder: no temporary files.
    size_t FilesInFolder() {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder_)) (void)entry, ++count;
        return count;
    }

    // Each test gets its own scratch folder; folder_ is initialised after scratch_ because members
    // are built in declaration order.
    host::ScratchFolder scratch_{"spotwen-save"};
    const std::string folder_ = scratch_.Folder();
};

// A 5 x 2 picture, bottom row first as OpenGL reads it: pixel (x, row) has
// blue x, green row, red 200.
std::vector<uint8_t> FiveByTwo() {
    std::vector<uint8_t> bgr;
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 5; ++x) bgr.insert(bgr.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(row), 200});
    return bgr;
}

TEST_F(SavePictureTest, BmpOfFiveByTwoHasPaddedRowsBottomRowFirst) {
    const std::vector<uint8_t> bgr = FiveByTwo();
    // The arguments are the picture size 5 x 2, the buffer size 5 x 2, 0 for a bottom-first
    // buffer, and the key.
    ASSERT_EQ(SaveKeyedPicture(Path("shot.bmp").c_str(), bgr.data(), 5, 2, 5, 2, 0, 0x01020300), 1);
    const std::vector<uint8_t> file = ReadAll(Path("shot.bmp"));
    // Each 15-byte row (5 × 3) is padded to 16, so the file is 54 + 2 × 16 = 86 bytes.
    ASSERT_EQ(file.size(), 86u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Le32(file, 2), 86u);
    EXPECT_EQ(Le32(file, 6), 0u);
    EXPECT_EQ(Le32(file, 10), 54u);
    EXPECT_EQ(Le32(file, 14), 40u);
    EXPECT_EQ(Le32(file, 18), 5u);
    EXPECT_EQ(Le32(file, 22), 2u);
    EXPECT_EQ(file[26] | file[27] << 8, 1);
    EXPECT_EQ(file[28] | file[29] << 8, 24);
    EXPECT_EQ(Le32(file, 30), 0u);
    EXPECT_EQ(Le32(file, 34), 0u);
    // Both resolution fields hold 10000 pixels per metre, and the compression and colour-count
    // fields are 0.
    EXPECT_EQ(Le32(file, 38), 10000u);
    EXPECT_EQ(Le32(file, 42), 10000u);
    EXPECT_EQ(Le32(file, 46), 0u);
    EXPECT_EQ(Le32(file, 50), 0u);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 5; ++x) {
            // Stored rows are 16 bytes apart, including the padding byte at offset 15.
            const size_t at = 54 + row * 16 + x * 3;
            EXPECT_EQ(file[at], x);
            EXPECT_EQ(file[at + 1], row) << "the first stored row is the bottom row";
            EXPECT_EQ(file[at + 2], 200);
        }
        EXPECT_EQ(file[54 + row * 16 + 15], 0) << "padding is zero";
    }
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(SavePictureTest, TopFirstBuffersAndLongerRowsGiveTheSamePicture) {
    // Rows of 8 pixels, 4 rows, top row first; the picture is 5 x 2 of them.
    std::vector<uint8_t> bgr(8 * 4 * 3, 99);
    const std::vector<uint8_t> bottomFirst = FiveByTwo();
    for (int row = 0; row < 2; ++row)
        std::copy_n(bottomFirst.begin() + (1 - row) * 15, 15, bgr.begin() + row * 24);
    ASSERT_EQ(SaveKeyedPicture(Path("a.bmp").c_str(), bottomFirst.data(), 5, 2, 5, 2, 0, 0), 1);
    // With 1 for a top-first buffer, the save takes the first 5 pixels of the first two rows of
    // the 8 x 4 buffer and must give the same bytes as a.bmp.
    ASSERT_EQ(SaveKeyedPicture(Path("b.bmp").c_str(), bgr.data(), 5, 2, 8, 4, 1, 0), 1);
    EXPECT_EQ(ReadAll(Path("a.bmp")), ReadAll(Path("b.bmp")));
}

TEST_F(SavePictureTest, SuffixRuleChoosesPng) {
    struct Case {
        const char* name;
        bool png;
    };
    // PNG is chosen only when the name ends in .png in any letter case with something before the
    // dot; ".png" alone, other endings, the empty name and null are not PNG names.
    const Case cases[] = {{"shot.png", true}, {"shot.PnG", true}, {"x.PNG", true},   {"x.pngx", false},
                          {".png", false},    {"shot.bmp", false}, {"shot_png", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(IsPngFileName(c.name), c.png) << c.name;
    EXPECT_FALSE(IsPngFileName(nullptr));

    const std::vector<uint8_t> bgr = FiveByTwo();
    ASSERT_EQ(SaveKeyedPicture(Path("shot.PnG").c_str(), bgr.data(), 5, 2, 5, 2, 0, 0), 1);
    const std::vector<uint8_t> png = ReadAll(Path("shot.PnG"));
    ASSERT_GE(png.size(), 8u);
    // png_sig_cmp answers 0 when the first 8 bytes are the PNG signature.
    EXPECT_EQ(png_sig_cmp(png.data(), 0, 8), 0);
    // The rule looks at the whole name, so a bare ".png" is a BMP.
    const fs::path before = fs::current_path();
    // The bare relative name is saved from inside the scratch folder, and the old working
    // directory is restored before the assert, so a failure cannot leave it changed.
    fs::current_path(folder_);
    const uint8_t saved = SaveKeyedPicture(".png", bgr.data(), 5, 2, 5, 2, 0, 0);
    fs::current_path(before);
    ASSERT_EQ(saved, 1);
    EXPECT_EQ(ReadAll(Path(".png"))[0], 'B');
}

TEST_F(SavePictureTest, PngHoldsThePictureTopRowFirstWithKeyAsAlpha) {
    // Bottom-first buffer; the key (probed as red 255, green 0, blue 128) at
    // the top-left pixel.
    std::vector<uint8_t> bgr = FiveByTwo();
    // The buffer is bottom first, so the picture's top row is buffer row 1, starting at byte 5 × 3
    // = 15.
    const size_t topLeft = 5 * 3;
    bgr[topLeft] = 128;
    bgr[topLeft + 1] = 0;
    bgr[topLeft + 2] = 255;
    ASSERT_EQ(SaveKeyedPicture(Path("k.png").c_str(), bgr.data(), 5, 2, 5, 2, 0, 0xFF008000u), 1);
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(DecodePng(Path("k.png"), &w, &h, &rgba));
    ASSERT_EQ(w, 5);
    ASSERT_EQ(h, 2);
    // The top-left PNG pixel is transparent but keeps its colour, red 255 and blue 128.
    EXPECT_EQ(rgba[3], 0) << "key pixel is transparent";
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[2], 128);
    for (int x = 1; x < 5; ++x) {
        const uint8_t* p = &rgba[x * 4];
        EXPECT_EQ(p[0], 200);
        EXPECT_EQ(p[1], 1) << "top row of the picture is the buffer's last row";
        EXPECT_EQ(p[2], x);
        EXPECT_EQ(p[3], 255);
    }
    // The second PNG row comes from buffer row 0, so its green is 0.
    EXPECT_EQ(rgba[5 * 4 + 1], 0);

    // The same key in a BMP becomes 0x8000FF exactly.
    bgr[topLeft] = 129;  // read back slightly off; the probed key says so
    ASSERT_EQ(SaveKeyedPicture(Path("k.bmp").c_str(), bgr.data(), 5, 2, 5, 2, 0, 0xFF008100u), 1);
    const std::vector<uint8_t> bmp = ReadAll(Path("k.bmp"));
    // In the BMP, the top row is the second stored row, at 54 + 16.
    const size_t topRowFirstPixel = 54 + 16;
    // BMP has no alpha, so a key pixel is written as exactly 0x8000FF, replacing the read-back
    // blue of 129.
    EXPECT_EQ(bmp[topRowFirstPixel], 0x80);
    EXPECT_EQ(bmp[topRowFirstPixel + 1], 0x00);
    EXPECT_EQ(bmp[topRowFirstPixel + 2], 0xFF);
}

// With key 0, the black pixels 0, 2 and 3 get alpha 0 (bytes 3, 11 and 15), while pixel 1, whose
// first byte is 1, stays opaque (byte 7).
TEST_F(SavePictureTest, KeyZeroMakesEveryBlackPixelTheKey) {
    std::vector<uint8_t> bgr(4 * 3, 0);
    bgr[3] = 1;  // pixel 1 is not black
    ASSERT_EQ(SaveKeyedPicture(Path("z.png").c_str(), bgr.data(), 4, 1, 4, 1, 0, 0), 1);
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(DecodePng(Path("z.png"), &w, &h, &rgba));
    EXPECT_EQ(rgba[3], 0);
    EXPECT_EQ(rgba[7], 255);
    EXPECT_EQ(rgba[11], 0);
    EXPECT_EQ(rgba[15], 0);
}

// Each call is refused: a name of over 1100 characters, width 0, a buffer 4 pixels wide for a
// 5-pixel picture, a missing folder, and a null name. Afterwards the folder must be empty.
TEST_F(SavePictureTest, RefusedArgumentsWriteNothing) {
    const std::vector<uint8_t> bgr = FiveByTwo();
    const std::string longName = Path(std::string(1100, 'n') + ".bmp");
    EXPECT_EQ(SaveKeyedPicture(longName.c_str(), bgr.data(), 5, 2, 5, 2, 0, 0), 0);
    EXPECT_EQ(SaveKeyedPicture(Path("w0.bmp").c_str(), bgr.data(), 0, 2, 5, 2, 0, 0), 0);
    EXPECT_EQ(SaveKeyedPicture(Path("r.bmp").c_str(), bgr.data(), 5, 2, 4, 2, 0, 0), 0);
    EXPECT_EQ(SaveKeyedPicture(Path("missing/x.png").c_str(), bgr.data(), 5, 2, 5, 2, 0, 0), 0);
    EXPECT_EQ(SaveKeyedPicture(nullptr, bgr.data(), 5, 2, 5, 2, 0, 0), 0);
    EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(SavePictureTest, AFailedSaveKeepsTheOldFile) {
    for (const char* name : {"old.bmp", "old.png"}) {
        const std::string path = Path(name);
        { std::ofstream(path, std::ios::binary) << "old picture"; }
        // Writes beyond 200 bytes fail, as on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        // The process file-size limit is cut to 200 bytes; SIGXFSZ is ignored, so a write past the
        // limit fails with an error instead of ending the process.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 200;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // 64 × 64 × 3 = 12288 bytes of varied data, far above 200 bytes in either format.
        std::vector<uint8_t> noise(64 * 64 * 3);
        for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
        const uint8_t result = SaveKeyedPicture(path.c_str(), noise.data(), 64, 64, 64, 64, 0, 0);
        // The limit is restored before the checks, so a failed expectation cannot leave later
        // writes capped.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(result, 0) << name;
        const std::vector<uint8_t> kept = ReadAll(path);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "old picture") << name;
        EXPECT_EQ(FilesInFolder(), 1u) << "the temporary file is removed";
        // The file is removed so the next name's count starts from an empty folder.
        fs::remove(path);
    }
}

TEST_F(SavePictureTest, ASaveReplacesTheFileInItsOwnLetterCase) {
    const std::string existing = Path("Shot.bmp");
    { std::ofstream(existing, std::ios::binary) << "old"; }
    const std::vector<uint8_t> bgr = FiveByTwo();
    // With Shot.bmp already present, saving shot.bmp must leave one file, and that file, read by
    // its old name, holds the new 86-byte picture.
    ASSERT_EQ(SaveKeyedPicture(Path("shot.bmp").c_str(), bgr.data(), 5, 2, 5, 2, 0, 0), 1);
    EXPECT_EQ(ReadAll(existing).size(), 86u);
    EXPECT_EQ(FilesInFolder(), 1u);
}

}  // namespace
