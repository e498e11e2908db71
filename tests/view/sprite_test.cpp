// Sprites read from .kla files, whole or frame by frame, and drawn.
#include "game/view/blitters.h"
#include "game/view/sprite.h"
#include "platform/msgbox.h"
#include "platform/path.h"
#include "tests/support/sprite_scene.h"
#include "tests/view/view_helpers.h"
#include "tools/lib/sprite_art.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::LoadKlaBytes;
using testsupport::MemoryScreen;
using viewtest::Colour555;
using viewtest::SolidFrame;

// Frames 0, 1, 2 of 4 x 2 pixels in red, green and blue.
const std::uint16_t kFrameColours[3] = {Colour555(31, 0, 0), Colour555(0, 31, 0), Colour555(0, 0, 31)};

// A solid frame has one colour all over, so the single pixel that Drawn reads is enough to tell
// which of the three frames was drawn.
std::vector<std::uint8_t> ThreeFrames()
{
    return writers::EncodeKlaFrames({SolidFrame(4, 2, kFrameColours[0]), SolidFrame(4, 2, kFrameColours[1]),
        SolidFrame(4, 2, kFrameColours[2])});
}

// The tests write their bytes into m_dir, load them through LoadKlaBytes and read one drawn pixel
// back from m_screen. A sprite is loaded either whole, with its data in m_data, or streamed, with
// m_file kept open and frames read as they are drawn. Sprites are locals of the test bodies, so
// they are destroyed, and their files let go, before m_dir is.
class SpriteTest : public testing::Test {
protected:
    // The records of message boxes are shared by all tests of the process, and several tests
    // compare their exact number, so a test has to start from none.
    void SetUp() override { plat::ResetMessageBoxesForTest(); }
    void TearDown() override { plat::ResetMessageBoxesForTest(); }

    // The colour the sprite's frame i draws at (10, 10).
    std::uint16_t Drawn(Sprite& sprite, std::int32_t i)
    {
        // The back buffer is cleared first, so a result of 0 means that the frame left this pixel
        // alone. The tests of damaged frames rely on that, and none of the frame colours is 0.
        m_screen.FillBack(0);
        sprite.Draw(10, 10, 1.0f, i, kBlendNormal, 0);
        return m_screen.Back(10, 10);
    }

    testsupport::TempDir m_dir;
    MemoryScreen m_screen{false};
};

TEST_F(SpriteTest, FrameIndexOutOfRange_WrapsIntoTheFrames)
{
    // Both ways of loading go through the same checks, because a streamed sprite has to wrap the
    // index before it picks the frame to read.
    for (const bool stream : {false, true}) {
        Sprite sprite;
        LoadKlaBytes(sprite, m_dir, "three.kla", ThreeFrames(), stream);
        ASSERT_EQ(sprite.m_frameCount, 3u);
        // With three frames, 7 wraps to 7 - 2 x 3 = 1.
        EXPECT_EQ(Drawn(sprite, 7), kFrameColours[1]) << stream;
        EXPECT_EQ(sprite.m_frame, 1) << "the frame drawn is remembered wrapped";
        // An undrawn sprite's frame is -1: the last frame.
        EXPECT_EQ(Drawn(sprite, -1), kFrameColours[2]) << stream;
        // -5 wraps to -5 + 2 x 3 = 1. A plain C++ remainder would give -2 here, so negative
        // indices need their own step.
        EXPECT_EQ(Drawn(sprite, -5), kFrameColours[1]) << stream;
    }
}

TEST_F(SpriteTest, OneFrameFile_ItsFrameIsTheFileLessItsTable)
{
    const std::vector<std::uint8_t> bytes = writers::EncodeKlaFrames({SolidFrame(5, 3, 0x1234)});
    Sprite whole;
    LoadKlaBytes(whole, m_dir, "one.kla", bytes);
    ASSERT_NE(whole.m_data, nullptr);
    // The table of a one-frame file is the 4-byte count and one 4-byte offset, so the frame starts
    // at byte 8. Loaded whole, the file stays in memory as it is and GetFrame points into it.
    EXPECT_EQ(whole.GetFrame(0), whole.m_data + 8);
    Sprite streamed;
    LoadKlaBytes(streamed, m_dir, "one.kla", bytes, true);
    ASSERT_NE(streamed.m_frameSizes, nullptr);
    // No offset follows the last frame, so its size has to come from the length of the file: all
    // of it less the 8 bytes of the table.
    EXPECT_EQ(streamed.m_frameSizes[0], bytes.size() - 8);
    EXPECT_EQ(Drawn(streamed, 0), 0x1234);
}

