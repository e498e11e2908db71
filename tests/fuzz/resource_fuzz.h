#pragma once
// What the fuzz targets of the shared resources do with what they read:
// every pixel a bitmap promises is visited, and a resource is released
// until it is gone.

#include "rigkit/bitmap.h"
#include "rigkit/names.h"

#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

inline volatile std::uint32_t g_resourceSink;

inline void VisitBitmap(const RKBitmap* b)
{
    if (!b || !b->pixels)
        return;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(b->stride) * b->height; ++i)
        sum += b->pixels[i];
    if (b->remap)
        sum += b->remap[255];
    g_resourceSink = sum;
}

// Asks for indexes firstIndex (below 0: the refused index, the header, every
// bitmap) up to the one past the end. A table whose header did not read is
// left there, and a bitmap that did not read in the read of all is not asked
// for again: either request would only open the file to fail once more.
inline void VisitTable(RKBitmapTable* table, std::int32_t firstIndex)
{
    bool allTried = false;
    for (std::int32_t i = firstIndex; i <= table->m_count; ++i) {
        if (allTried && i < table->m_count && !table->m_bitmaps[i].pixels)
            continue;
        VisitBitmap(table->Get(i));
        if (i >= -2 && table->m_count == 0)
            return;
        allTried = allTried || i == -1;
    }
}

inline bool NamesReady()
{
    static const bool ready = RKNameTable::Init(10, 256, 16);
    return ready;
}

} // namespace fuzzsupport
