/*
 * Draws into small in-memory buffers and compares single pixels, clip rectangles, flags and line
 * spans with values worked out by hand. Tests that compare whole areas first zero or fill the
 * pixels, then draw through the buffer's own calls, and read the result straight from memory so
 * that clip and flags cannot hide anything. The current buffer, its colour cache and the ring of
 * buffers are global, so a test that calls SetCurrent keeps the returned buffer and puts it back
 * at the end. Expected positions and parities are in buffer coordinates, not bitmap ones.
 */
#include "rigkit/bitmap.h"
#include "rigkit/blit.h"
#include "rigkit/buffer.h"
#include "rigkit/dirty.h"
#include "rigkit/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A bitmap over its own pixels.
struct TestBitmap {
    // Rows are padded to a multiple of four bytes: 7 pixels of 2 bytes take 14 and get a stride of
    // 16. The bitmap points into the vector's storage, so a copy of this struct would still draw
    // from the original's pixels, and resizing the vector would leave the pointer dangling.
    TestBitmap(int w, int h, int bpp)
        : pixels(static_cast<std::size_t>((w * bpp + 3) & ~3) * h, 0)
    {
        bitmap.width = static_cast<std::int16_t>(w);
        bitmap.height = static_cast<std::int16_t>(h);
        bitmap.bytesPerPixel = static_cast<std::int16_t>(bpp);
        bitmap.stride = static_cast<std::int16_t>((w * bpp + 3) & ~3);
        bitmap.pixels = pixels.data();
    }
    void Set8(int x, int y, std::uint8_t v) { pixels[static_cast<std::size_t>(y) * bitmap.stride + x] = v; }
    // x counts pixels, hence the factor of two. The value goes in by memcpy in the machine's byte
    // order, with no demand on the alignment of the byte vector.
    void Set16(int x, int y, std::uint16_t v)
    {
        std::memcpy(&pixels[static_cast<std::size_t>(y) * bitmap.stride + 2 * x], &v, 2);
    }
    std::vector<std::uint8_t> pixels;
    RKBitmap bitmap;
};

// Reads memory directly without a bounds check, so the caller must keep x and y inside a buffer
// that has pixels.
std::uint8_t At8(const RKBuffer& b, int x, int y)
{
    return b.m_pixels[static_cast<std::size_t>(y) * b.m_stride + x];
}

std::uint16_t At16(const RKBuffer& b, int x, int y)
{
    std::uint16_t v;
    std::memcpy(&v, b.m_pixels + static_cast<std::size_t>(y) * b.m_stride + 2 * x, 2);
    return v;
}

// Clears the row padding as well and takes no notice of the clip. It needs a buffer whose pixels
// were allocated.
void Zero(RKBuffer& b)
{
    std::memset(b.m_pixels, 0, static_cast<std::size_t>(b.m_stride) * b.m_height);
}

// The stored clip as left, top, width, height, so one comparison covers all four.
std::array<std::int32_t, 4> Clip(const RKBuffer& b)
{
    std::array<std::int32_t, 4> r{};
    b.GetClipRect(r.data());
    return r;
}

using Rect = std::array<std::int32_t, 4>;

// ---- clip ------------------------------------------------------------------

TEST(BufferClip, SetClipRect_CorrectsWritesBackAndRefuses)
{
    RKBuffer b(100, 100, 8, false);
    // SetClipRect also writes its corrected rectangle back to the caller's array, so each case
    // gives both the clip kept and the array afterwards. For {-10, 5, 30, 10} the left edge moves
    // to 0 and the width shrinks by the same 10 to 20. A left edge of 100, just at the buffer's
    // width, is accepted with width 0, while 101 is refused.
    struct Case {
        Rect in;
        Rect stored;
        Rect written;
    } cases[] = {
        {{100, 0, 10, 10}, {100, 0, 0, 10}, {100, 0, 0, 10}},
        {{-10, 5, 30, 10}, {0, 5, 20, 10}, {0, 5, 20, 10}},
        {{90, 90, 20, 20}, {90, 90, 10, 10}, {90, 90, 10, 10}},
        {{101, 0, 10, 10}, {1, 2, 3, 4}, {101, 0, 10, 10}}, // refused: the old clip stays
        {{10, 0, -5, 10}, {1, 2, 3, 4}, {10, 0, -5, 10}},
        {{-20, 0, 10, 10}, {1, 2, 3, 4}, {0, 0, -10, 10}}, // corrected, then refused
    };
    for (const Case& c : cases) {
        // Starting from a clip that no accepted case yields makes a refused call show up as 1, 2,
        // 3, 4.
        b.SetClipRectXYWH(1, 2, 3, 4);
        Rect r = c.in;
        b.SetClipRect(r.data());
        EXPECT_EQ(Clip(b), c.stored) << c.in[0] << "," << c.in[1];
        EXPECT_EQ(r, c.written) << c.in[0] << "," << c.in[1];
    }
}

