// The present: its span lists, the whole-frame fallback, both presents and
// their row converters, and the background pass.
#include "game/view/present.h"

#include "game/view/camera.h"
#include "game/view/display.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"
#include "tests/support/present_frames.h"
#include "tests/view/view_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::GetPixel;
using testsupport::PutPixel;
using testsupport::Shown;

using Span = std::pair<std::int32_t, std::int32_t>;

// The spans of a row, oldest first.
std::vector<Span> RowSpans(int row)
{
    // The list runs newest to oldest, so putting each span in front of the ones already copied
    // turns the order round. A row without spans has a null head and gives an empty vector.
    std::vector<Span> out;
    for (const PresentSpan* s = g_PresentRows[row]; s; s = s->next)
        out.insert(out.begin(), {s->x0, s->x1});
    return out;
}

int RowsWithSpans()
{
    int n = 0;
    // A row counts once however many spans hang from it; the tests use this to catch a span that
    // landed on the wrong row.
    for (const PresentSpan* head : g_PresentRows)
        n += head != nullptr;
    return n;
}

class PresentTest : public testsupport::ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The lists are global, so they are set up again for each test, after the base fixture;
        // the counts below hold only if no span is left from an earlier test.
        InitPresentSpans();
    }
};

TEST_F(PresentTest, RectWiderThanScreen_RecordsVisibleColumnsOfEachRow)
{
    // The bottom edge is exclusive: 5 to 7 gives rows 5 and 6. The ends of a recorded span are
    // inclusive, so a full row reads 0 to 799.
    AddPresentRect(-10, 5, 900, 7);
    EXPECT_EQ(RowSpans(5), (std::vector<Span>{{0, 799}}));
    EXPECT_EQ(RowSpans(6), (std::vector<Span>{{0, 799}}));
    EXPECT_EQ(RowsWithSpans(), 2);
}

struct SpanCase {
    const char* name;
    std::int32_t x0, x1, row;
    // Empty when the span must be dropped, in which case no row at all may hold one.
    std::vector<Span> recorded;
};

class PresentSpanTest : public PresentTest, public ::testing::WithParamInterface<SpanCase> { };

TEST_P(PresentSpanTest, ClippedToScreen)
{
    const SpanCase& c = GetParam();
    AddPresentSpan(c.x0, c.x1, c.row);
    // The row count is checked first and holds for every case. The row itself is read only when
    // something should be there, because the rows -1 and 600 of two cases lie outside
    // g_PresentRows.
    EXPECT_EQ(RowsWithSpans(), c.recorded.empty() ? 0 : 1);
    if (!c.recorded.empty()) {
        EXPECT_EQ(RowSpans(c.row), c.recorded);
    }
}

// The rows -1 and 600 are the first ones past either edge. A span with its ends swapped (20, 10)
// is dropped, not turned round.
INSTANTIATE_TEST_SUITE_P(Present, PresentSpanTest,
    ::testing::Values(SpanCase{"RightOfScreen_Nothing", 820, 900, 10, {}},
        SpanCase{"LeftOfScreen_Nothing", -5, -1, 10, {}}, SpanCase{"Straddling_Cut", -5, 900, 10, {{0, 799}}},
        SpanCase{"BelowScreen_Nothing", 0, 10, 600, {}}, SpanCase{"AboveScreen_Nothing", 0, 10, -1, {}},
        SpanCase{"Backwards_Nothing", 20, 10, 10, {}}),
    [](const ::testing::TestParamInfo<SpanCase>& info) { return std::string(info.param.name); });

TEST_F(PresentTest, FramePartlyOffScreen_RunsClippedUnderOwner)
{
    const Sprite owner;
    // Each run is given as row, first column, last column. Drawn at (780, -1), the second run
    // lands on row 0 at columns 780 to 810 and is cut to 799; the third would cover 815 to 819 on
    // row 1.
    const auto frame = testsupport::TintFrame(40, 3, {{0, 0, 30}, {1, 0, 30}, {2, 35, 39}});
    MarkFramePresent(frame.data(), &owner, 780, -1);
    // Row -1 is above the screen; the second run reaches past column 799 and
    // the third lies wholly right of it.
    EXPECT_EQ(RowSpans(0), (std::vector<Span>{{780, 799}}));
    EXPECT_EQ(RowsWithSpans(), 1);
    EXPECT_EQ(g_PresentRows[0]->owner, &owner);
}

