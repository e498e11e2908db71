// The picture loader: bitmaps and packed pictures read whole, their header
// fields checked against the file.
#include "game/core/balltexture.h"

#include "game/core/catalogue.h"
#include "game/core/match.h"
#include "platform/path.h"
#include "rigkit/bfile.h"
#include "rigkit/window.h"
#include "tests/game/picture_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using testpictures::Bitmap;
using testpictures::Bytes;
using testpictures::Put;

// Each test runs with its own temporary folder as the program directory, so data/<folder>/ names
// and .cmp files resolve inside it. Both g_RKProgramDir and g_CurrentGame are globals that outlive
// a test, hence the restoring in TearDown.
class PictureLoaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The whole array is copied, not just the string, so TearDown can put back the same bytes
        // whatever a test left there.
        std::memcpy(m_savedProgramDir, g_RKProgramDir, sizeof m_savedProgramDir);
        std::snprintf(g_RKProgramDir, sizeof g_RKProgramDir, "%s", plat::ToDosPath(m_dir.Path()).c_str());
    }
    void TearDown() override
    {
        // A test may point g_CurrentGame at a GameConfig on its own stack. Clearing it here covers
        // a test that returns early, before the pointer can dangle into the next one.
        g_CurrentGame = nullptr;
        std::memcpy(g_RKProgramDir, m_savedProgramDir, sizeof m_savedProgramDir);
    }
    // m_dir.Write takes names relative to the temporary folder, while RKBFile and LoadTexture are
    // given DOS paths; this turns the first into the second.
    std::string Dos(const std::string& relative) const { return plat::ToDosPath(m_dir.File(relative)); }
    // A .cmp file: the five header fields, then the block of payload.
    void WriteCmp(const std::string& relative, const std::uint32_t (&fields)[5], const std::string& payload)
    {
        // Leaves an empty file at the path through the temporary folder's own writer; the open
        // below then fills it by its DOS name.
        m_dir.Write(relative, "");
        RKBFile f;
        ASSERT_TRUE(f.Open(Dos(relative).c_str(), "wb"));
        // Field i sits at byte 4 * i: header bytes, width, height, bits per pixel, bytes per
        // pixel. {54, 4, 4, 24, 3} therefore promises 54 + 4 * 4 * 3 = 102 unpacked bytes.
        std::vector<std::uint8_t> header(20);
        for (int i = 0; i < 5; ++i)
            Put(header, 4 * i, fields[i], 4);
        f.Write(header.data(), 20);
        // An empty payload writes no block at all, not an empty one, so the file ends after its 20
        // header bytes. The "no block" case depends on that.
        if (!payload.empty())
            f.WriteCompressed(payload.data(), static_cast<std::uint32_t>(payload.size()), kRKPackLZ);
        f.Close();
    }
    testpictures::ErrorTexts m_texts;
    testsupport::TempDir m_dir;
    char m_savedProgramDir[sizeof g_RKProgramDir] = {};
};

// One way to alter a good 4 x 2 bitmap: overwrite a field, cut the file, or neither. The name
// becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct BmpCase {
    const char* name;
    std::size_t at; // header bytes changed
    std::uint32_t value;
    int bytes; // 0: none
    std::size_t size; // the file cut to this, 0 for whole
    PictureRead expected;
};

class BmpHeaderTest : public testing::TestWithParam<BmpCase> { };

} // namespace

TEST_P(BmpHeaderTest, FieldsCheckedAgainstTheFile)
{
    const BmpCase& c = GetParam();
    // The untouched file is 54 header bytes plus two rows of 4 * 3 = 12 bytes, 78 in all; the
    // sizes in the cases are chosen against that number.
    std::vector<std::uint8_t> file = Bitmap(4, 2, 0x102030);
    if (c.bytes != 0)
        Put(file, c.at, c.value, c.bytes);
    if (c.size != 0)
        file.resize(c.size);
    BallTexture t;
    // A width no case contains, so a decoder that filled in the record before finishing its checks
    // would be caught below.
    t.m_width = 77;
    EXPECT_EQ(DecodeBmpTexture(file, t), c.expected);
    if (c.expected == PictureRead::Ok) {
        EXPECT_EQ(t.m_width, 4u);
        EXPECT_EQ(t.m_bytesPerPixel, 3u);
        // The pointer must be checked fatally, as the next line reads through it. Pixels are
        // stored blue, green, red, so 0x102030 has its 0x10 at index 2.
        ASSERT_NE(TexturePixels(t, 4, 2, 24), nullptr);
        EXPECT_EQ(TexturePixels(t, 4, 2, 24)[2], 0x10) << "red is the third byte";
        EXPECT_EQ(TexturePixels(t, 4, 2, 32), nullptr) << "another depth than the reader's";
    } else {
        EXPECT_EQ(t.m_width, 77u) << "a damaged file leaves the record as it was";
    }
}

