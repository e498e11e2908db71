// Damaged Windows bitmaps through the tables' .bmp reader, with and without
// a palette; the pixels that read are visited, read again after Unload.
#include "rigkit/bitmap.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tests/fuzz/resource_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzzsupport::Scratch scratch("bmp", "p.bmp");
    if (!fuzzsupport::NamesReady())
        return 0;
    scratch.Write(data, size);
    for (std::uint32_t flags :
        {kRKBitmapOnDemand, kRKBitmapOnDemand | kRKBitmapNoPalette | kRKBitmapKeepOpen}) {
        RKBitmapTable* table = RKBitmapTable::Load(scratch.Dos().c_str(), flags);
        if (!table)
            continue;
        table->ReadBmp();
        fuzzsupport::VisitTable(table, -1);
        // Given back and read again; one that did not read would only fail again.
        if (table->m_count > 0 && table->m_bitmaps[0].pixels) {
            table->Unload(0);
            fuzzsupport::VisitBitmap(table->Get(0));
        }
        table->Delete();
    }
    return 0;
}
