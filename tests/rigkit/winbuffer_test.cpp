/*
 * Tests window-bound drawing buffers: how they are created, presented to a window and the display,
 * given palettes, and cleaned up. Pixels travel from a buffer's memory through Present or a dirty
 * flush to the window, and on to the frame that ReadPresentedFrame returns, so tests can check
 * each stage separately. The drawing and display layers keep global state, as do the realised
 * palette and the current buffer, so the fixture resets what would carry over before it creates
 * the main window. The closing test draws a whole screen and compares chosen pixels, the full
 * buffer and a hash.
 */
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "rigkit/bitmap.h"
#include "rigkit/dirty.h"
#include "rigkit/memory.h"
#include "rigkit/palette.h"
#include "rigkit/winbuffer.h"
#include "rigkit/window.h"
#include "tests/rigkit/window_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace plat;

namespace {

// Widens each 5-bit channel to 8 bits by shifting it left by 3, leaving the low bits zero, as the
// presented frame does. Full red 0x7C00 becomes 0xF80000 and white 0x7FFF becomes 0xF8F8F8, not
// 0xFFFFFF.
std::uint32_t Rgb(std::uint16_t c555)
{
    return (((c555 >> 10) & 31u) << 19) | (((c555 >> 5) & 31u) << 11) | ((c555 & 31u) << 3);
}

void Put16(RKBuffer& b, int x, int y, std::uint16_t v)
{
    // The stride counts bytes, not pixels, and may include padding, so the row is found with it
    // and only the column is doubled. The caller must pass a 16-bit buffer that has pixels, and a
    // position inside it.
    std::memcpy(b.m_pixels + static_cast<std::size_t>(y) * b.m_stride + 2 * x, &v, 2);
}

std::uint16_t Pattern(int x, int y)
{
    // Gives neighbouring pixels different values, so a picture shifted by one pixel is noticed.
    // The mask keeps the value within 15 bits: (5, 10) gives 35 + 1310 = 1345.
    return static_cast<std::uint16_t>((x * 7 + y * 131) & 0x7FFF);
}

class WinBufferTest : public testsupport::RigkitWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, then the drawing and display layers are reset, and only then
        // is the window created, since it lives in that fresh state. The palette handle and the
        // realised palette are cleared too; otherwise a test could find an equal palette left by
        // an earlier one and skip building it.
        RigkitWindowTest::SetUp();
        ResetGdiForTest();
        ResetDisplayForTest();
        g_RKWindowPalette = 0;
        g_RKRealizedPalette.Init(nullptr, false);
        m_main = CreateMain();
        ASSERT_NE(m_main, nullptr);
    }
    void TearDown() override
    {
        RigkitWindowTest::TearDown();
        g_RKWindowPalette = 0;
        ResetGdiForTest();
    }

    HWND Child(int w, int h)
    {
        // The class is registered on first use only, so a test may create several children. The
        // child sits at (0, 0) in the main window, so its pixel positions are also positions in
        // the presented frame.
        if (!IsClassRegistered("BufferChild")) {
            WindowClass wc;
            wc.proc = DefWindowProc;
            wc.name = "BufferChild";
            RegisterClass(wc);
        }
        return CreateWindow("BufferChild", "", WS_CHILD | WS_VISIBLE, 0, 0, w, h, m_main);
    }

    HWND m_main = nullptr;
};

TEST_F(WinBufferTest, EightBitBuffer_GetsTheSystemPaletteWithTheStaticColours)
{
    RKWinBuffer b(64, 32, 8, true);
    ASSERT_NE(b.m_pixels, nullptr);
    ASSERT_NE(b.m_palette, nullptr);
    RKPalette expect;
    // Initialising without a source but with the flag set gives the palette a new 8-bit buffer is
    // expected to own. The bitmap's colour table is separate from it and is checked below.
    expect.Init(nullptr, true);
    EXPECT_TRUE(b.m_palette->Equals(expect));
    // The bitmap's colour table is the screen's palette: black.
    RgbQuad table[256];
    EXPECT_EQ(GetDIBColorTable(b.GetMemoryDC(), 0, 256, table), 256u);
    EXPECT_EQ(table[1].red, 0);
    EXPECT_EQ(b.m_stride, 64);

    // Rows are padded to a multiple of 4 bytes: 33 pixels of 3 bytes make 99, rounded up to 100.
    // The 8-bit buffer above needs no padding at 64.
    RKWinBuffer wide(33, 2, 24, true);
    EXPECT_NE(wide.m_pixels, nullptr);
    EXPECT_EQ(wide.m_stride, 100);
}

