/*
 * Draws bitmaps, rectangles, lines and text into a memory surface and copies that surface to
 * another one. A drawing call turns its arguments into a start address, per-row skips and a
 * visible size cut to the clip rectangle, then hands them to a pixel kernel picked by colour depth
 * and by the mode index built from the flags. LockDC and UnlockDC bracket the pixel work, and
 * afterwards the touched area goes to the dirty list if RKB_DIRTY is on. Present and Blit reuse
 * the same path with the source buffer viewed as a bitmap. Colour and flag setters keep a global
 * cache in step with the current buffer, and the constructor and destructor maintain the ring that
 * links the buffers.
 */
#include "rigkit/buffer.h"

#include "rigkit/blit.h"
#include "rigkit/dirty.h"
#include "rigkit/font.h"
#include "rigkit/input.h"
#include "rigkit/memory.h"
#include "rigkit/palette.h"
#include "rigkit/report.h"
#include "rigkit/textcontrol.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

// Built here, in this order, so the palette and the line scratch exist
// before the first buffer is made.
RKPalette g_RKDefaultPalette;

namespace {

// DrawLine tests the capacity field of RKLineScratch, not the count derived here. That field has
// its own default in the header, so the block size and the default must be changed together.
constexpr int kLineScratchBytes = 131072;
constexpr int kLineScratchSpans = kLineScratchBytes / static_cast<int>(sizeof(RKSpan));

// If the block cannot be had, spans stays null and DrawLine returns without drawing, so start-up
// goes on without the scratch.
RKLineScratch MakeLineScratch()
{
    RKLineScratch s;
    void* block = RKAlloc(kLineScratchBytes, kRKAllocZeroFill);
    if (block)
        s.spans = new (block) RKSpan[kLineScratchSpans];
    return s;
}

} // namespace

// The order of these four definitions matters. The null buffer's constructor reads
// g_RKCurrentBuffer, finds it null, makes itself a ring of one and writes the cache through
// SetCurrent, so the pointer and the cache must come before it.
RKLineScratch g_RKLineScratch = MakeLineScratch();
RKBuffer* g_RKCurrentBuffer = nullptr;
RKCurrentBufferCache g_RKCurrentBufferCache;
// With 1 bit per pixel, 1 / 8 gives 0 bytes per pixel and therefore a stride of 0. IsNull
// recognises this object by its address.
RKBuffer g_RKNullBuffer(1, 1, 1, false);

namespace {

// The one record AsBitmap hands out. A later AsBitmap call on another buffer overwrites it, so a
// caller that keeps it across other drawing has to copy it, as Blit does.
RKBitmap s_asBitmap;

// Clipping in 16.16 fixed point, widened to 64 bits: animation files'
// 16-bit coordinates must not overflow it.
std::int64_t Scaled(std::int64_t d, std::int64_t t)
{
    // Adds half a unit away from zero before a division that truncates towards zero, so both
    // directions round alike: d = 5 at t = 0x8000 gives 3, and d = -5 gives -3. An arithmetic
    // shift would round negative values downwards instead.
    std::int64_t round = d >= 0 ? 0x8000 : -0x8000;
    return (d * t + round) / 65536;
}

} // namespace