TEST(BufferClip, SetClipRectLTRB_KeepsTheClipInsideTheBuffer)
{
    RKBuffer b(100, 100, 8, false);
    // Here edges past the buffer are pulled in rather than refused: {120, 0, 130, 20} has both
    // sides moved to 100 and leaves an empty clip at the right edge. Only a reversed pair, right
    // before left or bottom before top, keeps the old clip.
    struct Case {
        Rect ltrb;
        Rect stored;
    } cases[] = {
        {{20, 0, 10, 20}, {1, 2, 3, 4}}, // right < left: the old clip stays
        {{0, 0, 150, 20}, {0, 0, 100, 20}},
        {{10, 0, 105, 20}, {10, 0, 90, 20}},
        {{120, 0, 130, 20}, {100, 0, 0, 20}},
        {{-5, -5, 50, 60}, {0, 0, 50, 60}},
        {{0, 30, 10, 20}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        b.SetClipRectXYWH(1, 2, 3, 4);
        Rect r = c.ltrb;
        b.SetClipRectLTRB(r.data());
        EXPECT_EQ(Clip(b), c.stored) << c.ltrb[0] << "," << c.ltrb[2];
    }
    // From -5 a width of 200 reaches 195, so both sides are cut and the clip spans the full 100.
    // Read back as edges, the bottom is 10 + 20 = 30.
    b.SetClipRectXYWH(-5, 10, 200, 20);
    EXPECT_EQ(Clip(b), (Rect{0, 10, 100, 20}));
    Rect ltrb{};
    b.GetClipRectLTRB(ltrb.data());
    EXPECT_EQ(ltrb, (Rect{0, 10, 100, 30}));
}

// ---- state -------------------------------------------------------------------

TEST(BufferState, ColoursFlagsAndTheNullBuffer)
{
    // On the heap because the test deletes it while it is the current buffer.
    RKBuffer* b = new RKBuffer(16, 16, 16, true);
    // SetColor returns the colour it replaces. A plain number is looked up in the palette for a
    // 16-bit buffer, and the result is stored with bit 0x10000 set to mark it as a 5-5-5 value; a
    // number that already has the mark is stored unchanged.
    EXPECT_EQ(b->SetColor(7), 0u);
    EXPECT_EQ(b->m_colour, 0x10000u); // index 7 of the all-black default palette
    EXPECT_EQ(b->SetColor(0x17FFF), 0x10000u);
    EXPECT_EQ(b->m_colour, 0x17FFFu);

    // The dirty list does not exist until RKB_DIRTY is first set.
    EXPECT_EQ(b->m_dirty, nullptr);
    EXPECT_EQ(b->SetFlags(RKB_DIRTY), 0u);
    EXPECT_NE(b->m_dirty, nullptr);
    EXPECT_EQ(b->m_dirty->m_flags, RKDIRTY_NEW_LIST);
    // SetFlags and ClearFlags return the earlier state of just the bits named, so the second call
    // reports the bit as already on.
    EXPECT_EQ(b->SetFlags(RKB_DIRTY), RKB_DIRTY);
    const std::uint32_t flags = b->m_flags;
    // A mask containing 0x1000 changes nothing, even when another bit comes with it, and the
    // return value is then the whole flag word.
    EXPECT_EQ(b->SetFlags(0x1000), flags);
    EXPECT_EQ(b->ClearFlags(0x1001), flags);
    EXPECT_EQ(b->m_flags, flags);
    EXPECT_EQ(b->ClearFlags(RKB_TRANSPARENT | RKB_XOR), RKB_TRANSPARENT);

    RKBuffer* old = RKBuffer::SetCurrent(b);
    // The cache holds its own copy of the current buffer's colour, so SetColor on that buffer has
    // to update both.
    EXPECT_EQ(g_RKCurrentBufferCache.colour, 0x17FFFu);
    b->SetColor(0x10001);
    EXPECT_EQ(g_RKCurrentBufferCache.colour, 0x10001u);
    // Deleting the current buffer makes the null buffer current, so the global pointer never
    // dangles. The null buffer takes colour and flag calls but keeps colour 0.
    delete b;
    EXPECT_EQ(g_RKCurrentBuffer, &g_RKNullBuffer);
    EXPECT_EQ(g_RKCurrentBuffer->SetColor(5), 0u);
    EXPECT_EQ(g_RKNullBuffer.m_colour, 0u);
    EXPECT_EQ(g_RKNullBuffer.SetFlags(RKB_FILLED), 0u);
    EXPECT_EQ(g_RKNullBuffer.m_bytesPerPixel, 0);
    RKBuffer::SetCurrent(old);
}

TEST(BufferState, EightBitBuffers_FindTheNearestEntryForAMarkedColour)
{
    RKBuffer b(8, 8, 8, true);
    ASSERT_NE(b.m_palette, nullptr);
    const std::uint32_t entries[] = {0, 0x0000F8, 0x00F800};
    b.m_palette->InitFromEntries(entries, 0, 3);
    // 31 << 5 is full green in 5-5-5, and entry 2 has its F8 in the green byte, so the search
    // returns index 2. Without the mark, 9 is taken as an index and stored as it is.
    b.SetColor(0x10000 | (31 << 5));
    EXPECT_EQ(b.m_colour, 2u);
    b.SetColor(9);
    EXPECT_EQ(b.m_colour, 9u);
}

TEST(BufferRing, NewBuffersFollowTheCurrentOneAndLeaveTheRingWhenDeleted)
{
    RKBuffer a(4, 4, 8, false);
    // A new buffer is linked in after the current one, so a must be current before b is made.
    RKBuffer* old = RKBuffer::SetCurrent(&a);
    auto b = std::make_unique<RKBuffer>(4, 4, 8, false);
    EXPECT_EQ(a.m_next, b.get());
    b.reset();
    int count = 0;
    bool sawNull = false;
    // The walk must come back to its start, which shows the links were closed again after the
    // deletion. The limit of 1000 stops the loop if they were not.
    RKBuffer* p = g_RKCurrentBuffer;
    do {
        sawNull |= p == &g_RKNullBuffer;
        ++count;
        p = p->m_next;
    } while (p != g_RKCurrentBuffer && count < 1000);
    EXPECT_TRUE(sawNull);
    EXPECT_LT(count, 1000);
    RKBuffer::SetCurrent(old);
}

// ---- drawing -----------------------------------------------------------------

TEST(BufferDraw, EqualSizeBlitCopiesThroughATransparentDestinationAndRestoresIt)
{
    RKBuffer src(8, 8, 16, true);
    RKBuffer dst(8, 8, 16, true);
    Zero(src);
    Zero(dst);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            std::memcpy(dst.m_pixels + y * dst.m_stride + 2 * x, "\x55\x55", 2);
    // The first source pixel is zero, which a keyed draw would skip, and the second is not. Both
    // must arrive in the destination.
    src.m_pixels[0] = 0;
    std::uint16_t seven = 0x1234;
    std::memcpy(src.m_pixels + 2, &seven, 2);
    dst.SetFlags(RKB_TRANSPARENT | RKB_XOR | RKB_STIPPLE);
    // The clip covers 1 to 5 in both directions and so contains the whole target, 2 to 5. Pixel
    // (1, 1) is inside the clip but outside the target and must keep its fill.
    dst.SetClipRectXYWH(1, 1, 5, 5);
    const std::uint32_t flags = dst.m_flags;
    const Rect s{0, 0, 4, 4}, t{2, 2, 4, 4};
    src.Blit(s.data(), &dst, t.data());
    EXPECT_EQ(At16(dst, 2, 2), 0); // a zero pixel is copied too
    EXPECT_EQ(At16(dst, 3, 2), 0x1234);
    EXPECT_EQ(At16(dst, 1, 1), 0x5555);
    EXPECT_EQ(At16(dst, 6, 6), 0x5555); // outside t
    EXPECT_EQ(dst.m_flags, flags);
    EXPECT_EQ(Clip(dst), (Rect{1, 1, 5, 5}));
}

TEST(BufferDraw, Orientations_PlacePixelsAsTheTurnTable)
{
    // A 3 x 2 bitmap of distinct values; c + 1 + 10 r.
    TestBitmap bm(3, 2, 1);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            bm.Set8(c, r, static_cast<std::uint8_t>(c + 1 + 10 * r));
    // Constant ints can be used in a lambda without capturing them, and only lambdas without
    // captures convert to the function pointers below.
    const int W = 3, H = 2;
    // u and v give the column and row where source pixel (c, r) lands, relative to the draw
    // position. With flags 0x4 the first pixel, value 1, goes to column 2 - 1 - 0 = 1, row 0, and
    // the picture becomes 2 wide and 3 high.
    struct Case {
        std::uint32_t flags;
        int (*u)(int c, int r);
        int (*v)(int c, int r);
    } cases[] = {
        {0x0, [](int c, int) { return c; }, [](int, int r) { return r; }},
        {0x1, [](int c, int) { return W - 1 - c; }, [](int, int r) { return r; }},
        {0x2, [](int c, int) { return c; }, [](int, int r) { return H - 1 - r; }},
        {0x3, [](int c, int) { return W - 1 - c; }, [](int, int r) { return H - 1 - r; }},
        {0x8, [](int c, int) { return W - 1 - c; }, [](int, int r) { return H - 1 - r; }},
        {0x4, [](int, int r) { return H - 1 - r; }, [](int c, int) { return c; }},
        {0x5, [](int, int r) { return H - 1 - r; }, [](int c, int) { return W - 1 - c; }},
        {0x6, [](int, int r) { return r; }, [](int c, int) { return c; }},
        {0x7, [](int, int r) { return r; }, [](int c, int) { return W - 1 - c; }},
    };
    for (const Case& k : cases) {
        RKBuffer b(8, 8, 8, true);
        Zero(b);
        b.Draw(&bm.bitmap, 2, 3, k.flags);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(At8(b, 2 + k.u(c, r), 3 + k.v(c, r)), c + 1 + 10 * r) << "flags " << k.flags;
        // Clipped by one column and one row on each side it still agrees.
        RKBuffer clipped(8, 8, 8, true);
        Zero(clipped);
        // One pixel that lies inside both the upright 3 x 2 and the turned 2 x 3 picture. The
        // loops below search for the source pixel that lands there: value 12 for flags 0, value 2
        // for flags 0x4. A clipped draw that starts reading at the wrong source pixel fails here.
        clipped.SetClipRectXYWH(3, 4, 1, 1);
        clipped.Draw(&bm.bitmap, 2, 3, k.flags);
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 3; ++c) {
                if (2 + k.u(c, r) == 3 && 3 + k.v(c, r) == 4) {
                    EXPECT_EQ(At8(clipped, 3, 4), c + 1 + 10 * r) << "clipped flags " << k.flags;
                }
            }
        }
    }
}

