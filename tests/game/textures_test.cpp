// The texture cache, the blurred copies and the view images.
#include "game/view/textures.h"

#include "game/core/balls.h"
#include "game/core/hostservices.h"
#include "game/core/poolmatch.h"
#include "platform/msgbox.h"
#include "rigkit/bfile.h"
#include "rigkit/memory.h"
#include "tests/game/picture_files.h"
#include "tests/game/view_scene.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testpictures::Bitmap;
using testpictures::Bytes;

// The bytes of a view image file, unpacked.
std::vector<std::uint8_t> ImageBytes(const std::string& hostPath)
{
    // Unpacks the whole file into a vector the tests can index. A file that does not open gives an
    // empty vector, so the size assertions in the tests fail before a byte is read.
    RKBFile f;
    if (!f.Open(plat::ToDosPath(hostPath).c_str(), "rb"))
        return {};
    void* data = nullptr;
    // ReadCompressed hands back its own block and the unpacked length. The bytes are copied out
    // before RKFree releases the block.
    const std::uint32_t n = f.ReadCompressed(&data, 0, false);
    std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + n);
    RKFree(data);
    return out;
}

// Gives each test its own game folder to write images into and a memory table buffer whose
// m_pixels is the 800 x 600 screen of 16-bit pixels.
class ViewImageTest : public testing::Test {
protected:
    // The boxes are asserted on: none left from an earlier test counts.
    void SetUp() override { plat::ResetMessageBoxesForTest(); }
    void TearDown() override { plat::ResetMessageBoxesForTest(); }
    testview::GameFolder m_folder;
    testview::MemoryTableBuffer m_buffer;
};

} // namespace

TEST(ViewImageNames, PresetTensUnitsAndTheScreenSize)
{
    // A preset below ten gets a leading zero: 3 gives "03" and 12 stays "12", each followed by the
    // width, the height and the extension.
    const std::pair<int, const char*> names[] = {{3, "qcam03800600.raw"}, {12, "qcam12800600.raw"}};
    for (const auto& [preset, expected] : names) {
        char name[kViewImageNameSize];
        ViewImageName(preset, name);
        EXPECT_STREQ(name, expected);
    }
}

// The file holds 5-6-5 pixels whatever the screen uses. White 0x7FFF has green 31, which is
// doubled to 62, so the file gets 0xF800 + (62 << 5) + 0x1F = 0xFFDF. Pure green 0x03E0 becomes
// 0x07C0 the same way, and reading halves green again.
TEST_F(ViewImageTest, On555_GreenWidenedInTheFileAndNarrowedBack)
{
    std::vector<std::uint16_t>& px = m_buffer.m_pixels;
    px[0] = 0x7FFF;
    px[1] = 0x03E0;
    // 479999 is 800 * 600 - 1, the last pixel. At two bytes a pixel the file unpacks to 960000
    // bytes.
    px[479999] = 0x001F;
    EXPECT_FALSE(ViewImageExists(3));
    WriteViewImage(3, px.data());
    EXPECT_TRUE(ViewImageExists(3));
    const std::vector<std::uint8_t> file = ImageBytes(m_folder.Data("qcam03800600.raw"));
    ASSERT_EQ(file.size(), 960000u);
    EXPECT_EQ(file[0] | file[1] << 8, 0xFFDF) << "little-endian 5-6-5";
    EXPECT_EQ(file[2] | file[3] << 8, 0x07C0);

    // Overwrites the screen so that the values checked below can have come from the file alone;
    // px[2] has to go back from 0x5555 to 0.
    std::fill(px.begin(), px.end(), 0x5555);
    ASSERT_TRUE(ReadViewImage(3, px.data()));
    EXPECT_EQ(px[0], 0x7FFF);
    EXPECT_EQ(px[1], 0x03E0);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[479999], 0x001F) << "the bottom row last";
}

TEST_F(ViewImageTest, From565_BytesKeptAndReadInto555GreenNarrowed)
{
    DDSurface surface;
    // A red mask of 0xF800 marks the surface as 5-6-5, so the pixels are written without
    // conversion and 0xFFFF keeps its lowest green bit.
    surface.m_pixelFormat.redMask = 0xF800;
    g_TableBuffer.m_kind = kViewSurface;
    g_TableBuffer.m_surface = &surface;
    std::vector<std::uint16_t> screen(800 * 600, 0x1234);
    screen[0] = 0xFFFF;
    WriteViewImage(5, screen.data());
    const std::vector<std::uint8_t> file = ImageBytes(m_folder.Data("qcam05800600.raw"));
    ASSERT_EQ(file.size(), 960000u);
    EXPECT_EQ(file[0] | file[1] << 8, 0xFFFF);
    EXPECT_EQ(file[959998] | file[959999] << 8, 0x1234);

    // Back to the 5-5-5 memory buffer for the read. Green 63 is narrowed to 31, so 0xFFFF arrives
    // as 0x7FFF. The surface pointer is cleared because surface is a local of this test.
    g_TableBuffer.m_kind = kViewMemory;
    g_TableBuffer.m_surface = nullptr;
    ASSERT_TRUE(ReadViewImage(5, m_buffer.m_pixels.data()));
    EXPECT_EQ(m_buffer.m_pixels[0], 0x7FFF);
}