// Keeps the visible part of the line as a range t0..t1, where 0x10000 is the far end. For
// (-10,0)-(10,0) against left 0, p = -20 and q = -10 give t0 = 32768, and the start moves to -10 +
// 10 = 0. The array is written only once the line is known to be visible, so a false result leaves
// it unchanged.
bool RKClipLine(std::int32_t* line, const std::int32_t* bounds)
{
    const std::int64_t x0 = line[0], y0 = line[1];
    const std::int64_t dx = static_cast<std::int64_t>(line[2]) - x0;
    const std::int64_t dy = static_cast<std::int64_t>(line[3]) - y0;
    std::int64_t t0 = 0, t1 = 0x10000;
    const std::int64_t edges[4][2]
        = {{-dx, x0 - bounds[0]}, {dx, bounds[2] - x0}, {-dy, y0 - bounds[1]}, {dy, bounds[3] - y0}};
    for (const auto& [p, q] : edges) {
        // The line runs parallel to this edge, so there is no crossing to compute and a division
        // by p would fail. A negative q means it lies wholly outside. A single point takes this
        // branch for all four edges and survives if it is inside.
        if (p == 0) {
            if (q < 0)
                return false;
            continue;
        }
        std::int64_t t = q * 65536 / p;
        // Negative p means the line enters across this edge and can only raise t0; positive p
        // means it leaves and can only lower t1. Once the two would cross, no visible part
        // remains.
        if (p < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    // Both ends are computed from the saved x0, y0 and the full deltas, not from the other end's
    // new value, so cutting one does not disturb the other. An end that was not cut keeps its
    // exact coordinates.
    if (t1 < 0x10000) {
        line[2] = static_cast<std::int32_t>(x0 + Scaled(dx, t1));
        line[3] = static_cast<std::int32_t>(y0 + Scaled(dy, t1));
    }
    if (t0 > 0) {
        line[0] = static_cast<std::int32_t>(x0 + Scaled(dx, t0));
        line[1] = static_cast<std::int32_t>(y0 + Scaled(dy, t0));
    }
    return true;
}

// Rows are padded to a multiple of 4 bytes: 5 pixels at 16 bits are 10 bytes, stored as 12. The
// clip starts as the whole buffer. A new buffer is linked in just after the current one and does
// not become current, except when there is no current buffer.
RKBuffer::RKBuffer(int width, int height, int bitsPerPixel, bool allocate)
    : m_width(width)
    , m_height(height)
    , m_bytesPerPixel(bitsPerPixel / 8)
{
    m_stride = (m_bytesPerPixel * width + 3) & ~3;
    m_clipW = width;
    m_clipH = height;
    if (!g_RKCurrentBuffer) {
        m_next = this;
        SetCurrent(this);
    } else {
        m_next = g_RKCurrentBuffer->m_next;
        g_RKCurrentBuffer->m_next = this;
    }
    if (allocate)
        AllocateImage();
}

// The null buffer is left alone because the other buffers fall back on it when the current one
// dies. The font is not freed here, since the buffer does not own it.
RKBuffer::~RKBuffer()
{
    if (IsNull())
        return;
    RKInput::ForgetBuffer(this);
    // The ring is linked one way only, so finding the predecessor means walking round until a node
    // points back at this one. The predecessor then skips this buffer, keeping the ring closed.
    RKBuffer* prev = this;
    while (prev->m_next && prev->m_next != this)
        prev = prev->m_next;
    if (prev->m_next == this)
        prev->m_next = m_next;
    // Must happen before the object is gone, or the global pointer would dangle. SetCurrent also
    // refills the cache from the null buffer.
    if (g_RKCurrentBuffer == this)
        SetCurrent(&g_RKNullBuffer);
    RKFree(m_pixels);
    m_pixels = nullptr;
    delete m_palette;
    if (m_dirty) {
        RKDirty::Reset(m_dirty);
        delete m_dirty;
    }
}

bool RKBuffer::IsNull() const
{
    return this == &g_RKNullBuffer;
}

// Called after a colour or flag change. The test keeps a setter used on some other buffer from
// overwriting the cached state of the current one.
void RKBuffer::UpdateCache()
{
    if (g_RKCurrentBuffer != this)
        return;
    g_RKCurrentBufferCache = {m_width, m_height, m_colour, m_flags};
}

// Packs five flags into an index from 0 to 31 for the kernel tables, whose order must match these
// weights. The default flags give 1; RKB_TRANSPARENT with RKB_STIPPLE gives 1 + 8 = 9. RKB_FILLED,
// RKB_DIRTY and RKB_STRETCH do not take part.
int RKBuffer::DrawMode() const
{
    return ((m_flags & RKB_TRANSPARENT) ? 1 : 0) | ((m_flags & RKB_TRANSLATE) ? 2 : 0)
        | ((m_flags & RKB_BEHIND) ? 4 : 0) | ((m_flags & RKB_STIPPLE) ? 8 : 0)
        | ((m_flags & RKB_XOR) ? 16 : 0);
}

void RKBuffer::AllocateImage()
{
    // A second call keeps the existing pixels. A zero size is left without pixels silently, while
    // a negative one gets past this test and ends in the error report below.
    if (m_pixels || !m_width || !m_height || !m_stride)
        return;
    // Sizes whose bytes do not fit the allocator's count get no pixels
    // rather than a short block.
    const std::int64_t bytes = static_cast<std::int64_t>(m_stride) * m_height;
    if (m_width > 0 && m_height > 0 && bytes <= 0xFFFFFFFFll)
        m_pixels = static_cast<std::uint8_t*>(RKAlloc(static_cast<std::uint32_t>(bytes), 0));
    if (!m_pixels) {
        RKReportError(
            "RKBuffer::AllocateImage : Unable to allocate image for buffer!\nWidth = %d,  Height = %d,  "
            "Stride = %d",
            m_width, m_height, m_stride);
        return;
    }
    // The palette exists only once the pixels do. If its own allocation fails the buffer stays
    // usable without one: SetPalette then does nothing and AsBitmap hands out a null remap table.
    if (m_bytesPerPixel == 1) {
        m_palette = new (std::nothrow) RKPalette;
        if (m_palette)
            m_palette->Init(nullptr, false);
    }
}

// Returns the former current buffer so that a caller can put it back, as DrawString does. Passing
// null leaves the cache holding the previous buffer's values.
RKBuffer* RKBuffer::SetCurrent(RKBuffer* buffer)
{
    RKBuffer* old = g_RKCurrentBuffer;
    g_RKCurrentBuffer = buffer;
    if (buffer)
        g_RKCurrentBufferCache = {buffer->m_width, buffer->m_height, buffer->m_colour, buffer->m_flags};
    return old;
}

// The record points at this buffer's own pixels and colour table rather than copying them, so it
// is valid only as long as they are. Sizes are narrowed to 16 bits, which is why Blit tests them
// first.
RKBitmap* RKBuffer::AsBitmap()
{
    s_asBitmap.width = static_cast<std::int16_t>(m_width);
    s_asBitmap.height = static_cast<std::int16_t>(m_height);
    s_asBitmap.bytesPerPixel = static_cast<std::int16_t>(m_bytesPerPixel);
    s_asBitmap.stride = static_cast<std::int16_t>(m_stride);
    s_asBitmap.pixels = m_pixels;
    s_asBitmap.remap = m_palette ? m_palette->m_colourTable : nullptr;
    return &s_asBitmap;
}

// A negative origin shortens the size by the part that is cut off: {-5, 0, 20, 10} in a 100 x 100
// area becomes {0, 0, 15, 10}. An origin beyond the far edge makes the size negative and gives
// false; the rectangle has been modified even then.
bool RKBuffer::CutToSize(std::int32_t* r, int width, int height)
{
    if (r[0] < 0) {
        r[2] += r[0];
        r[0] = 0;
    }
    if (r[1] < 0) {
        r[3] += r[1];
        r[1] = 0;
    }
    r[2] = std::min(r[2], width - r[0]);
    r[3] = std::min(r[3], height - r[1]);
    return r[2] > 0 && r[3] > 0;
}

// ---- virtual operations of the plain buffer -----------------------------

void RKBuffer::Present(int x, int y, int w, int h)
{
    std::int32_t r[4] = {x, y, w, h};
    // A successful cut also proves that m_width and m_height are above zero, which the divisions
    // for stretching below rely on.
    if (!m_presentTarget || !m_pixels || !CutToSize(r, m_width, m_height))
        return;
    x = r[0];
    y = r[1];
    w = r[2];
    h = r[3];
    std::int32_t t[4] = {x, y, w, h};
    // Scales the rectangle by the ratio of target to buffer: x = 10, w = 20 in a buffer 100 wide
    // become 20 and 40 on a target 200 wide. The view origin is subtracted afterwards, so it
    // counts in target pixels when stretching.
    if (m_flags & RKB_STRETCH) {
        const std::int64_t tw = m_presentTarget->m_width, th = m_presentTarget->m_height;
        t[0] = static_cast<std::int32_t>(x * tw / m_width);
        t[1] = static_cast<std::int32_t>(y * th / m_height);
        t[2] = static_cast<std::int32_t>(w * tw / m_width);
        t[3] = static_cast<std::int32_t>(h * th / m_height);
    }
    t[0] -= m_viewX;
    t[1] -= m_viewY;
    // Blit takes its own lock with false inside this one, so an override has to cope with the
    // nested pair.
    LockDC(true);
    Blit(r, m_presentTarget, t);
    UnlockDC(true);
}

// The plain buffer needs no preparation for pixel access, so the pair is empty here. Overrides
// must keep m_pixels and m_stride as they were, because DrawScaled and DrawRotatedScaled work out
// their addresses before they lock.
void RKBuffer::LockDC(bool)
{
}

void RKBuffer::UnlockDC(bool)
{
}

void RKBuffer::RealizePalette(int)
{
}

// Copies into the palette the buffer already has and does not create one, so a 16-bit buffer,
// which gets none from AllocateImage, ignores the call.
void RKBuffer::SetPalette(const RKPalette* palette)
{
    if (m_palette && palette)
        m_palette->Assign(*palette);
}

plat::HDC RKBuffer::GetMemoryDC()
{
    return 0;
}

void RKBuffer::ReleaseMemoryDC(plat::HDC)
{
}

plat::HWND RKBuffer::GetWindow()
{
    return nullptr;
}

void RKBuffer::Paint(plat::HWND, plat::HDC)
{
}

void RKBuffer::Blit(const std::int32_t* s, RKBuffer* d, const std::int32_t* t)
{
    if (!s || !d || !t || s[2] <= 0 || s[3] <= 0 || t[2] <= 0 || t[3] <= 0)
        return;
    // The bitmap record holds 16-bit sizes.
    if (m_width > INT16_MAX || m_height > INT16_MAX || m_stride > INT16_MAX)
        return;
    // A copy, because the caller's rectangle is const and the uncut t is still needed below to
    // place and scale the bitmap.
    std::int32_t cut[4] = {t[0], t[1], t[2], t[3]};
    if (!CutToSize(cut, d->m_width, d->m_height))
        return;
    // 0xFEF is all twelve flag bits except RKB_DIRTY (0x010). With RKB_TRANSPARENT off, source
    // pixels of value 0 are copied too. The result holds just the bits that were on, so SetFlags
    // can restore them at the end.
    const std::uint32_t saved = d->ClearFlags(0xFEF);
    std::int32_t clip[4];
    d->GetClipRect(clip);
    // The target rectangle replaces d's own clip for the length of the call instead of being
    // combined with it, and serves as the stencil for the whole-bitmap draws below.
    d->SetClipRect(cut);
    LockDC(false);
    // Taken after the lock and copied by value, so that the shared record may be refilled while d
    // draws.
    RKBitmap bitmap = *AsBitmap();
    // The whole bitmap is drawn, shifted so that the corner of s lands on the corner of t. With s
    // x = 10 and t x = 50, both 20 wide, it is drawn at 40 and the clip shows columns 10 to 29.
    if (s[2] == t[2] && s[3] == t[3]) {
        d->Draw(&bitmap, t[0] - s[0], t[1] - s[1], 0);
    } else {
        // The whole bitmap is scaled by t / s. For s x = 10, w = 20 and t x = 50, w = 40, a bitmap
        // 100 wide is drawn 200 wide at 50 - 20 = 30, so source column 10 falls on x = 50. The
        // products are formed in 64 bits before dividing.
        const std::int64_t tw = t[2], th = t[3], sw = s[2], sh = s[3];
        d->DrawScaled(&bitmap, static_cast<int>(t[0] - s[0] * tw / sw),
            static_cast<int>(t[1] - s[1] * th / sh), static_cast<int>(bitmap.width * tw / sw),
            static_cast<int>(bitmap.height * th / sh), 0);
    }
    UnlockDC(false);
    d->SetClipRect(clip);
    d->SetFlags(saved);
}

// ---- clip rectangle -------------------------------------------------------

void RKBuffer::SetClipRect(std::int32_t* rect)
{
    if (!rect)
        return;
    // Kept for the reports, since the lambda overwrites the caller's rectangle as it corrects it.
    const std::int32_t inX = rect[0], inY = rect[1], inW = rect[2], inH = rect[3];
    bool corrected = false;
    // One axis: position p and size n against the extent; false refuses.
    auto axis = [&](std::int32_t& p, std::int32_t& n, int extent, const char* beyond, const char* negative,
                    std::int32_t inP, std::int32_t inN) {
        // In a buffer 100 wide, p = -10, n = 50 becomes 0, 40, and p = 90, n = 50 becomes 90, 10.
        // A position equal to the extent passes and gives an empty clip; one beyond it is refused.
        if (p < 0) {
            n += p;
            p = 0;
            corrected = true;
        }
        if (p > extent) {
            RKReportError(beyond, p);
            return false;
        }
        if (p + n > extent) {
            n = extent - p;
            corrected = true;
        }
        if (n < 0) {
            RKReportError(negative, inP, inN);
            return false;
        }
        return true;
    };
    if (!axis(rect[0], rect[2], m_width, "SetClipRect, x > Buffer width. \nw = %d",
            "SetClipRect, width < 0. \nx = %d, w = %d", inX, inW))
        return;
    if (!axis(rect[1], rect[3], m_height, "SetClipRect, y > Buffer height. \nh = %d",
            "SetClipRect, height < 0. \ny = %d, h = %d", inY, inH))
        return;
    if (corrected)
        RKReportError("SetClipRect, rect bigger than buffer size. \nx = %d \ny = %d \nw = %d\n h = %d", inX,
            inY, inW, inH);
    // Stored only after both axes have passed, so a refused rectangle leaves the old clip whole,
    // even though the caller's array may already hold corrections.
    m_clipX = rect[0];
    m_clipY = rect[1];
    m_clipW = rect[2];
    m_clipH = rect[3];
}

// Takes its values by copy, so the caller sees no corrections, and the report prints the corrected
// numbers. An x past the right edge is refused through the width: x = 120, w = 10 in a buffer 100
// wide gives w = -20.
void RKBuffer::SetClipRectXYWH(int x, int y, int w, int h)
{
    bool corrected = false;
    if (x < 0) {
        w += x;
        x = 0;
        corrected = true;
    }
    if (x + w > m_width) {
        w = m_width - x;
        corrected = true;
    }
    if (w < 0) {
        RKReportError("SetClipRect, net width < 0. \nw = %d", w);
        return;
    }
    if (y < 0) {
        h += y;
        y = 0;
        corrected = true;
    }
    if (y + h > m_height) {
        h = m_height - y;
        corrected = true;
    }
    if (h < 0) {
        RKReportError("SetClipRect, net height < 0. \nh = %d", h);
        return;
    }
    if (corrected)
        RKReportError(
            "SetClipRect, rect bigger than buffer size. x = %d \ny = %d \nw = %d\n h = %d", x, y, w, h);
    m_clipX = x;
    m_clipY = y;
    m_clipW = w;
    m_clipH = h;
}

void RKBuffer::SetClipRectLTRB(std::int32_t* ltrb)
{
    if (!ltrb)
        return;
    const std::int32_t inL = ltrb[0], inT = ltrb[1], inR = ltrb[2], inB = ltrb[3];
    bool corrected = false;
    if (ltrb[0] < 0) {
        ltrb[0] = 0;
        corrected = true;
    }
    // Tested after the left edge has been raised to 0, so a rectangle lying wholly left of the
    // buffer, such as -10 to -5, is refused here and the old clip stays.
    if (ltrb[2] < ltrb[0]) {
        RKReportError("SetClipRect, right < left. \nright = %d \nleft = %d", inR, inL);
        return;
    }
    if (ltrb[2] - ltrb[0] > m_width) {
        ltrb[2] = m_width;
        corrected = true;
    }
    if (ltrb[1] < 0) {
        ltrb[1] = 0;
        corrected = true;
    }
    if (ltrb[3] < ltrb[1]) {
        RKReportError("SetClipRect, bottom < top. \nbottom = %d \ntop = %d", inB, inT);
        return;
    }
    if (ltrb[3] - ltrb[1] > m_height) {
        ltrb[3] = m_height;
        corrected = true;
    }
    // The edges stay inside the buffer too: a rectangle starting beyond an
    // edge leaves an empty clip.
    for (int i = 0; i < 4; ++i) {
        // Odd indices are top and bottom, even ones left and right. Clamping both ends keeps the
        // width from going negative: 120 to 250 in a buffer 100 wide first gets right = 100, then
        // left is cut to 100 as well, leaving width 0.
        const int extent = (i & 1) ? m_height : m_width;
        if (ltrb[i] > extent) {
            ltrb[i] = extent;
            corrected = true;
        }
    }
    if (corrected)
        RKReportError(
            "SetClipRect, pRect bigger than buffer size. \ntop = %d \nleft = %d \nright = %d \nbottom = %d",
            inT, inL, inR, inB);
    m_clipX = ltrb[0];
    m_clipW = ltrb[2] - ltrb[0];
    m_clipY = ltrb[1];
    m_clipH = ltrb[3] - ltrb[1];
}

void RKBuffer::GetClipRect(std::int32_t* rect) const
{
    if (!rect)
        return;
    rect[0] = m_clipX;
    rect[1] = m_clipY;
    rect[2] = m_clipW;
    rect[3] = m_clipH;
}

void RKBuffer::GetClipRectLTRB(std::int32_t* ltrb) const
{
    if (!ltrb)
        return;
    ltrb[0] = m_clipX;
    ltrb[1] = m_clipY;
    ltrb[2] = m_clipX + m_clipW;
    ltrb[3] = m_clipY + m_clipH;
}

// ---- state ---------------------------------------------------------------

std::uint32_t RKBuffer::SetColor(std::uint32_t colour)
{
    if (IsNull())
        return 0;
    // A 16-bit buffer stores direct colours, so an index is looked up in the default palette, not
    // in one of its own. The top five bits of each channel are packed: red 255, green 128, blue 0
    // gives 0x10000 + 0x7C00 + 0x200 = 0x17E00.
    if (m_bytesPerPixel == 2 && !(colour & 0x10000)) {
        const RKPaletteEntry& e = g_RKDefaultPalette.m_entries[colour & 0xFF];
        colour = 0x10000u | ((e.red & 0xF8u) << 7) | ((e.green & 0xF8u) << 2) | (e.blue >> 3);
    } else if (m_bytesPerPixel == 1 && (colour & 0x10000) && m_palette) {
        // An 8-bit buffer stores indices, so each 5-bit channel is widened by a shift of 3 (31
        // becomes 248) and matched against its own palette. Without a palette the direct colour is
        // stored as given.
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(((colour >> 10) & 31) << 3),
            static_cast<std::uint8_t>(((colour >> 5) & 31) << 3),
            static_cast<std::uint8_t>((colour & 31) << 3)};
        colour = static_cast<std::uint32_t>(m_palette->FindNearest(rgb, 0, 256));
    }
    // The stored value is the converted one. A converted colour passes both tests above unchanged
    // when handed back, so callers can restore it with SetColor.
    const std::uint32_t old = m_colour;
    m_colour = colour;
    UpdateCache();
    return old;
}

std::uint32_t RKBuffer::SetFlags(std::uint32_t bits)
{
    if (IsNull())
        return 0;
    if (bits & ~0xFFFu)
        return m_flags;
    const std::uint32_t was = m_flags & bits;
    m_flags |= bits;
    // Draws test both the list and the flag, because AddDirtyRect can create the list while
    // RKB_DIRTY is off. The list stays when the flag is cleared later.
    if (!m_dirty && (m_flags & RKB_DIRTY))
        m_dirty = new RKDirty;
    UpdateCache();
    return was;
}

std::uint32_t RKBuffer::ClearFlags(std::uint32_t bits)
{
    if (IsNull())
        return 0;
    if (bits & ~0xFFFu)
        return m_flags;
    const std::uint32_t was = m_flags & bits;
    m_flags &= ~bits;
    UpdateCache();
    return was;
}

RKFont* RKBuffer::SetFont(RKFont* font)
{
    if (IsNull())
        return nullptr;
    RKFont* old = m_font;
    m_font = font;
    return old;
}

void RKBuffer::SetViewOrigin(int x, int y)
{
    if (IsNull())
        return;
    m_viewX = x;
    m_viewY = y;
}

// ---- bitmaps -------------------------------------------------------------

namespace {

const char kNoRemapMessage[]
    = "RKBuffer::Draw(Bitmap) : Drawing to 16 bit buffer with a 8 bit bitmap that has no remap table.";

} // namespace

void RKBuffer::Draw(const RKBitmap* bitmap, int x, int y, std::uint32_t flags)
{
    if (!bitmap || !bitmap->pixels || IsNull())
        return;
    // A half turn equals both mirrors, so the XOR removes RKDRAW_HALF and toggles the two mirror
    // bits. RKDRAW_HALF with RKDRAW_MIRROR_X, 9, becomes 2, a vertical mirror alone.
    if (flags & RKDRAW_HALF)
        flags ^= 0xB;
    if (flags & RKDRAW_QUARTER) {
        DrawRotated(bitmap, x, y, flags);
        return;
    }
    const int left = m_clipX, top = m_clipY, right = m_clipX + m_clipW, bottom = m_clipY + m_clipH;
    int w = bitmap->width, h = bitmap->height;
    if (x + w <= left || y + h <= top || x >= right || y >= bottom)
        return;
    // Counts the bitmap pixels cut on each side. A bitmap 20 wide at x = -5 with a clip from 0 to
    // 10 gets skipLeft 5, then skipRight 5, leaving w = 10 at x = 0. Both counts are needed, since
    // a mirrored draw starts from the opposite side.
    int skipLeft = 0, skipRight = 0, skipTop = 0, skipBottom = 0;
    if (x < left) {
        skipLeft = left - x;
        x = left;
        w -= skipLeft;
    }
    if (x + w - right > 0) {
        skipRight = x + w - right;
        w -= skipRight;
    }
    if (y < top) {
        skipTop = top - y;
        y = top;
        h -= skipTop;
    }
    if (y + h - bottom > 0) {
        skipBottom = y + h - bottom;
        h -= skipBottom;
    }
    if (w <= 0 || h <= 0)
        return;
    LockDC(false);
    std::uint8_t* dst = m_pixels ? m_pixels + static_cast<long>(m_stride) * y + m_bytesPerPixel * x : nullptr;
    const int dstSkip = m_stride - m_bytesPerPixel * w;
    const int bpp = bitmap->bytesPerPixel, S = bitmap->stride;
    // The destination is walked forwards whatever the orientation; the mirrors change where the
    // source starts and how it moves on after a row of w pixels. For S = 24, w = 10 and one byte
    // per pixel, srcSkip is 14 plain, 34 mirrored in x, -34 in y and -14 in both.
    int column = skipLeft, row = skipTop, srcSkip = S - bpp * w;
    switch (flags & 3) {
    case 1:
        // With 20 columns and 5 cut on each side, the first visible pixel shows column 5 + 10 - 1
        // = 14, and the row then runs down to column 5.
        column = skipRight + w - 1;
        srcSkip = bpp * w + S;
        break;
    case 2:
        row = skipBottom + h - 1;
        srcSkip = -(bpp * w + S);
        break;
    case 3:
        column = skipRight + w - 1;
        row = skipBottom + h - 1;
        srcSkip = bpp * w - S;
        break;
    default:
        break;
    }
    const std::uint8_t* src = bitmap->pixels + static_cast<long>(S) * row + bpp * column;
    // The stipple phase comes from the buffer position after clipping, so the pattern stays fixed
    // to the buffer: neighbouring draws join up and moving the clip does not shift it.
    const int m = DrawMode(), phase = (x + y) & 1, mirror = static_cast<int>(flags & 1);
    if (dst) {
        // Three depth pairs are handled: 8 to 8, 8 to 16 through the bitmap's remap table, and 16
        // to 16. Other pairs, such as 16 to 8, write no pixels. An empty table entry also draws
        // nothing.
        if (bpp == 1 && m_bytesPerPixel == 1) {
            if (RKCopyKernel k = g_RKBlit8To8[m])
                k(dst, src, w, h, srcSkip, dstSkip, mirror, phase);
        } else if (bpp == 1 && m_bytesPerPixel == 2) {
            if (!bitmap->remap)
                RKReportError("%s", kNoRemapMessage);
            else if (RKRemapKernel k = mirror ? g_RKBlit8To16Mirrored[m] : g_RKBlit8To16[m])
                k(dst, src, w, h, srcSkip, dstSkip, bitmap->remap, phase);
        } else if (bpp == 2 && m_bytesPerPixel == 2) {
            if (RKCopyKernel k = g_RKBlit16To16[m])
                k(dst, src, w, h, srcSkip, dstSkip, mirror, phase);
        }
    }
    UnlockDC(false);
    if (m_dirty && (m_flags & RKB_DIRTY)) {
        const std::int32_t clip[4] = {m_clipX, m_clipY, m_clipW, m_clipH};
        RKDirty::Add(m_dirty, x, y, w, h, clip);
    }
}

void RKBuffer::DrawRotated(const RKBitmap* bitmap, int x, int y, std::uint32_t flags)
{
    if (!bitmap || !bitmap->pixels || IsNull())
        return;
    // Draw gets here only with the quarter bit set; a direct call without a turn bit is treated as
    // a quarter turn.
    if (!(flags & (RKDRAW_QUARTER | RKDRAW_HALF)))
        flags |= RKDRAW_QUARTER;
    const int left = m_clipX, top = m_clipY, right = m_clipX + m_clipW, bottom = m_clipY + m_clipH;
    const int W = bitmap->width, H = bitmap->height;
    // The turned bitmap is as wide as the source is high, and the clipping works on these swapped
    // sizes. skipX therefore counts source rows, and skipY source columns.
    int dw = H, dh = W;
    if (x + dw <= left || y + dh <= top || x >= right || y >= bottom)
        return;
    int skipX = 0, skipY = 0;
    if (x < left) {
        skipX = left - x;
        x = left;
        dw -= skipX;
    }
    dw = std::min(dw, right - x);
    if (y < top) {
        skipY = top - y;
        y = top;
        dh -= skipY;
    }
    dh = std::min(dh, bottom - y);
    if (dw <= 0 || dh <= 0)
        return;
    const int S = bitmap->stride, bpp = bitmap->bytesPerPixel;
    // One step right on the destination is one source row, and one step down is one source column.
    // In case 0 the top-left pixel comes from the bottom-left of the source. With S = 4 and dw =
    // 3, three steps of -4 followed by rowStep 13 land one column further on.
    int row = 0, column = 0, pixelStep = 0, rowStep = 0;
    switch (flags & 3) {
    case 0:
        row = H - skipX - 1;
        column = skipY;
        pixelStep = -S;
        rowStep = (S * dw + 1) * bpp;
        break;
    case 1:
        row = H - skipX - 1;
        column = W - skipY - 1;
        pixelStep = -S;
        rowStep = (S * dw - 1) * bpp;
        break;
    case 2:
        row = skipX;
        column = skipY;
        pixelStep = S;
        rowStep = (1 - S * dw) * bpp;
        break;
    default:
        row = skipX;
        column = W - skipY - 1;
        pixelStep = S;
        rowStep = (-1 - S * dw) * bpp;
        break;
    }
    LockDC(false);
    // Only 8-bit to 8-bit has stepped kernels here, which is why the column and x are added
    // without a pixel size.
    if (m_pixels && bpp == 1 && m_bytesPerPixel == 1) {
        std::uint8_t* dst = m_pixels + static_cast<long>(m_stride) * y + x;
        const std::uint8_t* src = bitmap->pixels + static_cast<long>(S) * row + column;
        if (RKSteppedKernel k = g_RKBlit8To8Stepped[DrawMode()])
            k(dst, src, dw, dh, pixelStep, rowStep, m_stride - dw, (x + y) & 1);
    }
    UnlockDC(false);
    if (m_dirty && (m_flags & RKB_DIRTY)) {
        const std::int32_t clip[4] = {m_clipX, m_clipY, m_clipW, m_clipH};
        RKDirty::Add(m_dirty, x, y, dw, dh, clip);
    }
}

void RKBuffer::DrawScaled(const RKBitmap* bitmap, int x, int y, int W, int H, std::uint32_t flags)
{
    if (!bitmap || !bitmap->pixels || IsNull() || W <= 0 || H <= 0)
        return;
    if (flags & RKDRAW_HALF)
        flags ^= 0xB;
    if (flags & RKDRAW_QUARTER) {
        DrawRotatedScaled(bitmap, x, y, W, H, flags);
        return;
    }
    const int left = m_clipX, top = m_clipY, right = m_clipX + m_clipW, bottom = m_clipY + m_clipH;
    const int SW = bitmap->width, SH = bitmap->height;
    const std::int64_t sw = SW, sh = SH;
    // SWv and SHv end up as the source column and row just past the visible part, counted from the
    // source's first. Source width 10 drawn 40 wide at x = -8 with a clip from 0 to 20 gives
    // skipLeft 8 * 10 / 40 = 2 and SWv 10 - 12 * 10 / 40 = 7.
    int w = W, h = H, dLeft = 0, dTop = 0, skipLeft = 0, skipTop = 0, SWv = SW, SHv = SH, eRight = 0;
    if (x < left) {
        dLeft = left - x;
        x = left;
        w = W - dLeft;
        skipLeft = static_cast<int>(dLeft * sw / W);
    }
    if (x + w - right > 0) {
        eRight = x + w - right;
        w -= eRight;
        SWv = SW - static_cast<int>(eRight * sw / W);
    }
    if (y < top) {
        dTop = top - y;
        y = top;
        h = H - dTop;
        skipTop = static_cast<int>(dTop * sh / H);
    }
    if (y + h - bottom > 0) {
        const int e = y + h - bottom;
        h -= e;
        SHv = SH - static_cast<int>(e * sh / H);
    }
    if (w <= 0 || h <= 0 || SWv <= 0 || SHv <= 0)
        return;
    const int bpp = bitmap->bytesPerPixel, S = bitmap->stride;
    RKScaledArgs a;
    int startX = x, column = skipLeft;
    a.dstSkip = m_stride - m_bytesPerPixel * w;
    a.clipLeft = dLeft;
    // The source is still read forwards while the destination is walked from right to left, so the
    // row skip has to undo w pixels and add a stride. The columns cut on the right are now the
    // first of the source: SWv = 7 of 10 starts at column 3.
    if (flags & RKDRAW_MIRROR_X) {
        startX = x + w - 1;
        a.dstSkip = m_stride + m_bytesPerPixel * w;
        column = SW - SWv;
        // The walk starts at the right edge, so it is past the columns cut
        // there that its fraction must count.
        a.clipLeft = eRight;
    }
    int row = skipTop;
    a.srcStride = S;
    // The vertical mirror keeps the destination running downwards and reads the source rows
    // upwards through a negative stride, starting skipTop rows above the last one.
    if (flags & RKDRAW_MIRROR_Y) {
        row = SH - skipTop - 1;
        a.srcStride = -S;
    }
    a.src = bitmap->pixels + static_cast<long>(S) * row + bpp * column;
    a.srcVisibleW = SWv;
    a.srcVisibleH = SHv;
    a.srcW = SW;
    a.srcH = SH;
    a.dst = m_pixels ? m_pixels + static_cast<long>(m_stride) * y + m_bytesPerPixel * startX : nullptr;
    a.w = w;
    a.h = h;
    a.fullW = W;
    a.fullH = H;
    a.clipTop = dTop;
    a.mirror = static_cast<int>(flags & 1);
    a.remap = bitmap->remap;
    a.phase = (startX + y) & 1;
    const int m = DrawMode();
    LockDC(false);
    bool ran = false;
    RKScaledKernel k = nullptr;
    if (bpp == 1 && m_bytesPerPixel == 1) {
        k = g_RKBlit8To8Scaled[m];
    } else if (bpp == 1 && m_bytesPerPixel == 2) {
        if (!bitmap->remap)
            RKReportError("%s", kNoRemapMessage);
        else
            k = a.mirror ? g_RKBlit8To16ScaledMirrored[m] : g_RKBlit8To16Scaled[m];
    } else if (bpp == 2 && m_bytesPerPixel == 2) {
        k = g_RKBlit16To16Scaled[m];
    }
    if (k && a.dst) {
        k(a);
        ran = true;
    }
    UnlockDC(false);
    // The area is recorded only after a kernel has run. x, y, w, h still describe the visible box
    // from its top-left, whichever end the walk began at.
    if (ran && m_dirty && (m_flags & RKB_DIRTY)) {
        const std::int32_t clip[4] = {m_clipX, m_clipY, m_clipW, m_clipH};
        RKDirty::Add(m_dirty, x, y, w, h, clip);
    }
}

void RKBuffer::DrawRotatedScaled(const RKBitmap* bitmap, int x, int y, int W, int H, std::uint32_t flags)
{
    if (!bitmap || !bitmap->pixels || IsNull() || W <= 0 || H <= 0)
        return;
    if (!(flags & (RKDRAW_QUARTER | RKDRAW_HALF)))
        flags |= RKDRAW_QUARTER;
    if (bitmap->bytesPerPixel != 1 || m_bytesPerPixel != 1 || !m_pixels)
        return;
    // The footprint is H wide and W tall; the source runs forwards and the
    // destination is walked from its right end and/or bottom row.
    const int fw = H, fh = W;
    // The visible range inside the footprint, relative to x and y, with uR and vB exclusive. An
    // empty range means the clip hides everything.
    const int uL = std::max(0, m_clipX - x), uR = std::min(fw, m_clipX + m_clipW - x);
    const int vT = std::max(0, m_clipY - y), vB = std::min(fh, m_clipY + m_clipH - y);
    const int dw = uR - uL, dh = vB - vT;
    if (dw <= 0 || dh <= 0)
        return;
    // Source row 0 lands at the right edge unless RKDRAW_MIRROR_Y is set, and source column 0 at
    // the bottom when RKDRAW_MIRROR_X is set. This gives the same picture as the four cases in
    // DrawRotated.
    const bool fromRight = (flags & 3) == 0 || (flags & 3) == 1;
    const bool fromBottom = (flags & 3) == 1 || (flags & 3) == 3;
    // Counts the destination pixels cut on the side where the walk begins. With fw = 40 and uR =
    // 30 from the right, i0 is 10, so a source of 20 rows starts at row 10 * 20 / 40 = 5.
    const int i0 = fromRight ? fw - uR : uL;
    const int k0 = fromBottom ? fh - vB : vT;
    const int startX = x + (fromRight ? uR - 1 : uL);
    const int startY = y + (fromBottom ? vB - 1 : vT);
    const int SW = bitmap->width, SH = bitmap->height, S = bitmap->stride;
    RKScaledArgs a;
    const int row = static_cast<int>(static_cast<std::int64_t>(i0) * SH / fw);
    const int column = static_cast<int>(static_cast<std::int64_t>(k0) * SW / fh);
    a.src = bitmap->pixels + static_cast<long>(S) * row + column;
    a.srcStride = S;
    a.srcVisibleW = SW;
    a.srcVisibleH = SH;
    a.srcW = SW;
    a.srcH = SH;
    a.dst = m_pixels + static_cast<long>(m_stride) * startY + startX;
    // First undoes the dw pixels just walked, then moves one row up or down. For stride 64 and dw
    // = 30 going down, that is 34 from the left and 94 from the right.
    a.dstSkip = (fromBottom ? -m_stride : m_stride) - (fromRight ? -dw : dw);
    a.w = dw;
    a.h = dh;
    a.fullW = fw;
    a.fullH = fh;
    a.clipLeft = i0;
    a.clipTop = k0;
    a.mirror = fromRight ? 1 : 0;
    a.phase = (startX + startY) & 1;
    LockDC(false);
    bool ran = false;
    if (RKScaledKernel k = g_RKBlit8To8SteppedScaled[DrawMode()]) {
        k(a);
        ran = true;
    }
    UnlockDC(false);
    if (ran && m_dirty && (m_flags & RKB_DIRTY)) {
        const std::int32_t clip[4] = {m_clipX, m_clipY, m_clipW, m_clipH};
        RKDirty::Add(m_dirty, x + uL, y + vT, dw, dh, clip);
    }
}

// ---- rectangles, lines, text ---------------------------------------------

void RKBuffer::DrawRect(const std::int32_t* rect)
{
    if (!rect || rect[2] <= 0 || rect[3] <= 0 || IsNull())
        return;
    int x = rect[0], y = rect[1], w = rect[2], h = rect[3];
    if (!(m_flags & RKB_FILLED)) {
        // The far edges are x + w - 1 and y + h - 1, because DrawLine includes both ends: {10, 10,
        // 5, 3} has its right edge at 14 and its bottom at 12. Corners are drawn twice, which does
        // not show because the span fill takes no mode.
        const std::int32_t lines[4][4] = {{x, y, x + w - 1, y}, {x + w - 1, y, x + w - 1, y + h - 1},
            {x, y + h - 1, x + w - 1, y + h - 1}, {x, y, x, y + h - 1}};
        for (const auto& l : lines)
            DrawLine(l);
        return;
    }
    const int left = std::max(x, m_clipX), top = std::max(y, m_clipY);
    const int right = std::min(x + w, m_clipX + m_clipW), bottom = std::min(y + h, m_clipY + m_clipH);
    if (right <= left || bottom <= top)
        return;
    x = left;
    y = top;
    w = right - left;
    h = bottom - top;
    // A strip one pixel thick, whether passed in or left by the clip, goes to DrawLine. No mode
    // index is used there, so RKB_STIPPLE and RKB_XOR do not affect it.
    if (w == 1 || h == 1) {
        const std::int32_t line[4] = {x, y, x + w - 1, y + h - 1};
        DrawLine(line);
        return;
    }
    LockDC(false);
    bool ran = false;
    if (m_pixels) {
        std::uint8_t* dst = m_pixels + static_cast<long>(m_stride) * y + m_bytesPerPixel * x;
        const int m = DrawMode();
        RKFillKernel k = m_bytesPerPixel == 1 ? g_RKFill8[m] : m_bytesPerPixel == 2 ? g_RKFill16[m] : nullptr;
        if (k) {
            k(dst, m_stride - m_bytesPerPixel * w, w, h, m_colour, (x + y) & 1);
            ran = true;
        }
    }
    UnlockDC(false);
    if (ran && m_dirty && (m_flags & RKB_DIRTY)) {
        const std::int32_t clip[4] = {m_clipX, m_clipY, m_clipW, m_clipH};
        RKDirty::Add(m_dirty, x, y, w, h, clip);
    }
}

void RKBuffer::DrawLine(const std::int32_t* line)
{
    if (!line || IsNull() || m_clipW <= 0 || m_clipH <= 0)
        return;
    // RKClipLine wants inclusive bounds, hence the - 1, and an empty clip has to be turned away
    // beforehand because its bounds would be reversed.
    const std::int32_t bounds[4] = {m_clipX, m_clipY, m_clipX + m_clipW - 1, m_clipY + m_clipH - 1};
    std::int32_t l[4] = {line[0], line[1], line[2], line[3]};
    if (!RKClipLine(l, bounds))
        return;
    const int rows = std::abs(l[1] - l[3]) + 1;
    // The scratch holds one span per row; a taller line draws nothing.
    if (!g_RKLineScratch.spans || rows > g_RKLineScratch.capacity)
        return;
    // The scratch is shared by all buffers, so the spans hold good only until the next line is
    // rasterised and have to be filled before that.
    RKRasteriseLine(g_RKLineScratch.spans, l[0], l[1], l[2], l[3]);
    g_RKLineScratch.firstRow = std::min(l[1], l[3]);
    g_RKLineScratch.rowCount = rows;
    g_RKLineScratch.freeCount = g_RKLineScratch.capacity - rows - 1;
    LockDC(false);
    if (m_bytesPerPixel == 1)
        RKFillSpans8(m_pixels, m_stride, g_RKLineScratch.spans, g_RKLineScratch.firstRow, m_colour);
    else if (m_bytesPerPixel == 2)
        RKFillSpans16(m_pixels, m_stride, g_RKLineScratch.spans, g_RKLineScratch.firstRow, m_colour);
    UnlockDC(false);
    if (m_dirty && (m_flags & RKB_DIRTY)) {
        const std::int32_t clip[4] = {m_clipX, m_clipY, m_clipW, m_clipH};
        // The list gets the caller's uncut ends together with the clip rectangle, rather than the
        // ends cut above.
        RKDirty::AddLine(m_dirty, line[0], line[1], line[2], line[3], clip);
    }
}

void RKBuffer::DrawString(const char* text, int x, int y)
{
    if (!text || IsNull())
        return;
    // A font draws into the buffer it is passed, so the current buffer need not change on this
    // path.
    if (m_font) {
        m_font->DrawString(this, text, x, y, -1);
        return;
    }
    // Without a font the window text control draws it, in this buffer made
    // current meanwhile.
    RKBuffer* previous = SetCurrent(this);
    RKWinTextControl(nullptr, RKTC_MULTILINE | RKTC_CENTRE | RKTC_VCENTRE).DrawText(text, x, y, -1);
    SetCurrent(previous);
}

// Goes through DrawRect, so it reaches only the part inside the clip rectangle and the mode flags
// still apply. To fill the whole buffer, the clip has to be the whole buffer first.
void RKBuffer::Clear(std::uint32_t colour)
{
    if (IsNull())
        return;
    const std::uint32_t wasFilled = SetFlags(RKB_FILLED);
    const std::uint32_t old = SetColor(colour);
    const std::int32_t all[4] = {0, 0, m_width, m_height};
    DrawRect(all);
    SetColor(old);
    // SetFlags answered 0 if the fill flag was off before, and only then is it turned off again; a
    // caller who had it on keeps it.
    if (wasFilled == 0)
        ClearFlags(RKB_FILLED);
}

// ---- dirty rectangles ------------------------------------------------------

void RKBuffer::AddDirtyRect(int x, int y, int w, int h, bool clip)
{
    if (!m_dirty)
        m_dirty = new RKDirty;
    const std::int32_t c[4] = {m_clipX, m_clipY, m_clipW, m_clipH};
    RKDirty::Add(m_dirty, x, y, w, h, clip ? c : nullptr);
}

// With empty false the list is not reset here after the flush. A buffer that has recorded nothing
// yet has no list and returns at once.
void RKBuffer::FlushDirty(bool empty)
{
    if (!m_dirty)
        return;
    RKDirty::Flush(m_dirty, this);
    if (empty)
        RKDirty::Reset(m_dirty);
}