TEST_F(SpriteTest, Streamed_SameFrameAgainReadsNothing_AnotherFrameReadsAgain)
{
    // Frames larger than any file buffer, so that a frame read again comes
    // from the file.
    Sprite sprite;
    // A frame here takes 28 + 4 + 2 x (6 + 4096) + 4 = 8240 bytes: header, run count, two runs of
    // 2048 two-byte pixels with 6 bytes before each, and the count of the empty second section.
    const std::vector<std::uint8_t> bytes = writers::EncodeKlaFrames(
        {SolidFrame(2048, 2, kFrameColours[0]), SolidFrame(2048, 2, kFrameColours[1])});
    LoadKlaBytes(sprite, m_dir, "three.kla", bytes, true);
    ASSERT_EQ(sprite.m_streamed, 1);
    ASSERT_EQ(Drawn(sprite, 0), kFrameColours[0]);

    // Frame 0's first pixel changed in the file under the open sprite: only
    // a new read can see it.
    const std::uint32_t frame0 = bytes[4] | bytes[5] << 8;
    // Past the 28-byte frame header come the 4-byte run count and the first run's row, first
    // column and last column, 2 bytes each. The run's pixels follow them.
    const std::size_t firstPixel = frame0 + 28 + 4 + 6;
    {
        // Opening for reading and writing keeps the rest of the file, where writing alone would
        // empty it. The inner block closes the stream, so the two bytes are in the file before the
        // sprite draws again.
        std::fstream file(m_dir.File("three.kla"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(firstPixel));
        // White is 0x7FFF in 5-5-5, stored low byte first.
        const char white[2] = {static_cast<char>(0xFF), 0x7F};
        file.write(white, 2);
    }
    EXPECT_EQ(Drawn(sprite, 0), kFrameColours[0]) << "the frame in memory is drawn again";
    EXPECT_EQ(Drawn(sprite, 1), kFrameColours[1]);
    // Drawing frame 1 took the place of frame 0 in memory, so this draw has to go to the file and
    // meets the changed pixel.
    EXPECT_EQ(Drawn(sprite, 0), 0x7FFF) << "coming back to a frame reads it again";
}

TEST_F(SpriteTest, MissingFile_ContinuedLeavesAnEmptySpriteThatDrawsNothing)
{
    // The answer is queued before the load, because the box is raised and answered inside Load.
    plat::PushScriptedMessageBoxAnswer(plat::IDYES);
    Sprite sprite;
    sprite.Load(plat::ToDosPath(m_dir.File("nothere.kla")).c_str());
    EXPECT_EQ(plat::MessageBoxRecords().size(), 1u) << "the player is told";
    EXPECT_EQ(sprite.m_data, nullptr);
    EXPECT_EQ(sprite.GetFrame(0), nullptr);
    // The fill is not black, so a sprite that wrongly drew black pixels would show up as well.
    m_screen.FillBack(0x0123);
    sprite.Draw(0, 0, 1.0f, 0, kBlendNormal, 1);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(m_screen.Back(x, 0), 0x0123);

    // Streamed, a missing file says nothing.
    sprite.Load(plat::ToDosPath(m_dir.File("nothere.kla")).c_str(), 1);
    EXPECT_EQ(plat::MessageBoxRecords().size(), 1u);
    EXPECT_EQ(sprite.m_data, nullptr);
}

TEST_F(SpriteTest, LoadingAgain_ReplacesThePicture)
{
    Sprite sprite;
    LoadKlaBytes(sprite, m_dir, "three.kla", ThreeFrames(), true);
    // The first load was streamed and left a file open. The whole load has to drop that file and
    // the three-frame table, or later draws would read frames of the old picture.
    LoadKlaBytes(sprite, m_dir, "one.kla", writers::EncodeKlaFrames({SolidFrame(2, 2, 0x0421)}));
    EXPECT_EQ(sprite.m_streamed, 0);
    EXPECT_EQ(sprite.m_file, nullptr);
    EXPECT_EQ(sprite.m_frameCount, 1u);
    // With one frame any index wraps to 0, so 2 draws the new picture; a frame count left at 3
    // would point past it.
    EXPECT_EQ(Drawn(sprite, 2), 0x0421);
}

// ---- damaged files ----

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    // Low byte first: 4000 (0xFA0) becomes A0 0F 00 00. The four bytes must already be in the
    // vector, since nothing is appended or checked.
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The file cut to its first n bytes.
void KeepFirst(std::vector<std::uint8_t>& b, std::size_t n)
{
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size())), b.end());
}

