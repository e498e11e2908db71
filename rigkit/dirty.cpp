/*
 * Keeps lists of changed rectangles whose nodes come from one free stack shared by every list. Add
 * clips a rectangle, may cut away what a listed one covers or absorb listed ones close to it, then
 * links it at the head; AddLine feeds Add with boxes that follow a line. Flush presents the
 * rectangles and leaves them listed, so Reset must follow or the next Flush shows them again.
 */
#include "rigkit/dirty.h"

#include "rigkit/buffer.h"
#include "rigkit/memory.h"
#include "rigkit/report.h"

#include <algorithm>
#include <new>

RKDirtyPool g_RKDirtyPool;

namespace {

constexpr int kPoolBlock = 1170;
// How far a long line is split; one counter for every list.
int s_splitDepth = 0;

void ToPool(RKDirtyRect* r)
{
    r->next = g_RKDirtyPool.free;
    g_RKDirtyPool.free = r;
}

std::uint32_t Area(const RKDirtyRect& r)
{
    return static_cast<std::uint32_t>(r.right - r.left) * static_cast<std::uint32_t>(r.bottom - r.top);
}

// Answers false when n went back to the pool.
bool Trim(RKDirtyRect* n, const RKDirtyRect* e)
{
    bool cut = false;
    // e can cut n only where it spans n's full width (here) or full height (below) and reaches
    // over one end, since only then is the rest still a rectangle. With n 10..20 across and 0..30
    // down, and e 0..40 across and 0..10 down, n's top moves from 0 to 10. Other overlaps are left
    // alone.
    if (n->left >= e->left && n->right <= e->right) {
        if (n->top >= e->top) {
            if (n->top < e->bottom && e->bottom <= n->bottom) {
                n->top = e->bottom;
                cut = true;
            }
        } else if (e->top < n->bottom && n->bottom <= e->bottom) {
            n->bottom = e->top;
            cut = true;
        }
    } else if (n->top >= e->top && n->bottom <= e->bottom) {
        if (n->left >= e->left) {
            if (n->left < e->right && e->right <= n->right) {
                n->left = e->right;
                cut = true;
            }
        } else if (e->left < n->right && n->right <= e->right) {
            n->right = e->left;
            cut = true;
        }
    }
    if (!cut)
        return true;
    // A cut empties n when, for example, it equals e: its top becomes e's bottom, which is its own
    // bottom.
    if (n->left >= n->right || n->top >= n->bottom) {
        ToPool(n);
        return false;
    }
    n->area = static_cast<std::int32_t>(Area(*n));
    return true;
}

} // namespace

int RKDirty::Init(int n)
{
    if (n < 0)
        return 0;
    if (n == 0)
        return g_RKDirtyPool.count;
    auto* block = static_cast<RKDirtyRect*>(RKAlloc(
        static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(sizeof(RKDirtyRect)), kRKAllocZeroFill));
    if (!block) {
        RKReportError("RKDirty::Init()\nUnable to allocate %d dirty rectangles.", n);
        return 0;
    }
    for (int i = 0; i < n; ++i)
        new (&block[i]) RKDirtyRect{};
    // ToPool and Add leave flags alone, so the mark stays with the node through every reuse.
    block[0].flags = 0x02;
    g_RKDirtyPool.count += n;
    // Pushed in block order.
    for (int i = 0; i < n; ++i)
        ToPool(&block[i]);
    return g_RKDirtyPool.count;
}