TEST_F(WinBufferTest, Present_CutsToTheBufferAndSubtractsTheViewOrigin)
{
    RKWinBuffer b(200, 100, 16, true);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            Put16(b, x, y, Pattern(x, y));
    b.SetWindow(m_main);
    b.SetViewOrigin(5, 3);
    // The left 20 columns lie outside the buffer, so the width shrinks from 100 to 80 and x starts
    // at 0. Subtracting the origin (5, 3) moves the corner to (-5, 7), so window pixel (0, 7)
    // shows buffer pixel (5, 10). The last row, 59, lands at 56 and the last column, 79, at 74.
    b.Present(-20, 10, 100, 50);
    // Buffer (0, 10, 80, 50) lands at (-5, 7).
    EXPECT_EQ(WindowPixelForTest(m_main, 0, 7), Pattern(5, 10));
    EXPECT_EQ(WindowPixelForTest(m_main, 74, 56), Pattern(79, 59));
    EXPECT_EQ(WindowPixelForTest(m_main, 75, 30), 0);
    EXPECT_EQ(WindowPixelForTest(m_main, 10, 6), 0);
    EXPECT_EQ(WindowPixelForTest(m_main, 10, 57), 0);
    std::vector<std::uint32_t> frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    EXPECT_EQ(frame[7 * kDisplayWidth + 0], Rgb(Pattern(5, 10)));
}

TEST_F(WinBufferTest, Present_StretchesToTheClientArea)
{
    HWND child = Child(400, 300);
    ASSERT_NE(child, nullptr);
    RKWinBuffer b(800, 600, 16, true);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            Put16(b, x, y, Pattern(x, y));
    b.SetWindow(child);
    b.SetFlags(RKB_STRETCH);
    // The buffer is twice the client area each way, so the rectangle from 100 to 300 covers 50 to
    // 150 in the window. Window pixel 149 takes source pixel 298, and 49 and 150 lie just outside.
    b.Present(100, 100, 200, 200);
    EXPECT_EQ(WindowPixelForTest(child, 50, 50), Pattern(100, 100));
    EXPECT_EQ(WindowPixelForTest(child, 149, 149), Pattern(298, 298));
    EXPECT_EQ(WindowPixelForTest(child, 150, 150), 0);
    EXPECT_EQ(WindowPixelForTest(child, 49, 60), 0);
}

