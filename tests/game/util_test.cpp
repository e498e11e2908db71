// Text lookup, the game's random numbers, version texts, string helpers and
// handing a document to the desktop.
#include "game/core/util.h"

#include "platform/path.h"
#include "rigkit/names.h"
#include "rigkit/text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// A language table from memory: line n is text 10000 + n.
class UtilTextTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(RKNameTable::Init(10, 256, 16)); }
    void TearDown() override
    {
        while (RKText::Release(10000)) { }
        RKNameTable::Shutdown();
    }
    void LoadLanguage(const std::string& lines)
    {
        ASSERT_NE(RKText::LoadBytes(
                      10000, "C:\\lang\\util.rkt", lines.data(), static_cast<std::uint32_t>(lines.size()), 0),
            nullptr);
    }
};

TEST_F(UtilTextTest, LoadedIds_FoundAndOthersNull)
{
    EXPECT_EQ(LookupText(10000), nullptr);
    LoadLanguage("Clackton Pool\rsecond\r");
    ASSERT_NE(LookupText(10001), nullptr);
    EXPECT_STREQ(LookupText(10000), "Clackton Pool");
    EXPECT_STREQ(LookupText(10001), "second");
    EXPECT_EQ(LookupText(10002), nullptr);
    EXPECT_EQ(LookupText(9999), nullptr);
}

TEST_F(UtilTextTest, WindowTitle_IsText10000OrEmpty)
{
    EXPECT_STREQ(GetWindowTitle(), "");
    LoadLanguage("Clackton Pool\r");
    EXPECT_STREQ(GetWindowTitle(), "Clackton Pool");
}

TEST_F(UtilTextTest, LongWindowTitle_CutToItsBuffer)
{
    LoadLanguage(std::string(1000, 'T') + "\r");
    EXPECT_EQ(std::string(GetWindowTitle()), std::string(255, 'T'));
}

TEST(UtilVersionTest, VersionAndBuild_ShortForms)
{
    EXPECT_STREQ(GetVersionString(), "v1.0");
    EXPECT_STREQ(GetBuildString(), "v1.0.1");
}

TEST(UtilRandomTest, FromSeedZero_KnownSequence)
{
    g_RandomSeed = 0;
    EXPECT_EQ(Random(), 1u);
    EXPECT_EQ(Random(), 6u);
    EXPECT_EQ(Random(), 31u);
    EXPECT_EQ(Random(), 156u);
    EXPECT_EQ(g_RandomSeed, 156u);
}

TEST(UtilRandomTest, LargeSeed_WrapsIn32Bits)
{
    // 0xFFFFFFFF * 5 wraps to 0xFFFFFFFB; its high bits feed back through >> 13.
    g_RandomSeed = 0xFFFFFFFFu;
    EXPECT_EQ(Random(), 0x0007FFFBu);
    g_RandomSeed = 0x80000000u;
    EXPECT_EQ(Random(), 0x80000000u * 5u + ((0x80000000u * 5u) >> 13) + 1u);
}

struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

std::string CaseName(const testing::TestParamInfo<TextCase>& info)
{
    return info.param.name;
}

class UtilTrimSpacesTest : public testing::TestWithParam<TextCase> { };