TEST(BufferDraw, TurnedScaledDraws_AgreeWithTheTurnedOnesAtNaturalSize)
{
    TestBitmap bm(3, 2, 1);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            bm.Set8(c, r, static_cast<std::uint8_t>(c + 1 + 10 * r));
    for (std::uint32_t flags : {0x4u, 0x5u, 0x6u, 0x7u}) {
        RKBuffer a(8, 8, 8, true), b(8, 8, 8, true);
        Zero(a);
        Zero(b);
        a.Draw(&bm.bitmap, 1, 2, flags);
        // The size is given as the bitmap's own 3 x 2, not as the turned 2 x 3.
        b.DrawScaled(&bm.bitmap, 1, 2, 3, 2, flags);
        // A width of 8 needs no row padding, so 64 bytes are the whole buffer.
        EXPECT_EQ(std::memcmp(a.m_pixels, b.m_pixels, 8 * 8), 0) << flags;
    }
}

TEST(BufferDraw, FilledOnePixelRectIsALineAndIgnoresXor)
{
    RKBuffer b(8, 8, 16, true);
    Zero(b);
    b.SetFlags(RKB_FILLED | RKB_XOR);
    b.SetColor(0x10000 | 0x1F);
    // Rectangles are left, top, width, height, so this one covers rows 1 to 4 of column 1. Drawing
    // it twice would cancel out if XOR applied.
    const Rect r{1, 1, 1, 4};
    b.DrawRect(r.data());
    b.DrawRect(r.data());
    for (int y = 1; y < 5; ++y)
        EXPECT_EQ(At16(b, 1, y), 0x1F);
    // A wider fill does XOR: twice gives nothing.
    const Rect wide{3, 3, 2, 2};
    b.DrawRect(wide.data());
    b.DrawRect(wide.data());
    EXPECT_EQ(At16(b, 3, 3), 0);
}

