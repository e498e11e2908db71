/*
 * Sends the finished picture to the screen and rebuilds the table background. Drawing code marks
 * what it touched, and each mark becomes column spans in a list per screen row, linked from a
 * fixed pool of nodes. The next present copies those spans from the back surface to the primary,
 * cut to the window's clip rectangles, and hands the nodes back. A whole-frame flag replaces the
 * spans when everything must be shown or the pool runs dry. The present and row-copy routines are
 * pointers that ChoosePresentRoutine sets from the preferences and the primary's pixel format.
 */
#include "game/view/present.h"

#include "game/core/prefs.h"
#include "game/view/camera.h"
#include "game/view/display.h"
#include "game/view/litrenderer.h"
#include "game/view/rails.h"
#include "game/view/sprite.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "game/view/tablerenderer.h"
#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// Holds a do-nothing routine until ChoosePresentRoutine runs, so a present called earlier has no
// effect.
PresentRoutine g_PresentFrame = PresentNothing;
PresentRowRoutine g_PresentRowCopy = PresentRow16;
// Heads of the span lists, one per screen row, newest span first. Spans in a row may overlap; they
// are not merged, and the shared pixels are just copied twice.
PresentSpan* g_PresentRows[kPresentRowCount] = {};
// Set while a present walks the lists. Recording and InvalidateScreen both back off then, so the
// lists don't change under the walk.
std::uint8_t g_PresentBusy = 0;
// While set, new spans are ignored, since the next present copies everything anyway.
std::uint8_t g_PresentWholeFrame = 0;
std::recursive_mutex g_PresentLock;
PocketMouthClip g_PocketMouthClip;

namespace {

constexpr std::int32_t kNoBrightRow = 1024;
constexpr std::int32_t kBrightSum = 80;
// How far the pocket-mouth band reaches right of its first column.
constexpr std::int32_t kPocketBandWidth = 80;

// The pool is one array. A node is either on the free list or in a row's list, and s_inUse counts
// those taken from the free list.
PresentSpan* s_pool = nullptr;
PresentSpan* s_free = nullptr;
std::int32_t s_inUse = 0;

// Overwrites the node's link, so a caller walking a list must read next before calling this.
void ReturnNode(PresentSpan* node)
{
    node->next = s_free;
    node->owner = nullptr;
    s_free = node;
    --s_inUse;
}

// Every listed node back to the pool.
void DropSpans()
{
    for (PresentSpan*& head : g_PresentRows) {
        while (head) {
            PresentSpan* next = head->next;
            ReturnNode(head);
            head = next;
        }
    }
}

bool Recording()
{
    return s_pool && !g_PresentBusy && !g_PresentWholeFrame;
}

// Pushes a span that lies on the screen; false when the pool ran out, which
// turns the next present into a whole frame.
bool Record(std::int32_t x0, std::int32_t x1, std::int32_t row, const Sprite* owner)
{
    // The whole-frame flag makes the listed spans pointless, so they all go back to the pool at
    // once.
    if (!s_free) {
        DropSpans();
        g_PresentWholeFrame = 1;
        return false;
    }
    PresentSpan* node = s_free;
    s_free = node->next;
    ++s_inUse;
    node->x0 = x0;
    node->x1 = x1;
    node->owner = owner;
    node->next = g_PresentRows[row];
    g_PresentRows[row] = node;
    return true;
}

// Columns x0..x1 of a row cut to the screen; false when nothing is left.
bool ClipSpan(std::int32_t& x0, std::int32_t& x1, std::int32_t row)
{
    if (row < 0 || row >= plat::kDisplayHeight || x0 >= plat::kDisplayWidth || x1 < 0)
        return false;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, plat::kDisplayWidth - 1);
    return x0 <= x1;
}

// A clip rectangle that covers the whole frame needs no clipping.
bool CoversFrame(const plat::Rect& r)
{
    return r.left <= 0 && r.top <= 0 && r.Width() >= plat::kDisplayWidth - 1
        && r.Height() >= plat::kDisplayHeight - 1;
}

} // namespace

void PresentNothing(std::uint8_t)
{
}

// ---- spans -----------------------------------------------------------------