TEST_F(ViewImageTest, NullAddressMissingOrDamaged_NothingWrittenPixelsUntouched)
{
    std::vector<std::uint16_t>& px = m_buffer.m_pixels;
    WriteViewImage(0, nullptr);
    EXPECT_FALSE(ViewImageExists(0)) << "no file for a table buffer that did not lock";

    std::fill(px.begin(), px.end(), 0x4321);
    EXPECT_FALSE(ReadViewImage(0, px.data())) << "missing";
    m_folder.m_dir.Write("data/eight/qcam01800600.raw", "not a compressed block");
    EXPECT_FALSE(ReadViewImage(1, px.data())) << "damaged";
    {
        // A well-formed compressed block that unpacks to 1000 bytes instead of 960000. The inner
        // scope ends the file object before the image is read back.
        RKBFile f;
        ASSERT_TRUE(f.Open(plat::ToDosPath(m_folder.Data("qcam02800600.raw")).c_str(), "wb"));
        f.WriteCompressed(px.data(), 1000, kRKPackLZ);
    }
    // Existence says nothing about the contents: the short file exists, yet reading it fails.
    EXPECT_TRUE(ViewImageExists(2));
    EXPECT_FALSE(ReadViewImage(2, px.data())) << "a part of a picture";
    // The first and last pixels still hold the fill value after three failed reads, so a caller
    // can go on using its buffer.
    EXPECT_EQ(px[0], 0x4321);
    EXPECT_EQ(px[479999], 0x4321);
    EXPECT_TRUE(plat::MessageBoxRecords().empty()) << "rendered instead, without a box";
}

// ---------------------------------------------------------------------------
// Blurred copies

namespace {

// Uses EXPECT because an ASSERT cannot be used in a function that returns a value. A failed decode
// is reported and the texture is returned as it stands.
BallTexture Texture(const std::vector<std::uint8_t>& file)
{
    BallTexture t;
    EXPECT_EQ(DecodeBmpTexture(file, t), PictureRead::Ok);
    return t;
}

// Texel (x, y from the top) of a 64 x 64 texture, as 0xRRGGBB.
std::uint32_t TexelAt(const BallTexture& t, int x, int y)
{
    // The rows are stored bottom first and each texel as blue, green, red. The top left texel (0,
    // 0) is thus in stored row 63, at byte 3 * 63 * 64 = 12096.
    const std::uint8_t* p = TexturePixels(t, 64, 64, 24) + 3 * ((63 - y) * 64 + x);
    return static_cast<std::uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
}

} // namespace

TEST(BlurredTexture, OneColourStaysItsColour)
{
    const std::unique_ptr<BallTexture> blurred = MakeBlurredTexture(Texture(Bitmap(64, 64, 0x336699)));
    ASSERT_TRUE(blurred);
    // The blurred copy keeps the BMP layout: 54 bytes of headers, then 12288 bytes of 24-bit
    // texels, without row padding because 192 bytes is a multiple of four.
    EXPECT_EQ(blurred->m_pixelOffset, 54u);
    EXPECT_EQ(blurred->m_data.size(), 54u + 3 * 64 * 64);
    // Steps of 7 and 3 both land on 0 and 63, so the edges, where fewer texels are averaged, are
    // covered as well as the inside.
    for (int y = 0; y < 64; y += 7) {
        for (int x = 0; x < 64; x += 3)
            ASSERT_EQ(TexelAt(*blurred, x, y), 0x336699u) << x << ", " << y;
    }
}

// Each result is the mean of the 7 x 7 texels around it, cut off at the edges and not wrapped. At
// (0, 0) only 4 x 4 texels exist, so white gives 255 / 16 = 15. At (3, 3) all 49 count, giving 5.
// The square around (4, 4) starts at 1 and misses the corner.
TEST(BlurredTexture, WhiteCornerTexel_SixteenCellsThereFortyNineInside)
{
    std::vector<std::uint8_t> file = Bitmap(64, 64, 0);
    testpictures::SetTexel(file, 64, 64, 0, 0, 0xFFFFFF);
    const std::unique_ptr<BallTexture> blurred = MakeBlurredTexture(Texture(file));
    ASSERT_TRUE(blurred);
    EXPECT_EQ(TexelAt(*blurred, 0, 0), 0x0F0F0Fu) << "255 / 16";
    EXPECT_EQ(TexelAt(*blurred, 3, 3), 0x050505u) << "255 / 49";
    EXPECT_EQ(TexelAt(*blurred, 4, 4), 0u);
    EXPECT_EQ(TexelAt(*blurred, 0, 63), 0u) << "the top of the picture, not its first stored row";
}

