// Text lookup, the game's random numbers, version texts, string helpers and
// handing a document to the desktop.
#include "game/core/util.h"

#include "game/app/frontendsetup.h"

#include "game/core/frontend.h"
#include "game/core/match.h"
#include "platform/msgbox.h"
#include "platform/path.h"
#include "rigkit/names.h"
#include "rigkit/text.h"
#include "tests/support/fake_frontend.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A language table from memory: line n is text 10000 + n.
class UtilTextTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(RKNameTable::Init(10, 256, 16)); }
    void TearDown() override
    {
        // Release answers true as long as it had something to let go, so the loop also copes with
        // tests that loaded nothing. The texts go before the name table is shut down.
        while (RKText::Release(10000)) { }
        RKNameTable::Shutdown();
    }
    void LoadLanguage(const std::string& lines)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // without the texts.
        ASSERT_NE(RKText::LoadBytes(
                      10000, "C:\\lang\\util.rkt", lines.data(), static_cast<std::uint32_t>(lines.size()), 0),
            nullptr);
    }
};

// Each line ends in a carriage return, and the first one has the base id itself. With two lines
// loaded, 10002 and 9999 are the nearest ids on either side that must give null.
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
    // Without a language table the title is an empty string and not null, unlike LookupText, so it
    // can be used as text unchecked.
    EXPECT_STREQ(GetWindowTitle(), "");
    LoadLanguage("Clackton Pool\r");
    EXPECT_STREQ(GetWindowTitle(), "Clackton Pool");
}

TEST_F(UtilTextTest, LongWindowTitle_CutToItsBuffer)
{
    LoadLanguage(std::string(1000, 'T') + "\r");
    // Of the 1000 characters 255 are kept; the rest is dropped without an error.
    EXPECT_EQ(std::string(GetWindowTitle()), std::string(255, 'T'));
}

TEST(UtilVersionTest, VersionAndBuild_ShortForms)
{
    EXPECT_STREQ(GetVersionString(), "v1.0");
    EXPECT_STREQ(GetBuildString(), "v1.0.1");
}

// Each step takes seed * 5, adds that product shifted right by 13, and adds 1. These products are
// below 8192, so the shift adds nothing: 31 * 5 + 1 = 156. The value returned is also the next
// seed.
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
    // 0xFFFFFFFB >> 13 is 0x7FFFF. Adding it and 1 to 0xFFFFFFFB passes 32 bits and leaves
    // 0x0007FFFB.
    EXPECT_EQ(Random(), 0x0007FFFBu);
    // Times five this wraps to 0x80000000 again, and the shift gives 0x40000, so the result is
    // 0x80040001. The shift has to be unsigned; a signed one would bring in copies of the top bit.
    g_RandomSeed = 0x80000000u;
    EXPECT_EQ(Random(), 0x80000000u * 5u + ((0x80000000u * 5u) >> 13) + 1u);
}

// One row for the trimming and upper-casing tests. The name becomes part of the test's name, so it
// must be unique in its list and made of letters, digits and underscores.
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
    // TrimSpaces works in place, so it gets a copy of the constant parameter. The string object
    // keeps its old length, 13 for "  two words  ", and comparing through c_str() stops at the new
    // terminator.
    std::string buffer = GetParam().input;
    TrimSpaces(buffer.data());
    EXPECT_EQ(std::string(buffer.c_str()), GetParam().expected);
}

// Only the space character is trimmed, and only at the ends; a tab at an end also shields the
// spaces behind it.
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
    // The death test runs the call in a child process. Exit code 0 shows that TrimSpaces came
    // back, while a crash would end the child by a signal.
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
    // The copy belongs to the caller and is released with std::free, so it has to come from malloc
    // or a relative of it.
    char* copy = UpperCaseCopy(GetParam().input.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy), GetParam().expected);
    std::free(copy);
}

// Upper-casing takes 0x20 from the byte, in the upper Latin-1 block too: 0xE9 becomes 0xC9. The
// block moves as a whole, so 0xFF becomes 0xDF and 0xF7 becomes 0xD7, although neither is a letter
// pair. The characters just outside a to z and A to Z show that the ranges end where they should.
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