void InitPresentSpans()
{
    g_PresentWholeFrame = 0;
    g_PresentBusy = 0;
    // A pool made already is kept: handing its listed nodes back is all a
    // fresh start needs, and much cheaper than making 18000 again.
    if (s_pool) {
        DropSpans();
        // A count above zero here means some node is neither listed nor free. The pool is then
        // rebuilt from scratch.
        if (s_inUse == 0)
            return;
    }
    FreePresentSpans();
    s_pool = new (std::nothrow) PresentSpan[kPresentPoolSize]();
    // Without a pool Recording answers false, so marks are ignored, while InvalidateScreen can
    // still ask for a whole frame.
    if (!s_pool)
        return;
    for (std::int32_t i = 0; i < kPresentPoolSize; ++i)
        s_pool[i].next = i + 1 < kPresentPoolSize ? &s_pool[i + 1] : nullptr;
    s_free = s_pool;
    s_inUse = 0;
    g_PresentWholeFrame = 0;
    g_PresentBusy = 0;
}

void FreePresentSpans()
{
    if (s_pool)
        DropSpans();
    std::fill(std::begin(g_PresentRows), std::end(g_PresentRows), nullptr);
    delete[] s_pool;
    s_pool = nullptr;
    s_free = nullptr;
    s_inUse = 0;
}

void AddPresentRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    AddOwnedPresentRect(nullptr, x0, y0, x1, y1);
}

// Column x1 is included but row y1 is not: a rectangle of 10, 5, 20, 8 records columns 10 to 20 on
// rows 5, 6 and 7.
void AddOwnedPresentRect(
    const Sprite* owner, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    if (!Recording() || x0 >= plat::kDisplayWidth)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, plat::kDisplayWidth - 1);
    if (x0 > x1)
        return;
    for (std::int32_t y = std::max(y0, 0); y < y1 && y < plat::kDisplayHeight; ++y) {
        if (!Record(x0, x1, y, owner))
            return;
    }
}

void AddPresentSpan(std::int32_t x0, std::int32_t x1, std::int32_t row)
{
    if (Recording() && ClipSpan(x0, x1, row))
        Record(x0, x1, row, nullptr);
}

void MarkFramePresent(const std::uint8_t* frame, const Sprite* owner, std::int32_t x, std::int32_t y)
{
    if (!Recording() || !frame)
        return;
    // The run callback cannot stop the iteration, so this flag turns the remaining runs into
    // no-ops. Without it they would take nodes again from the pool that Record has just refilled.
    bool full = false;
    ForEachSpriteRun(frame, [&](const SpriteRun& run) {
        if (full)
            return;
        std::int32_t x0 = x + run.x0;
        std::int32_t x1 = x + run.x1;
        const std::int32_t row = y + run.row;
        if (ClipSpan(x0, x1, row))
            full = !Record(x0, x1, row, owner);
    });
}

// A coordinate of -1 stands for the sprite's own position, so it cannot be used as a real
// position.
void MarkSpriteFramePresent(Sprite* sprite, std::int32_t x, std::int32_t y, std::int32_t frame)
{
    if (!sprite || !Recording())
        return;
    MarkFramePresent(sprite->GetFrame(frame), sprite, x == -1 ? sprite->m_x : x, y == -1 ? sprite->m_y : y);
}

void InvalidateScreen()
{
    // Dropping spans during a present would relink nodes that it is still walking.
    if (g_PresentBusy)
        return;
    if (s_pool)
        DropSpans();
    g_PresentWholeFrame = 1;
}

// ---- converters ------------------------------------------------------------

void PresentRow16(std::int32_t column, std::int32_t row, std::int32_t count, const std::uint16_t* back,
    std::uint8_t* primary)
{
    std::memcpy(primary + static_cast<std::ptrdiff_t>(row) * 2 * g_PrimaryPitch + column * 2,
        back + static_cast<std::ptrdiff_t>(row) * g_RenderPitch + column,
        static_cast<std::size_t>(count) * 2);
}

// The primary's pitch counts two-byte units whatever the pixel size, while columns step by kBytes:
// in a 24-bit row, column 10 starts at byte 30. With four-byte pixels the fourth byte is left as
// it was.
template <int kBytes, bool kRedLast>
void PresentRowUnpacked(std::int32_t column, std::int32_t row, std::int32_t count, const std::uint16_t* back,
    std::uint8_t* primary)
{
    const std::uint16_t* src = back + static_cast<std::ptrdiff_t>(row) * g_RenderPitch + column;
    std::uint8_t* dst = primary + static_cast<std::ptrdiff_t>(row) * 2 * g_PrimaryPitch + column * kBytes;
    for (std::int32_t i = 0; i < count; ++i, dst += kBytes) {
        std::int32_t r = 0, g = 0, b = 0;
        g_RenderTarget.m_unpack(src[i], &r, &g, &b);
        dst[0] = static_cast<std::uint8_t>(kRedLast ? b : r);
        dst[1] = static_cast<std::uint8_t>(g);
        dst[2] = static_cast<std::uint8_t>(kRedLast ? r : b);
    }
}

