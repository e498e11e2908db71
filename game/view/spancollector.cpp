/*
 * Turns pixels gathered per row into the packed run data of a one-frame sprite. Reset lays out
 * empty rows, the inline add methods append nodes and tally runs and pixels, and BuildSprite sizes
 * the frame from those tallies before writing it. Reset has to come before pixels are added, since
 * FreeLists, which also ends a successful build, leaves no rows to add to.
 */
#include "game/view/spancollector.h"

#include "game/view/sprite.h"
#include "platform/display.h"
#include "rigkit/byteorder.h"

#include <new>

namespace {

constexpr std::size_t kRunHeaderSize = 6;
// Header, and the run counts of both sections.
constexpr std::uint32_t kEmptyFrameSize = 36;

class FrameWriter {
public:
    explicit FrameWriter(std::uint8_t* at)
        : m_at(at)
    {
    }
    void U8(std::uint32_t v) { *m_at++ = static_cast<std::uint8_t>(v); }
    void U16(std::uint32_t v)
    {
        RKStoreU16(m_at, static_cast<std::uint16_t>(v));
        m_at += 2;
    }
    void U32(std::uint32_t v)
    {
        RKStoreU32(m_at, v);
        m_at += 4;
    }
    // Room for a field written later.
    std::uint8_t* Skip(std::size_t n)
    {
        std::uint8_t* at = m_at;
        m_at += n;
        return at;
    }

private:
    std::uint8_t* m_at;
};

// Writes the runs of the rows, row, first and last column then each
// pixel by pixel(out, node): neighbouring pixels in the order they were
// added, each one column right of the one before. One walk of each list:
// the run's last column is filled in when the run ends.
template <class Pixel>
void WriteRuns(FrameWriter& out, const SpanPixelList* rows, std::uint32_t rowCount, Pixel&& pixel)
{
    if (!rows)
        return;
    for (std::uint32_t r = 0; r < rowCount; ++r) {
        const SpanPixel* p = rows[r].head;
        while (p) {
            out.U16(r);
            out.U16(p->x);
            std::uint8_t* last = out.Skip(2);
            const SpanPixel* previous = nullptr;
            // A gap, a repeated column or a step back starts a new run: columns 3, 4, 5, 9 give
            // runs 3..5 and 9..9. Append counts runs by the same test, and the two must agree or
            // the data would not fit the frame's size.
            do {
                pixel(out, *p);
                previous = p;
                p = p->next;
            } while (p && p->x == previous->x + 1);
            RKStoreU16(last, previous->x);
        }
    }
}

} // namespace

SpanCollector::~SpanCollector()
{
    FreeSprite();
    FreeLists();
}

void SpanCollector::Reset(std::uint32_t rows)
{
    FreeLists();
    // One row more than asked, as the renderers have always had.
    const std::size_t perSection = static_cast<std::size_t>(rows) + 1;
    // Opaque rows come first: for 10 rows there are 22 lists, with alpha starting at index 11. The
    // pointers are taken after assign, which may move the storage.
    m_rowStore.assign(2 * perSection, SpanPixelList{nullptr, nullptr});
    m_opaqueRows = m_rowStore.data();
    m_alphaRows = m_rowStore.data() + perSection;
    m_rowCount = rows;
}

// Releases no memory: with both node pointers null, the next TakeNode calls NextBlock, which
// starts again at the first kept block.
void SpanCollector::FreeLists()
{
    m_opaqueRows = nullptr;
    m_alphaRows = nullptr;
    m_blocksUsed = 0;
    m_nextNode = nullptr;
    m_blockEnd = nullptr;
    m_opaque = Tally{};
    m_alpha = Tally{};
}

void SpanCollector::NextBlock()
{
    if (m_blocksUsed == m_blocks.size())
        m_blocks.push_back(std::make_unique_for_overwrite<SpanPixel[]>(kBlockNodes));
    // Growing the vector moves only the block pointers, so nodes already linked into rows stay
    // valid.
    m_nextNode = m_blocks[m_blocksUsed++].get();
    m_blockEnd = m_nextNode + kBlockNodes;
}

void SpanCollector::BuildSprite(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    if (x < 0)
        x = 0;
    if (static_cast<std::int64_t>(y) + h > plat::kDisplayHeight)
        h = static_cast<std::int32_t>(plat::kDisplayHeight - static_cast<std::int64_t>(y));
    if (h < 0 || w < 0)
        return;

    const std::uint32_t opaqueRuns = m_opaque.runs;
    // Two runs with four opaque pixels in all take 6 * 2 + 2 * 4 = 20 bytes.
    const std::size_t opaqueBytes = kRunHeaderSize * opaqueRuns + 2 * m_opaque.pixels;
    const bool colour = opaqueRuns > 0;
    // Without opaque runs an alpha pixel is its alpha byte alone; otherwise its 16-bit colour goes
    // first. The writers below must match these sizes.
    const std::size_t alphaPixelBytes = colour ? 3 : 1;
    const std::uint32_t alphaRuns = m_alpha.runs;
    const std::size_t alphaBytes = kRunHeaderSize * alphaRuns + alphaPixelBytes * m_alpha.pixels;

    FreeSprite();
    m_result = new Sprite;
    if (!m_result->CreateFrame(kEmptyFrameSize + static_cast<std::uint32_t>(opaqueBytes + alphaBytes))
             ->m_data)
        return;
    m_result->m_x = x;
    m_result->m_y = y;
    // Seven header words and the two run counts make up the 36 bytes of kEmptyFrameSize.
    FrameWriter out(m_result->m_data + 8);
    out.U32(16);
    out.U32(kSpriteFrameHeaderSize);
    out.U32(static_cast<std::uint32_t>(kSpriteFrameHeaderSize + 4 + opaqueBytes));
    out.U32(0);
    out.U32(static_cast<std::uint32_t>(w));
    out.U32(static_cast<std::uint32_t>(h));
    out.U32(colour ? kSpriteFrameColour : kSpriteFrameTint);
    out.U32(opaqueRuns);
    WriteRuns(out, m_opaqueRows, m_rowCount, [](FrameWriter& o, const SpanPixel& p) { o.U16(p.colour); });
    out.U32(alphaRuns);
    if (colour)
        WriteRuns(out, m_alphaRows, m_rowCount, [](FrameWriter& o, const SpanPixel& p) {
            o.U16(p.colour);
            o.U8(p.alpha);
        });
    else
        WriteRuns(out, m_alphaRows, m_rowCount, [](FrameWriter& o, const SpanPixel& p) { o.U8(p.alpha); });
    FreeLists();
}

void SpanCollector::FreeSprite()
{
    if (!m_result)
        return;
    m_result->Free();
    delete m_result;
    m_result = nullptr;
}
