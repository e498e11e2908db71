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

inline void VisitTable(RKBitmapTable* table, std::int32_t firstIndex)
{
    for (std::int32_t i = firstIndex; i < table->m_count + 1; ++i)
        VisitBitmap(table->Get(i));
}

inline bool NamesReady()
{
    static const bool ready = RKNameTable::Init(10, 256, 16);
    return ready;
}

} // namespace fuzzsupport