void PutU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Two frames: the first of two runs (rows 0 and 1, columns 0..3) in
// section 1, the second plain. Frame 0 starts at 12, its runs at 44 and 58.
constexpr std::size_t kFrame0 = 12;
// The first run's fields lie at +0 (row), +2 (first column) and +4 (last column), with its pixels
// from +6. Four pixels make a run 14 bytes long, so the second starts at kRun0 + 14.
constexpr std::size_t kRun0 = kFrame0 + 28 + 4;
// A frame is 28 (header) + 4 (run count) + 2 x 14 (runs) + 4 (empty second section) = 64 bytes,
// which puts frame 1 at 76 and the end of the file at 140.
constexpr std::size_t kFrame1 = kFrame0 + 64;

std::vector<std::uint8_t> TwoFrames()
{
    return writers::EncodeKlaFrames({SolidFrame(4, 2, kFrameColours[0]), SolidFrame(4, 2, kFrameColours[1])});
}

// The cases serve both the tests below and the fuzzer's seed files. The name becomes part of a
// test name and of a file name, so it must be unique and made of letters, digits and underscores.
struct DamageCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    // Only frame 0 is damaged: streamed, the sprite loads and frame 1 draws.
    bool inFrame0;
};

// SpriteTest is a plain fixture, so the parameter comes in through WithParamInterface and the
// fixture's helpers stay usable.
class DamagedSprite : public SpriteTest, public testing::WithParamInterface<DamageCase> { };

// A whole load checks the frames too and refuses the file for one bad frame. A streamed load can
// judge just the count and the offsets; damage inside a frame comes to light when that frame is
// drawn.
TEST_P(DamagedSprite, WholeFile_CountsAsMissing_StreamedFrameDrawsNothing)
{
    std::vector<std::uint8_t> bytes = TwoFrames();
    // Comparing the low bytes is enough while the count and both offsets are below 256. This has
    // to come before the damage, which may leave no bytes at all.
    ASSERT_EQ(bytes[0], 2) << "the layout the cases damage";
    ASSERT_EQ(bytes[4], kFrame0);
    ASSERT_EQ(bytes[8], kFrame1);
    GetParam().damage(bytes);

    plat::PushScriptedMessageBoxAnswer(plat::IDYES);
    Sprite whole;
    LoadKlaBytes(whole, m_dir, "damaged.kla", bytes);
    EXPECT_EQ(plat::MessageBoxRecords().size(), 1u);
    EXPECT_EQ(whole.m_data, nullptr);
    EXPECT_EQ(whole.GetFrame(0), nullptr);

    Sprite streamed;
    LoadKlaBytes(streamed, m_dir, "damaged.kla", bytes, true);
    EXPECT_EQ(plat::MessageBoxRecords().size(), 1u) << "streamed loads say nothing";
    if (!GetParam().inFrame0) {
        EXPECT_EQ(streamed.m_data, nullptr);
        return;
    }
    ASSERT_EQ(streamed.m_frameCount, 2u);
    // The order bad, good, bad matters: the failed read must not spoil frame 1, and the second
    // draw of frame 0 must not show frame 1's pixels still in memory.
    EXPECT_EQ(Drawn(streamed, 0), 0) << "the damaged frame draws nothing";
    EXPECT_EQ(Drawn(streamed, 1), kFrameColours[1]);
    EXPECT_EQ(Drawn(streamed, 0), 0);
}