void RKDirty::Add(RKDirty* list, int x, int y, int w, int h, const std::int32_t* clip)
{
    if (!list || (list->m_flags & RKDIRTY_DISABLED))
        return;
    // Moving x or y in shrinks w or h by as much, so the far edge stays put: x -5, w 20 against a
    // clip starting at 0 gives x 0, w 15. A rectangle wholly outside ends with w or h at or below
    // 0 and is dropped.
    if (clip) {
        if (x < clip[0]) {
            w -= clip[0] - x;
            x = clip[0];
        }
        if (y < clip[1]) {
            h -= clip[1] - y;
            y = clip[1];
        }
        if (x + w > clip[0] + clip[2])
            w = clip[0] + clip[2] - x;
        if (y + h > clip[1] + clip[3])
            h = clip[1] + clip[3] - y;
    }
    if (w <= 0 || h <= 0)
        return;
    if (!g_RKDirtyPool.free && RKDirty::Init(kPoolBlock) == 0)
        return;
    // From here n is in no list, so each way out must link it or give it back to the pool.
    RKDirtyRect* n = g_RKDirtyPool.free;
    g_RKDirtyPool.free = n->next;
    n->next = nullptr;
    n->left = x;
    n->top = y;
    n->right = x + w;
    n->bottom = y + h;
    n->area = w * h;

    if ((list->m_flags & (RKDIRTY_TRIM | RKDIRTY_MERGE)) && list->m_head) {
        // After an absorption the scan resumes with the rectangle that
        // followed, wraps at the end and stops on coming back to it, so every
        // rectangle left meets the grown one once more.
        RKDirtyRect* resume = nullptr;
        bool absorbed = false;
        bool wrapped = false;
        RKDirtyRect* prev = nullptr;
        RKDirtyRect* e = list->m_head;
        for (;;) {
            // This test has to precede the null test: when the absorbed rectangle was the last,
            // resume is null, and the end of the list would otherwise start another round each
            // time.
            if (wrapped && e == resume)
                break;
            if (!e) {
                if (!absorbed)
                    break;
                wrapped = true;
                prev = nullptr;
                e = list->m_head;
                continue;
            }
            if ((list->m_flags & RKDIRTY_TRIM) && !Trim(n, e))
                return;
            if (list->m_flags & RKDIRTY_MERGE) {
                RKDirtyRect u{nullptr, 0, 0, std::min(n->left, e->left), std::min(n->top, e->top),
                    std::max(n->right, e->right), std::max(n->bottom, e->bottom)};
                if (u.left >= u.right || u.top >= u.bottom) {
                    RKReportError("RKDirty::Add()\nInternal error, created an invalid dirty rectangle!");
                    ToPool(n);
                    return;
                }
                std::uint32_t ua = Area(u);
                // A merge is accepted when the union is at most 20 pixels larger than the two
                // areas summed. Two 10x10 squares with a gap of 1 give 210 against 220 and merge;
                // with a gap of 3 they give 230 and stay apart.
                if (ua <= static_cast<std::uint32_t>(n->area) + static_cast<std::uint32_t>(e->area) + 20u) {
                    n->left = u.left;
                    n->top = u.top;
                    n->right = u.right;
                    n->bottom = u.bottom;
                    n->area = static_cast<std::int32_t>(ua);
                    list->m_totalArea -= e->area;
                    // Read before ToPool, which overwrites e->next.
                    RKDirtyRect* after = e->next;
                    if (prev)
                        prev->next = after;
                    else
                        list->m_head = after;
                    ToPool(e);
                    e = after;
                    resume = after;
                    absorbed = true;
                    wrapped = false;
                    continue;
                }
            }
            prev = e;
            e = e->next;
        }
    }
    n->next = list->m_head;
    list->m_head = n;
    list->m_totalArea += n->area;
    // A right edge of 0 means nothing was added yet; a plain min would keep the 0 that Reset left.
    list->m_left = list->m_right == 0 ? n->left : std::min(list->m_left, n->left);
    list->m_right = std::max(list->m_right, n->right);
    list->m_top = list->m_bottom == 0 ? n->top : std::min(list->m_top, n->top);
    list->m_bottom = std::max(list->m_bottom, n->bottom);
}

void RKDirty::AddLine(RKDirty* list, int x0, int y0, int x1, int y1, const std::int32_t* clip)
{
    if (!list || (list->m_flags & RKDIRTY_DISABLED))
        return;
    int left = std::min(x0, x1);
    int right = std::max(x0, x1);
    int top = std::min(y0, y1);
    int bottom = std::max(y0, y1);
    if (right - left < bottom - top) {
        --left;
        ++right;
    } else {
        --top;
        ++bottom;
    }
    int w = right - left + 1;
    int h = bottom - top + 1;
    // Each split makes three calls and goes two levels deep at most, so one line yields no more
    // than nine boxes. A line from 0,0 to 100,100 splits at 50,50, and its middle piece runs from
    // 38,38 to 62,62 across the joint.
    if (w > 16 && h > 16 && s_splitDepth < 2) {
        ++s_splitDepth;
        int mx = x0 + (x1 - x0) / 2;
        int my = y0 + (y1 - y0) / 2;
        AddLine(list, x0, y0, mx, my, clip);
        AddLine(list, mx, my, x1, y1, clip);
        AddLine(list, mx + (x0 - mx) / 4, my + (y0 - my) / 4, mx + (x1 - mx) / 4, my + (y1 - my) / 4, clip);
        --s_splitDepth;
        return;
    }
    Add(list, left, top, w, h, clip);
}

void RKDirty::Flush(RKDirty* list, RKBuffer* buffer)
{
    if (!list || !list->m_head)
        return;
    if (!buffer)
        buffer = g_RKCurrentBuffer;
    const bool outline = (list->m_flags & RKDIRTY_OUTLINE) != 0;
    std::uint32_t wasFilled = 0;
    std::int32_t clip[4] = {};
    std::uint32_t listFlags = 0;
    if (outline) {
        wasFilled = buffer->ClearFlags(RKB_FILLED);
        buffer->GetClipRect(clip);
        buffer->SetClipRectXYWH(0, 0, buffer->m_width, buffer->m_height);
        // The buffer's own list may be the one being walked; disabling it makes Add refuse
        // whatever the drawing would report.
        if (buffer->m_dirty) {
            listFlags = buffer->m_dirty->m_flags & ~0x03u;
            buffer->m_dirty->m_flags = (buffer->m_dirty->m_flags & 0x1C) | 0x21;
        }
    }
    buffer->LockDC(true);
    for (RKDirtyRect* r = list->m_head; r; r = r->next) {
        std::int32_t rect[4] = {r->left, r->top, r->right - r->left, r->bottom - r->top};
        if (outline)
            buffer->DrawRect(rect);
        buffer->Present(rect[0], rect[1], rect[2], rect[3]);
    }
    buffer->UnlockDC(true);
    if (outline) {
        buffer->SetFlags(wasFilled);
        buffer->SetClipRect(clip);
        if (buffer->m_dirty)
            buffer->m_dirty->m_flags = (listFlags & 0x3C) | 0x01;
    }
}

void RKDirty::Reset(RKDirty* list)
{
    if (!list)
        return;
    while (RKDirtyRect* r = list->m_head) {
        list->m_head = r->next;
        ToPool(r);
    }
    list->m_totalArea = 0;
    list->m_left = list->m_top = list->m_right = list->m_bottom = 0;
}