template void PresentRowUnpacked<3, true>(
    std::int32_t, std::int32_t, std::int32_t, const std::uint16_t*, std::uint8_t*);
template void PresentRowUnpacked<3, false>(
    std::int32_t, std::int32_t, std::int32_t, const std::uint16_t*, std::uint8_t*);
template void PresentRowUnpacked<4, true>(
    std::int32_t, std::int32_t, std::int32_t, const std::uint16_t*, std::uint8_t*);
template void PresentRowUnpacked<4, false>(
    std::int32_t, std::int32_t, std::int32_t, const std::uint16_t*, std::uint8_t*);

void ChoosePresentRoutine()
{
    if (!g_Prefs.UseDirectDraw) {
        g_PresentFrame = PresentFrameGdi;
        return;
    }
    g_PresentFrame = PresentFrameDirectDraw;
    if (!g_DDDisplay)
        return;
    const SurfacePixelFormat& f = g_DDDisplay->m_primary.m_pixelFormat;
    const bool rgb = f.redMask == 0xFF0000;
    // Any other bit depth keeps the row routine chosen before.
    if (f.bitCount == 16)
        g_PresentRowCopy = PresentRow16;
    else if (f.bitCount == 24)
        g_PresentRowCopy = rgb ? PresentRow24 : PresentRow24Bgr;
    else if (f.bitCount == 32)
        g_PresentRowCopy = rgb ? PresentRow32 : PresentRow32Bgr;
}

// ---- presents --------------------------------------------------------------

void PresentFrameDirectDraw(std::uint8_t)
{
    if (g_PresentBusy)
        return;
    plat::Rect clips[16];
    const std::int32_t clipCount = g_DDDisplay ? g_DDDisplay->GetClipRects(clips, 16) : -1;
    if (clipCount <= 0) {
        DropSpans();
        return;
    }
    g_PresentBusy = 1;
    // Rows that received pixels, handed to the platform after both surfaces are unlocked.
    std::uint8_t changed[plat::kDisplayHeight] = {};
    {
        std::lock_guard lock(g_PresentLock);
        DDSurface& backSurface = g_DDDisplay->m_back;
        DDSurface& primarySurface = g_DDDisplay->m_primary;
        const std::uint16_t* back = backSurface.Lock();
        // The primary is locked only once the back surface is, so a failure leaves at most one
        // lock to undo.
        auto* primary = reinterpret_cast<std::uint8_t*>(back ? primarySurface.Lock() : nullptr);
        // The converters step by the pitches the locks report.
        if (!back || !primary || g_RenderPitch < plat::kDisplayWidth
            || g_PrimaryPitch < plat::kDisplayWidth) {
            if (back)
                backSurface.Unlock();
            if (primary)
                primarySurface.Unlock();
            DropSpans();
            g_PresentBusy = 0;
            return;
        }
        const bool unclipped = clipCount == 1 && CoversFrame(clips[0]);
        auto copy = [&](std::int32_t x0, std::int32_t x1, std::int32_t row) {
            if (unclipped) {
                g_PresentRowCopy(x0, row, x1 - x0 + 1, back, primary);
                changed[row] = 1;
                return;
            }
            for (std::int32_t i = 0; i < clipCount; ++i) {
                const plat::Rect& c = clips[i];
                if (row < c.top || row >= c.bottom)
                    continue;
                const std::int32_t a = std::max(x0, c.left);
                // Clip rectangles exclude their right edge while spans include theirs. A span from
                // 150 to 250 in a clip from 100 to 200 gives 150 to 199, which is 50 pixels.
                const std::int32_t b = std::min(x1, c.right - 1);
                if (a <= b) {
                    g_PresentRowCopy(a, row, b - a + 1, back, primary);
                    changed[row] = 1;
                }
            }
        };
        for (std::int32_t row = 0; row < plat::kDisplayHeight; ++row) {
            if (g_PresentWholeFrame)
                copy(0, plat::kDisplayWidth - 1, row);
            // Nodes go back to the pool even when the whole row was copied already; otherwise they
            // would stay listed into the next frame.
            for (PresentSpan* node = g_PresentRows[row]; node;) {
                PresentSpan* next = node->next;
                if (!g_PresentWholeFrame)
                    copy(node->x0, node->x1, row);
                ReturnNode(node);
                node = next;
            }
            g_PresentRows[row] = nullptr;
        }
        // Cleared only after the last row, because every row's copy depends on it.
        g_PresentWholeFrame = 0;
        primarySurface.Unlock();
        backSurface.Unlock();
    }
    g_PresentBusy = 0;
    plat::PresentPrimaryRows(g_DDDisplay->m_primary.m_handle, changed);
}

