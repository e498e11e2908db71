// The table geometry readers (text and binary forms) and the table map.
#include "game/core/geometry.h"

#include "game/core/balls.h"
#include "game/core/prefs.h"
#include "platform/msgbox.h"
#include "platform/path.h"
#include "rigkit/file.h"
#include "rigkit/window.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Builds table geometry as text and as binary blocks, feeds it to the readers, and checks the
// shared globals they fill: view presets, rack positions, head string, cushion edges and outline,
// and pockets. Damaged or short input must return false with the counts at zero, while counts
// outside the limits must end the program through a fatal box, so those cases run in death tests.
// The load tests then check which file is chosen, and the map tests decode bitmaps into the two
// global textures and look points up in them. Because all results live in globals, the fixtures
// clear them around each test.
constexpr int kKeptExitCode = 3;
// One picture pixel in table units: 12 pixels make one unit, so a pocket radius of 25 pixels
// becomes 25/12.
constexpr float kUnit = 1.0f / 12.0f;

// Pixel (column, row) of the picture in table units.
float ColumnToX(float column)
{
    // Pixel 512 is the table's origin. Column 900 gives (900 - 512) / 12, about 32.33.
    return (column - 512.0f) * 0.083333336f;
}
// The factor is negative because picture rows count downward while table y grows upward: row 300
// gives +17.67.
float RowToY(float row)
{
    return (row - 512.0f) * -0.083333336f;
}

// ---------------------------------------------------------------------------
// Text form

struct TextCounts {
    // Three presets load, while 0 and 2 are over-limit cases below, so this default cannot be
    // lowered without turning ordinary tests into fatal ones.
    int presets = 3;
    // The text does not store this number, so the same value must also be given to Parse, or the
    // reader takes the wrong amount of numbers for the rack.
    int balls = 2;
    int edges = 4;
    // Counted without the closing point, which the text reader adds itself: 3 here become 4 in
    // g_CushionPointCount. BlockCounts counts it in.
    int points = 3;
    int pockets = 2;
    bool vertical = false; // the last preset looks straight down
};

// A square table, corners at pixels 100 and 900, inner points 24 pixels in;
// the outline and pockets numbered so that each value can be told apart.
std::string GeometryText(const TextCounts& c)
{
    std::string t = std::to_string(c.presets) + " 7\n";
    for (int i = 0; i < c.presets; ++i) {
        const bool down = c.vertical && i == c.presets - 1;
        // Each preset is an eye line followed by its target line. For the straight-down case the
        // target keeps the eye's x and y and differs only in z, so the view has no horizontal
        // direction.
        t += std::to_string(i) + " 1.5 40\n" + std::to_string(i) + (down ? " 1.5 0\n" : " -1.5 0\n");
    }
    for (int i = 0; i < c.balls; ++i)
        t += std::to_string(i) + ".25 -2 1\n";
    // The head string is two points in table units. The comb test searches for this exact
    // spelling, together with the edge count after it, so a change here must be made there too.
    t += "-20 0 1  -20 5 1\n";
    static const int kCorners[4][2] = {{100, 100}, {100, 900}, {900, 900}, {900, 100}};
    static const int kInner[4][2] = {{124, 124}, {124, 876}, {876, 876}, {876, 124}};
    t += std::to_string(c.edges) + "\n";
    for (int i = 0; i < c.edges; ++i) {
        // Corners repeat after four, so counts above 4 give a syntactically good list whose only
        // purpose is to reach or pass the capacity.
        const int k = i % 4;
        // The inner point is written before the corner, each as column then row.
        t += std::to_string(kInner[k][0]) + " " + std::to_string(kInner[k][1]) + " "
            + std::to_string(kCorners[k][0]) + " " + std::to_string(kCorners[k][1]) + "\n";
    }
    t += std::to_string(c.points) + "\n";
    for (int i = 0; i < c.points; ++i)
        t += std::to_string(200 + i) + " " + std::to_string(300 + i) + " 0." + std::to_string(i + 1) + "\n";
    t += std::to_string(c.pockets) + "\n";
    for (int i = 0; i < c.pockets; ++i)
        t += std::to_string(512 + 12 * i) + " 512 " + std::to_string(24 + i) + "\n";
    return t;
}

bool Parse(const std::string& text, int balls)
{
    // The length is passed explicitly, so the cut tests can end the text at any byte.
    return ParseTableGeometryText(text.data(), text.size(), balls);
}