TEST(BufferDraw, OutlinesLinesAndClear)
{
    RKBuffer b(10, 10, 8, true);
    b.Clear(3);
    EXPECT_EQ(At8(b, 0, 0), 3);
    EXPECT_EQ(At8(b, 9, 9), 3);
    // Clear must not leave the fill flag on, or the DrawRect below would fill its inside too.
    EXPECT_EQ(b.m_flags & RKB_FILLED, 0u);
    b.SetColor(9);
    const Rect r{2, 2, 4, 3};
    b.DrawRect(r.data());
    EXPECT_EQ(At8(b, 2, 2), 9);
    // The far corner is at 2 + 4 - 1 = 5 and 2 + 3 - 1 = 4; the inside keeps the clear colour.
    EXPECT_EQ(At8(b, 5, 4), 9);
    EXPECT_EQ(At8(b, 3, 3), 3);
    const Rect line{-5, 8, 20, 8};
    b.DrawLine(line.data());
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(At8(b, x, 8), 9);
}

TEST(BufferDraw, WhollyOutsideDrawsNothingAndAddsNoDirtyArea)
{
    RKBuffer b(10, 10, 8, true);
    Zero(b);
    b.SetFlags(RKB_DIRTY);
    b.SetColor(5);
    const Rect line{20, 0, 30, 10};
    b.DrawLine(line.data());
    TestBitmap bm(4, 4, 1);
    // Both bitmaps just miss the buffer: this one ends at column -1, and the scaled one starts at
    // column 10, one past the last. An off-by-one in the clipping would draw a column or add a
    // dirty rectangle.
    b.Draw(&bm.bitmap, -4, 0, 0);
    b.DrawScaled(&bm.bitmap, 10, 0, 8, 8, 0);
    EXPECT_EQ(b.m_dirty->m_head, nullptr);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(b.m_pixels[(i / 10) * b.m_stride + i % 10], 0);
}