void PresentFrameGdi(std::uint8_t)
{
    const std::uint16_t* pixels = g_RenderTarget.Lock();
    // This path shows the full picture, so the spans carry no information.
    if (s_pool)
        DropSpans();
    if (!pixels) {
        g_RenderTarget.Unlock();
        return;
    }
    // The plain display always shows the whole frame.
    plat::PresentFrame(pixels, g_RenderPitch, plat::kDisplayFormat555);
    g_RenderTarget.Unlock();
    g_PresentWholeFrame = 0;
}

// ---- background ------------------------------------------------------------

std::int32_t ScanDarkColumn(std::int32_t x, std::int32_t y)
{
    if (x < 0 || x >= plat::kDisplayWidth || y < 0 || y >= plat::kDisplayHeight)
        return kNoBrightRow;
    auto bright = [x](std::int32_t row, bool* ok) {
        const std::uint16_t* p = g_TableBuffer.LockAt(x, row);
        *ok = p != nullptr;
        bool lit = false;
        if (p) {
            std::int32_t r = 0, g = 0, b = 0;
            g_TableBuffer.m_unpack(*p, &r, &g, &b);
            lit = r + g + b >= kBrightSum;
        }
        // Unlocked only after the pixel is unpacked, since the pointer is read under the lock.
        g_TableBuffer.Unlock();
        return lit;
    };
    bool ok = false;
    if (bright(y, &ok) || !ok)
        return kNoBrightRow;
    for (std::int32_t row = y + 1; row < plat::kDisplayHeight; ++row) {
        if (bright(row, &ok))
            return row;
        if (!ok)
            break;
    }
    return kNoBrightRow;
}

void DrawBackground()
{
    if (g_Prefs.UseQuillsCode) {
        DrawTableAndFloor();
    } else {
        for (std::int32_t y = 0; y < plat::kDisplayHeight; y += 8) {
            // The strip is filled before its tiles, which would otherwise be painted over.
            FillTableBufferRect(0, y, plat::kDisplayWidth, 8);
            for (std::int32_t x = 0; x < plat::kDisplayWidth; x += 32)
                DrawLitTile(x, y, x + 32, y + 8);
        }
    }
    const Vec2 origin = g_Camera ? g_Camera->Project({0.0f, 0.0f, 0.0f}) : Vec2{0.0f, 0.0f};
    // A camera looking away from the table gives no band.
    if (g_Camera && std::fabs(origin.x) < 1.0e6f && std::fabs(origin.y) < 1.0e6f) {
        const std::int32_t first = static_cast<std::int32_t>(origin.x - 40.0f);
        const std::int32_t row = static_cast<std::int32_t>(origin.y);
        g_PocketMouthClip.first = static_cast<std::uint32_t>(first);
        // The last column is inclusive: an origin at x 320 gives columns 280 to 360, 81 in all.
        g_PocketMouthClip.last = static_cast<std::uint32_t>(first + kPocketBandWidth);
        // Compared unsigned, as the shaders read the band: a band starting
        // left of the screen holds nothing.
        for (std::uint32_t x = g_PocketMouthClip.first; x <= g_PocketMouthClip.last; ++x) {
            if (x < static_cast<std::uint32_t>(plat::kDisplayWidth))
                g_PocketMouthClip.rows[x]
                    = static_cast<float>(ScanDarkColumn(static_cast<std::int32_t>(x), row));
            // A first column of -81 makes the last 0xFFFFFFFF. The loop condition could then never
            // fail, as x would wrap to 0.
            if (x == 0xFFFFFFFFu)
                break;
        }
    }
    // The rails come after the scan, so their pixels cannot count as bright rows in the band.
    if (g_Prefs.UseQuillsCode)
        DrawRails(0);
    else
        DrawLitWalls();
}

void ClearPocketMouthClip()
{
    g_PocketMouthClip = PocketMouthClip{};
}
