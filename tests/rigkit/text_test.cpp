/*
 * Checks how text tables are parsed, loaded, shared, looked up by id and released. A load gives a
 * table a base id, and its strings answer to the consecutive ids from there on. Live tables hang
 * on the global list g_RKTextTables and count their references, so each test has to release what
 * it loads or leave it to the fixture. The parse rows run whole files through Load, while the last
 * test calls RKProcessText on a bare block of memory.
 */
#include "rigkit/text.h"

#include "platform/path.h"
#include "rigkit/names.h"
#include "tests/rigkit/resource_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Clears the global table list after each test, so that a table left by one test cannot answer
// lookups in the next.
class TextTest : public ResourceDirTest {
protected:
    void TearDown() override
    {
        // Tables a failed test left behind, whatever their references.
        while (g_RKTextTables != nullptr) {
            // With the count forced to 1, Delete gives up the last reference. If it still answers
            // false, the table is deleted directly. The loop ends only because each pass takes the
            // head off the list.
            g_RKTextTables->m_references = 1;
            if (!g_RKTextTables->Delete())
                delete g_RKTextTables;
        }
        ResourceDirTest::TearDown();
    }
    // Reads a whole table back through the public lookups. A missing string becomes "<null>",
    // since a std::string must not be built from a null pointer.
    static std::vector<std::string> Strings(std::uint32_t base)
    {
        std::vector<std::string> out;
        const std::uint32_t count = RKText::Count(base);
        for (std::uint32_t i = 0; i < count; ++i) {
            const char* s = RKText::GetString(base + i);
            out.emplace_back(s != nullptr ? s : "<null>");
        }
        return out;
    }
};

// -- The line and escape rules ---------------------------------------------------

struct ParseCase {
    // One file and the strings it must give. The bytes are a std::string so that they can contain
    // zeros.
    const char* name;
    std::string bytes;
    std::uint32_t flags;
    std::vector<std::string> strings;
};

class TextParse : public TextTest, public testing::WithParamInterface<ParseCase> { };

TEST_P(TextParse, Strings)
{
    const ParseCase& c = GetParam();
    m_dir.Write("table.rkt", c.bytes);
    RKText* text = RKText::Load(500, "table.rkt", c.flags);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_count, c.strings.size());
    EXPECT_EQ(Strings(500), c.strings);
    // The id just past the last string must find nothing, which also covers tables with no strings
    // at all.
    EXPECT_EQ(RKText::GetString(500 + static_cast<std::uint32_t>(c.strings.size())), nullptr);
    // A table without strings covers no id, so Release may not find it. TearDown then removes it.
    EXPECT_TRUE(RKText::Release(500) || c.strings.empty());
}

// With escapes on, the backslash before the second CR LF joins "d" and "e", giving three strings.
// With kRKTextNoEscapes it is an ordinary byte and the same text gives four.
const std::string kVector = "a\r\nb\\nc\r\nd\\\r\ne\r\n";

