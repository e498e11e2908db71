// Damaged bitmap block files: read whole, on demand with and without the
// offset table, and kept open; every pixel that reads is visited.
#include "rigkit/bitmap.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tests/fuzz/resource_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzzsupport::Scratch scratch("bitmap", "b.rkb");
    if (!fuzzsupport::NamesReady())
        return 0;
    scratch.Write(data, size);
    // Read whole at creation, then on demand three ways. Each table costs a
    // registration and its file's openings, so no two share a way of reading.
    for (std::uint32_t flags :
        {kRKBitmapReadHeader, kRKBitmapOnDemand, kRKBitmapOnDemand | kRKBitmapNoOffsets | kRKBitmapApplyMap,
            kRKBitmapOnDemand | kRKBitmapKeepOpen | kRKBitmapKeepRel | kRKBitmapNoPalette}) {
        RKBitmapTable* table = RKBitmapTable::Load(scratch.Dos().c_str(), flags);
        if (!table)
            continue;
        fuzzsupport::VisitTable(table, -3);
        // Given back and read again; one that did not read would only fail again.
        if (table->m_count > 0 && table->m_bitmaps[0].pixels) {
            table->Unload(-1);
            fuzzsupport::VisitBitmap(table->Get(0));
        }
        table->Delete();
    }
    return 0;
}
