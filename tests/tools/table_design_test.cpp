// The table description and what the table maker works out of it.
#include "tools/lib/table_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kDescription = R"(# a small table
folder     testtable
game_id    7
players    0 1 0 0
long_name  Test Table
dll_name   Rules_1
bed   30 15
rail  5
bank_factor 0.6
jaw_factor  0.4
back_factor 0
corner_pocket 3 0.3 2.5 -0.6 7
side_pocket   2.3 1.2 2.3 -0.5 20
head_string -15
foot_spot 15
cue_place -20 0
rack_gap 0.04
view 0 -70 80  0 -3 0
view -90 0 50  -8 0 0
view 0 -20 120 0 -1 0
)";

// Uses EXPECT because ASSERT returns without a value and cannot stand in a function returning one.
// After a failed parse the caller still gets the description, in whatever state the parser left
// it.
writers::TableDescription Parse(const std::string& text)
{
    writers::TableDescription d;
    std::string error;
    EXPECT_TRUE(writers::ParseTableDescription(text, &d, &error)) << error;
    return d;
}

// Changes the first occurrence only. The piece must be there: when find returns npos, replace
// throws std::out_of_range, so a case that no longer matches the base text stops the test instead
// of silently testing the unchanged text.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(TableDescription, ReadsKeysAndPlayers)
{
    const writers::TableDescription d = Parse(kDescription);
    EXPECT_EQ(d.folder, "testtable");
    EXPECT_EQ(d.longName, "Test Table");
    // The second flag of "0 1 0 0" becomes 1 << 2 = 4: the bit's number is the count of players,
    // not the flag's position from zero.
    EXPECT_EQ(d.playersMask, 4); // two players only
    // The text has no key for the number of balls, so this is the parser's default.
    EXPECT_EQ(d.balls, 16);
    EXPECT_EQ(d.views.size(), 3u);
}

struct BadDescription {
    const char* name;
    std::string text;
    const char* message; // part of the error
};

class BadDescriptions : public testing::TestWithParam<BadDescription> { };