TEST_F(WinBufferTest, AChildWindowCompositesOverAFrameTheGamePresented)
{
    // The menu is presented first so that the main window has content of its own. If the popup
    // were composed over that instead of the game's frame, the menu's colour would come back at
    // the two positions outside the child.
    RKWinBuffer menu(800, 600, 16, true);
    menu.SetWindow(m_main);
    menu.Clear(0x10000 | 0x001F);
    menu.Present(0, 0, 800, 600);
    // The game then shows its own frame, in 5-5-5 here.
    std::vector<std::uint16_t> game(800 * 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            game[y * 800 + x] = Pattern(x, y);
    PresentFrame(game.data(), 800, kDisplayFormat555);

    HWND child = Child(100, 50);
    RKWinBuffer popup(child, 16, true);
    popup.Clear(0x10000 | 0x7C00);
    popup.Present(0, 0, 100, 50);
    std::vector<std::uint32_t> frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    // (20, 20) lies inside the 100 by 50 child, while (120, 20) is just to its right and (700,
    // 500) far away. The last two must still show the game's pattern.
    EXPECT_EQ(frame[20 * kDisplayWidth + 20], Rgb(0x7C00));
    EXPECT_EQ(frame[20 * kDisplayWidth + 120], Rgb(Pattern(120, 20)));
    EXPECT_EQ(frame[500 * kDisplayWidth + 700], Rgb(Pattern(700, 500)));
}

TEST_F(WinBufferTest, WindowLock_NestsAndOnlyTheLastUnlockReleases)
{
    RKWinBuffer b(m_main, 16, true);
    EXPECT_EQ(b.m_width, 800);
    EXPECT_EQ(b.m_height, 600);
    // Two locks need two unlocks: the device context survives the first unlock and is gone after
    // the second. LockDC(false) takes no lock, so the count stays at 0 and no unlock is due.
    b.LockDC(true);
    const HDC dc = b.m_windowDC;
    EXPECT_NE(dc, 0u);
    b.LockDC(true);
    b.UnlockDC(true);
    EXPECT_EQ(b.m_windowDC, dc);
    b.UnlockDC(true);
    EXPECT_EQ(b.m_windowDC, 0u);
    b.LockDC(false);
    EXPECT_EQ(b.m_lockCount, 0);

    // A depth of 0 means the depth of the screen, which is 16 bits here and so 2 bytes per pixel.
    RKWinBuffer screenDepth(m_main, 0, false);
    EXPECT_EQ(screenDepth.m_bytesPerPixel, 2);
}

TEST_F(WinBufferTest, RealizePalette_OnTheSixteenBitScreenOnlySelectsAndBuildsOnce)
{
    RKWinBuffer b(800, 600, 16, true);
    b.SetWindow(m_main);
    b.Clear(0x10000 | 0x7C00);
    b.Present(0, 0, 800, 600);
    RKPalette palette;
    const std::uint32_t entries[] = {0x00FF0000u};
    palette.InitFromEntries(entries, 100, 1);

    RKRealizePalette(&palette, 0);
    const HPALETTE built = g_RKWindowPalette;
    ASSERT_NE(built, 0u);
    EXPECT_EQ(SelectedPaletteForTest(GetDC(m_main)), built);
    EXPECT_EQ(WindowPixelForTest(m_main, 10, 10), 0x7C00); // not blackened

    // Equal palettes build once, and mode 0 then does nothing.
    SelectPalette(GetDC(m_main), 0, false);
    RKRealizePalette(&palette, 0);
    EXPECT_EQ(g_RKWindowPalette, built);
    EXPECT_EQ(SelectedPaletteForTest(GetDC(m_main)), 0u);

    // A new palette is built; black alone is nothing on this screen.
    palette.m_entries[100].red = 1;
    RKRealizePalette(&palette, 1);
    EXPECT_NE(g_RKWindowPalette, built);
    EXPECT_EQ(SelectedPaletteForTest(GetDC(m_main)), 0u);
    EXPECT_EQ(WindowPixelForTest(m_main, 10, 10), 0x7C00);
    EXPECT_TRUE(g_RKRealizedPalette.Equals(palette));
}

TEST_F(WinBufferTest, PaletteFill_BlacknessClearsTheWindow)
{
    RKWinBuffer b(800, 600, 16, true);
    b.SetWindow(m_main);
    b.Clear(0x10000 | 0x03E0);
    b.Present(0, 0, 800, 600);
    const HDC dc = GetDC(m_main);
    ASSERT_TRUE(PatBlt(dc, 0, 0, 800, 600, BLACKNESS));
    std::vector<std::uint32_t> frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    EXPECT_EQ(frame[300 * kDisplayWidth + 400], Rgb(0x03E0)); // shown at the release
    ReleaseDC(m_main, dc);
    ASSERT_TRUE(ReadPresentedFrame(frame));
    EXPECT_EQ(frame[300 * kDisplayWidth + 400], 0u);
}

TEST_F(WinBufferTest, BuildLogPalette_KeepsFreeEntriesOffTheUpperStaticColours)
{
    RKPalette palette;
    palette.Init(nullptr, true);
    const RKPaletteEntry upper = palette.m_entries[250];
    ASSERT_NE(upper.green, 0);
    // The free entry 100 is given exactly the colour of static entry 250. The builder must move it
    // one step away, for example a red of 128 to 127. If red is zero, green is lowered instead,
    // which is why green is required to be nonzero above. Entry 101 is black and has no channel to
    // lower.
    palette.m_entries[100] = upper;
    palette.m_entries[101] = {0, 0, 0, 0};
    // The log palette belongs to the caller and must go back through RKFree, so the pointer
    // carries that as its deleter and releases it even when an ASSERT ends the test early.
    std::unique_ptr<LogPalette, void (*)(LogPalette*)> log(
        RKBuildLogPalette(&palette), [](LogPalette* p) { RKFree(p); });
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->count, 256);
    const PaletteEntry& e = log->entries[100];
    EXPECT_EQ(e.flags, PC_NOCOLLAPSE);
    // The first non-zero channel loses one.
    EXPECT_EQ(e.red, upper.red ? upper.red - 1 : 0);
    EXPECT_EQ(e.green, upper.red ? upper.green : upper.green - 1);
    EXPECT_EQ(log->entries[101].flags, PC_NOCOLLAPSE);
    EXPECT_EQ(log->entries[5].red, palette.m_entries[5].red);
    EXPECT_EQ(log->entries[5].flags, 0);
    EXPECT_EQ(log->entries[250].green, upper.green);
    EXPECT_EQ(RKBuildLogPalette(nullptr), nullptr);
}

