/*
 * Checks the palette class against RIFF files and colour entries built in memory. Ramp makes the
 * entries, RiffPalette wraps them in a file header, and the PaletteTest fixture writes the bytes
 * to a temporary folder and hands LoadRiff the path in DOS form. Expected table values come from
 * Table555, which works from the entries alone, so the palette's own table is compared with a
 * second calculation. The last test checks nothing: on request it writes fuzzer seeds with the
 * same helpers.
 */
#include "platform/path.h"
#include "rigkit/lasterror.h"
#include "rigkit/palette.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/bfile_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
    std::uint8_t r, g, b, flags;
};

// A RIFF palette: the header fields as given, then count entries.
std::string RiffPalette(const std::vector<Rgb>& entries, std::uint16_t count, const char* chunk = "data",
    std::uint16_t version = 0x0300)
{
    writers::ByteWriter w;
    // The RIFF size counts what follows it: form type 4, chunk name 4, chunk size 4, version 2 and
    // count 2 make 16, plus 4 bytes an entry. Sixteen entries give 80 here and 68 for the chunk,
    // which holds version, count and entries.
    w.Bytes("RIFF", 4).U32(static_cast<std::uint32_t>(16 + 4 * entries.size())).Bytes("PAL ", 4);
    w.Bytes(chunk, 4).U32(static_cast<std::uint32_t>(4 + 4 * entries.size())).U16(version).U16(count);
    for (const Rgb& e : entries)
        w.U8(e.r).U8(e.g).U8(e.b).U8(e.flags);
    return std::string(w.Data().begin(), w.Data().end());
}

// Red and blue wrap past 255 (red first at i = 86, where 258 becomes 2), but the first 16 reds run
// from 0 to 45, so a test can compare them with i * 3 directly.
std::vector<Rgb> Ramp(int n)
{
    std::vector<Rgb> out;
    for (int i = 0; i < n; ++i)
        out.push_back({static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i),
            static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i & 1)});
    return out;
}

std::uint16_t Table555(const RKPaletteEntry& e)
{
    // Each channel keeps its top five bits: red in bits 10 to 14, green in 5 to 9, blue in 0 to 4.
    // Pure red 255 gives 0xF8 << 7 = 0x7C00.
    return static_cast<std::uint16_t>(((e.red & 0xF8) << 7) | ((e.green & 0xF8) << 2) | (e.blue >> 3));
}

class PaletteTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        m_dir.Write(name, bytes);
        return plat::ToDosPath(m_dir.File(name));
    }
    testsupport::TempDir m_dir;
};

TEST_F(PaletteTest, LoadRiff_SixteenEntries_ChangeOnlyThoseAndRebuildTheWholeTable)
{
    RKPalette p;
    // Red is the low byte, so entry i starts with red 0x30 + i; from i = 208 the sum carries into
    // green and red starts again at 0, hence the mask in the check below.
    std::vector<std::uint32_t> before(256);
    for (int i = 0; i < 256; ++i)
        before[i] = 0x00102030u + static_cast<std::uint32_t>(i);
    p.InitFromEntries(before.data(), 0, 256);
    ASSERT_TRUE(p.LoadRiff(Write("p.pal", RiffPalette(Ramp(16), 16)).c_str()));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(p.m_entries[i].red, i * 3);
        EXPECT_EQ(p.m_entries[i].flags, i & 1);
    }
    for (int i = 16; i < 256; ++i)
        EXPECT_EQ(p.m_entries[i].red, (0x30 + i) & 0xFF) << i;
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(p.m_colourTable[i], Table555(p.m_entries[i])) << i;
}

TEST_F(PaletteTest, LoadRiff_BadFiles_AreRefusedWithLastErrorTwoAndNoEntryChanged)
{
    std::string other = RiffPalette(Ramp(4), 4, "fmt ");
    // The whole file is 24 header bytes and 16 entry bytes; 30 bytes leave one and a half entries
    // although the count still says 4.
    std::string shortFile = RiffPalette(Ramp(4), 4).substr(0, 30);
    std::vector<Rgb> many = Ramp(257);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"chunk before data", other},
        {"wrong version", RiffPalette(Ramp(4), 4, "data", 0x0200)},
        {"more than 256 entries", RiffPalette(many, 257)},
        {"entries cut short", shortFile},
        {"not riff", std::string("RIFX") + RiffPalette(Ramp(4), 4).substr(4)},
    };
    for (const Case& c : cases) {
        // A new palette for each case starts black. Ramp's first entry has green 255, so even one
        // entry copied before the refusal would show.
        RKPalette p;
        g_RKLastError = 0;
        EXPECT_FALSE(p.LoadRiff(Write("bad.pal", c.bytes).c_str())) << c.name;
        EXPECT_EQ(g_RKLastError, 2u) << c.name;
        for (const RKPaletteEntry& e : p.m_entries)
            EXPECT_EQ(e.red | e.green | e.blue, 0) << c.name;
    }
    // A file that is not there also fails, but leaves the last error at 0, which tells it apart
    // from a file with bad contents.
    RKPalette p;
    g_RKLastError = 0;
    EXPECT_FALSE(p.LoadRiff(plat::ToDosPath(m_dir.File("missing.pal")).c_str()));
    EXPECT_EQ(g_RKLastError, 0u);
}