TEST_P(BadDescriptions, FailWithTheLine)
{
    writers::TableDescription d;
    std::string error;
    EXPECT_FALSE(writers::ParseTableDescription(GetParam().text, &d, &error));
    // Looks for a piece of the message, so the wording around it may change without touching the
    // cases.
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// A 2 among the player flags is a valid number yet gives the same "bad value" as a word. A missing
// key can only be noticed once the whole text is read. The long name has 33 characters, spaces
// included.
INSTANTIATE_TEST_SUITE_P(Table, BadDescriptions,
    testing::Values(
        BadDescription{"UnknownKey", std::string(kDescription) + "colour 1 2 3\n", "line 21: unknown key"},
        BadDescription{"WrongCount", Replace(kDescription, "bed   30 15", "bed 30"), "takes 2 values"},
        BadDescription{"NotANumber", Replace(kDescription, "rail  5", "rail five"), "bad value"},
        BadDescription{"PlayerNotZeroOrOne", Replace(kDescription, "0 1 0 0", "0 2 0 0"), "bad value"},
        BadDescription{"Missing", Replace(kDescription, "rack_gap 0.04", ""), "missing 'rack_gap'"},
        BadDescription{"LongNameTooLong",
            Replace(kDescription, "Test Table", "A Long Name Of Thirty-Two Letters"), "too long"}),
    [](const testing::TestParamInfo<BadDescription>& info) { return std::string(info.param.name); });

// Each changed text must still pass ParseTableDescription, which Parse expects, so the refusal
// comes from BuildTableModel. Rules that need several values together, such as pocket reach
// against rail width, belong to that second stage.
TEST(TableModel, RefusesWhatTheGameCannotUse)
{
    // Begins with the rack_gap line because it replaces that line, then adds t0.bmp to t15.bmp.
    // Sixteen balls less the cue ball leave room for 15, so this is one too many.
    std::string sixteen = "rack_gap 0.04";
    for (int i = 0; i < 16; ++i)
        sixteen += "\ntexture t" + std::to_string(i) + ".bmp";
    const std::pair<std::string, std::string> cases[] = {
        {"view 0 -20 120 0 -1 0", "view 0 -1 120 0 -1 0"}, // straight down
        {"view -90 0 50  -8 0 0", "view -8 0 50  -8 0 0"},
        {"view 0 -20 120 0 -1 0\n", "\n"}, // two views only
        {"side_pocket   2.3 1.2 2.3 -0.5 20", "side_pocket   2.3 1.2 2.3 -0.5 0"}, // jaws miss the back
        {"rail  5", "rail  1"}, // pockets reach past the rail
        {"rack_gap 0.04", "rack_gap 0.04\ntexture " + std::string(32, 'n')}, // longer than the cache's names
        {"rack_gap 0.04", "rack_gap 0.04\ntexture data\\1.bmp"}, // not a plain file name
        {"rack_gap 0.04", sixteen}, // more textures than balls besides the cue ball
    };
    for (const auto& [from, to] : cases) {
        writers::TableModel m;
        std::string error;
        EXPECT_FALSE(writers::BuildTableModel(Parse(Replace(kDescription, from, to)), &m, &error)) << to;
        EXPECT_FALSE(error.empty());
    }
}

TEST(TableModel, OutlineRackAndHeadString)
{
    writers::TableModel m;
    std::string error;
    ASSERT_TRUE(writers::BuildTableModel(Parse(kDescription), &m, &error)) << error;
    EXPECT_EQ(m.pockets.size(), 6u);
    // The limit of 100 includes the closing point, which the outline in the model does not hold
    // and the encoder adds, hence the + 1.
    EXPECT_LE(m.outline.size() + 1, 100u);
    // Apex on the foot spot, the rest behind it; A one float step from B.
    EXPECT_EQ(m.rack[1].x, 15.0f);
    // Exact float comparison is right here: the places are whole numbers given in the description
    // and must come through unchanged.
    EXPECT_EQ(m.rack[0].x, -20.0f);
    EXPECT_EQ(m.headB.x, -15.0f);
    EXPECT_EQ(m.headA.x, std::nextafter(-15.0f, 0.0f));
}

// table.dat: the header, then the block with the outline's closing point
// and its factor field one byte short, pockets right behind it.
TEST(TableDat, FieldsAtTheirOffsets)
{
    writers::TableModel m;
    std::string error;
    ASSERT_TRUE(writers::BuildTableModel(Parse(kDescription), &m, &error)) << error;
    const std::vector<std::uint8_t> dat = writers::EncodeTableDat(m);
    auto u32 = [&dat](std::size_t at) {
        return static_cast<std::uint32_t>(dat[at] | dat[at + 1] << 8 | dat[at + 2] << 16 | dat[at + 3] << 24);
    };
    EXPECT_EQ(u32(0), 7u);
    EXPECT_EQ(u32(20), 4u);
    EXPECT_EQ(u32(28), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&dat[32]), "testtable");
    std::size_t at = writers::TableDatHeaderSize(m);
    // 32 fixed bytes, then three strings with their terminating zeros: folder 9 + 1, long name 10
    // + 1, rules name 7 + 1, together 61.
    EXPECT_EQ(at, 32u + 10 + 11 + 8);
    at += 4 * 16; // texture indexes
    EXPECT_EQ(u32(at), 3u);
    // The step includes the view count just read, 24 bytes for each of three views (eye and
    // target, three floats each) and 12 for each of 16 ball places: 296 in all.
    at += 8 + 24 * 3 + 12 * 16 + 24;
    EXPECT_EQ(u32(at), 4u); // edges
    // Steps over the edge count and four edges of four floats each, 68 bytes.
    at += 4 + 16 * 4;
    EXPECT_EQ(u32(at), 0u); // no derived points
    at += 4;
    const std::uint32_t c = u32(at);
    EXPECT_EQ(c, m.outline.size() + 1);
    // After the count come 8 bytes a point and then the factors, 4 bytes a point less one.
    // Assuming a full last factor would put every later read one byte off.
    at += 4 + 8 * c + (4 * c - 1);
    EXPECT_EQ(u32(at), 6u);
    // Nothing may follow the six pockets of 12 bytes each.
    EXPECT_EQ(dat.size(), at + 4 + 12 * 6);
    // The closing point repeats point 0.
    const std::size_t xs = at - (4 * c - 1) - 8 * c;
    EXPECT_EQ(u32(xs), u32(xs + 4 * (c - 1)));
}