TEST_F(WinBufferTest, SetPalette_GivesAnEightBitBitmapTheColours)
{
    RKWinBuffer b(16, 16, 8, true);
    RKPalette palette;
    const std::uint32_t entries[] = {0x00336699u};
    palette.InitFromEntries(entries, 20, 1);
    b.SetPalette(&palette);
    RgbQuad table[256];
    ASSERT_EQ(GetDIBColorTable(b.GetMemoryDC(), 0, 256, table), 256u);
    EXPECT_EQ(table[20].red, 0x99 - 0); // red byte is the lowest of the entry
    EXPECT_EQ(table[20].blue, 0x33);
    // The colour table keeps 5 bits for each channel. Red 0x99 gives 0x4C00, green 0x66 gives
    // 0x180 and blue 0x33 gives 6, together 0x4D86.
    EXPECT_EQ(b.m_palette->m_colourTable[20], ((0x99 & 0xF8) << 7) | ((0x66 & 0xF8) << 2) | (0x33 >> 3));
}

TEST_F(WinBufferTest, ExitCleanUp_DeletesWindowBuffersOnly)
{
    auto* plain = new RKBuffer(4, 4, 8, true);
    auto* win = new RKWinBuffer(4, 4, 16, true);
    auto* bound = new RKWinBuffer(m_main, 16, true);
    RKBuffer* old = RKBuffer::SetCurrent(bound);
    {
        // The clean-up is in the manager's destructor, so the block exists to end its life here.
        // It deletes win and bound, which the test must not delete again; plain survives and is
        // deleted below. As bound was the current buffer, the null buffer has to take its place.
        RKWinBufferManager manager;
    }
    EXPECT_EQ(g_RKCurrentBuffer, &g_RKNullBuffer);
    EXPECT_EQ(RKWinBuffer::FindByWindow(m_main), nullptr);
    bool plainOnRing = false, winOnRing = false;
    RKBuffer* p = g_RKCurrentBuffer;
    // The buffers form a ring without a null end, so the walk stops when it is back at its start,
    // and the loop tests at the bottom so that the start itself is visited. The pointer win is
    // only compared, never followed, since its object is gone.
    do {
        plainOnRing |= p == plain;
        winOnRing |= p == win;
        p = p->m_next;
    } while (p != g_RKCurrentBuffer);
    EXPECT_TRUE(plainOnRing);
    EXPECT_FALSE(winOnRing);
    delete plain;
    EXPECT_EQ(LiveGdiObjectsForTest(), 0);
    RKBuffer::SetCurrent(old == bound ? &g_RKNullBuffer : old);
}

