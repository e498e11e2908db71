#include "game/view/sprite.h"

#include "game/core/errorbox.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "game/core/vecmath.h"
#include "game/view/blitters.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "rigkit/byteorder.h"
#include "rigkit/file.h"
#include "rigkit/memory.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kBitsPerPixel = 16;
// Bytes of a one-frame picture before its frame: the count and one offset.
constexpr std::uint32_t kOneFrameHeader = 8;
constexpr std::size_t kRunHeaderSize = 6;

// One section of a checked frame's type: every run header and its pixels
// inside the frame's bytes, each run inside the box.
bool CheckSection(const std::uint8_t* frame, std::size_t size, std::uint32_t offset,
    const SpriteFrameHeader& h, int section)
{
    if (offset < kSpriteFrameHeaderSize || offset > size || size - offset < 4)
        return false;
    const std::uint32_t runs = RKLoadU32(frame + offset);
    std::size_t at = offset + 4;
    const std::size_t bytes = SpriteRunPixelBytes(h.type, section);
    for (std::uint32_t r = 0; r < runs; ++r) {
        if (size - at < kRunHeaderSize)
            return false;
        const std::uint16_t row = RKLoadU16(frame + at);
        const std::uint16_t x0 = RKLoadU16(frame + at + 2);
        const std::uint16_t x1 = RKLoadU16(frame + at + 4);
        if (x0 > x1 || x1 >= h.width || row >= h.height)
            return false;
        at += kRunHeaderSize;
        const std::size_t pixels = bytes * (static_cast<std::size_t>(x1 - x0) + 1);
        if (size - at < pixels)
            return false;
        at += pixels;
    }
    return true;
}

// The u32 at index i of a sprite's offset table.
std::uint32_t FrameOffset(const std::uint8_t* data, std::uint32_t i)
{
    return RKLoadU32(data + 4 + 4 * static_cast<std::size_t>(i));
}

// The count and offset table of a .kla file of fileSize bytes, given its
// first bytes: at least one frame, the first right after the table, each
// frame at least a header long and the last inside the file. The sizes of
// the frames go to sizes when it is not null.
bool CheckOffsetTable(
    const std::uint8_t* table, std::uint32_t fileSize, std::uint32_t count, std::uint32_t* sizes)
{
    if (count == 0 || count > (fileSize - 4) / 4)
        return false;
    if (FrameOffset(table, 0) != 4 + 4 * count)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t start = FrameOffset(table, i);
        const std::uint32_t end = i + 1 < count ? FrameOffset(table, i + 1) : fileSize;
        if (end > fileSize || start > end || end - start < kSpriteFrameHeaderSize)
            return false;
        if (sizes)
            sizes[i] = end - start;
    }
    return true;
}

// A whole file in memory: its table and every frame.
bool CheckWholeFile(const std::uint8_t* data, std::uint32_t size)
{
    if (size < 4 || !CheckOffsetTable(data, size, RKLoadU32(data), nullptr))
        return false;
    const std::uint32_t count = RKLoadU32(data);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t start = FrameOffset(data, i);
        const std::uint32_t end = i + 1 < count ? FrameOffset(data, i + 1) : size;
        if (!CheckSpriteFrame(data + start, end - start))
            return false;
    }
    return true;
}

// Index i of n frames, negative indexes wrapping like large ones.
std::uint32_t WrapFrame(std::int32_t i, std::uint32_t n)
{
    const std::int64_t m = static_cast<std::int64_t>(i) % static_cast<std::int64_t>(n);
    return static_cast<std::uint32_t>(m < 0 ? m + n : m);
}

// Draws frame i (wrapped) of a sprite with blit, remembering where, and
// with mark records it for the next restore and present.
template <class Blit>
void DrawWith(Sprite& sprite, std::int32_t x, std::int32_t y, std::int32_t i, std::uint8_t mark, Blit&& blit)
{
    if (!sprite.m_data || sprite.m_frameCount == 0)
        return;
    i = static_cast<std::int32_t>(WrapFrame(i, sprite.m_frameCount));
    sprite.m_x = x;
    sprite.m_y = y;
    sprite.m_frame = i;
    blit(sprite.GetFrame(i));
    if (mark) {
        MarkSpriteDirty(&sprite, 1);
        MarkSpriteFramePresent(&sprite, x, y, i);
    }
}

} // namespace