TEST(BufferDraw, DrawStringWithoutFontLeavesTheCurrentBuffer)
{
    RKBuffer a(4, 4, 8, true), b(4, 4, 8, true);
    // b is not the current buffer, so a DrawString that made it current and then returned early
    // would be noticed.
    RKBuffer* old = RKBuffer::SetCurrent(&a);
    b.DrawString("text", 0, 0);
    EXPECT_EQ(g_RKCurrentBuffer, &a);
    RKBuffer::SetCurrent(old);
}

TEST(BufferDraw, EightBitBitmapWithoutRemapDrawsNothingIntoSixteenBits)
{
    RKBuffer b(4, 4, 16, true);
    Zero(b);
    TestBitmap bm(2, 2, 1);
    // Index 1 is not the transparent index, so a zero pixel afterwards means nothing was drawn,
    // not that it was keyed out.
    bm.Set8(0, 0, 1);
    b.Draw(&bm.bitmap, 0, 0, 0);
    b.DrawScaled(&bm.bitmap, 0, 0, 4, 4, 0);
    EXPECT_EQ(At16(b, 0, 0), 0);
}

// ---- kernels -----------------------------------------------------------------

class KernelTest : public ::testing::Test {
protected:
    // Index 5 maps to black although it is not index 0, which tells keying on the index apart from
    // keying on the colour. The others map to non-zero values, such as 9 to 0x109.
    KernelTest()
    {
        for (int i = 0; i < 256; ++i)
            m_remap[i] = static_cast<std::uint16_t>(i == 0 || i == 5 ? 0 : 0x100 + i);
    }
    std::uint16_t m_remap[256];
};