TEST_F(WinBufferTest, WithoutTheBitmapEntryPoints_ABufferGetsNoPixelsAndDrawsNothing)
{
    // Buffers created while the entry points are unloaded must accept clearing and presenting with
    // no pixels behind them. The inner block destroys that buffer before loading again. Loading
    // twice does no harm, and it must happen before the test ends because later tests need the
    // entry points.
    RKUnloadWinG();
    {
        RKWinBuffer b(32, 32, 16, true);
        EXPECT_EQ(b.m_pixels, nullptr);
        EXPECT_EQ(b.GetMemoryDC(), 0u);
        b.Clear(0x10000 | 0x7FFF);
        b.SetWindow(m_main);
        b.Present(0, 0, 32, 32);
    }
    RKLoadWinG();
    RKLoadWinG();
    RKWinBuffer b(32, 32, 16, true);
    EXPECT_NE(b.m_pixels, nullptr);
    EXPECT_EQ(LiveGdiObjectsForTest(), 2); // its memory device context and bitmap
}

TEST(SwapBytes, ReversesEachWord)
{
    std::uint32_t words[2] = {0x11223344u, 0xA0B0C0D0u};
    RKSwapBytes32(words, 2);
    EXPECT_EQ(words[0], 0x44332211u);
    EXPECT_EQ(words[1], 0xD0C0B0A0u);
    // A null pointer or a count of 0 must change nothing. The last check shows that the words
    // still hold the result of the first call and were not reversed back.
    RKSwapBytes32(nullptr, 2);
    RKSwapBytes32(words, 0);
    EXPECT_EQ(words[0], 0x44332211u);
}

// ---- a whole screen ------------------------------------------------------