TEST_P(UtilTrimSpacesTest, Trims)
{
    std::string buffer = GetParam().input;
    TrimSpaces(buffer.data());
    EXPECT_EQ(std::string(buffer.c_str()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Util, UtilTrimSpacesTest,
    testing::Values(TextCase{"BothEnds_Removed", "  two words  ", "two words"},
        TextCase{"BlanksOnly_Empty", "    ", ""}, TextCase{"Empty_StaysEmpty", "", ""},
        TextCase{"Tabs_Kept", "\t x \t", "\t x \t"}, TextCase{"LeadingOnly_Removed", "   x", "x"},
        TextCase{"TrailingOnly_Removed", "x   ", "x"}, TextCase{"InnerBlanks_Kept", "a  b", "a  b"}),
    CaseName);

TEST(UtilTrimSpacesNullTest, Null_Ignored)
{
    // Returns as for any other text: the child reaches its normal exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TrimSpaces(nullptr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

class UtilUpperCaseCopyTest : public testing::TestWithParam<TextCase> { };

TEST_P(UtilUpperCaseCopyTest, Copies)
{
    char* copy = UpperCaseCopy(GetParam().input.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy), GetParam().expected);
    std::free(copy);
}

INSTANTIATE_TEST_SUITE_P(Util, UtilUpperCaseCopyTest,
    testing::Values(TextCase{"Ascii_UpperCased", "abc xyz 09!", "ABC XYZ 09!"},
        TextCase{"AsciiNeighbours_Unchanged", "`{@[", "`{@["},
        TextCase{"Latin1Lower_MovedUp", "e\xE9", "E\xC9"},
        TextCase{"YWithDiaeresis_BecomesSharpS", "\xFF", "\xDF"},
        TextCase{"DivisionSign_MovedWithTheBlock", "\xF7", "\xD7"},
        TextCase{"Latin1Upper_Unchanged", "\xC0\xDF\xDE", "\xC0\xDF\xDE"}, TextCase{"Empty_Empty", "", ""}),
    CaseName);

TEST(UtilUpperCaseCopyNullTest, Null_AnswersNull)
{
    EXPECT_EQ(UpperCaseCopy(nullptr), nullptr);
}

struct FormatCase {
    const char* name;
    const char* text;
    const char* expected;
    bool matches;
};

class UtilTextMatchesFormatTest : public testing::TestWithParam<FormatCase> { };

TEST_P(UtilTextMatchesFormatTest, Checks)
{
    EXPECT_EQ(TextMatchesFormat(GetParam().text, GetParam().expected), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Util, UtilTextMatchesFormatTest,
    testing::Values(FormatCase{"OneString_Matches", "Cannot load %s.", "%s", true},
        FormatCase{"PercentSigns_Ignored", "100%% of %s", "%s", true},
        FormatCase{"WidthAndPrecision_Free", "%-8.3s at %5.2f", "%s %f", true},
        FormatCase{"IntegerForms_OneClass", "%x/%u/%c", "%d%d%d", true},
        FormatCase{"NoConversions_MatchEmpty", "plain", "", true},
        FormatCase{"ExtraConversion_Refused", "%s and %s", "%s", false},
        FormatCase{"MissingConversion_Refused", "no name here", "%s", false},
        FormatCase{"WrongType_Refused", "%d", "%s", false},
        FormatCase{"WrongLength_Refused", "%ld", "%d", false},
        FormatCase{"Order_Matters", "%d %s", "%s %d", false},
        FormatCase{"StarWidth_Refused", "%*d", "%d", false},
        FormatCase{"Positional_Refused", "%1$s", "%s", false},
        FormatCase{"WritesMemory_Refused", "%n", "%d", false},
        FormatCase{"TrailingPercent_Refused", "50%", "", false},
        FormatCase{"NullText_Refused", nullptr, "%s", false}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// A stand-in desktop opener that writes down the arguments it was given.
class UtilOpenWithShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir.Write("bin/xdg-open",
            "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + m_dir.File("args.tmp") + "\"\n/bin/mv \""
                + m_dir.File("args.tmp") + "\" \"" + m_dir.File("args") + "\"\n");
        std::filesystem::permissions(m_dir.File("bin/xdg-open"), std::filesystem::perms::owner_all);
    }
    // The opener runs on its own; give it a moment to write.
    std::string WaitForArgs()
    {
        for (int i = 0; i < 500 && !std::filesystem::exists(m_dir.File("args")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(m_dir.File("args")) ? m_dir.Read("args") : std::string();
    }

    testsupport::TempDir m_dir;
    testsupport::ScopedEnv m_path{"PATH", m_dir.File("bin")};
    testsupport::ScopedEnv m_display{"DISPLAY", ":77"};
};

TEST_F(UtilOpenWithShellTest, Document_HandedOverAsOneHostArgument)
{
    m_dir.Write("Read Me; rm -rf $HOME.txt", "x");
    const std::string game = plat::ToDosPath(m_dir.File("Read Me; rm -rf $HOME.txt"));
    ASSERT_TRUE(OpenWithShell(game.c_str()));
    EXPECT_EQ(WaitForArgs(), "1\n" + m_dir.File("Read Me; rm -rf $HOME.txt") + "\n");
}

TEST_F(UtilOpenWithShellTest, NoDisplay_QuietFalse)
{
    testsupport::ScopedEnv noX("DISPLAY", "");
    testsupport::ScopedEnv noWayland("WAYLAND_DISPLAY", "");
    EXPECT_FALSE(OpenWithShell(plat::ToDosPath(m_dir.File("doc.txt")).c_str()));
}

TEST_F(UtilOpenWithShellTest, NoOpener_QuietFalse)
{
    testsupport::ScopedEnv emptyPath("PATH", m_dir.File("nothing-here"));
    EXPECT_FALSE(OpenWithShell(plat::ToDosPath(m_dir.File("doc.txt")).c_str()));
}

TEST_F(UtilOpenWithShellTest, NullOrEmpty_False)
{
    EXPECT_FALSE(OpenWithShell(nullptr));
    EXPECT_FALSE(OpenWithShell(""));
}

} // namespace