// Checks the counts only. The array contents behind a zero count are not looked at.
void ExpectEmpty()
{
    EXPECT_EQ(g_TableViewPresets.m_count, 0u);
    EXPECT_EQ(g_CushionEdgeCount, 0);
    EXPECT_EQ(g_CushionPointCount, 0);
    EXPECT_EQ(g_PocketCount, 0);
}

class GeometryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The threadsafe style starts the test binary again for a death test, so this SetUp also
        // runs in the child before the exiting statement.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        plat::ResetMessageBoxesForTest();
        ClearTableGeometry();
    }
    void TearDown() override
    {
        ClearTableGeometry();
        plat::ResetMessageBoxesForTest();
    }
};

} // namespace

TEST_F(GeometryTest, Text_ConvertsPixelsAndKeepsTableUnits)
{
    // The ball count 2 matches the default in TextCounts. Rack positions, presets and the head
    // string are stored in table units already; only edges, outline and pockets are scaled from
    // pixels.
    ASSERT_TRUE(Parse(GeometryText({}), 2));
    EXPECT_EQ(g_TableViewPresets.m_count, 3u);
    EXPECT_EQ(g_TableViewPresets.m_secondCount, 7u);
    EXPECT_FLOAT_EQ(g_TableViewPresets.m_presets[0].m_eye.z, 40.0f);
    EXPECT_FLOAT_EQ(g_TableViewPresets.m_presets[0].m_target.y, -1.5f);
    EXPECT_FLOAT_EQ(g_RackPositions[1].x, 1.25f);
    EXPECT_FLOAT_EQ(g_RackPositions[1].y, -2.0f);
    EXPECT_FLOAT_EQ(g_HeadString[1].y, 5.0f);
    ASSERT_EQ(g_PocketCount, 2);
    // Pocket 1 is written at column 512 + 12 = 524 and row 512, so its centre is 12/12 = 1 unit
    // right of the origin.
    EXPECT_FLOAT_EQ(g_Pockets[1].m_centre.x, 1.0f);
    EXPECT_FLOAT_EQ(g_Pockets[1].m_centre.y, 0.0f);
    EXPECT_FLOAT_EQ(g_Pockets[1].m_radius, 25.0f * kUnit);
}

TEST_F(GeometryTest, Text_OutlineGetsClosingPointRepeatingPointZero)
{
    ASSERT_TRUE(Parse(GeometryText({}), 2));
    ASSERT_EQ(g_CushionPointCount, 4);
    EXPECT_FLOAT_EQ(g_CushionOutline[0].m_position.x, ColumnToX(200));
    EXPECT_FLOAT_EQ(g_CushionOutline[0].m_position.y, RowToY(300)) << "rows grow downward, y upward";
    EXPECT_FLOAT_EQ(g_CushionOutline[2].m_position.x, ColumnToX(202));
    EXPECT_FLOAT_EQ(g_CushionOutline[2].m_factor, 0.3f);
    // Compared exactly, not as near floats: the closing point must be the same position as point
    // 0, or the outline would have a gap.
    EXPECT_EQ(g_CushionOutline[3].m_position.x, g_CushionOutline[0].m_position.x);
    EXPECT_EQ(g_CushionOutline[3].m_position.y, g_CushionOutline[0].m_position.y);
}

TEST_F(GeometryTest, Text_EdgesReversedAndInnerPointsOffsetByEdgeZerosDistance)
{
    ASSERT_TRUE(Parse(GeometryText({}), 2));
    ASSERT_EQ(g_CushionEdgeCount, 4);
    // The file's last corner (900, 100) comes first.
    EXPECT_FLOAT_EQ(g_CushionEdges[0].m_corner.x, ColumnToX(900));
    EXPECT_FLOAT_EQ(g_CushionEdges[0].m_corner.y, RowToY(100));
    EXPECT_FLOAT_EQ(g_CushionEdges[3].m_corner.x, ColumnToX(100));
    EXPECT_FLOAT_EQ(g_CushionEdges[3].m_corner.y, RowToY(100));
    // Every inner point is the corner of the square moved 24 pixels in.
    for (int j = 0; j < 4; ++j) {
        // 24 pixels are 2 units on each axis. The tolerance allows for inner points being worked
        // out from a distance instead of converted directly.
        const Vec2 corner = g_CushionEdges[j].m_corner;
        const Vec2 inner = g_CushionEdges[j].m_inner;
        EXPECT_NEAR(std::fabs(inner.x - corner.x), 2.0f, 1e-4f) << "edge " << j;
        EXPECT_NEAR(std::fabs(inner.y - corner.y), 2.0f, 1e-4f) << "edge " << j;
        // The table is centred on the origin, so a smaller absolute value means closer to the
        // middle. Without this check an offset of 2 units outward would pass as well.
        EXPECT_LT(std::fabs(inner.x), std::fabs(corner.x)) << "edge " << j << " moved outward";
        EXPECT_LT(std::fabs(inner.y), std::fabs(corner.y)) << "edge " << j << " moved outward";
    }
}