std::uint64_t Fnv(const std::vector<std::uint32_t>& pixels)
{
    // Takes the four bytes of each pixel lowest first, independent of the host's byte order, and
    // mixes each in by xor and multiplication. The multiplication wraps at 64 bits by design, and
    // it makes the result depend on the order of the pixels.
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t p : pixels) {
        for (int i = 0; i < 4; ++i) {
            h ^= (p >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// A 16 x 12 8-bit picture: a frame of index 1, a diagonal of 2, index 0
// (transparent) elsewhere, and a palette that gives them colours.
struct Picture {
    Picture()
    {
        // Index 3 fills the lower left, columns 1 to 5 of rows 7 to 10, which makes mirrored and
        // flipped copies recognisable. The bitmap points at this object's own pixels and colour
        // table, so a Picture must stay in place while it is drawn from.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                pixels[y * 16 + x] = static_cast<std::uint8_t>(
                    x == 0 || y == 0 || x == 15 || y == 11 ? 1 : (x == y + 2 ? 2 : (x < 6 && y > 6 ? 3 : 0)));
        const std::uint32_t entries[] = {0, 0xFF0000, 0x00FF00, 0x00FFFF}; // red in the lowest byte
        palette.InitFromEntries(entries, 0, 4);
        bitmap.width = 16;
        bitmap.height = 12;
        bitmap.bytesPerPixel = 1;
        bitmap.stride = 16;
        bitmap.pixels = pixels;
        bitmap.remap = palette.m_colourTable;
    }
    std::uint8_t pixels[16 * 12];
    RKPalette palette;
    RKBitmap bitmap;
};

TEST_F(WinBufferTest, AScreenDrawnIntoTheMainWindow_ShowsAfterTheDirtyFlush)
{
    constexpr std::uint16_t kBack = 0x0010, kRed = 0x7C00, kGreen = 0x03E0, kWhite = 0x7FFF, kYellow = 0x7FE0;
    RKWinBuffer screen(800, 600, 16, true);
    screen.SetWindow(m_main);
    screen.Clear(0x10000 | kBack);
    screen.Present(0, 0, 800, 600);
    // Dirty tracking is turned on only after the background has been presented. From here on
    // drawing just collects rectangles, so the frame keeps the background until the flush.
    screen.SetFlags(RKB_DIRTY);

    screen.SetFlags(RKB_FILLED);
    screen.SetColor(0x10000 | kRed);
    // Rectangles are given as x, y, width and height: 40 + 120 puts the last filled column at 159,
    // and 30 + 80 the last row at 109. Lines are given as two end points, and both are drawn.
    const std::int32_t filled[4] = {40, 30, 120, 80};
    screen.DrawRect(filled);
    screen.ClearFlags(RKB_FILLED);
    screen.SetColor(0x10000 | kWhite);
    const std::int32_t outline[4] = {200, 30, 100, 60};
    screen.DrawRect(outline);
    screen.SetColor(0x10000 | kGreen);
    const std::int32_t lines[3][4] = {{10, 300, 790, 300}, {400, 200, 400, 590}, {500, 100, 700, 250}};
    for (const auto& l : lines)
        screen.DrawLine(l);

    Picture picture;
    screen.Draw(&picture.bitmap, 300, 400, 0); // natural size, index 0 keyed
    screen.Draw(&picture.bitmap, 330, 400, RKDRAW_MIRROR_X);
    screen.DrawScaled(&picture.bitmap, 360, 400, 64, 36, 0);
    screen.DrawScaled(&picture.bitmap, 440, 400, 32, 24, RKDRAW_MIRROR_Y);
    // The returned value holds the flags as they were before, so the later ClearFlags removes the
    // stipple flag only if this call was the one that set it.
    const std::uint32_t wasStippled = screen.SetFlags(RKB_STIPPLE);
    screen.Draw(&picture.bitmap, 500, 400, 0);
    screen.DrawScaled(&picture.bitmap, 530, 400, 48, 36, 0);
    screen.ClearFlags(RKB_STIPPLE & ~wasStippled);

    // Nothing reaches the screen before the flush.
    std::vector<std::uint32_t> frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    EXPECT_EQ(frame[50 * kDisplayWidth + 50], Rgb(kBack));
    ASSERT_NE(screen.m_dirty->m_head, nullptr);
    const std::uint64_t presents = DisplayPresentCount();
    screen.FlushDirty(true);
    EXPECT_EQ(DisplayPresentCount(), presents + 1); // every rectangle in one present
    EXPECT_EQ(screen.m_dirty->m_head, nullptr);
    ASSERT_TRUE(ReadPresentedFrame(frame));

    // The lambda refers to frame and does not copy it, so it reads what the last
    // ReadPresentedFrame stored. Picture probes follow from column and row: (303, 401) is column
    // 3, row 1 and lies on the diagonal. In the mirrored copy, (342, 401) is column 12, which
    // shows picture column 15 - 12 = 3.
    auto at = [&](int x, int y) { return frame[static_cast<std::size_t>(y) * kDisplayWidth + x]; };
    const struct {
        int x, y;
        std::uint16_t colour;
    } probes[] = {
        {40, 30, kRed}, {159, 109, kRed}, {160, 109, kBack}, // filled
        {200, 30, kWhite}, {299, 89, kWhite}, {250, 60, kBack}, // outlined
        {10, 300, kGreen}, {790, 300, kGreen}, {400, 590, kGreen}, {500, 100, kGreen}, {700, 250, kGreen},
        {300, 400, 0x001F}, {303, 401, kGreen}, {305, 405, kBack}, {301, 410, kYellow}, // natural size
        {331, 401, kBack}, {342, 401, kGreen}, {344, 410, kYellow}, // mirrored: x = 15 - c
        // Scaled 4 x 3; the row fraction is truncated, so source row 1
        // starts one destination row late.
        {360, 400, 0x001F}, {363, 403, 0x001F}, {364, 404, kBack}, {373, 405, kGreen}, {441, 423, 0x001F},
        {441, 401, 0x001F}, {443, 403, kYellow}, // flipped: picture row 11 on top
        {500, 400, 0x001F}, {501, 400, kBack}, {500, 401, kBack}, // stipple, even x + y at natural size
        {530, 400, kBack}, {531, 400, 0x001F}, // scaled stipple: odd x + y
    };
    for (const auto& p : probes)
        EXPECT_EQ(at(p.x, p.y), Rgb(p.colour)) << p.x << "," << p.y;
    // Every pixel drawn was in a flushed rectangle: the frame is the buffer.
    int differ = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            std::uint16_t v;
            std::memcpy(&v, screen.m_pixels + y * screen.m_stride + 2 * x, 2);
            differ += at(x, y) != Rgb(v) ? 1 : 0;
        }
    }
    EXPECT_EQ(differ, 0);
    // The comparison above only proves that buffer and frame agree. The hash also fixes what was
    // drawn, so a deliberate change to the scene or to a drawing routine's pixels needs a new
    // constant here.
    EXPECT_EQ(Fnv(frame), 13268335208990167355ull);
}

} // namespace