TEST(BlurredTexture, OtherSizesOrDepths_None)
{
    EXPECT_FALSE(MakeBlurredTexture(Texture(Bitmap(32, 32))));
    EXPECT_FALSE(MakeBlurredTexture(Texture(Bitmap(64, 32))));
    // Builds a 64 x 64 picture of 32 bits from the headers of a 1 x 1 one by changing the width at
    // 18, the height at 22 and the depth at 28. The size is right, so the depth alone causes the
    // refusal.
    std::vector<std::uint8_t> deep(54 + 4 * 64 * 64, 0);
    std::memcpy(deep.data(), Bitmap(1, 1).data(), 54);
    testpictures::Put(deep, 18, 64, 4);
    testpictures::Put(deep, 22, 64, 4);
    testpictures::Put(deep, 28, 32, 2);
    EXPECT_FALSE(MakeBlurredTexture(Texture(deep)));
}

// ---------------------------------------------------------------------------
// The cache

namespace {

class TextureCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        // g_Balls is shared by the whole program, so it is copied here and put back in TearDown.
        std::memcpy(m_savedBalls, g_Balls, sizeof g_Balls);
        m_folder.m_dir.Write("data/eight/red.bmp", Bytes(Bitmap(64, 64, 0xFF0000)));
        m_folder.m_dir.Write("data/eight/blue.bmp", Bytes(Bitmap(64, 64, 0x0000FF)));
        m_folder.m_dir.Write("data/eight/small.bmp", Bytes(Bitmap(32, 32)));
        // No list in these tests uses 99, so a ball that still has it was left alone by the load.
        for (BallState& b : g_Balls)
            b.m_texture = 99;
    }
    void TearDown() override
    {
        ClearTextureCache();
        std::memcpy(g_Balls, m_savedBalls, sizeof g_Balls);
    }
    void WriteConfig(const std::string& list)
    {
        m_folder.m_dir.Write(
            "data/eight/config.ini", "[config]\r\nGameID=1\r\n\r\n[TextureCache]\r\n" + list);
    }

    testpictures::ErrorTexts m_texts;
    testview::GameFolder m_folder;
    BallState m_savedBalls[kBallCount];
};

} // namespace

TEST_F(TextureCacheTest, ConfigList_CaseRepeatMergedAndTheIndexesRead)
{
    // The repeat in another case shares slot 0, which leaves blue.bmp in slot 1. The ball indexes
    // are stored as written and count merged slots: index2=1 means blue.bmp, although cache1 names
    // the red file.
    WriteConfig("Count=3\r\ncache0=red.bmp\r\ncache1=RED.BMP\r\ncache2=blue.bmp\r\n"
                "index0=-1\r\nindex1=0\r\nindex2=1\r\n");
    m_folder.m_game.textureCount = 3;
    m_folder.m_game.NumBalls = 4;
    LoadTextureCache(m_folder.m_game);
    ASSERT_EQ(g_TextureCache.count, 2);
    EXPECT_STREQ(g_TextureCache.names[1], "blue.bmp");
    EXPECT_EQ(g_Balls[0].m_texture, -1);
    EXPECT_EQ(g_Balls[1].m_texture, 0);
    EXPECT_EQ(g_Balls[2].m_texture, 1);
    EXPECT_EQ(g_Balls[3].m_texture, -1) << "no key, no texture";
    EXPECT_EQ(g_Balls[4].m_texture, 99) << "not a ball of the game";
    ASSERT_NE(CachedTexture(1), nullptr);
    EXPECT_EQ(TexelAt(*CachedTexture(1)->texture, 5, 5), 0x0000FFu);
    EXPECT_EQ(TexelAt(*CachedTexture(1)->blurred, 5, 5), 0x0000FFu);
    EXPECT_EQ(CachedTexture(2), nullptr);
    EXPECT_EQ(CachedTexture(-1), nullptr);

    // A reload empties the cache first.
    LoadTextureCache(m_folder.m_game);
    EXPECT_EQ(g_TextureCache.count, 2);
}