// Cutting to 29 bytes splits the two-byte depth field at 28, and 77 is one less than the full 78.
// 0xFFFFFFFE is a height of -2 when read as signed. Width 0x40000001 times 3 bytes times 2 rows is
// 0x180000006, which in 32 bits wraps to 6 and would seem to fit the file; the size must be worked
// out without wrapping.
INSTANTIATE_TEST_SUITE_P(Pictures, BmpHeaderTest,
    testing::Values(BmpCase{"Whole", 0, 0, 0, 0, PictureRead::Ok},
        BmpCase{"NoSignatureNeeded", 0, 0, 2, 0, PictureRead::Ok},
        BmpCase{"ShorterThanTheFields", 0, 0, 0, 29, PictureRead::Damaged},
        BmpCase{"PixelsOneByteShort", 0, 0, 0, 77, PictureRead::Damaged},
        BmpCase{"OffsetPastTheFile", 10, 1000, 4, 0, PictureRead::Damaged},
        BmpCase{"TopDownHeight", 22, 0xFFFFFFFEu, 4, 0, PictureRead::Damaged},
        BmpCase{"WidthOverflowing", 18, 0x40000001u, 4, 0, PictureRead::Damaged},
        BmpCase{"TwelveBits", 28, 12, 2, 0, PictureRead::Damaged},
        BmpCase{"NoBits", 28, 0, 2, 0, PictureRead::Damaged}),
    [](const testing::TestParamInfo<BmpCase>& info) { return std::string(info.param.name); });

// A short block is accepted with the rest zeroed, while header fields that contradict each other
// or a missing block are refused. The record loaded in the first half is reused in the second to
// show that a refusal leaves it alone.
TEST_F(PictureLoaderTest, Cmp_ShortBlockLeavesZerosAndDamagedHeadersRefused)
{
    // 54 header bytes and 4 x 4 texels promised, 60 bytes delivered.
    WriteCmp("short.cmp", {54, 4, 4, 24, 3}, std::string(60, '\xAB'));
    BallTexture t;
    {
        RKBFile f;
        ASSERT_TRUE(f.Open(Dos("short.cmp").c_str(), "rb"));
        ASSERT_EQ(ReadCmpTexture(f, t), PictureRead::Ok);
    }
    // The size comes from the header, not from the bytes delivered. Indices 0 to 59 hold the
    // payload, so 60 is the first zero and 101 the last.
    ASSERT_EQ(t.m_data.size(), 54u + 48u);
    EXPECT_EQ(t.m_data[59], 0xAB);
    EXPECT_EQ(t.m_data[60], 0);
    EXPECT_EQ(t.m_data.back(), 0);
    EXPECT_NE(TexturePixels(t, 4, 4, 24), nullptr);

    struct Damaged {
        const char* name;
        std::uint32_t fields[5];
        std::string payload;
    };
    // In the overflow case 0x7FFFFFFF squared is 1 modulo 2^32, so times 4 bytes the 32-bit size
    // would be a harmless looking 4. Its depth and bytes per pixel agree, which leaves the size as
    // the reason for refusal.
    const Damaged cases[] = {
        {"negative width", {54, 0xFFFFFFFFu, 4, 24, 3}, "abc"},
        {"bytes per pixel not the depth", {54, 4, 4, 24, 4}, "abc"},
        {"sizes overflowing", {0, 0x7FFFFFFF, 0x7FFFFFFF, 32, 4}, "abc"},
        {"no block", {54, 4, 4, 24, 3}, ""},
    };
    for (const Damaged& c : cases) {
        // The same file is rewritten for each case, and t still holds the 102 bytes read from
        // short.cmp.
        WriteCmp("bad.cmp", c.fields, c.payload);
        RKBFile f;
        ASSERT_TRUE(f.Open(Dos("bad.cmp").c_str(), "rb"));
        EXPECT_EQ(ReadCmpTexture(f, t), PictureRead::Damaged) << c.name;
        EXPECT_EQ(t.m_data.size(), 102u) << c.name << ": the record kept";
    }
}

TEST_F(PictureLoaderTest, LoadTexture_TheGamesDataFolderFirstThenTheCmpForm)
{
    // Two pictures share a name but differ in size, so the width alone tells which was read: 64
    // from the data folder, 32 from the program directory.
    m_dir.Write("data/eight/ball.bmp", Bytes(Bitmap(64, 64, 0xFFFFFF)));
    m_dir.Write("ball.bmp", Bytes(Bitmap(32, 32)));
    GameConfig game;
    std::snprintf(game.dataFolder, sizeof game.dataFolder, "eight");
    g_CurrentGame = &game;
    BallTexture t;
    LoadTexture("ball.bmp", t);
    EXPECT_EQ(t.m_width, 64u);
    EXPECT_EQ(t.m_data.size(), 54u + 3u * 64 * 64) << "read whole";

    // The payload is exactly 54 + 2 * 2 * 3 = 66 bytes, making index 65 its last. No packed.bmp
    // exists, so the load has to move on to the .cmp name.
    WriteCmp("data/eight/packed.cmp", {54, 2, 2, 24, 3}, std::string(66, '\x11'));
    LoadTexture("packed.bmp", t);
    EXPECT_EQ(t.m_width, 2u);
    EXPECT_EQ(t.m_data[65], 0x11);

    // Without a game the name is the path.
    g_CurrentGame = nullptr;
    LoadTexture(Dos("ball.bmp").c_str(), t);
    EXPECT_EQ(t.m_width, 32u);
    EXPECT_TRUE(plat::MessageBoxRecords().empty());
}