// Offsets in a frame: +4 and +8 locate its two sections, +16 is its width and +28 its first run
// count. The count 0x40000000 is chosen because four times it is 0 in 32 bits, so a careless size
// check would pass. LastFrameCut leaves 100 bytes, of which frame 1 has 24, less than its header.
const DamageCase kDamageCases[] = {DamageCase{"Empty", [](auto& b) { b.clear(); }, false},
    DamageCase{"ShorterThanItsCount", [](auto& b) { KeepFirst(b, 3); }, false},
    DamageCase{"NoFrames", [](auto& b) { PutU32(b, 0, 0); }, false},
    DamageCase{"CountPastTheFile", [](auto& b) { PutU32(b, 0, 0x40000000); }, false},
    DamageCase{"FirstFrameNotAfterTheTable", [](auto& b) { PutU32(b, 4, 16); }, false},
    DamageCase{"OffsetsDescending", [](auto& b) { PutU32(b, 8, 8); }, false},
    DamageCase{"FrameShorterThanItsHeader", [](auto& b) { PutU32(b, 8, kFrame0 + 4); }, false},
    DamageCase{"LastFrameCut", [](auto& b) { KeepFirst(b, b.size() - 40); }, false},
    DamageCase{
        "OffsetPastTheFile", [](auto& b) { PutU32(b, 8, static_cast<std::uint32_t>(b.size() + 1)); }, false},
    DamageCase{"SectionPastTheFrame", [](auto& b) { PutU32(b, kFrame0 + 8, 4000); }, true},
    DamageCase{"SectionInsideTheHeader", [](auto& b) { PutU32(b, kFrame0 + 4, 20); }, true},
    DamageCase{"MoreRunsThanTheFrameHolds", [](auto& b) { PutU32(b, kFrame0 + 28, 3); }, true},
    DamageCase{"RunEndsBeforeItStarts",
        [](auto& b) {
            // Last column 2 before first column 3 would make the run's length 2 - 3 + 1 = 0
            // pixels.
            PutU16(b, kRun0 + 2, 3);
            PutU16(b, kRun0 + 4, 2);
        },
        true},
    DamageCase{"RunPastTheBoxWidth", [](auto& b) { PutU32(b, kFrame0 + 16, 3); }, true},
    DamageCase{"RunBelowTheBox", [](auto& b) { PutU16(b, kRun0, 2); }, true},
    DamageCase{"RunPixelsPastTheFrame",
        [](auto& b) {
            // The width is raised first, so that the run passes the width check and fails for its
            // pixels alone: columns 0..150 need 302 bytes from byte 64 on, but the frame ends at
            // 76.
            PutU32(b, kFrame0 + 16, 200);
            PutU16(b, kRun0 + 14 + 4, 150);
        },
        true}};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSprite, testing::ValuesIn(kDamageCases),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Unlike the damaged files, this one is sound in its layout, so the whole load accepts it with
// both frames. The refusal comes at drawing, frame by frame.
TEST_F(SpriteTest, FrameOfAnotherDepthOrType_LoadsAndDrawsNothing)
{
    std::vector<std::uint8_t> bytes = TwoFrames();
    PutU32(bytes, kFrame0, 8);
    PutU32(bytes, kFrame1 + 24, 9); // frame 1's type
    Sprite sprite;
    LoadKlaBytes(sprite, m_dir, "odd.kla", bytes);
    ASSERT_EQ(sprite.m_frameCount, 2u);
    EXPECT_EQ(Drawn(sprite, 0), 0);
    EXPECT_EQ(Drawn(sprite, 1), 0);
}

// Writes the seed corpus of the sprite fuzzer into the folder named by
// CLACKTON_WRITE_KLA_SEEDS; skipped otherwise. Run once when the format or
// the seeds change, and commit the files.
TEST(KlaFuzzSeeds, Write)
{
    const char* folder = std::getenv("CLACKTON_WRITE_KLA_SEEDS");
    if (folder == nullptr)
        GTEST_SKIP() << "set CLACKTON_WRITE_KLA_SEEDS to write the seeds";
    writers::KlaFrame tint;
    tint.type = writers::kKlaTintFrame;
    tint.width = 6;
    tint.height = 3;
    tint.section1.push_back({0, 1, 4, {}});
    // Columns 0..5 need six values, one for each pixel. The run in the first section carries none.
    tint.section2.push_back({2, 0, 5, {10, 60, 120, 180, 230, 255}});
    writers::KlaFrame mixed = SolidFrame(5, 4, 0x4210);
    mixed.section2.push_back({3, 1, 3, viewtest::Blended(3, 0x7C1F, 128)});
    const std::vector<writers::SpriteFrameImage> cursor = writers::DrawCursor();
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds = {
        {"three_frames.kla", ThreeFrames()},
        {"tint.kla", writers::EncodeKlaFrames({tint})},
        {"mixed.kla", writers::EncodeKlaFrames({mixed, tint})},
        {"pointer_two_frames.kla", writers::EncodeKla({cursor[0], cursor[6]})},
    };
    // A case added to the table above becomes a seed as well. Each starts from a fresh TwoFrames,
    // so no damage adds to another.
    for (const DamageCase& c : kDamageCases) {
        std::vector<std::uint8_t> bytes = TwoFrames();
        c.damage(bytes);
        seeds.emplace_back(std::string("damaged_") + c.name + ".kla", bytes);
    }
    for (const auto& [name, bytes] : seeds) {
        // The stream creates files but no folders, so the folder must exist; otherwise the check
        // below fails with the seed's name.
        std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << name;
    }
}

} // namespace