TEST_F(KernelTest, ColourKey_NaturalSizeKeysTheIndexScaledKeysBlack)
{
    TestBitmap bm(2, 1, 1);
    bm.Set8(0, 0, 0);
    bm.Set8(1, 0, 5);
    bm.bitmap.remap = m_remap;
    RKBuffer b(4, 4, 16, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(b.m_pixels + y * b.m_stride + 2 * x, "\x77\x07", 2);
    b.Draw(&bm.bitmap, 0, 0, 0);
    EXPECT_EQ(At16(b, 0, 0), 0x0777);
    EXPECT_EQ(At16(b, 1, 0), 0); // index 5 is drawn, black
    // Stretched to four pixels, both source columns come out black after the remap, and both are
    // skipped, index 5 included.
    b.DrawScaled(&bm.bitmap, 0, 1, 4, 1, 0);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(At16(b, x, 1), 0x0777);
}

TEST_F(KernelTest, Stipple_CoversOddPixelsButEvenForNaturalEightIntoSixteen)
{
    TestBitmap b16(4, 4, 2);
    TestBitmap b8(4, 4, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            b16.Set16(x, y, 0x7FFF);
            b8.Set8(x, y, 9);
        }
    b8.bitmap.remap = m_remap;
    // Drawing at column 1 makes buffer and bitmap parity differ. Pixel (1, 0) has the odd sum 1,
    // so the 16-bit draws cover it and the natural 8-bit ones leave it. The scaled cases use 5 x 5
    // so that the size really changes.
    struct Case {
        const char* name;
        void (*draw)(RKBuffer&, const RKBitmap*);
        const RKBitmap* bitmap;
        int parity; // of x + y covered
    } cases[] = {
        {"16 natural", [](RKBuffer& b, const RKBitmap* bm) { b.Draw(bm, 1, 0, 0); }, &b16.bitmap, 1},
        {"16 scaled", [](RKBuffer& b, const RKBitmap* bm) { b.DrawScaled(bm, 1, 0, 5, 5, 0); }, &b16.bitmap,
            1},
        {"8 natural", [](RKBuffer& b, const RKBitmap* bm) { b.Draw(bm, 1, 0, 0); }, &b8.bitmap, 0},
        {"8 mirrored", [](RKBuffer& b, const RKBitmap* bm) { b.Draw(bm, 1, 0, 1); }, &b8.bitmap, 0},
        {"8 scaled", [](RKBuffer& b, const RKBitmap* bm) { b.DrawScaled(bm, 1, 0, 5, 5, 0); }, &b8.bitmap, 1},
        {"8 scaled mirrored", [](RKBuffer& b, const RKBitmap* bm) { b.DrawScaled(bm, 1, 0, 5, 5, 1); },
            &b8.bitmap, 1},
    };
    for (const Case& c : cases) {
        RKBuffer b(8, 8, 16, true);
        Zero(b);
        b.SetFlags(RKB_STIPPLE);
        c.draw(b, c.bitmap);
        for (int y = 0; y < 4; ++y)
            for (int x = 1; x < 5; ++x)
                EXPECT_EQ(At16(b, x, y) != 0, ((x + y) & 1) == c.parity) << c.name << " " << x << "," << y;
    }
}

TEST_F(KernelTest, BehindModesAgreeAndTranslateStopsScaledSixteenBitDraws)
{
    TestBitmap bm(4, 1, 2);
    for (int x = 0; x < 4; ++x)
        bm.Set16(x, 0, static_cast<std::uint16_t>(x == 2 ? 0 : 0x100 + x));
    std::vector<std::vector<std::uint8_t>> results;
    // Only the first pixel is filled beforehand, and the source has a zero at column 2. The eight
    // bytes kept per mode are the whole row of four pixels, so adding the transparent or XOR flag
    // must not change any of them.
    for (std::uint32_t flags : {RKB_BEHIND, RKB_BEHIND | RKB_TRANSPARENT, RKB_BEHIND | RKB_XOR}) {
        RKBuffer b(4, 1, 16, true);
        Zero(b);
        std::memcpy(b.m_pixels, "\x11\x11", 2);
        // A new buffer starts with this flag on, so it has to be cleared for the plain mode to be
        // tested at all.
        b.ClearFlags(RKB_TRANSPARENT);
        b.SetFlags(flags);
        b.Draw(&bm.bitmap, 0, 0, 0);
        results.emplace_back(b.m_pixels, b.m_pixels + 8);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[0][0], 0x11); // behind: the non-zero pixel stays

    RKBuffer b(4, 1, 16, true);
    Zero(b);
    // With this flag a scaled 16-bit draw leaves the buffer alone, while the natural-size draw
    // still copies its pixels.
    b.SetFlags(RKB_TRANSLATE);
    b.DrawScaled(&bm.bitmap, 0, 0, 4, 1, 0);
    EXPECT_EQ(At16(b, 0, 0), 0);
    b.Draw(&bm.bitmap, 0, 0, 0);
    EXPECT_EQ(At16(b, 3, 0), 0x103);
}

TEST_F(KernelTest, ScaledThreeToSevenRepeatsColumns)
{
    TestBitmap bm(3, 1, 1);
    for (int x = 0; x < 3; ++x)
        bm.Set8(x, 0, static_cast<std::uint8_t>(10 + x));
    RKBuffer b(8, 1, 8, true);
    Zero(b);
    b.DrawScaled(&bm.bitmap, 0, 0, 7, 1, 0);
    // Each column matches x * 3 / 7 rounded down: 2 gives 0, 3 gives 1 and 5 gives 2.
    const int expect[7] = {10, 10, 10, 11, 11, 12, 12};
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(At8(b, x, 0), expect[x]) << x;
    // Mirrored, the same columns read from the right.
    Zero(b);
    b.DrawScaled(&bm.bitmap, 0, 0, 7, 1, 1);
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(At8(b, 6 - x, 0), expect[x]) << x;
}

TEST(LineRasteriser, SpansPerRow)
{
    std::vector<RKSpan> spans(16);
    RKRasteriseLine(spans.data(), 0, 5, 9, 5);
    EXPECT_EQ(spans[0].x, 0);
    // The length is the last column less the first, so 9 stands for ten pixels and 0 for one.
    EXPECT_EQ(spans[0].length, 9);
    EXPECT_EQ(spans[0].next, nullptr);

    RKRasteriseLine(spans.data(), 3, 0, 3, 4);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(spans[i].x, 3);
        EXPECT_EQ(spans[i].length, 0);
        // Every span after the first carries the flag that moves down a row; the last one ends the
        // chain with a null next.
        EXPECT_EQ(spans[i].flags, i == 0 ? 0u : RKSPAN_NEXT_ROW);
    }
    EXPECT_EQ(spans[4].next, nullptr);

    // Four columns over two rows split evenly: columns 0 and 1 on the first row, 2 and 3 on the
    // second.
    RKRasteriseLine(spans.data(), 0, 0, 3, 1);
    EXPECT_EQ(spans[0].x, 0);
    EXPECT_EQ(spans[0].length, 1);
    EXPECT_EQ(spans[1].x, 2);
    EXPECT_EQ(spans[1].length, 1);
    EXPECT_EQ(spans[1].next, nullptr);
}