TEST_F(PictureLoaderTest, LoadTexture_NameTooShortForACmpOnlyWarns)
{
    // The width of 9 marks the record, to show below that the failed load did not touch it.
    BallTexture t;
    t.m_width = 9;
    EXPECT_FALSE(LoadCmpTexture("a.bm", t));
    // The answer is queued before the call because LoadTexture puts up its box and reads the
    // answer before it returns.
    plat::PushScriptedMessageBoxAnswer(plat::IDYES);
    LoadTexture("a.bm", t);
    EXPECT_EQ(t.m_width, 9u);
    ASSERT_EQ(plat::MessageBoxRecords().size(), 1u);
    // rfind with start 0 can match at the beginning alone, so this tests for a prefix and leaves
    // the rest of the text free.
    EXPECT_EQ(plat::MessageBoxRecords()[0].text.rfind("file damaged", 0), 0u);
}

TEST_F(PictureLoaderTest, LoadTexture_MissingOrDamaged_EndsWithText6010)
{
    // A 4 x 4 bitmap takes 54 + 48 = 102 bytes; 60 keeps the whole header and just six bytes of
    // pixels, so the damage lies in the missing pixels and not in a field.
    m_dir.Write("cut.bmp", Bytes(Bitmap(4, 4)).substr(0, 60));
    const std::string cut = Dos("cut.bmp");
    const std::string none = Dos("none.bmp");
    // LoadTexture does not come back from this failure, so it runs inside the helper that expects
    // the end. No game is set, hence the full DOS path as the name.
    testpictures::ExpectEndsWithBox(
        [&none] {
            BallTexture t;
            LoadTexture(none.c_str(), t);
        },
        "file damaged");
    testpictures::ExpectEndsWithBox(
        [&cut] {
            BallTexture t;
            LoadTexture(cut.c_str(), t);
        },
        "file damaged");
}

// Writes the seed corpus of the picture fuzzer into the folder named by
// CLACKTON_WRITE_PICTURE_SEEDS; skipped otherwise. Run once when the
// formats or the seeds change, and commit the files.
TEST_F(PictureLoaderTest, WritePictureFuzzSeeds)
{
    const char* folder = std::getenv("CLACKTON_WRITE_PICTURE_SEEDS");
    if (folder == nullptr)
        GTEST_SKIP() << "set CLACKTON_WRITE_PICTURE_SEEDS to write the seeds";
    std::vector<std::uint8_t> texels = Bitmap(8, 8, 0xF4F2F0);
    // One texel differs from the plain background, so this seed is not a single repeated colour.
    testpictures::SetTexel(texels, 8, 8, 3, 4, 0x101010);
    const std::pair<const char*, std::string> bitmaps[] = {
        {"bmp_4x2.bmp", Bytes(Bitmap(4, 2, 0x102030))},
        {"bmp_8x8.bmp", Bytes(texels)},
        {"bmp_cut.bmp", Bytes(Bitmap(4, 4)).substr(0, 60)},
    };
    // The seeds are made in the temporary folder first because WriteCmp writes there, then copied
    // out together.
    for (const auto& [name, bytes] : bitmaps)
        m_dir.Write(name, bytes);
    // 4 x 2 texels need 24 bytes after the 54, and the bitmap used as payload has exactly those
    // 78. The next seed promises 54 + 192 = 246 bytes and delivers 70, which takes the
    // zero-filling path.
    WriteCmp("cmp_whole.cmp", {54, 4, 2, 24, 3}, Bytes(Bitmap(4, 2, 0x405060)));
    WriteCmp("cmp_short.cmp", {54, 8, 8, 24, 3}, std::string(70, '\x33'));
    // The list repeats the names written above; a seed added there must be added here too, or it
    // stays behind in the temporary folder. Existing files are overwritten so that a second run
    // succeeds.
    for (const char* name : {"bmp_4x2.bmp", "bmp_8x8.bmp", "bmp_cut.bmp", "cmp_whole.cmp", "cmp_short.cmp"})
        std::filesystem::copy_file(m_dir.File(name), std::string(folder) + "/" + name,
            std::filesystem::copy_options::overwrite_existing);
}
