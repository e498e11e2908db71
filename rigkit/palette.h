#pragma once
// The library's 256-colour palette: the colours of 8-bit buffers, bitmaps and
// the window's bitmap, with a ready-made table of each index's 5-5-5 colour.

#include <cstdint>

struct RKPaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0; // carried along, compared never
};

class RKPalette {
public:
    // All black with a table of zeros, as Init (null, false) leaves it.
    RKPalette();
    RKPalette(const RKPalette&) = delete;
    RKPalette& operator=(const RKPalette&) = delete;

    // Clears; with a name loads the RIFF palette (its failure is ignored);
    // with the flag adds the system colours.
    void Init(const char* fileName, bool addSystemColours);
    // entries: red in the lowest byte, then green, blue, flags. Null leaves
    // everything zero.
    void InitFromEntries(const std::uint32_t* entries, int start, int count);
    void InitCopy(const RKPalette& other);
    void Assign(const RKPalette& other);
    bool LoadRiff(const char* fileName);
    void BuildColourTable();
    // The nearest of entries start .. start + count - 1 to rgb (three bytes);
    // ties go to the lower index; 0 when count <= 0.
    int FindNearest(const std::uint8_t* rgb, int start, int count) const;
    // Red, green and blue of all entries; flags are not compared.
    bool Equals(const RKPalette& other) const;
    // Entries 0-9 and 246-255 from the screen (or the stock palette), and 8,
    // 9 and 246 settled against the desktop scheme. The table is not rebuilt.
    void AddSystemColours();

    RKPaletteEntry m_entries[256];
    // Index i's 5-5-5 colour; points into the object, never null.
    std::uint16_t* m_colourTable = m_table;

private:
    void Clear();
    std::uint16_t m_table[256] = {};
};

// Through this one RKBuffer::SetColor turns an index into a 16-bit colour;
// nothing fills it, so it stays black.
extern RKPalette g_RKDefaultPalette;
// The palette the font colour cache was built against; all black as well.
extern RKPalette g_RKFontPalette;