SpriteFrameHeader ReadSpriteFrameHeader(const std::uint8_t* frame)
{
    return SpriteFrameHeader{RKLoadU32(frame), RKLoadU32(frame + 4), RKLoadU32(frame + 8),
        RKLoadU32(frame + 16), RKLoadU32(frame + 20), RKLoadU32(frame + 24)};
}

std::size_t SpriteRunPixelBytes(std::uint32_t type, int section)
{
    if (type == kSpriteFrameColour)
        return section == 1 ? 2 : 3;
    return section == 1 ? 0 : 1;
}

bool CheckSpriteFrame(const std::uint8_t* frame, std::size_t size)
{
    if (!frame || size < kSpriteFrameHeaderSize)
        return false;
    const SpriteFrameHeader h = ReadSpriteFrameHeader(frame);
    if (h.bitsPerPixel != kBitsPerPixel || (h.type != kSpriteFrameColour && h.type != kSpriteFrameTint))
        return true;
    return CheckSection(frame, size, h.section1Offset, h, 1)
        && CheckSection(frame, size, h.section2Offset, h, 2);
}

void Sprite::Init()
{
    m_data = nullptr;
    m_frame = -1;
    m_x = 0;
    m_y = 0;
    m_frameCount = 0;
    m_valid = 0;
    m_cachedFrame = -1;
    m_file = nullptr;
    m_frameSizes = nullptr;
    m_streamed = 0;
}

Sprite* Sprite::CreateFrame(std::uint32_t n)
{
    Free();
    Init();
    m_data = static_cast<std::uint8_t*>(RKAlloc(n + kOneFrameHeader, kRKAllocZeroFill));
    if (!m_data) {
        // Ends the program; an empty sprite should it ever come back.
        FatalErrorBoxText(1, LookupText(kTextOutOfMemory));
        return this;
    }
    m_frameCount = 1;
    RKStoreU32(m_data, 1);
    RKStoreU32(m_data + 4, kOneFrameHeader);
    return this;
}

void Sprite::Free()
{
    RKFree(m_data);
    m_data = nullptr;
    if (m_file) {
        m_file->Close();
        delete m_file;
        m_file = nullptr;
    }
    delete[] m_frameSizes;
    m_frameSizes = nullptr;
}

void Sprite::TakeOver(Sprite& built)
{
    if (&built == this)
        return;
    Free();
    m_data = built.m_data;
    m_frame = built.m_frame;
    m_x = built.m_x;
    m_y = built.m_y;
    m_frameCount = built.m_frameCount;
    m_valid = built.m_valid;
    m_cachedFrame = built.m_cachedFrame;
    m_file = built.m_file;
    m_frameSizes = built.m_frameSizes;
    m_streamed = built.m_streamed;
    // The picture is ours now: the builder keeps its record, not the data.
    built.m_data = nullptr;
    built.m_file = nullptr;
    built.m_frameSizes = nullptr;
    m_valid = 1;
}

