#include "rigkit/path.h"

#include "platform/path.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// -- RKSplitCommandLine -----------------------------------------------------

struct SplitCase {
    const char* name;
    const char* line;
    std::vector<std::string> words;
};

class SplitCommandLine : public testing::TestWithParam<SplitCase> { };

TEST_P(SplitCommandLine, Words)
{
    const SplitCase& c = GetParam();
    // The words must outlive the line they came from.
    std::string line = c.line != nullptr ? c.line : "";
    const int count = RKSplitCommandLine(c.line != nullptr ? line.c_str() : nullptr);
    std::fill(line.begin(), line.end(), 'X');

    ASSERT_EQ(count, static_cast<int>(c.words.size()));
    EXPECT_EQ(RKGetArgCount(), count);
    const char* const* args = RKGetArgs();
    ASSERT_NE(args, nullptr);
    for (int i = 0; i < count; ++i) {
        ASSERT_NE(args[i], nullptr) << "word " << i;
        EXPECT_EQ(std::string(args[i]), c.words[i]) << "word " << i;
    }
    EXPECT_EQ(args[count], nullptr);
}

const SplitCase kSplitCases[] = {
    {"Null_NoWords", nullptr, {}},
    {"Empty_NoWords", "", {}},
    {"OnlyBlanks_NoWords", "    ", {}},
    {"OneWord_Itself", "-nosound", {"-nosound"}},
    {"RunsOfBlanks_OneSeparator", "  a   bc  d ", {"a", "bc", "d"}},
    {"Tab_NoSeparator", "a\tb c", {"a\tb", "c"}},
    {"QuotedPath_KeepsBlanks", "\"C:\\Program Files\\x.ini\" -w", {"C:\\Program Files\\x.ini", "-w"}},
    {"QuoteInsideWord_WordGoesOn", "ab\"c d\"ef g", {"abc def", "g"}},
    {"AdjacentQuotedParts_OneWord", "\"a b\"\"c\"", {"a bc"}},
    {"EmptyQuotes_EmptyWord", "a \"\" b", {"a", "", "b"}},
    {"UnterminatedQuote_RunsToEnd", "a \"b  c ", {"a", "b  c "}},
    {"LoneQuote_EmptyWord", "\"", {""}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitCommandLine, testing::ValuesIn(kSplitCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitCommandLineState, NextSplit_ReplacesWords)
{
    ASSERT_EQ(RKSplitCommandLine("one two three"), 3);
    ASSERT_EQ(RKSplitCommandLine("four"), 1);
    EXPECT_EQ(RKGetArgCount(), 1);
    EXPECT_STREQ(RKGetArgs()[0], "four");
    EXPECT_EQ(RKGetArgs()[1], nullptr);

    // Splitting a kept word reads it before the old words go.
    ASSERT_EQ(RKSplitCommandLine("x \"y z\""), 2);
    ASSERT_EQ(RKSplitCommandLine(RKGetArgs()[1]), 2);
    EXPECT_STREQ(RKGetArgs()[0], "y");
    EXPECT_STREQ(RKGetArgs()[1], "z");

    ASSERT_EQ(RKSplitCommandLine(nullptr), 0);
    EXPECT_EQ(RKGetArgCount(), 0);
    ASSERT_NE(RKGetArgs(), nullptr);
    EXPECT_EQ(RKGetArgs()[0], nullptr);
}

// -- RKSetCurrentDir --------------------------------------------------------

// Each case starts in the temporary folder; the test's own current directory
// comes back afterwards.
class SetCurrentDirTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::filesystem::canonical(m_dir.Path()).string();
        m_dir.Write("sub/file.txt", "x");
        m_dir.Write("pack.d/file.txt", "x");
        ASSERT_TRUE(plat::SetCurrentDir(Dos("")));
    }
    void TearDown() override
    {
        plat::SetCurrentDir(m_savedDos);
        std::filesystem::current_path(m_savedHost);
    }

    // Old form of a path inside the temporary folder ("" is the folder).
    std::string Dos(const std::string& relative) const
    {
        return plat::ToDosPath(relative.empty() ? m_root : m_root + "/" + relative);
    }

    testsupport::TempDir m_dir;
    std::string m_root;
    std::filesystem::path m_savedHost = std::filesystem::current_path();
    std::string m_savedDos = plat::GetCurrentDir();
};

struct CurrentDirCase {
    const char* name;
    const char* path; // inside the temporary folder, host separators
    bool ok;
    const char* current; // the current folder afterwards, "" for the temporary folder
};

class SetCurrentDirCases : public SetCurrentDirTest, public testing::WithParamInterface<CurrentDirCase> { };

TEST_P(SetCurrentDirCases, Result)
{
    const CurrentDirCase& c = GetParam();
    EXPECT_EQ(RKSetCurrentDir(Dos(c.path).c_str()), c.ok);
    EXPECT_EQ(plat::GetCurrentDir(), Dos(c.current));
}

const CurrentDirCase kCurrentDirCases[] = {
    {"Folder_BecomesCurrent", "sub", true, "sub"},
    {"FilePath_ItsFolderBecomesCurrent", "sub/file.txt", true, "sub"},
    {"MissingFolder_FailsUnchanged", "sub/missing", false, ""},
    // The '.' belongs to a folder name, so there is no file to strip.
    {"DotInFolderOnly_NoFallback", "pack.d/missing", false, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, SetCurrentDirCases, testing::ValuesIn(kCurrentDirCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetCurrentDirTest, NullPath_FailsUnchanged)
{
    EXPECT_FALSE(RKSetCurrentDir(nullptr));
    EXPECT_EQ(plat::GetCurrentDir(), Dos(""));
}

} // namespace