TEST(LineRasteriser, EveryLineCoversItsEndsAndOneRunPerRow)
{
    // Lines in all directions from the centre of a 21 x 21 buffer.
    for (int dx = -10; dx <= 10; dx += 3) {
        for (int dy = -10; dy <= 10; dy += 4) {
            RKBuffer b(21, 21, 8, true);
            Zero(b);
            b.SetColor(1);
            const Rect l{10, 10, 10 + dx, 10 + dy};
            b.DrawLine(l.data());
            EXPECT_EQ(At8(b, 10, 10), 1) << dx << "," << dy;
            EXPECT_EQ(At8(b, 10 + dx, 10 + dy), 1) << dx << "," << dy;
            int pixels = 0;
            for (int y = 0; y < 21; ++y)
                for (int x = 0; x < 21; ++x)
                    pixels += At8(b, x, y);
            // Pixels are 0 or 1, so their sum is a count. A line has one pixel per step along its
            // longer axis plus the start: 8 across and 6 up gives 9. A gap or a doubled corner
            // would change the sum.
            EXPECT_EQ(pixels, std::max(std::abs(dx), std::abs(dy)) + 1) << dx << "," << dy;
        }
    }
}

TEST(LineClip, SixteenBitCoordinatesDoNotOverflow)
{
    // Each side is 65535 long, and the product of two such lengths does not fit in 32 signed bits.
    // The line is clipped in place, and as it runs along the diagonal, x and y must stay equal at
    // both ends.
    std::int32_t line[4] = {-32768, -32768, 32767, 32767};
    // The bounds are inclusive edges, not a position with a size.
    const std::int32_t bounds[4] = {0, 0, 99, 99};
    ASSERT_TRUE(RKClipLine(line, bounds));
    EXPECT_GE(line[0], 0);
    EXPECT_LE(line[2], 99);
    EXPECT_EQ(line[0], line[1]);
    EXPECT_EQ(line[2], line[3]);
    std::int32_t outside[4] = {200, 0, 300, 50};
    EXPECT_FALSE(RKClipLine(outside, bounds));
}

TEST(LineScratch, ALineTallerThanTheScratchDrawsNothing)
{
    RKBuffer b(2, 2100, 8, true);
    Zero(b);
    b.SetColor(1);
    // This line needs 2100 rows of spans and is dropped whole, so even its first pixel stays 0.
    // The second line needs 2048 and is drawn to its end.
    const Rect l{0, 0, 0, 2099};
    b.DrawLine(l.data());
    EXPECT_EQ(At8(b, 0, 0), 0);
    const Rect ok{0, 0, 0, 2047};
    b.DrawLine(ok.data());
    EXPECT_EQ(At8(b, 0, 2047), 1);
}

} // namespace

namespace {

TEST(BufferPresent, APlainBufferPresentsIntoItsTargetStretchedAndLessTheViewOrigin)
{
    RKBuffer target(20, 20, 16, true);
    RKBuffer b(10, 10, 16, true);
    Zero(target);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            std::memcpy(b.m_pixels + y * b.m_stride + 2 * x, "\x01\x7C", 2);
    b.Present(0, 0, 10, 10); // no target: nothing
    // The target is twice as large each way, so RKB_STRETCH doubles positions and sizes.
    b.m_presentTarget = &target;
    b.SetFlags(RKB_STRETCH);
    b.SetViewOrigin(2, 0);
    b.Present(-5, 5, 10, 5);
    // (0, 5, 5, 5) stretched to (0, 10, 10, 10), then 2 to the left.
    EXPECT_EQ(At16(target, 0, 10), 0x7C01);
    // Moved 2 to the left, the ten stretched columns run from -2 to 7 and the rows from 10 to 19.
    // Column 7 is therefore the last one written, and row 9 is just above the area.
    EXPECT_EQ(At16(target, 7, 19), 0x7C01);
    EXPECT_EQ(At16(target, 8, 19), 0);
    EXPECT_EQ(At16(target, 0, 9), 0);
}

TEST(BufferPresent, FlushWithOutlineDrawsEachRectangleWithoutAddingAny)
{
    RKBuffer b(10, 10, 8, true);
    Zero(b);
    b.SetColor(4);
    // The rectangle is added before RKB_DIRTY is set, yet the next line already uses the list, so
    // AddDirtyRect must create it.
    b.AddDirtyRect(2, 2, 3, 3, true);
    b.m_dirty->m_flags |= RKDIRTY_OUTLINE;
    b.SetFlags(RKB_DIRTY | RKB_FILLED);
    // The clip ends at column and row 2 while the outline runs from 2 to 4, so the corner at (4,
    // 4) is reached only if the flush lifts the clip. Clip and fill flag must both be back
    // afterwards.
    b.SetClipRectXYWH(0, 0, 3, 3);
    b.FlushDirty(false);
    EXPECT_EQ(At8(b, 4, 4), 4); // outlined across the clip, not filled
    EXPECT_EQ(At8(b, 3, 3), 0);
    EXPECT_EQ(Clip(b), (Rect{0, 0, 3, 3}));
    EXPECT_NE(b.m_flags & RKB_FILLED, 0u);
    int rects = 0;
    for (RKDirtyRect* r = b.m_dirty->m_head; r; r = r->next)
        ++rects;
    // The outline is drawn on the buffer being tracked, so recording has to be off during the
    // flush and on again after it. Passing false keeps the list, true empties it.
    EXPECT_EQ(rects, 1);
    EXPECT_EQ(b.m_dirty->m_flags & RKDIRTY_DISABLED, 0u);
    b.FlushDirty(true);
    EXPECT_EQ(b.m_dirty->m_head, nullptr);
}

} // namespace