TEST_F(PresentTest, AfterInvalidate_NothingRecordsAndAllRowsGoOut)
{
    SetupHardware(true);
    // Recorded before the invalidation on purpose: the count of 0 further down shows that spans
    // already in the lists are dropped too, not just later ones refused.
    AddPresentSpan(0, 10, 3);
    InvalidateScreen();
    const auto frame = testsupport::TintFrame(10, 1, {{0, 0, 9}});
    MarkFramePresent(frame.data(), nullptr, 0, 0);
    AddPresentRect(0, 0, 799, 600);
    EXPECT_EQ(RowsWithSpans(), 0);
    // No row holds a span here, yet all 600 go out. This present also ends the invalid state,
    // which the second half of the test relies on.
    g_PresentFrame(1);
    EXPECT_EQ(plat::LastPresentedRowCount(), 600);
    // Recording resumes after that present.
    AddPresentSpan(0, 10, 3);
    EXPECT_EQ(RowsWithSpans(), 1);
    g_PresentFrame(1);
    EXPECT_EQ(plat::LastPresentedRowCount(), 1);
}

TEST_F(PresentTest, MoreSpansThanPool_PresentsWholeFrame)
{
    SetupHardware(true);
    // The <= asks for one span more than the pool holds. The remainders keep each span on the
    // screen, since a clipped one might use no pool entry and the overflow would not be reached.
    for (int i = 0; i <= kPresentPoolSize; ++i)
        AddPresentSpan(i % 800, i % 800, i % 600);
    // The overflow gives up the spans already recorded as well and raises the whole-frame flag in
    // their place; the next present clears the flag.
    EXPECT_EQ(RowsWithSpans(), 0);
    EXPECT_EQ(g_PresentWholeFrame, 1);
    g_PresentFrame(1);
    EXPECT_EQ(plat::LastPresentedRowCount(), 600);
    EXPECT_EQ(g_PresentWholeFrame, 0);
}

// The hardware present shows what the back buffer holds in the changed
// spans, and only there.
TEST_F(PresentTest, HardwarePresent_ShowsChangedSpansOnly)
{
    SetupHardware(true);
    // Anything the set-up left to present goes out first, so the row count of 2 below comes from
    // the spans this test adds.
    g_PresentFrame(1);
    // PutPixel writes to the back buffer without recording a span. The green pixel on row 21 is
    // therefore in the buffer but stays unseen, as the rectangle below ends before row 21.
    PutPixel(g_RenderTarget, g_RenderPitch, 10, 20, Pack565(255, 0, 0));
    PutPixel(g_RenderTarget, g_RenderPitch, 10, 21, Pack565(0, 255, 0));
    PutPixel(g_RenderTarget, g_RenderPitch, 799, 599, Pack565(0, 0, 255));
    AddPresentRect(0, 20, 799, 21);
    AddPresentSpan(790, 900, 599);
    g_PresentFrame(1);
    // Five bits of red hold 255 as 31, which is shown as 31 x 8 = 248, or 0xF8; the low three bits
    // are lost. Blue on the last pixel goes the same way.
    EXPECT_EQ(Shown(10, 20), 0xF80000u);
    EXPECT_EQ(Shown(10, 21), 0u) << "row 21 did not change";
    EXPECT_EQ(Shown(799, 599), 0x0000F8u);
    EXPECT_EQ(plat::LastPresentedRowCount(), 2);
    EXPECT_EQ(RowsWithSpans(), 0) << "the present takes its spans";
}

TEST_F(PresentTest, PlainPresent_NoSpans_CopiesWholeFrame)
{
    // Stands in for the back buffer, so it must outlive each use of the view attached to it below.
    // The pitch of 800 counts 16-bit pixels, not bytes.
    std::vector<std::uint16_t> back(800 * 600, 0);
    back[300 * 800 + 400] = Pack555(0, 255, 0);
    g_RenderTarget.m_kind = kViewMemory;
    g_RenderTarget.AttachMemory(back.data(), 800, 16);
    g_Prefs.UseDirectDraw = 0;
    // The routine is picked from the preference, so UseDirectDraw has to be set before this call.
    ChoosePresentRoutine();
    ASSERT_EQ(g_PresentFrame, PresentFrameGdi);
    g_PresentFrame(1);
    EXPECT_EQ(plat::LastPresentedRowCount(), 600);
    EXPECT_EQ(Shown(400, 300), 0x00F800u);
    UnbindSurfaceViews();
}

