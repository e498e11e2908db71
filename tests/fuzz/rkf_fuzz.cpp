// Damaged fonts: a font that loads (and is smoothed when it asks) measures
// every character, has every glyph's pixels visited and draws every
// character, clipped on each side, into a 16-bit and an 8-bit buffer.
#include "rigkit/buffer.h"
#include "rigkit/font.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tests/fuzz/resource_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzzsupport::Scratch scratch("rkf", "f.rkf");
    if (!fuzzsupport::NamesReady())
        return 0;
    scratch.Write(data, size);
    RKFont* font = RKFont::Load(scratch.Dos().c_str());
    if (!font)
        return 0;
    char all[256];
    for (int i = 0; i < 255; ++i)
        all[i] = static_cast<char>(i + 1);
    all[255] = 0;
    std::uint32_t sum = static_cast<std::uint32_t>(font->TextWidth(all, -1, true) + font->TextHeight(all, 7));
    const bool coverage = font->m_flags & (kRKFontCoverage | kRKFontConverted);
    for (const RKGlyph& g : font->m_glyphs) {
        const std::size_t row = coverage ? g.width : (g.width + 31u) / 32u * 4u;
        const std::size_t start = coverage ? g.offset : static_cast<std::size_t>(g.offset) * 4u;
        if (g.width && g.height)
            for (std::size_t i = 0; i < row * g.height; ++i)
                sum += font->m_data[start + i];
    }
    static RKBuffer deep(64, 48, 16, true);
    static RKBuffer indexed(64, 48, 8, true);
    for (RKBuffer* b : {&deep, &indexed}) {
        b->SetClipRectXYWH(4, 4, 50, 30);
        for (int x : {-40, 0, 30})
            for (int y : {-20, 5, 30})
                font->DrawString(b, all, x, y, -1);
    }
    fuzzsupport::g_resourceSink = sum;
    font->Delete();
    return 0;
}