TEST(ConfigIni, TheHeadersValuesForTheCatalogue)
{
    writers::TableModel m;
    std::string error;
    ASSERT_TRUE(writers::BuildTableModel(Parse(kDescription), &m, &error)) << error;
    const std::string ini = writers::FormatConfigIni(m);
    // Lines are searched for separately, so their order is free. The last entry joins header and
    // count to tie the count to its section.
    for (const char* line : {"[config]\r\n", "GameID=7\r\n", "NumBalls=16\r\n", "players=0,1,0,0\r\n",
             "LongName=Test Table\r\n", "Dllname=Rules_1\r\n", "[TextureCache]\r\nCount=0\r\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line;
}

TEST(ConfigIni, TexturesListedAndEveryBallsEntry)
{
    writers::TableModel m;
    std::string error;
    // The third name differs from the first only in case. It keeps its own place in the cache
    // list, yet ball 3 is given index 0. Ball 0 takes no texture, so the first name belongs to
    // ball 1.
    const std::string text = Replace(
        kDescription, "rack_gap 0.04", "rack_gap 0.04\ntexture a.bmp\ntexture b.bmp\ntexture A.BMP");
    ASSERT_TRUE(writers::BuildTableModel(Parse(text), &m, &error)) << error;
    const std::string ini = writers::FormatConfigIni(m);
    for (const char* line :
        {"[TextureCache]\r\nCount=3\r\n", "cache0=a.bmp\r\n", "cache2=A.BMP\r\n", "index0=-1\r\n",
            "index1=0\r\n", "index2=1\r\n", "index3=0\r\n", "index4=-1\r\n", "index15=-1\r\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line;
    // table.dat's block: the names, then the same entry per ball.
    const std::vector<std::uint8_t> dat = writers::EncodeTableDat(m);
    std::size_t at = writers::TableDatHeaderSize(m);
    EXPECT_STREQ(reinterpret_cast<const char*>(&dat[at]), "a.bmp");
    // Three names of five characters, each with its terminating zero, stand before the indexes.
    at += 6 + 6 + 6;
    auto i32 = [&dat](std::size_t p) {
        return static_cast<std::int32_t>(dat[p] | dat[p + 1] << 8 | dat[p + 2] << 16 | dat[p + 3] << 24);
    };
    EXPECT_EQ(i32(at), -1);
    EXPECT_EQ(i32(at + 4 * 2), 1);
    EXPECT_EQ(i32(at + 4 * 3), 0) << "a case repeat takes the first one's entry";
    EXPECT_EQ(i32(at + 4 * 15), -1);
}

TEST(GeometryIni, EdgesReversedAndNumbersExact)
{
    writers::TableModel m;
    std::string error;
    ASSERT_TRUE(writers::BuildTableModel(Parse(kDescription), &m, &error)) << error;
    const std::string ini = writers::FormatGeometryIni(m);
    // Searching backwards from position 0 can only match at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(ini.rfind("3 3\r\n", 0), 0u);
    // The file's first edge is the model's last.
    const auto& last = m.edges.back();
    char line[128];
    // The leading "4" is the line with the number of edges, which pins the pair to the first place
    // after it. %g gives six significant digits, so this comparison needs edge values that are
    // exact within six.
    std::snprintf(line, sizeof line, "\r\n4\r\n%g %g %g %g\r\n", static_cast<double>(last.innerColumn),
        static_cast<double>(last.innerRow), static_cast<double>(last.cornerColumn),
        static_cast<double>(last.cornerRow));
    EXPECT_NE(ini.find(line), std::string::npos) << ini;
    // The head string's A, one float step off B, survives the text.
    EXPECT_NE(ini.find("-14.999999 0 1\r\n-15 0 1\r\n"), std::string::npos);
}

} // namespace