// ---- converters --------------------------------------------------------------

struct ConverterCase {
    const char* name;
    // Bits per pixel, then the red, green and blue masks.
    plat::DisplayFormat desktop;
    PresentRowRoutine routine;
    // In memory order. With red in the mask 0xFF0000 the lowest byte is blue, hence 48, 100, 200;
    // the swapped masks reverse it.
    std::vector<std::uint8_t> bytes; // of one pixel (200, 100, 48)
};

class PresentConverterTest : public testsupport::ViewTest,
                             public ::testing::WithParamInterface<ConverterCase> { };

TEST_P(PresentConverterTest, WritesTableOrderKeepingFourthByte)
{
    const ConverterCase& c = GetParam();
    // Must come before SetupHardware, which picks the row converter to suit the desktop format.
    plat::SetDesktopFormatForTest(c.desktop);
    SetupHardware(true);
    EXPECT_EQ(g_PresentRowCopy, c.routine);
    EXPECT_EQ(g_BackPixelFormat.bitCount, 16) << "the back buffer stays 16-bit";
    const int bytes = c.desktop.bitCount / 8;
    auto* primary = reinterpret_cast<std::uint8_t*>(g_PrimaryView.Lock());
    ASSERT_NE(primary, nullptr);
    // g_PrimaryPitch counts 16-bit units whatever the desktop depth, so it is doubled to step in
    // bytes; the column is scaled by the real pixel size.
    std::uint8_t* pixel = primary + 7 * 2 * g_PrimaryPitch + 3 * bytes;
    // A mark in the byte that carries no colour. It must still be there after the present, so the
    // 32-bit converters may not write whole four-byte values over it.
    if (bytes == 4)
        pixel[3] = 0x5A;
    g_PrimaryView.Unlock();
    // The colour survives 565 without loss: 200 = 25 x 8, 100 = 25 x 4 and 48 = 6 x 8. Packed it
    // is 0xCB26, which gives the bytes 0x26, 0xCB of the plain copy.
    PutPixel(g_RenderTarget, g_RenderPitch, 3, 7, g_RenderTarget.m_pack(200, 100, 48));
    AddPresentSpan(3, 3, 7);
    g_PresentFrame(1);

    // The surface was unlocked in between, so the address is asked for again instead of reusing
    // the old one.
    primary = reinterpret_cast<std::uint8_t*>(g_PrimaryView.Lock());
    pixel = primary + 7 * 2 * g_PrimaryPitch + 3 * bytes;
    EXPECT_EQ(std::vector<std::uint8_t>(pixel, pixel + bytes), c.bytes);
    g_PrimaryView.Unlock();
    EXPECT_EQ(Shown(3, 7), 0xC86430u);
}

INSTANTIATE_TEST_SUITE_P(Present, PresentConverterTest,
    ::testing::Values(ConverterCase{"Rgb24", {24, 0xFF0000, 0xFF00, 0xFF}, PresentRow24, {48, 100, 200}},
        ConverterCase{"Bgr24", {24, 0xFF, 0xFF00, 0xFF0000}, PresentRow24Bgr, {200, 100, 48}},
        ConverterCase{"Rgb32", {32, 0xFF0000, 0xFF00, 0xFF}, PresentRow32, {48, 100, 200, 0x5A}},
        ConverterCase{"Bgr32", {32, 0xFF, 0xFF00, 0xFF0000}, PresentRow32Bgr, {200, 100, 48, 0x5A}},
        ConverterCase{"Copy565", plat::kDisplayFormat565, PresentRow16, {0x26, 0xCB}}),
    [](const ::testing::TestParamInfo<ConverterCase>& info) { return std::string(info.param.name); });

// ---- background --------------------------------------------------------------

