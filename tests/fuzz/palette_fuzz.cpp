// Reads the input as a RIFF palette over a palette of known entries: a
// refusal changes no entry, an acceptance keeps the colour table in step.

#include "rigkit/byteorder.h"
#include "rigkit/palette.h"
#include "tests/fuzz/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzzsupport::Scratch scratch("palette", "input.pal");
    scratch.Write(data, size);
    // The palette outlives one input, so it is refilled before each load.
    static RKPalette palette;
    std::uint32_t known[256];
    // Distinct values show a moved entry; the last, 255 * 0x010203 = 0x010100FD, also has a
    // nonzero flags byte.
    for (std::uint32_t i = 0; i < 256; ++i)
        known[i] = i * 0x010203u;
    palette.InitFromEntries(known, 0, 256);
    const bool loaded = palette.LoadRiff(scratch.Dos().c_str());
    // After a refusal the count is 0, so the loop below demands the known value in all 256
    // entries.
    const std::uint32_t count = loaded && size >= 24 ? RKLoadU16(data + 22) : 0;
    // An accepted file must hold four bytes for each colour after the first 24: two colours need
    // 32 bytes.
    if (loaded && (size < 24 + 4 * static_cast<std::size_t>(count) || count > 256))
        std::abort();
    for (std::uint32_t i = 0; i < 256; ++i) {
        const RKPaletteEntry& e = palette.m_entries[i];
        const std::uint32_t v
            = e.red | (e.green << 8) | (e.blue << 16) | (static_cast<std::uint32_t>(e.flags) << 24);
        if (i < count) {
            const std::uint8_t* p = data + 24 + 4 * i;
            if (e.red != p[0] || e.green != p[1] || e.blue != p[2] || e.flags != p[3])
                std::abort();
        } else if (v != known[i]) {
            std::abort();
        }
        // Five bits a channel, red highest: red 0xFD, green 0, blue 1 gives 0x7C00.
        const std::uint16_t t
            = static_cast<std::uint16_t>(((e.red & 0xF8) << 7) | ((e.green & 0xF8) << 2) | (e.blue >> 3));
        if (palette.m_colourTable[i] != t)
            std::abort();
    }
    return 0;
}