TEST_F(TextureCacheTest, AddTexture_CaseRepeatsFoundAndNamesBeyondTheLimitsRefused)
{
    EXPECT_EQ(AddTexture("red.bmp"), 0);
    EXPECT_EQ(AddTexture("blue.bmp"), 1);
    EXPECT_EQ(AddTexture("Blue.BMP"), 1);
    EXPECT_EQ(g_TextureCache.count, 2);
    EXPECT_EQ(AddTexture(nullptr), -1);
    EXPECT_EQ(AddTexture(std::string(32, 'n').c_str()), -1) << "longer than 31 characters";
    // Slots 0 and 1 are taken, so the loop fills the rest, and each new name must get the next
    // slot.
    for (int i = 2; i < kTextureCacheSize; ++i) {
        const std::string name = "t" + std::to_string(i) + ".bmp";
        m_folder.m_dir.Write("data/eight/" + name, Bytes(Bitmap(64, 64, 0x808080)));
        ASSERT_EQ(AddTexture(name.c_str()), i);
    }
    m_folder.m_dir.Write("data/eight/more.bmp", Bytes(Bitmap(64, 64)));
    EXPECT_EQ(AddTexture("more.bmp"), -1) << "the cache is full";
    EXPECT_EQ(AddTexture("RED.bmp"), 0) << "but still finds what it holds";
    ClearTextureCache();
    EXPECT_EQ(g_TextureCache.count, 0);
    EXPECT_EQ(CachedTexture(0), nullptr);
}

TEST_F(TextureCacheTest, NoConfig_TheListOfTableDatAtTheGamesPosition)
{
    // Seven bytes of header, matching tablePosition, then textureCount zero-terminated names, then
    // one little-endian 32-bit index for each ball. The explicit length of 4 keeps the zero bytes
    // in the last string.
    std::string dat = "header!";
    dat += std::string("red.bmp") + '\0' + std::string(40, 'x') + '\0' + "blue.bmp" + '\0';
    dat += std::string("\xFF\xFF\xFF\xFF", 4) + std::string("\x01\x00\x00\x00", 4);
    m_folder.m_dir.Write("table.dat", dat);
    m_folder.m_game.tablePosition = 7;
    m_folder.m_game.textureCount = 3;
    m_folder.m_game.NumBalls = 3;
    LoadTextureCache(m_folder.m_game);
    ASSERT_EQ(g_TextureCache.count, 2) << "a name too long for the cache is passed over";
    EXPECT_STREQ(g_TextureCache.names[1], "blue.bmp");
    EXPECT_EQ(g_Balls[0].m_texture, -1);
    // The 40-character name takes no slot, so index 1 reaches blue.bmp, the third name in the
    // list.
    EXPECT_EQ(g_Balls[1].m_texture, 1);
    EXPECT_EQ(g_Balls[2].m_texture, -1) << "past the end of the file";
}

// The same 32 x 32 file is fine for LoadTexture, but AddTexture ends with a message box. Ball
// textures have to be 64 x 64, the size MakeBlurredTexture accepts.
TEST_F(TextureCacheTest, NotSixtyFourSquare_EndsThroughAddTextureButLoadsAsAPicture)
{
    BallTexture t;
    LoadTexture("small.bmp", t);
    EXPECT_EQ(t.m_width, 32u);
    testpictures::ExpectEndsWithBox([] { AddTexture("small.bmp"); }, "no memory");
}

TEST_F(TextureCacheTest, HostCommands_ClearReloadAndAdd)
{
    WriteConfig("Count=1\r\ncache0=blue.bmp\r\nindex1=0\r\n");
    m_folder.m_game.textureCount = 1;
    m_folder.m_game.NumBalls = 2;
    // The name travels as a pointer in an integer argument and the answer is its slot; 0 stands
    // for a null name and gives -1.
    EXPECT_EQ(HostCommand(kCmdAddTexture, reinterpret_cast<std::intptr_t>("red.bmp"), 0), 0);
    EXPECT_EQ(HostCommand(kCmdAddTexture, reinterpret_cast<std::intptr_t>("blue.bmp"), 0), 1);
    EXPECT_EQ(HostCommand(kCmdAddTexture, 0, 0), -1);
    EXPECT_EQ(HostCommand(kCmdClearTextures, 0, 0), 0);
    EXPECT_EQ(g_TextureCache.count, 0);
    // Reloads the list from the configuration. blue.bmp was in slot 1 before the clear and is in
    // slot 0 now, so slot numbers do not outlast a clear.
    EXPECT_EQ(HostCommand(kCmdDefaultLooks, 0, 0), 0);
    ASSERT_EQ(g_TextureCache.count, 1);
    EXPECT_STREQ(g_TextureCache.names[0], "blue.bmp");
    EXPECT_EQ(g_Balls[1].m_texture, 0);
}