// CR ends a string and an unescaped LF is dropped, so CR LF and a bare CR work alike while a file
// with LF alone has no string. Text after the last CR is lost. The row with a zero byte passes its
// length, 5, because the literal would otherwise end at the zero.
const ParseCase kParseCases[] = {
    {"CrLfVector_ThreeStrings", kVector, 0, {"a", "b\nc", "de"}},
    {"CrLfVectorNoEscapes_BackslashesKept", kVector, kRKTextNoEscapes, {"a", "b\\nc", "d\\", "e"}},
    {"LfOnly_NoString", "a\nb\nc\n", 0, {}},
    {"TextAfterLastCr_NotAString", "a\r\nb", 0, {"a"}},
    {"BareCr_EndsLines", "a\rb\r", 0, {"a", "b"}},
    {"LfInsideLine_Dropped", "a\nb\r\n", 0, {"ab"}},
    {"EmptyLines_EmptyStrings", "\r\n\r\nx\r\n", 0, {"", "", "x"}},
    {"BackslashR_Newline", "1\\r2\r\n", 0, {"1\n2"}},
    {"BackslashOther_ThatByte", "\\\\\\q\\%\r\n", 0, {"\\q%"}},
    {"BackslashCrWithoutLf_Joins", "ab\\\rcd\r", 0, {"abcd"}},
    {"JoinAtEndOfFile_NoString", "a\\\r\n", 0, {}},
    {"TrailingBackslashAtEnd_NoString", "a\r\nb\\", 0, {"a"}},
    {"LoneTrailingBackslash_NoString", "\\", 0, {}},
    {"NulByte_EndsAString", std::string("a\0b\r\n", 5), 0, {"a", "b"}},
    {"Cp1252Bytes_Kept", "caf\xE9 \x80\r\n", 0, {"caf\xE9 \x80"}},
    {"Empty_NoString", "", 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Text, TextParse, testing::ValuesIn(kParseCases),
    [](const auto& info) { return std::string(info.param.name); });

// -- Loading and sharing ---------------------------------------------------------

TEST_F(TextTest, SameFileUnderTwoRelativeNames_OneTableCountedTwice)
{
    // The second path goes through "sub" and back, so the folder has to exist.
    std::filesystem::create_directories(m_dir.File("sub"));
    m_dir.Write("language.rkt", "Title\r\nSecond\r\n");
    RKText* first = RKText::Load(10000, "language.rkt", 0);
    ASSERT_NE(first, nullptr);
    // The base id and flags of the first load stay.
    RKText* second = RKText::Load(20000, "sub\\..\\LANGUAGE.RKT", kRKTextNoEscapes);
    EXPECT_EQ(second, first);
    // The second load only adds a reference; its base id 20000 and its flags are ignored.
    EXPECT_EQ(first->m_references, 2);
    EXPECT_EQ(first->m_baseId, 10000u);
    EXPECT_EQ(RKText::FindTable(20000), nullptr);

    // Any id inside the table names it for Release. The answer is false while references remain,
    // and true when the last one goes and the table with it.
    EXPECT_FALSE(RKText::Release(10001));
    EXPECT_STREQ(RKText::GetString(10001), "Second");
    EXPECT_TRUE(RKText::Release(10000));
    EXPECT_EQ(RKText::GetString(10000), nullptr);
    EXPECT_EQ(g_RKTextTables, nullptr);
    EXPECT_EQ(g_RKResources, nullptr);
    // The last release also removes the file's name from the name table, so its id reads 0 again.
    EXPECT_EQ(RKNameTable::GetId(kRKNamesResourceFiles, "language.rkt"), 0u);
}

// The old table covers ids 100 to 102 and the new one just 101. Lookups meet the newer table
// first, so 101 changes while its neighbours still come from the old one.
TEST_F(TextTest, NewerTable_HidesTheOverlapUntilReleased)
{
    m_dir.Write("old.rkt", "o0\r\no1\r\no2\r\n");
    m_dir.Write("new.rkt", "n1\r\n");
    ASSERT_NE(RKText::Load(100, "old.rkt", 0), nullptr);
    ASSERT_NE(RKText::Load(101, "new.rkt", 0), nullptr);
    EXPECT_STREQ(RKText::GetString(100), "o0");
    EXPECT_STREQ(RKText::GetString(101), "n1");
    EXPECT_STREQ(RKText::GetString(102), "o2");
    EXPECT_EQ(RKText::Count(101), 1u);
    // Count answers the size of the whole table that holds the id, not the strings left from that
    // id on.
    EXPECT_EQ(RKText::Count(102), 3u);
    EXPECT_EQ(RKText::Count(103), 0u);
    EXPECT_EQ(RKText::GetString(99), nullptr);
    EXPECT_EQ(RKText::GetString(103), nullptr);

    // The same id releases the newer table, then the older one, and then finds nothing.
    EXPECT_TRUE(RKText::Release(101));
    EXPECT_STREQ(RKText::GetString(101), "o1");
    EXPECT_TRUE(RKText::Release(101));
    EXPECT_FALSE(RKText::Release(101));
}

TEST_F(TextTest, ModuleName_ReadAsAPlainTable)
{
    m_dir.Write("strings.DLL", "m0\r\nm1\r\n");
    RKText* text = RKText::Load(3000, "strings.DLL", 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_module, nullptr);
    EXPECT_EQ(RKText::Count(3000), 2u);
    EXPECT_STREQ(RKText::GetString(3001), "m1");
    EXPECT_EQ(RKText::Load(4000, "missing.exe", 0), nullptr);
}

TEST_F(TextTest, LoadBytes_SharesTablesByPathLikeFiles)
{
    const std::string bytes = "x\r\ny\r\n";
    RKText* a = RKText::LoadBytes(7, "mem.rkt", bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
    ASSERT_NE(a, nullptr);
    // The path matches apart from case, so the empty data is ignored and the first table is
    // answered with one more reference.
    EXPECT_EQ(RKText::LoadBytes(7, "MEM.rkt", "", 0, 0), a);
    EXPECT_EQ(a->m_references, 2);
    EXPECT_STREQ(RKText::GetString(8), "y");
}

// 30 folders of 9 characters: beyond any full path the library keeps.
const std::string kLongPath = [] {
    std::string path;
    for (int i = 0; i < 30; ++i)
        path += "folder678\\";
    // 30 x 10 + 8 gives 308 characters, before the test folder is put in front.
    return path + "long.rkt";
}();

struct FailCase {
    const char* name;
    const char* path;
};

class TextLoadFailure : public TextTest, public testing::WithParamInterface<FailCase> { };

// Every row prepares the folder and the long path; the oversized file is written only for its own
// row because of its size.
TEST_P(TextLoadFailure, Null)
{
    std::filesystem::create_directories(m_dir.File("folder.rkt"));
    // One byte over the limit: a damaged or foreign file, not a table.
    if (std::string(GetParam().name) == "TooLarge")
        m_dir.Write("huge.rkt", std::string(kRKTextFileMax + 1, '\r'));
    // The file is written under forward slashes and loaded under backslashes, so the row fails for
    // its length and not because the file is missing.
    std::string longHost = kLongPath;
    std::replace(longHost.begin(), longHost.end(), '\\', '/');
    m_dir.Write(longHost, "a\r\n");
    EXPECT_EQ(RKText::Load(1, GetParam().path, 0), nullptr);
    EXPECT_EQ(RKText::GetString(1), nullptr);
    // A failed load must leave neither a table nor a resource entry behind.
    EXPECT_EQ(g_RKTextTables, nullptr);
    EXPECT_EQ(g_RKResources, nullptr);
}

// Keeps a pointer into kLongPath, which therefore has to be defined above this table.
const FailCase kFailCases[] = {
    {"MissingFile", "missing.rkt"},
    {"Folder", "folder.rkt"},
    {"TooLarge", "huge.rkt"},
    {"NullPath", nullptr},
    // Exists, but its full path is longer than the library's paths.
    {"PathTooLong", kLongPath.c_str()},
};

INSTANTIATE_TEST_SUITE_P(Text, TextLoadFailure, testing::ValuesIn(kFailCases),
    [](const auto& info) { return std::string(info.param.name); });

// The reader never touches a byte beyond the size it is given.
TEST(TextProcess, ExactSizeBlock_ResultAndZeroedTail)
{
    // The 11 input bytes shrink to 7: the escaped line end disappears, the next CR LF becomes one
    // zero, and the final backslash stays because no byte follows it. The last 4 bytes must be
    // zero.
    const std::string input = "ab\\\r\ncd\r\ne\\";
    // The vector is exactly as long as the text, with no terminator, so a memory checker can catch
    // a read past the end.
    std::vector<char> block(input.begin(), input.end());
    const std::uint32_t length = RKProcessText(block.data(), static_cast<std::uint32_t>(block.size()), 0);
    EXPECT_EQ(std::string(block.data(), length), std::string("abcd\0e\\", 7));
    for (std::size_t i = length; i < block.size(); ++i)
        EXPECT_EQ(block[i], '\0') << i;
}

} // namespace
