/*
 * Records which columns of each screen row were drawn over and later copies those pixels from the
 * table buffer back to the render target. Drawing code adds spans through AddDirtySpan or the
 * sprite helpers; RestoreDirtySpans copies them, passes the marked ones on for presenting and
 * returns the nodes. Nodes move between the free list and the row lists without allocation, and
 * when none is left a flag replaces the lists with one full copy.
 */
#include "game/view/spans.h"

#include "game/view/present.h"
#include "game/view/sprite.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

namespace {

struct DirtySpan {
    std::int32_t x0;
    std::int32_t x1; // inclusive
    std::uint8_t present;
    DirtySpan* next;
};

DirtySpan* s_rows[plat::kDisplayHeight] = {};
DirtySpan* s_pool = nullptr;
DirtySpan* s_free = nullptr;
// The pool ran out this frame: the next restore copies everything.
std::uint8_t s_wholeFrame = 0;

void ReturnAllSpans()
{
    for (DirtySpan*& head : s_rows) {
        while (head) {
            DirtySpan* next = head->next;
            head->next = s_free;
            s_free = head;
            head = next;
        }
    }
}

// A free node, or null when the pool ran out: then every list is dropped
// and the whole frame is restored next time instead.
DirtySpan* TakeSpan()
{
    // Emptying the lists refills the free list, yet null is still returned: the full copy covers
    // this span too, and AddDirtySpan records nothing while the flag is set.
    if (!s_free) {
        ReturnAllSpans();
        s_wholeFrame = 1;
        return nullptr;
    }
    DirtySpan* span = s_free;
    s_free = span->next;
    return span;
}

std::int32_t Saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void CopyWholeFrame(const std::uint16_t* source, std::uint16_t* destination)
{
    for (std::int32_t y = 0; y < plat::kDisplayHeight; ++y)
        std::copy_n(source + static_cast<std::ptrdiff_t>(y) * g_TablePitch, plat::kDisplayWidth,
            destination + static_cast<std::ptrdiff_t>(y) * g_RenderPitch);
}

// Both views locked, or neither (and false).
bool LockBoth(std::uint16_t** source, std::uint16_t** destination)
{
    *source = g_TableBuffer.Lock();
    *destination = g_RenderTarget.Lock();
    if (*source && *destination)
        return true;
    g_TableBuffer.Unlock();
    g_RenderTarget.Unlock();
    return false;
}

void UnlockBoth()
{
    g_TableBuffer.Unlock();
    g_RenderTarget.Unlock();
}

} // namespace

void InitDirtySpans()
{
    // Frees an earlier pool first, so a second call does not leak it. If the allocation fails,
    // s_pool stays null and AddDirtySpan does nothing.
    FreeDirtySpans();
    s_pool = new (std::nothrow) DirtySpan[kDirtySpanPool]();
    if (!s_pool)
        return;
    for (std::int32_t i = 0; i < kDirtySpanPool; ++i)
        s_pool[i].next = i + 1 < kDirtySpanPool ? &s_pool[i + 1] : nullptr;
    s_free = s_pool;
}

void FreeDirtySpans()
{
    // Has to come before the delete: it walks nodes inside the pool and leaves no row pointing
    // into it.
    ReturnAllSpans();
    delete[] s_pool;
    s_pool = nullptr;
    s_free = nullptr;
    s_wholeFrame = 0;
}

void AddDirtySpan(std::uint8_t present, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    if (!s_pool || s_wholeFrame)
        return;
    // Rows are cut to the screen here, columns only in RestoreRowSpan. With y0 = -2 and y1 = 3,
    // rows 0, 1 and 2 each get a node.
    for (std::int32_t row = std::max(y0, 0); row < std::min(y1, plat::kDisplayHeight); ++row) {
        DirtySpan* span = TakeSpan();
        if (!span)
            return;
        span->x0 = x0;
        span->x1 = x1;
        span->present = present;
        span->next = s_rows[row];
        s_rows[row] = span;
    }
}

void MarkSpriteFrameDirty(
    Sprite* sprite, std::uint8_t present, std::int32_t x, std::int32_t y, std::int32_t frame)
{
    if (!sprite)
        return;
    if (x == -1)
        x = sprite->m_x;
    if (y == -1)
        y = sprite->m_y;
    ForEachSpriteRun(sprite->GetFrame(frame), [&](const SpriteRun& run) {
        // Sums are made in 64 bits and clamped, so a far-off position stays off the screen instead
        // of wrapping onto it.
        const std::int32_t row = Saturate(static_cast<std::int64_t>(y) + run.row);
        AddDirtySpan(present, Saturate(static_cast<std::int64_t>(x) + run.x0), row,
            Saturate(static_cast<std::int64_t>(x) + run.x1), Saturate(static_cast<std::int64_t>(row) + 1));
    });
}

void MarkSpriteDirty(Sprite* sprite, std::uint8_t present)
{
    if (sprite)
        MarkSpriteFrameDirty(sprite, present, sprite->m_x, sprite->m_y, sprite->m_frame);
}

void RestoreRowSpan(std::int32_t x, std::int32_t y, std::int32_t count, const std::uint16_t* source,
    std::uint16_t* destination)
{
    if (y < 0 || y >= plat::kDisplayHeight || x >= plat::kDisplayWidth)
        return;
    // x + count could pass the 32-bit range. An x of -5 with a count of 20 becomes columns 0 to
    // 14; a count of zero or less copies nothing.
    std::int64_t first = x;
    std::int64_t end = first + count;
    first = std::max<std::int64_t>(first, 0);
    end = std::min<std::int64_t>(end, plat::kDisplayWidth);
    if (first >= end)
        return;
    std::copy_n(source + static_cast<std::ptrdiff_t>(y) * g_TablePitch + first, end - first,
        destination + static_cast<std::ptrdiff_t>(y) * g_RenderPitch + first);
}

void RestoreDirtySpans()
{
    std::uint16_t* source = nullptr;
    std::uint16_t* destination = nullptr;
    if (!LockBoth(&source, &destination)) {
        // The recorded spans are dropped, but a pending full copy stays pending for the next call.
        ReturnAllSpans();
        return;
    }
    // This branch has no spans to return: TakeSpan emptied the lists when it set the flag.
    if (s_wholeFrame) {
        CopyWholeFrame(source, destination);
        InvalidateScreen();
        s_wholeFrame = 0;
    } else {
        for (std::int32_t row = 0; row < plat::kDisplayHeight; ++row) {
            for (const DirtySpan* span = s_rows[row]; span; span = span->next) {
                RestoreRowSpan(span->x0, row, Saturate(static_cast<std::int64_t>(span->x1) - span->x0 + 1),
                    source, destination);
                if (span->present)
                    AddPresentSpan(span->x0, span->x1, row);
            }
        }
        ReturnAllSpans();
    }
    UnlockBoth();
}

// Works apart from the span lists: recorded spans and the whole-frame flag stay as they were.
void CopyTableBufferToBackBuffer()
{
    std::uint16_t* source = nullptr;
    std::uint16_t* destination = nullptr;
    if (!LockBoth(&source, &destination))
        return;
    CopyWholeFrame(source, destination);
    UnlockBoth();
}