// One text and the conversions its caller has arguments for. A printf-style call with a text that
// disagrees would read arguments that are missing or of another type.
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

// Conversions must agree in number, order, class and length. Width and precision are free, and %x,
// %u, %c and %d count as one class because each takes an int-sized argument. A star is refused
// since it uses up an argument of its own, and %n since it writes through one.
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

// A stand-in desktop opener that writes down the arguments it was given,
// then does what the test asks; the game's front end and message boxes
// record what the player meets.
class UtilOpenWithShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RKNameTable::Init(10, 256, 16));
        // Text 6044: nothing opens the document.
        std::string texts;
        // The first line is text 6000, so 44 filler lines put the message at 6044.
        for (int i = 0; i < 44; ++i)
            texts += "-\r";
        texts += std::string(kNoOpenerText) + "\r";
        ASSERT_NE(RKText::LoadBytes(
                      6000, "C:\\lang\\misc.rkt", texts.data(), static_cast<std::uint32_t>(texts.size()), 0),
            nullptr);
        m_front = &testsupport::InstallFakeFrontEnd();
        // Replaces one entry of the fake front end, so it has to follow the installation.
        g_FrontEnd.MinimiseMainWindow = [] { ++s_minimised; };
        s_minimised = 0;
        plat::ResetMessageBoxesForTest();
        WriteOpener("exit 0");
    }
    void TearDown() override
    {
        // The cases below switch this global on; a later test must not start in a match.
        g_InGame = false;
        // The suite runs over the program's own front end.
        InstallFrontEnd();
        plat::ResetMessageBoxesForTest();
        while (RKText::Release(6000)) { }
        RKNameTable::Shutdown();
    }
    void WriteOpener(const std::string& then)
    {
        // Notes the argument count and the first argument. The notes are written to args.tmp and
        // then renamed, so whoever sees args finds it complete. /bin/mv has its full path because
        // PATH leads only to the test's own folder.
        m_dir.Write("bin/xdg-open",
            "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + m_dir.File("args.tmp") + "\"\n/bin/mv \""
                + m_dir.File("args.tmp") + "\" \"" + m_dir.File("args") + "\"\n" + then + "\n");
        // Without the execute permission the script could not be started.
        std::filesystem::permissions(m_dir.File("bin/xdg-open"), std::filesystem::perms::owner_all);
    }
    // The opener runs on its own; give it a moment to write.
    std::string WaitForArgs()
    {
        // Waits up to 500 * 10 ms, five seconds. If the file does not come, the empty string makes
        // the comparison in the test fail.
        for (int i = 0; i < 500 && !std::filesystem::exists(m_dir.File("args")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(m_dir.File("args")) ? m_dir.Read("args") : std::string();
    }

    static constexpr const char* kNoOpenerText = "Nothing here opens the rules.";
    // Static because the hook in SetUp is a lambda without captures and has no fixture object to
    // count in.
    static int s_minimised;
    testsupport::FakeFrontEnd* m_front = nullptr;
    // Declared before m_path, whose initialiser asks it for the bin folder. Members are destroyed
    // in reverse order, so the folder outlasts the PATH setting.
    testsupport::TempDir m_dir;
    testsupport::ScopedEnv m_path{"PATH", m_dir.File("bin")};
    testsupport::ScopedEnv m_display{"DISPLAY", ":77"};
};

int UtilOpenWithShellTest::s_minimised = 0;

TEST_F(UtilOpenWithShellTest, Document_HandedOverAsOneHostArgument)
{
    // A name with spaces, a semicolon and a dollar sign, which a shell would split and expand. The
    // count of 1 and the unchanged host path show that it went through as a single argument.
    m_dir.Write("Read Me; rm -rf $HOME.txt", "x");
    const std::string game = plat::ToDosPath(m_dir.File("Read Me; rm -rf $HOME.txt"));
    ASSERT_TRUE(OpenWithShell(game.c_str()));
    EXPECT_EQ(WaitForArgs(), "1\n" + m_dir.File("Read Me; rm -rf $HOME.txt") + "\n");
}

// The window goes out of the way only of a program that opened; when
// nothing opens, it stays and the player is told, over the table during a
// match and in a message box elsewhere.
struct OpenCase {
    const char* name;
    const char* opener; // what the stand-in opener does after noting its arguments
    const char* path; // null: where the stand-in finds its program (PATH)
    const char* display;
    bool opened;
};

class UtilOpenCaseTest : public UtilOpenWithShellTest, public testing::WithParamInterface<OpenCase> { };

TEST_P(UtilOpenCaseTest, MinimisesOnlyWhenOpenedElseSaysSo)
{
    const OpenCase& c = GetParam();
    WriteOpener(c.opener);
    // Overrides the fixture's PATH for this test. The folder named by NoOpener_Told is not
    // created, so no opener is found there.
    testsupport::ScopedEnv path("PATH", c.path ? m_dir.File(c.path) : m_dir.File("bin"));
    testsupport::ScopedEnv display("DISPLAY", c.display);
    // Emptied so that DISPLAY alone decides; otherwise NoDisplay_Told could find a Wayland desktop
    // on the machine that runs the tests.
    testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", "");
    m_dir.Write("doc.txt", "rules");
    const std::string doc = plat::ToDosPath(m_dir.File("doc.txt"));
    // What the player is told differs in and out of a match.
    const std::vector<bool> places = c.opened ? std::vector<bool>{true} : std::vector<bool>{false, true};
    for (bool inGame : places) {
        SCOPED_TRACE(inGame ? "in a match" : "outside a match");
        g_InGame = inGame;
        // The counters and boxes are cleared for each place, so the second pass does not count
        // what the first one left.
        s_minimised = 0;
        m_front->popups = 0;
        plat::ResetMessageBoxesForTest();
        EXPECT_EQ(OpenWithShell(doc.c_str()), c.opened);
        EXPECT_EQ(s_minimised, c.opened ? 1 : 0);
        // Exactly one notice for a failure, as a popup in a match or a message box outside it, and
        // not both.
        const int told = c.opened ? 0 : 1;
        EXPECT_EQ(m_front->popups, inGame ? told : 0);
        const auto boxes = plat::MessageBoxRecords();
        ASSERT_EQ(static_cast<int>(boxes.size()), inGame ? 0 : told);
        if (!inGame && told) {
            EXPECT_EQ(boxes[0].text, kNoOpenerText);
        }
        if (inGame && told) {
            EXPECT_EQ(m_front->lastPopupText, kNoOpenerText);
        }
    }
}

// An opener that is still running counts as success, so OpenWithShell does not wait for a viewer
// to close. One that ends soon with a nonzero code counts as a failure.
INSTANTIATE_TEST_SUITE_P(Util, UtilOpenCaseTest,
    testing::Values(OpenCase{"OpenerEndsWell_Opened", "exit 0", nullptr, ":77", true},
        // A generic desktop runs the viewer in the opener's place until it
        // is closed.
        OpenCase{"OpenerStillAtWork_Opened", "exec /bin/sleep 3", nullptr, ":77", true},
        OpenCase{"OpenerFindsNoProgram_Told", "exit 3", nullptr, ":77", false},
        OpenCase{"NoOpener_Told", "exit 0", "nothing-here", ":77", false},
        OpenCase{"NoDisplay_Told", "exit 0", nullptr, "", false}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// Neither call names a document, and each reports the failure by itself. No match is running, so
// the two notices are message boxes.
TEST_F(UtilOpenWithShellTest, NullOrEmpty_FalseAndTold)
{
    EXPECT_FALSE(OpenWithShell(nullptr));
    EXPECT_FALSE(OpenWithShell(""));
    EXPECT_EQ(s_minimised, 0);
    EXPECT_EQ(plat::MessageBoxRecords().size(), 2u);
}

} // namespace