TEST(PaletteNearest, WeighsRedMoreAndBreaksTiesToTheLowerIndex)
{
    RKPalette p;
    EXPECT_EQ(p.FindNearest(reinterpret_cast<const std::uint8_t*>("\xFF\x00\x00"), 0, 0), 0);
    // A red difference of 100 weighs 118, a green or blue one 75: entry 1
    // (100 off in green) beats entry 0 (100 off in red).
    const std::uint32_t entries[] = {155 | (0 << 8), 255 | (100 << 8), 255 | (0 << 8) | (100u << 16)};
    p.InitFromEntries(entries, 0, 3);
    const std::uint8_t red[3] = {255, 0, 0};
    EXPECT_EQ(p.FindNearest(red, 0, 2), 1);
    // Entries 1 and 2 are equally far: the lower index wins.
    EXPECT_EQ(p.FindNearest(red, 1, 2), 1);
    // Only entries start .. start + count - 1 are searched.
    EXPECT_EQ(p.FindNearest(red, 2, 1), 2);
}

TEST(PaletteEquals, IgnoresFlagsAndNullEntriesLeaveZeros)
{
    RKPalette a, b;
    const std::uint32_t one[] = {0x01203040u};
    const std::uint32_t two[] = {0x07203040u};
    a.InitFromEntries(one, 5, 1);
    b.InitFromEntries(two, 5, 1);
    EXPECT_TRUE(a.Equals(b));
    // Red goes from 0x40 to 0x41, which is the same five-bit value, so the difference shows in the
    // entries but not in a 5-5-5 table.
    const std::uint32_t three[] = {0x07203041u};
    b.InitFromEntries(three, 5, 1);
    EXPECT_FALSE(a.Equals(b));

    a.InitFromEntries(nullptr, 0, 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(a.m_entries[i].green, 0);
        EXPECT_EQ(a.m_colourTable[i], 0);
    }
    RKPalette c;
    b.InitFromEntries(two, 5, 1);
    c.InitCopy(b);
    EXPECT_EQ(c.m_entries[5].flags, 7);
    EXPECT_EQ(c.m_colourTable[5], Table555(c.m_entries[5]));
}

TEST(PaletteSystemColours, AScreenWithoutPaletteTakesTheStockColoursAndTheScheme)
{
    RKPalette p;
    p.Init(nullptr, true);
    // Entry 1 of the stock palette is dark red; 8, 9 and 246 follow the
    // desktop scheme (button shadow, 3-D light, button highlight).
    EXPECT_EQ(p.m_entries[1].red, 128);
    EXPECT_EQ(p.m_entries[8].red, 0x80);
    EXPECT_EQ(p.m_entries[9].red, 0xE0);
    EXPECT_EQ(p.m_entries[246].red, 0xFF);
    EXPECT_EQ(p.m_entries[255].red, 255);
    EXPECT_EQ(p.m_entries[255].blue, 255);
    EXPECT_EQ(p.m_entries[100].red, 0);
    // The table is not rebuilt by the system colours.
    EXPECT_EQ(p.m_colourTable[255], 0);
}

// The font palette follows the buffers fonts blend into; the default one
// is never filled.
TEST(PaletteGlobals, DefaultStaysAllBlack)
{
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(g_RKDefaultPalette.m_colourTable[i], 0);
        EXPECT_EQ(g_RKDefaultPalette.m_entries[i].red, 0);
    }
}

// Writes the seed corpus of the palette fuzzer into the folder named by
// CLACKTON_WRITE_PALETTE_SEEDS; skipped otherwise. Run once when the format
// or the seeds change, and commit the files.
TEST(PaletteFuzzSeeds, Write)
{
    const char* folder = std::getenv("CLACKTON_WRITE_PALETTE_SEEDS");
    if (folder == nullptr) {
        GTEST_SKIP() << "set CLACKTON_WRITE_PALETTE_SEEDS to write the seeds";
    }
    const std::pair<const char*, std::string> seeds[] = {
        {"full.pal", RiffPalette(Ramp(256), 256)},
        {"sixteen.pal", RiffPalette(Ramp(16), 16)},
        {"empty.pal", RiffPalette({}, 0)},
        {"other_chunk.pal", RiffPalette(Ramp(4), 4, "fmt ")},
    };
    for (const auto& [name, bytes] : seeds) {
        // Binary mode keeps a 0x0A byte from becoming two characters on Windows. The folder must
        // exist, since ofstream creates files but not folders.
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

} // namespace
