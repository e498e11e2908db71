/*
 * Holds 256 colours and derives from them a table of 16-bit 5-5-5 values. The entries come from a
 * RIFF file, packed integers, another palette or the screen's system colours. Loading and
 * assigning end in BuildColourTable so that the table follows; after AddSystemColours, or after
 * writing m_entries directly, the caller must run it before relying on the table. FindNearest and
 * Equals read the entries alone.
 */
#include "rigkit/palette.h"

#include "platform/gdi.h"
#include "rigkit/byteorder.h"
#include "rigkit/file.h"
#include "rigkit/lasterror.h"
#include "rigkit/report.h"

#include <cstring>

// g_RKDefaultPalette is built in rigkit/buffer.cpp, before the null buffer.
RKPalette g_RKFontPalette;

namespace {

constexpr int kRiffHeaderSize = 24;
constexpr std::uint16_t kRiffPaletteVersion = 0x0300;

// Red sits in the low byte: 0x00C08040 gives red 0x40, green 0x80 and blue 0xC0.
RKPaletteEntry FromColorRef(std::uint32_t c)
{
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
        static_cast<std::uint8_t>(c >> 16), 0};
}

bool SameColour(const RKPaletteEntry& a, const RKPaletteEntry& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

RKPaletteEntry FromPlat(const plat::PaletteEntry& e)
{
    return {e.red, e.green, e.blue, e.flags};
}

} // namespace

RKPalette::RKPalette()
{
    Clear();
}

void RKPalette::Clear()
{
    for (RKPaletteEntry& e : m_entries)
        e = RKPaletteEntry{};
    std::memset(m_table, 0, sizeof m_table);
    m_colourTable = m_table;
}

void RKPalette::Init(const char* fileName, bool addSystemColours)
{
    Clear();
    // Loading comes first, since the system colours overwrite the first and last ten entries. A
    // failed load leaves the black that Clear made.
    if (fileName)
        LoadRiff(fileName);
    if (addSystemColours)
        AddSystemColours();
}

void RKPalette::InitFromEntries(const std::uint32_t* entries, int start, int count)
{
    Clear();
    if (!entries)
        return;
    for (int i = 0; i < count; ++i) {
        // A place outside 0..255 is skipped, yet its source value is used up: with start 250 and
        // count 10, the first six land on 250 to 255 and the last four are dropped.
        int at = start + i;
        if (at < 0 || at > 255)
            continue;
        std::uint32_t v = entries[i];
        m_entries[at] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    }
    BuildColourTable();
}

void RKPalette::InitCopy(const RKPalette& other)
{
    Clear();
    Assign(other);
}

void RKPalette::Assign(const RKPalette& other)
{
    if (&other != this)
        std::memcpy(m_entries, other.m_entries, sizeof m_entries);
    BuildColourTable();
}