namespace {

// The pair stores against the pixel rule, at every alignment and odd width.
TEST_F(KernelTest, CopiesIntoSixteenBits_AgreeWithThePixelRuleAtEveryAlignment)
{
    TestBitmap b8(7, 2, 1), b16(7, 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x) {
            const int v = (x * 3 + y) % 6; // 0 and 5 among them
            b8.Set8(x, y, static_cast<std::uint8_t>(v));
            b16.Set16(x, y, static_cast<std::uint16_t>(v == 5 ? 0 : v * 0x111));
        }
    b8.bitmap.remap = m_remap;
    for (const RKBitmap* bm : {&b8.bitmap, &b16.bitmap}) {
        for (std::uint32_t mirror : {0u, 1u}) {
            for (bool key : {false, true}) {
                // Start columns 0 to 3 with widths 1 to 7 give even and odd starts and leftover
                // single pixels at either end. The largest case ends before column 10 of 12, so a
                // store that writes one pixel too many hits the fill and is caught.
                for (int x0 = 0; x0 < 4; ++x0) {
                    for (int w = 1; w <= 7; ++w) {
                        RKBuffer b(12, 2, 16, true);
                        for (int y = 0; y < 2; ++y)
                            for (int x = 0; x < 12; ++x)
                                std::memcpy(b.m_pixels + y * b.m_stride + 2 * x, "\x21\x43", 2);
                        // Keying is on in a new buffer, so only the unkeyed case has to change the
                        // flag.
                        if (!key)
                            b.ClearFlags(RKB_TRANSPARENT);
                        b.SetClipRectXYWH(x0, 0, w, 2);
                        b.Draw(bm, x0, 0, mirror);
                        for (int y = 0; y < 2; ++y) {
                            for (int x = 0; x < 12; ++x) {
                                std::uint16_t expect = 0x4321;
                                if (x >= x0 && x < x0 + w) {
                                    // Mirrored, the leftmost pixel drawn comes from column 6, and
                                    // a clip of width 2 shows columns 6 and 5.
                                    const int c = mirror ? 6 - (x - x0) : x - x0;
                                    const std::uint8_t* p
                                        = bm->pixels + y * bm->stride + bm->bytesPerPixel * c;
                                    std::uint16_t v;
                                    bool keyed;
                                    if (bm->bytesPerPixel == 1) {
                                        v = m_remap[*p];
                                        // 8-bit sources are keyed on the index before the remap,
                                        // 16-bit ones on the pixel value itself.
                                        keyed = *p == 0;
                                    } else {
                                        std::memcpy(&v, p, 2);
                                        keyed = v == 0;
                                    }
                                    if (!key || !keyed)
                                        expect = v;
                                }
                                EXPECT_EQ(At16(b, x, y), expect)
                                    << bm->bytesPerPixel << " mirror " << mirror << " key " << key << " at "
                                    << x0 << " w " << w;
                            }
                        }
                    }
                }
            }
        }
    }
}

} // namespace

namespace {

TEST(BufferAllocate, SizesBeyondTheAllocatorOrNegativeGetNoPixels)
{
    // 70000 x 70000 pixels of two bytes need about 9.8 billion bytes, more than 32 bits can count.
    // Two negative sides multiply to a positive size, so a check on the product alone would let
    // them through.
    for (const auto& [w, h] : {std::pair{70000, 70000}, std::pair{-8, -8}, std::pair{0, 5}}) {
        RKBuffer b(w, h, 16, true);
        EXPECT_EQ(b.m_pixels, nullptr) << w << " x " << h;
        // Clear and DrawLine have to cope with the null pixel pointer; running through without a
        // crash is the check here.
        b.Clear(0x10000 | 0x7FFF);
        const Rect line{0, 0, 3, 3};
        b.DrawLine(line.data());
    }
    RKBuffer ok(3, 2, 8, true);
    EXPECT_NE(ok.m_pixels, nullptr);
    EXPECT_EQ(ok.m_stride, 4);
}

} // namespace