void Sprite::Load(const char* name, std::uint8_t stream)
{
    Free();
    m_frameCount = 0;
    m_streamed = 0;
    m_cachedFrame = -1;
    if (!stream) {
        RKFile file;
        if (!file.Open(name, "rb")) {
            WarnFileMissing();
            return;
        }
        const std::uint32_t size = static_cast<std::uint32_t>(std::max(file.Size(), 0));
        m_data = static_cast<std::uint8_t*>(RKAlloc(std::max(size, 1u), 0));
        if (m_data) {
            const bool read = file.Read(m_data, size) == size;
            file.Close();
            // A damaged file is as good as a missing one: nothing of it is
            // drawn, and the player is told the same.
            if (!read || !CheckWholeFile(m_data, size)) {
                RKFree(m_data);
                m_data = nullptr;
                WarnFileMissing();
                return;
            }
            m_frameCount = RKLoadU32(m_data);
            return;
        }
        // Short of memory: the frames are read one at a time instead.
    }

    auto* file = new RKFile;
    if (!file->Open(name, "rb")) {
        delete file;
        return;
    }
    const std::uint32_t size = static_cast<std::uint32_t>(std::max(file->Size(), 0));
    std::uint8_t countBytes[4] = {};
    if (size < 4 || file->Read(countBytes, 4) != 4) {
        delete file;
        return;
    }
    const std::uint32_t count = RKLoadU32(countBytes);
    if (count == 0 || count > (size - 4) / 4) {
        delete file;
        return;
    }
    const std::uint32_t tableSize = 4 + 4 * count;
    auto* table = static_cast<std::uint8_t*>(RKAlloc(tableSize, 0));
    m_frameSizes = new (std::nothrow) std::uint32_t[count];
    if (!table || !m_frameSizes) {
        FatalErrorBoxText(1, LookupText(kTextOutOfMemory));
        RKFree(table);
        Free();
        delete file;
        return;
    }
    std::memcpy(table, countBytes, 4);
    if (file->Read(table + 4, tableSize - 4) != tableSize - 4
        || !CheckOffsetTable(table, size, count, m_frameSizes)) {
        RKFree(table);
        delete[] m_frameSizes;
        m_frameSizes = nullptr;
        delete file;
        return;
    }
    const std::uint32_t largest = *std::max_element(m_frameSizes, m_frameSizes + count);
    m_data = static_cast<std::uint8_t*>(RKAlloc(tableSize + largest, 0));
    if (!m_data) {
        FatalErrorBoxText(1, LookupText(kTextOutOfMemory));
        RKFree(table);
        Free();
        delete file;
        return;
    }
    std::memcpy(m_data, table, tableSize);
    RKFree(table);
    m_file = file;
    m_frameCount = count;
    m_streamed = 1;
    m_cachedFrame = -1;
}

const std::uint8_t* Sprite::GetFrame(std::int32_t i)
{
    if (!m_data || m_frameCount == 0)
        return nullptr;
    const std::uint32_t j = WrapFrame(i, m_frameCount);
    if (!m_streamed)
        return m_data + FrameOffset(m_data, j);
    std::uint8_t* buffer = m_data + FrameOffset(m_data, 0);
    if (m_cachedFrame != static_cast<std::int32_t>(j)) {
        m_cachedFrame = static_cast<std::int32_t>(j);
        const std::uint32_t size = m_frameSizes[j];
        const bool read = m_file && m_file->Seek(static_cast<int>(FrameOffset(m_data, j)), 0) >= 0
            && m_file->Read(buffer, size) == size;
        // A frame that cannot be trusted is kept as one of no depth, which
        // draws nothing and is not read again until another frame is.
        if (!read || !CheckSpriteFrame(buffer, size))
            std::memset(buffer, 0, kSpriteFrameHeaderSize);
    }
    return buffer;
}

void Sprite::Draw(
    std::int32_t x, std::int32_t y, float opacity, std::int32_t i, std::uint8_t mode, std::uint8_t mark)
{
    DrawWith(*this, x, y, i, mark, [&](const std::uint8_t* frame) { BlitFrame(x, y, frame, opacity, mode); });
}

void Sprite::DrawClipped(std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t top,
    std::int32_t right, std::int32_t bottom, float opacity, std::int32_t i, std::uint8_t mode,
    std::uint8_t mark)
{
    DrawWith(*this, x, y, i, mark, [&](const std::uint8_t* frame) {
        BlitFrameClipped(x, y, ClipRect{left, top, right, bottom}, frame, opacity, mode);
    });
}

bool SpriteFrameHasPixelAt(
    Sprite& sprite, std::int32_t i, std::int32_t x, std::int32_t y, std::int32_t px, std::int32_t py)
{
    const std::int32_t row = py - y;
    const std::int32_t column = px - x;
    if (row < 0 || column < 0)
        return false;
    bool hit = false;
    ForEachSpriteRunUntil(sprite.GetFrame(i), [&](const SpriteRun& run) {
        hit = hit || (run.row == row && run.x0 <= column && column <= run.x1);
        return !hit;
    });
    return hit;
}

bool SpriteCoversPoint(Sprite& sprite, std::int32_t i, float x, float y)
{
    return SpriteFrameHasPixelAt(sprite, i < 0 ? 0 : i, sprite.m_x, sprite.m_y, FloatToInt(x), FloatToInt(y));
}
