#pragma once
// The span collector: gathers the pixels of a picture drawn point by point,
// in any order of columns, per row into runs, then builds a one-frame sprite
// of them that an owner of a cached picture takes over (Sprite::TakeOver).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Sprite;

// One collected pixel: 5-5-5 colour, alpha for alpha pixels, column
// relative to the box.
struct SpanPixel {
    std::uint16_t colour;
    std::uint8_t alpha;
    std::uint16_t x;
    SpanPixel* next;
};

// A row's pixels in the order they were added.
struct SpanPixelList {
    SpanPixel* head;
    SpanPixel* tail;
};

class SpanCollector {
public:
    SpanCollector() = default;
    ~SpanCollector();
    SpanCollector(const SpanCollector&) = delete;
    SpanCollector& operator=(const SpanCollector&) = delete;

    // Forgets what was collected and prepares rows empty rows.
    void Reset(std::uint32_t rows);
    // Lets go of every collected pixel and the rows; the row count stays.
    void FreeLists();
    // Adds an opaque pixel; rows at or past the row count are ignored.
    void AddPixel(std::uint16_t x, std::uint16_t row, std::uint16_t colour)
    {
        Append(m_opaqueRows, m_opaque, row, SpanPixel{colour, 0, x, nullptr});
    }
    // Adds a pixel blended by alpha (0..255); rows likewise.
    void AddAlphaPixel(std::uint16_t x, std::uint16_t row, std::uint8_t alpha, std::uint16_t colour)
    {
        Append(m_alphaRows, m_alpha, row, SpanPixel{colour, alpha, x, nullptr});
    }
    // Builds the sprite of the box at screen (x, y), w x h (cut at the
    // bottom of the screen), replacing the last one, and frees the lists. A
    // negative width or height builds nothing and keeps the pixels.
    void BuildSprite(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    // Lets go of the sprite last built.
    void FreeSprite();

    SpanPixelList* m_opaqueRows = nullptr;
    SpanPixelList* m_alphaRows = nullptr;
    std::uint32_t m_rowCount = 0;
    // The sprite last built, or null; its picture goes to whoever takes it
    // over.
    Sprite* m_result = nullptr;

private:
    // What a section's lists hold, counted as pixels arrive so the sprite
    // is sized without walking them twice.
    struct Tally {
        std::uint32_t runs = 0;
        std::size_t pixels = 0;
    };
    static constexpr std::size_t kBlockNodes = 4096;

    void Append(SpanPixelList* rows, Tally& tally, std::uint16_t row, const SpanPixel& pixel)
    {
        if (!rows || row >= m_rowCount)
            return;
        SpanPixel* node = TakeNode();
        *node = pixel;
        SpanPixelList& list = rows[row];
        if (list.tail) {
            if (pixel.x != list.tail->x + 1)
                ++tally.runs;
            list.tail->next = node;
        } else {
            ++tally.runs;
            list.head = node;
        }
        list.tail = node;
        ++tally.pixels;
    }
    SpanPixel* TakeNode()
    {
        if (m_nextNode == m_blockEnd)
            NextBlock();
        return m_nextNode++;
    }
    void NextBlock();

    // Nodes come from blocks kept from picture to picture: a ball's
    // picture holds thousands of pixels, rebuilt every frame it changes.
    std::vector<std::unique_ptr<SpanPixel[]>> m_blocks;
    std::size_t m_blocksUsed = 0;
    SpanPixel* m_nextNode = nullptr;
    SpanPixel* m_blockEnd = nullptr;
    // Both sections' rows, kept likewise.
    std::vector<SpanPixelList> m_rowStore;
    Tally m_opaque;
    Tally m_alpha;
};