bool RKPalette::LoadRiff(const char* fileName)
{
    RKFile file;
    if (!file.Open(fileName, "rb"))
        return false;
    std::uint8_t header[kRiffHeaderSize];
    bool ok = file.Read(header, kRiffHeaderSize) == kRiffHeaderSize && std::memcmp(header, "RIFF", 4) == 0
        && RKLoadU32(header + 4) != 0 && std::memcmp(header + 8, "PAL ", 4) == 0
        && std::memcmp(header + 12, "data", 4) == 0 && RKLoadU32(header + 16) != 0
        && RKLoadU16(header + 20) == kRiffPaletteVersion;
    std::uint8_t bytes[256 * 4];
    std::uint32_t count = ok ? RKLoadU16(header + 22) : 0;
    // More entries than the palette holds are refused like any bad header.
    ok = ok && count <= 256 && file.Read(bytes, count * 4) == count * 4;
    file.Close();
    if (!ok) {
        g_RKLastError = RKERR_FILE;
        RKReportError("\"%s\" is not a Microsoft palette file", fileName);
        return false;
    }
    // Reached only when header and colours were read in full, so a refused file leaves the palette
    // untouched. Entries from count on keep their colours.
    for (std::uint32_t i = 0; i < count; ++i)
        m_entries[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
    BuildColourTable();
    return true;
}

void RKPalette::BuildColourTable()
{
    for (int i = 0; i < 256; ++i) {
        const RKPaletteEntry& e = m_entries[i];
        // Red goes to bits 10-14, green to 5-9, blue to 0-4, each losing its low three bits: 255,
        // 128, 64 gives 0x7C00 | 0x0200 | 0x0008 = 0x7E08.
        m_table[i]
            = static_cast<std::uint16_t>(((e.red & 0xF8) << 7) | ((e.green & 0xF8) << 2) | (e.blue >> 3));
    }
    m_colourTable = m_table;
}

int RKPalette::FindNearest(const std::uint8_t* rgb, int start, int count) const
{
    if (count <= 0 || !rgb)
        return 0;
    std::uint32_t best = 0xFFFFFFFFu;
    int found = 0;
    for (int i = start; i < start + count; ++i) {
        if (i < 0 || i > 255)
            continue;
        const RKPaletteEntry& e = m_entries[i];
        // Red weighs more than green and blue: differences of 10 in each become 11, 7 and 7, a
        // distance of 121 + 49 + 49 = 219. Fractions are dropped, so a green or blue difference of
        // 1 counts as none.
        std::int32_t dr = (rgb[0] - e.red) * 118 / 100;
        std::int32_t dg = (rgb[1] - e.green) * 75 / 100;
        std::int32_t db = (rgb[2] - e.blue) * 75 / 100;
        std::uint32_t d = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

bool RKPalette::Equals(const RKPalette& other) const
{
    for (int i = 0; i < 256; ++i) {
        if (!SameColour(m_entries[i], other.m_entries[i]))
            return false;
    }
    return true;
}

void RKPalette::AddSystemColours()
{
    plat::HDC screen = plat::GetDC(nullptr);
    // Zeroed, so if the call fills nothing, entry 1 comes out black, which the test below takes as
    // the sign to use the stock palette.
    plat::PaletteEntry system[256] = {};
    plat::GetSystemPaletteEntries(screen, 0, 256, system);
    for (int i = 0; i < 10; ++i) {
        m_entries[i] = FromPlat(system[i]);
        m_entries[246 + i] = FromPlat(system[246 + i]);
    }
    const RKPaletteEntry& one = m_entries[1];
    if (one.red == 0 && one.green == 0 && one.blue == 0) {
        plat::PaletteEntry stock[256] = {};
        plat::HPALETTE stockPalette = plat::GetStockObject(plat::DEFAULT_PALETTE);
        plat::GetPaletteEntries(stockPalette, 0, 256, stock);
        const plat::PaletteEntry& last = stock[255];
        // White at 255 means the stock palette fills all 256 places, its upper ten at 246;
        // otherwise they are taken from 10 to 19, right after the lower ten.
        int upper = last.red == 255 && last.green == 255 && last.blue == 255 ? 246 : 10;
        for (int i = 0; i < 10; ++i) {
            m_entries[i] = FromPlat(stock[i]);
            m_entries[246 + i] = FromPlat(stock[upper + i]);
        }
    }
    const RKPaletteEntry light = FromColorRef(plat::GetSysColor(plat::COLOR_3DLIGHT));
    const RKPaletteEntry highlight = FromColorRef(plat::GetSysColor(plat::COLOR_BTNHIGHLIGHT));
    const RKPaletteEntry shadow = FromColorRef(plat::GetSysColor(plat::COLOR_BTNSHADOW));
    // Replaces an entry only when it matches none of the three desktop colours, so an entry 8
    // equal to highlight stays as it is.
    auto settle = [&](int index, const RKPaletteEntry& colour) {
        const RKPaletteEntry& e = m_entries[index];
        if (!SameColour(e, light) && !SameColour(e, highlight) && !SameColour(e, shadow))
            m_entries[index] = colour;
    };
    settle(8, shadow);
    settle(9, light);
    settle(246, highlight);
}