TEST_F(GeometryTest, Text_FullTablesAccepted)
{
    TextCounts full;
    full.presets = kMaxViewPresets;
    full.balls = kBallCount;
    full.edges = kMaxCushionEdges;
    // One slot stays free for the closing point, which brings the stored count to exactly
    // kMaxCushionPoints.
    full.points = kMaxCushionPoints - 1;
    full.pockets = kMaxPockets;
    ASSERT_TRUE(Parse(GeometryText(full), kBallCount));
    EXPECT_EQ(g_CushionPointCount, kMaxCushionPoints);
    EXPECT_EQ(g_CushionEdgeCount, kMaxCushionEdges);
    EXPECT_EQ(g_PocketCount, kMaxPockets);
}

TEST_F(GeometryTest, Text_EveryCutShort_FailsAndLeavesTablesEmpty)
{
    // Fills the tables first, so the first failing cut also proves that a failed read removes the
    // geometry of an earlier good one.
    ASSERT_TRUE(Parse(GeometryText({}), 2));
    const std::string text = GeometryText({});
    // A cut inside the last number still leaves a number.
    const std::size_t lastNumber = text.find_last_of(" \n", text.find_last_not_of(" \n")) + 1;
    // Stops at the start of the last number. The last radius is 25, and a cut after its 2 would
    // still read as a complete file with radius 2.
    for (std::size_t cut = 0; cut <= lastNumber; ++cut) {
        ASSERT_FALSE(Parse(text.substr(0, cut), 2)) << "cut at " << cut;
        ExpectEmpty();
    }
}

TEST_F(GeometryTest, Text_Damaged_Fails)
{
    // The header is good but a word stands where the first eye coordinate belongs.
    EXPECT_FALSE(Parse("3 0 eye", 2));
    EXPECT_FALSE(Parse("-1 0", 0)) << "negative preset count";
    std::string text = GeometryText({});
    text[text.find("\n3\n") + 1] = '-'; // outline count -3
    EXPECT_FALSE(Parse(text, 2));
    EXPECT_FALSE(Parse(GeometryText({}), -1)) << "negative ball count";
    EXPECT_FALSE(ParseTableGeometryText(nullptr, 0, 2));
    ExpectEmpty();
}

namespace {

struct OverCapacityCase {
    const char* name;
    TextCounts counts;
};

class GeometryCapacityTest : public GeometryTest, public testing::WithParamInterface<OverCapacityCase> { };

// The arguments follow the order of the fields in TextCounts, so each case below reads as the
// default table with one number changed.
TextCounts With(int presets, int balls, int edges, int points, int pockets, bool vertical = false)
{
    TextCounts c;
    c.vertical = vertical;
    c.presets = presets;
    c.balls = balls;
    c.edges = edges;
    c.points = points;
    c.pockets = pockets;
    return c;
}

} // namespace

TEST_P(GeometryCapacityTest, Text_EndsWithFatalError)
{
    // The text and the ball count given to Parse agree, so a wrong ball count cannot be the cause
    // of the exit except in the case that is about balls.
    const TextCounts c = GetParam().counts;
    EXPECT_EXIT(
        {
            g_RKExitCode = kKeptExitCode;
            plat::PushScriptedMessageBoxAnswer(plat::IDOK);
            Parse(GeometryText(c), c.balls);
            std::fprintf(stderr, "came back\n");
            std::_Exit(99);
        },
        testing::ExitedWithCode(kKeptExitCode), "");
}