class BackgroundTest : public testsupport::ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        m_pixels.assign(800 * 600, 0);
        g_TableBuffer.m_kind = kViewMemory;
        g_TableBuffer.AttachMemory(m_pixels.data(), 800, 16);
        g_TablePitch = 800;
    }
    void TearDown() override
    {
        // The camera is a local of the test that set it, so the global pointer must not outlive
        // the test body.
        g_Camera = nullptr;
        ViewTest::TearDown();
    }
    // Column x bright from row `from` down.
    void BrightFrom(int x, int from)
    {
        // The sum 40 + 40 + 0 = 80 lies above the 64 that still counts as dark. Rows above `from`
        // keep what they had.
        for (int y = from; y < 600; ++y)
            m_pixels[y * 800 + x] = Pack555(40, 40, 0);
    }
    std::vector<std::uint16_t> m_pixels;
};

struct ScanCase {
    const char* name;
    std::int32_t x, y;
    std::int32_t expected;
};

class ScanDarkColumnTest : public BackgroundTest, public ::testing::WithParamInterface<ScanCase> { };

TEST_P(ScanDarkColumnTest, FirstBrightRowBelow)
{
    BrightFrom(100, 50);
    // Puts the only bright pixel of column 0 on the last row, to show that the scan includes row
    // 599.
    m_pixels[599 * 800 + 0] = Pack555(255, 255, 255);
    m_pixels[30 * 800 + 200] = Pack555(24, 24, 16); // 24 + 24 + 16 = 64: still dark
    const ScanCase& c = GetParam();
    EXPECT_EQ(ScanDarkColumn(c.x, c.y), c.expected);
}

// 1024 means no edge was found. It is also the answer when the start row is itself bright, so
// (100, 50) gives 1024 while (100, 10) gives 50. Starts outside the picture get the same value.
INSTANTIATE_TEST_SUITE_P(Background, ScanDarkColumnTest,
    ::testing::Values(ScanCase{"DarkThenBright_FirstBrightRow", 100, 10, 50},
        ScanCase{"StartsBright_1024", 100, 50, 1024}, ScanCase{"BrightLastRow_599", 0, 0, 599},
        ScanCase{"DimPixelsOnly_1024", 200, 0, 1024}, ScanCase{"StartAbovePicture_1024", 100, -1, 1024},
        ScanCase{"StartBelowPicture_1024", 100, 600, 1024},
        ScanCase{"ColumnLeftOfPicture_1024", -1, 10, 1024},
        ScanCase{"ColumnRightOfPicture_1024", 800, 10, 1024}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

// The band starts 40 columns left of the table's centre on screen and holds
// 81 columns, measured over what the bed and floor pass drew: the textured
// one paints every pixel (black floor without its picture), the lit one
// clears the picture first.
TEST_F(BackgroundTest, PocketMouthBand_MeasuredFromTableCentre)
{
    Camera camera;
    camera.LookAt({0.0f, 0.0f, 0.0f});
    g_Camera = &camera;
    const Vec2 centre = camera.Project({0.0f, 0.0f, 0.0f});
    // Truncated after the subtraction: a centre at 400.7 gives 360, and the last of the 81 columns
    // is then 440.
    const auto first = static_cast<std::int32_t>(centre.x - 40.0f);
    const auto row = static_cast<std::int32_t>(centre.y);
    for (std::uint8_t textured : {1, 0}) {
        // Bright pixels left from an older picture, refilled for each pass. If the band were
        // measured before the new background is drawn, its rows would find these instead of giving
        // 1024.
        for (int x = first - 1; x <= first + 81; ++x)
            BrightFrom(x, row + 5);
        // A mark in the first entry past the band; it differs from 1024, so a write one column too
        // far would show.
        g_PocketMouthClip.rows[first + 81] = 0.0f;
        g_Prefs.UseQuillsCode = textured;
        DrawBackground();
        EXPECT_EQ(g_PocketMouthClip.first, static_cast<std::uint32_t>(first));
        EXPECT_EQ(g_PocketMouthClip.last, static_cast<std::uint32_t>(first + 80));
        EXPECT_EQ(g_PocketMouthClip.rows[first], 1024.0f) << "the new picture has nothing bright";
        EXPECT_EQ(g_PocketMouthClip.rows[first + 80], 1024.0f);
        EXPECT_EQ(g_PocketMouthClip.rows[first + 81], 0.0f) << "past the band";
        EXPECT_EQ(m_pixels[(row + 5) * 800 + first], 0);
    }
}

} // namespace