// Too many and too few are treated alike. Points100 fails though the full table passes with
// kMaxCushionPoints - 1, because the added closing point is what no longer fits.
INSTANTIATE_TEST_SUITE_P(Geometry, GeometryCapacityTest,
    testing::Values(OverCapacityCase{"Presets17", With(17, 2, 4, 3, 2)},
        OverCapacityCase{"Presets0", With(0, 2, 4, 3, 2)}, OverCapacityCase{"Presets2", With(2, 2, 4, 3, 2)},
        OverCapacityCase{"PresetStraightDown", With(3, 2, 4, 3, 2, true)},
        OverCapacityCase{"Balls17", With(3, 17, 4, 3, 2)}, OverCapacityCase{"Edges27", With(3, 2, 27, 3, 2)},
        OverCapacityCase{"Points100", With(3, 2, 4, 100, 2)},
        OverCapacityCase{"Pockets11", With(3, 2, 4, 3, 11)}),
    [](const testing::TestParamInfo<OverCapacityCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Binary form

namespace {

class Block {
public:
    // Writes the low byte first, whatever the host's byte order: 0x7FFFFFFF becomes FF FF FF 7F.
    Block& U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<char>(v >> (8 * i)));
        return *this;
    }
    // Keeps the float's exact bits, which is why the binary tests can compare with EXPECT_EQ where
    // the text tests need a tolerance.
    Block& F32(float f) { return U32(std::bit_cast<std::uint32_t>(f)); }
    Block& Str(const std::string& s)
    {
        m_bytes += s;
        m_bytes.push_back('\0');
        return *this;
    }
    // Adds no terminator, unlike Str, so a field may end in the middle of a float.
    Block& Raw(const std::string& s)
    {
        m_bytes += s;
        return *this;
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

struct BlockCounts {
    std::uint32_t presets = 3;
    std::uint32_t edges = 3;
    // Includes the closing point, since the binary reader adds none.
    std::uint32_t points = 4;
    std::uint32_t pockets = 2;
    // Not stored in the block, though two runs of data depend on it: the words after the names and
    // the rack positions. The reader must be told the same number.
    std::int32_t balls = 2;
    bool vertical = false; // the last preset looks straight down
};

// Two texture names (one longer than any read buffer), then the block.
std::string TableBlock(const BlockCounts& c)
{
    Block b;
    b.Str("felt").Str(std::string(600, 'n'));
    // One word per ball stands between the names and the preset count. If the reader skipped too
    // few or too many, it would take a wrong number as the preset count.
    for (int i = 0; i < c.balls; ++i)
        b.U32(0xEEEEEEEE);
    b.U32(c.presets).U32(9);
    // All eyes are written before all targets, unlike the text form, where they alternate.
    for (std::uint32_t i = 0; i < c.presets; ++i)
        b.F32(1).F32(2).F32(30.0f + i);
    for (std::uint32_t i = 0; i < c.presets; ++i) {
        const bool down = c.vertical && i + 1 == c.presets;
        b.F32(down ? 1 : -1).F32(down ? 2 : -2).F32(float(i));
    }
    for (int i = 0; i < c.balls; ++i)
        b.F32(float(i)).F32(-float(i)).F32(1);
    b.F32(-20).F32(-5).F32(1).F32(-20).F32(5).F32(1);
    b.U32(c.edges);
    for (std::uint32_t i = 0; i < c.edges; ++i)
        b.F32(float(i)).F32(0.5f).F32(10.0f + i).F32(20.0f + i);
    // A count of 2 followed by 2 x 8 = 16 bytes. The reader has to use the count to step over them
    // and reach the outline.
    b.U32(2).F32(99).F32(99).F32(99).F32(99);
    b.U32(c.points);
    // All x values come first, then all y values, then the factors, so point 3 is spread over
    // three runs.
    for (std::uint32_t i = 0; i < c.points; ++i)
        b.F32(100.0f + i);
    for (std::uint32_t i = 0; i < c.points; ++i)
        b.F32(200.0f + i);
    Block factors;
    for (std::uint32_t i = 0; i < c.points; ++i)
        factors.F32(0.25f * (i + 1));
    // The factor run is one byte shorter than its floats: 4 points give 15 bytes, and the last
    // factor is incomplete. Zero points write nothing at all, so the minus one must not be applied
    // then.
    if (c.points > 0)
        b.Raw(factors.Bytes().substr(0, 4 * c.points - 1));
    b.U32(c.pockets);
    for (std::uint32_t i = 0; i < c.pockets; ++i)
        b.F32(3.0f * i).F32(4).F32(1.5f);
    return b.Bytes();
}

// The number of names at the head of TableBlock. The reader finds the end of the names by this
// count.
constexpr std::uint32_t kTextures = 2;

class GeometryBinaryTest : public GeometryTest {
protected:
    // Goes through a real file because the block reader takes an open RKFile and reads from its
    // current position.
    bool Read(const std::string& bytes, std::int32_t balls = 2)
    {
        m_dir.Write("t.dat", bytes);
        RKFile file;
        if (!file.Open(plat::ToDosPath(m_dir.File("t.dat")).c_str(), "rb"))
            return false;
        return ReadTableGeometryBlock(file, balls, kTextures);
    }
    testsupport::TempDir m_dir;
};

} // namespace

TEST_F(GeometryBinaryTest, Block_ReadAsStored)
{
    ASSERT_TRUE(Read(TableBlock({})));
    EXPECT_EQ(g_TableViewPresets.m_count, 3u);
    EXPECT_EQ(g_TableViewPresets.m_secondCount, 9u);
    EXPECT_EQ(g_TableViewPresets.m_presets[1].m_eye.z, 31.0f) << "all eyes first";
    EXPECT_EQ(g_TableViewPresets.m_presets[1].m_target.z, 1.0f) << "then all targets";
    EXPECT_EQ(g_RackPositions[1].y, -1.0f);
    EXPECT_EQ(g_HeadString[1].y, 5.0f);
    ASSERT_EQ(g_CushionEdgeCount, 3);
    EXPECT_EQ(g_CushionEdges[0].m_corner.x, 10.0f) << "binary edges keep their order";
    EXPECT_EQ(g_CushionEdges[2].m_inner.x, 2.0f);
    EXPECT_EQ(g_CushionEdges[2].m_corner.y, 22.0f);
    ASSERT_EQ(g_CushionPointCount, 4) << "the closing point is counted in the file";
    EXPECT_EQ(g_CushionOutline[3].m_position.x, 103.0f);
    EXPECT_EQ(g_CushionOutline[3].m_position.y, 203.0f);
    // Point 2 is the last one with all four factor bytes in the block, so point 3's factor is not
    // checked.
    EXPECT_EQ(g_CushionOutline[2].m_factor, 0.75f);
}

// Were 16 factor bytes read instead of 15, the count 02 00 00 00 would lose its first byte and
// borrow a zero from pocket 0's x of 0.0, giving no pockets.
TEST_F(GeometryBinaryTest, Block_PocketCountFollowsFactorFieldOneByteShort)
{
    ASSERT_TRUE(Read(TableBlock({})));
    ASSERT_EQ(g_PocketCount, 2);
    EXPECT_EQ(g_Pockets[1].m_centre.x, 3.0f);
    EXPECT_EQ(g_Pockets[1].m_centre.y, 4.0f);
    EXPECT_EQ(g_Pockets[1].m_radius, 1.5f);
}

TEST_F(GeometryBinaryTest, Block_NoOutline)
{
    BlockCounts c;
    c.points = 0;
    ASSERT_TRUE(Read(TableBlock(c)));
    EXPECT_EQ(g_CushionPointCount, 0);
    EXPECT_EQ(g_PocketCount, 2) << "an empty outline has no factor bytes";
}

TEST_F(GeometryBinaryTest, Block_EveryCutShort_FailsAndLeavesTablesEmpty)
{
    const std::string bytes = TableBlock({});
    // Each cut writes and reads a file, so the 606 bytes of names and the first fields are sampled
    // every 97 bytes. The step from 679 lands on 776, inside the edges, and from there on each
    // byte is tried.
    for (std::size_t cut = 0; cut < bytes.size(); cut += (cut < 700 ? 97 : 1)) {
        ASSERT_FALSE(Read(bytes.substr(0, cut))) << "cut at " << cut;
        ExpectEmpty();
    }
}

TEST_F(GeometryBinaryTest, Block_DerivedCountPastTheEnd_Fails)
{
    std::string bytes = TableBlock({});
    // The derived count sits before its 16 bytes, the outline and pockets.
    const std::size_t at = bytes.size() - (4 + 16 + 4 + 4 * 4 * 3 - 1 + 4 + 24);
    // Sets the count to 0x7FFFFFFF. At 8 bytes each the length no longer fits 32 bits and would
    // wrap to -8, so the reader must reject it instead of moving backward.
    bytes[at] = '\xFF';
    bytes[at + 1] = '\xFF';
    bytes[at + 2] = '\xFF';
    bytes[at + 3] = '\x7F';
    EXPECT_FALSE(Read(bytes));
    ExpectEmpty();
}

namespace {

struct BlockCapacityCase {
    const char* name;
    BlockCounts counts;
};

// The ball count stays at its default of 2, which is also the default of Read, so the two agree in
// these cases.
BlockCounts Counts(std::uint32_t presets, std::uint32_t edges, std::uint32_t points, std::uint32_t pockets,
    bool vertical = false)
{
    BlockCounts c;
    c.vertical = vertical;
    c.presets = presets;
    c.edges = edges;
    c.points = points;
    c.pockets = pockets;
    return c;
}

class GeometryBlockCapacityTest : public GeometryBinaryTest,
                                  public testing::WithParamInterface<BlockCapacityCase> { };

} // namespace

TEST_P(GeometryBlockCapacityTest, Block_EndsWithFatalError)
{
    const std::string bytes = TableBlock(GetParam().counts);
    EXPECT_EXIT(
        {
            g_RKExitCode = kKeptExitCode;
            plat::PushScriptedMessageBoxAnswer(plat::IDOK);
            Read(bytes);
            std::fprintf(stderr, "came back\n");
            std::_Exit(99);
        },
        testing::ExitedWithCode(kKeptExitCode), "");
}

// Points101 matches the text form's Points100: both come to 101 points once the closing one is
// counted.
INSTANTIATE_TEST_SUITE_P(Geometry, GeometryBlockCapacityTest,
    testing::Values(BlockCapacityCase{"Presets17", Counts(17, 3, 4, 2)},
        BlockCapacityCase{"Presets0", Counts(0, 3, 4, 2)}, BlockCapacityCase{"Presets2", Counts(2, 3, 4, 2)},
        BlockCapacityCase{"PresetStraightDown", Counts(3, 3, 4, 2, true)},
        BlockCapacityCase{"Edges27", Counts(3, 27, 4, 2)},
        BlockCapacityCase{"Points101", Counts(3, 3, 101, 2)},
        BlockCapacityCase{"Pockets11", Counts(3, 3, 4, 11)}),
    [](const testing::TestParamInfo<BlockCapacityCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// LoadTableGeometry: which form it reads

namespace {

class GeometryLoadTest : public GeometryTest {
protected:
    // Points both the program folder and the current folder at the temporary one, so files are
    // found there whichever of the two the loader starts from.
    void SetUp() override
    {
        GeometryTest::SetUp();
        // The whole array is saved as bytes, which works only while g_RKProgramDir is an array and
        // not a pointer.
        std::memcpy(m_savedProgramDir, g_RKProgramDir, sizeof m_savedProgramDir);
        const std::string dos = plat::ToDosPath(m_dir.Path());
        std::snprintf(g_RKProgramDir, sizeof g_RKProgramDir, "%s", dos.c_str());
        m_savedCwd = plat::GetCurrentDir();
        ASSERT_TRUE(plat::SetCurrentDir(dos));
    }
    void TearDown() override
    {
        // Leaves the temporary folder before m_dir is destroyed, and undoes the changes in the
        // reverse order of SetUp.
        plat::SetCurrentDir(m_savedCwd);
        std::memcpy(g_RKProgramDir, m_savedProgramDir, sizeof m_savedProgramDir);
        GeometryTest::TearDown();
    }
    testsupport::TempDir m_dir;
    char m_savedProgramDir[sizeof g_RKProgramDir] = {};
    std::string m_savedCwd;
};

} // namespace

TEST_F(GeometryLoadTest, GeometryIniInDataFolder_ReadFromDisk)
{
    m_dir.Write("data/eight/geometry.ini", GeometryText({}));
    // The values are the table's folder name, the ball count, the texture count and the block's
    // position in table.dat. The last two matter only when no geometry.ini is found.
    ASSERT_TRUE(LoadTableGeometry({"eight", 2, kTextures, 0}));
    EXPECT_EQ(g_CushionPointCount, 4);
}

// A bed the textured renderer cannot cut into ten convex pieces is refused
// like any other table beyond the game's tables.
int s_refusals = 0;

TEST_F(GeometryLoadTest, CombShapedBed_RefusedWithTheTexturedRenderer)
{
    // Eleven narrow teeth along the top, in picture pixels.
    std::string edges;
    int count = 0;
    // Moves the inner point 12 pixels towards the middle on both axes, for example corner (152,
    // 692) gets (164, 680).
    auto edge = [&](int cx, int cy) {
        edges += std::to_string(cx + (cx < 512 ? 12 : -12)) + " " + std::to_string(cy + (cy < 512 ? 12 : -12))
            + " " + std::to_string(cx) + " " + std::to_string(cy) + "\n";
        ++count;
    };
    edge(152, 692);
    // Each turn adds a tip at row 332 and a valley at row 452. With the three other corners that
    // makes 25 edges, below the 27 that are refused for their number, so only the shape can cause
    // the refusal.
    for (int i = 0; i < 11; ++i) {
        edge(152 + 60 * i, 332);
        edge(182 + 60 * i, 452);
    }
    edge(872, 332);
    edge(872, 692);
    std::string text = GeometryText({});
    const std::string square = "-20 0 1  -20 5 1\n4\n";
    const std::size_t at = text.find(square);
    ASSERT_NE(at, std::string::npos);
    // Steps over the four edge lines of the square so that the replacement keeps the outline and
    // pockets that follow.
    std::size_t end = at + square.size();
    for (int i = 0; i < 4; ++i)
        end = text.find('\n', end) + 1;
    text.replace(at, end - at, "-20 0 1  -20 5 1\n" + std::to_string(count) + "\n" + edges);
    m_dir.Write("data/eight/geometry.ini", text);

    s_refusals = 0;
    // The handler takes the place of the fatal end, so the load returns false and the test can
    // look at the globals. It captures nothing, so the count has to be at file scope.
    SetTableOverflowHandlerForTest([] { ++s_refusals; });
    g_Prefs.UseQuillsCode = 0;
    EXPECT_TRUE(LoadTableGeometry({"eight", 2, kTextures, 0})) << "the lit renderer takes any outline";
    g_Prefs.UseQuillsCode = 1;
    EXPECT_FALSE(LoadTableGeometry({"eight", 2, kTextures, 0}));
    SetTableOverflowHandlerForTest(nullptr);
    g_Prefs = Prefs{};
    EXPECT_EQ(s_refusals, 1);
    // The first load had filled the tables, so zero shows that the refusal cleared them.
    EXPECT_EQ(g_CushionEdgeCount, 0) << "the globals emptied";
}

TEST_F(GeometryLoadTest, NoGeometryIni_TableDatBlockAtItsPosition)
{
    // Ten filler bytes put the block at position 10, so a reader that ignored the position would
    // start in the filler.
    m_dir.Write("table.dat", std::string(10, 'h') + TableBlock({}));
    ASSERT_TRUE(LoadTableGeometry({"eight", 2, kTextures, 10}));
    EXPECT_EQ(g_CushionEdgeCount, 3);
    EXPECT_EQ(g_PocketCount, 2);
    EXPECT_FALSE(LoadTableGeometry({"eight", 2, kTextures, 100000})) << "a position past the end";
}

// A table with no source at all ends the program, whereas a block that cannot be read only returns
// false.
TEST_F(GeometryLoadTest, NeitherFile_EndsWithFatalError)
{
    EXPECT_EXIT(
        {
            g_RKExitCode = kKeptExitCode;
            plat::PushScriptedMessageBoxAnswer(plat::IDOK);
            LoadTableGeometry({"eight", 2, kTextures, 0});
            std::fprintf(stderr, "came back\n");
            std::_Exit(99);
        },
        testing::ExitedWithCode(kKeptExitCode), "");
}

// ---------------------------------------------------------------------------
// Table map

namespace {

// The pixel area is always 1024 x 1024 x 3 bytes, whatever the header says, so SetPixel stays in
// range for the odd shapes too. Fields not written remain zero, which includes the compression
// field.
std::vector<std::uint8_t> Bitmap(std::int32_t width, std::int32_t height, std::uint16_t bits)
{
    const std::uint32_t pixels = 3u * 1024 * 1024;
    std::vector<std::uint8_t> f(54 + pixels, 0);
    auto put = [&f](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put(2, static_cast<std::uint32_t>(f.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, bits, 2);
    return f;
}

void SetPixel(
    std::vector<std::uint8_t>& f, int column, int row, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    // Rows are 3072 bytes, already a multiple of 4, so there is no padding. With a positive height
    // row 0 is the bottom of the picture, and the bytes are in blue, green, red order.
    const std::size_t at = 54 + 3 * (static_cast<std::size_t>(row) * 1024 + column);
    f[at] = b;
    f[at + 1] = g;
    f[at + 2] = r;
}

struct MapCase {
    const char* name;
    float x;
    float y;
    int column; // the pixel set (both pictures as asked)
    int row;
    std::uint8_t top; // each of the tabletop pixel's three bytes
    std::uint8_t rails;
    std::int32_t expected;
};

class TableMapTest : public testing::TestWithParam<MapCase> {
protected:
    void TearDown() override { FreeTablePictures(); }
};

// The centre of pixel (column, row) in table units (rows counted as y).
float At(int pixel)
{
    // The half keeps the point away from pixel borders, where rounding could choose the neighbour:
    // At(512) is 0.5/12, not 0.
    return (static_cast<float>(pixel) + 0.5f - 512.0f) / 12.0f;
}

} // namespace

TEST_P(TableMapTest, Classifies)
{
    const MapCase& c = GetParam();
    std::vector<std::uint8_t> top = Bitmap(1024, 1024, 24);
    std::vector<std::uint8_t> rails = Bitmap(1024, 1024, 24);
    // Only one pixel in each picture is set, so a lookup that lands anywhere else finds black and
    // answers off.
    SetPixel(top, c.column, c.row, c.top, c.top, c.top);
    SetPixel(rails, c.column, c.row, c.rails, c.rails, c.rails);
    ASSERT_EQ(DecodeBmpTexture(top, g_TabletopTexture), PictureRead::Ok);
    ASSERT_EQ(DecodeBmpTexture(rails, g_RailsTexture), PictureRead::Ok);
    EXPECT_EQ(TableMapAt(c.x, c.y), c.expected);
}

// The lower borders belong to the map and the upper ones do not: -512/12 is column 0, but 512/12
// is column 1024. The last column is set there, so clamping would answer rail instead of off. The
// NaN and infinity cases set pixel (512, 512), where a value turned into 0 would land.
INSTANTIATE_TEST_SUITE_P(TableMap, TableMapTest,
    testing::Values(
        MapCase{"LeftBorder_Column0Inside", -512.0f / 12.0f, At(512), 0, 512, 1, 0, kTableMapCloth},
        MapCase{"RightBorder_Off", 512.0f / 12.0f, At(512), 1023, 512, 9, 9, kTableMapOff},
        MapCase{"LastColumn_Inside", At(1023), At(512), 1023, 512, 9, 0, kTableMapCloth},
        MapCase{"BottomBorder_Row0Inside", At(5), -512.0f / 12.0f, 5, 0, 0, 1, kTableMapRail},
        MapCase{"TopBorder_Off", At(5), 512.0f / 12.0f, 5, 1023, 9, 9, kTableMapOff},
        MapCase{"BothNonBlack_Rail", At(700), At(300), 700, 300, 200, 200, kTableMapRail},
        MapCase{"RowAndColumnNotSwapped", At(300), At(700), 700, 300, 200, 200, kTableMapOff},
        MapCase{"SumTwoIsBlack_Off", At(10), At(10), 10, 10, 0, 0, kTableMapOff},
        MapCase{
            "NotANumber_Off", std::numeric_limits<float>::quiet_NaN(), 0.0f, 512, 512, 9, 9, kTableMapOff},
        MapCase{"Infinity_Off", 0.0f, std::numeric_limits<float>::infinity(), 512, 512, 9, 9, kTableMapOff}),
    [](const testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

TEST(TableMapPictures, SumOfThreeBytesAboveTwo_Cloth)
{
    std::vector<std::uint8_t> top = Bitmap(1024, 1024, 24);
    // The sum is 2, still black, while the next pixel's 3 counts. The rails picture is not loaded
    // here and adds nothing.
    SetPixel(top, 20, 30, 1, 1, 0);
    SetPixel(top, 21, 30, 0, 0, 3);
    ASSERT_EQ(DecodeBmpTexture(top, g_TabletopTexture), PictureRead::Ok);
    EXPECT_EQ(TableMapAt(At(20), At(30)), kTableMapOff);
    EXPECT_EQ(TableMapAt(At(21), At(30)), kTableMapCloth);
    FreeTablePictures();
}

TEST(TableMapPictures, MapsNot1024By24Bit_CountAsBlack)
{
    // Pictures that read but are not the map's size or depth.
    struct Shape {
        std::int32_t width;
        std::int32_t height;
        std::uint16_t bits;
    };
    // The decoder accepts these pictures, so the shape must be checked by the map lookup. Each
    // differs from the required form in one property only.
    for (const Shape s : {Shape{512, 1024, 24}, Shape{1024, 1023, 24}, Shape{1024, 1024, 16}}) {
        std::vector<std::uint8_t> top = Bitmap(s.width, s.height, s.bits);
        SetPixel(top, 512, 512, 9, 9, 9);
        ASSERT_EQ(DecodeBmpTexture(top, g_TabletopTexture), PictureRead::Ok);
        EXPECT_EQ(TableMapAt(At(512), At(512)), kTableMapOff)
            << s.width << " x " << s.height << " x " << s.bits;
    }
    FreeTablePictures();
}

TEST(TableMapPictures, LoadTexture_ReadsTheWholeFile)
{
    testsupport::TempDir dir;
    std::vector<std::uint8_t> rails = Bitmap(1024, 1024, 24);
    // Blue alone, at 50, passes the limit of 2, so the other two bytes may stay zero.
    SetPixel(rails, 600, 400, 50, 0, 0);
    dir.Write("rails.bmp", std::string(rails.begin(), rails.end()));
    LoadTexture(plat::ToDosPath(dir.File("rails.bmp")).c_str(), g_RailsTexture);
    EXPECT_EQ(g_RailsTexture.m_data.size(), rails.size());
    EXPECT_EQ(TableMapAt(At(600), At(400)), kTableMapRail);
    FreeTablePictures();
}
