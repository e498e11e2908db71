// The fatal and warning boxes: what they show, and how the program ends.
#include "game/core/errorbox.h"

#include "platform/msgbox.h"
#include "rigkit/names.h"
#include "rigkit/text.h"
#include "rigkit/window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kKeptExitCode = 3;
const std::string kQuestion = "\n\n Would you like to continue?";

// Death tests end in another process: it writes the boxes it showed on its
// way out, which also proves the exit ran the ordinary exit handlers.
void PrintBoxes()
{
    for (const auto& box : plat::MessageBoxRecords())
        std::fprintf(stderr, "box [%s] [%s] type %u\n", box.caption.c_str(), box.text.c_str(), box.type);
}

class ErrorBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        plat::ResetMessageBoxesForTest();
        ASSERT_TRUE(RKNameTable::Init(10, 256, 16));
    }
    void TearDown() override
    {
        while (RKText::Release(10000)) { }
        RKNameTable::Shutdown();
        plat::ResetMessageBoxesForTest();
        ResetDamagedData();
    }
    // Texts 10000..10019 with text 10019 as given.
    static void LoadCaption(const std::string& caption)
    {
        std::string lines;
        for (int i = 0; i < 19; ++i)
            lines += "-\r";
        lines += caption + "\r";
        ASSERT_NE(RKText::LoadBytes(10000, "C:\\lang\\errorbox.rkt", lines.data(),
                      static_cast<std::uint32_t>(lines.size()), 0),
            nullptr);
    }
    // Asks a warning answered Yes and answers the text it showed.
    template <typename Ask> static std::string WarningText(Ask ask)
    {
        plat::PushScriptedMessageBoxAnswer(plat::IDYES);
        EXPECT_EQ(ask(), 1);
        const auto boxes = plat::MessageBoxRecords();
        return boxes.empty() ? std::string("(no box)") : boxes.back().text;
    }
};

TEST_F(ErrorBoxTest, ConditionZero_AnswersZeroAndShowsNothing)
{
    EXPECT_EQ(FatalErrorBox(0, "never %d", 1), 0);
    EXPECT_EQ(WarningBox(0, "never %d", 1), 0);
    EXPECT_EQ(FatalErrorBoxText(0, "never"), 0);
    EXPECT_EQ(WarningBoxText(0, "never"), 0);
    EXPECT_EQ(FatalErrorBoxText(0, "never %s", "%s", "x"), 0);
    EXPECT_EQ(WarningBoxText(0, "never %s", "%s", "x"), 0);
    EXPECT_TRUE(plat::MessageBoxRecords().empty());
}

TEST_F(ErrorBoxTest, WarningYes_ContinuesWithQuestionAppended)
{
    plat::PushScriptedMessageBoxAnswer(plat::IDYES);
    EXPECT_EQ(WarningBox(1, "Failed to open %s for read.", "a.raw"), 1);
    const auto boxes = plat::MessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(boxes[0].text, "Failed to open a.raw for read." + kQuestion);
    EXPECT_EQ(boxes[0].type, plat::MB_YESNO);
}

TEST_F(ErrorBoxTest, LongWarning_CutSoTheQuestionStillFits)
{
    const std::string text = WarningText([] { return WarningBox(1, "%s", std::string(600, 'w').c_str()); });
    EXPECT_EQ(text.size(), kErrorBoxTextSize - 1);
    EXPECT_EQ(text, std::string(kErrorBoxTextSize - 1 - kQuestion.size(), 'w') + kQuestion);
}

struct TableTextCase {
    const char* name;
    const char* text; // as a table holds it; null when missing
    std::string shown;
};

class ErrorBoxTableTextTest : public ErrorBoxTest, public testing::WithParamInterface<TableTextCase> { };

TEST_P(ErrorBoxTableTextTest, OneStringArgument)
{
    const char* text = GetParam().text;
    EXPECT_EQ(WarningText([text] { return WarningBoxText(1, text, "%s", "pool.dll"); }),
        GetParam().shown + kQuestion);
}

// A text whose conversions do not fit the arguments is shown literally with
// the arguments after it, so it can never read what was not passed.
INSTANTIATE_TEST_SUITE_P(Error, ErrorBoxTableTextTest,
    testing::Values(TableTextCase{"Fitting_Formatted", "Cannot load %s!", "Cannot load pool.dll!"},
        TableTextCase{"TooManyConversions_LiteralWithArgument", "%s at %s", "%s at %s pool.dll"},
        TableTextCase{"WrongConversion_LiteralWithArgument", "code %d", "code %d pool.dll"},
        TableTextCase{"NoConversion_LiteralWithArgument", "Cannot load", "Cannot load pool.dll"},
        TableTextCase{"Missing_ArgumentAlone", nullptr, "pool.dll"}),
    [](const testing::TestParamInfo<TableTextCase>& info) { return std::string(info.param.name); });

TEST_F(ErrorBoxTest, TableTextWithoutArguments_NeverFormatsConversions)
{
    EXPECT_EQ(WarningText([] { return WarningBoxText(1, "100%% done"); }), "100% done" + kQuestion);
    EXPECT_EQ(WarningText([] { return WarningBoxText(1, "%s%s%n crash"); }), "%s%s%n crash" + kQuestion);
    EXPECT_EQ(WarningText([] { return WarningBoxText(1, nullptr); }), kQuestion);
}

TEST_F(ErrorBoxTest, WarningNo_EndsThroughShutdownWithKeptCode)
{
    EXPECT_EXIT(
        {
            g_RKExitCode = kKeptExitCode;
            std::atexit(PrintBoxes);
            plat::PushScriptedMessageBoxAnswer(plat::IDNO);
            WarningBox(1, "disk %d gone", 2);
            std::fprintf(stderr, "came back\n");
            std::_Exit(99);
        },
        testing::ExitedWithCode(kKeptExitCode),
        "box \\[Warning\\] \\[disk 2 gone\n\n Would you like to continue\\?\\]");
}

TEST_F(ErrorBoxTest, Fatal_ShowsStopBoxAndEndsThroughShutdownWithKeptCode)
{
    EXPECT_EXIT(
        {
            g_RKExitCode = kKeptExitCode;
            std::atexit(PrintBoxes);
            plat::PushScriptedMessageBoxAnswer(plat::IDOK);
            FatalErrorBox(1, "disk %d gone", 2);
            std::fprintf(stderr, "came back\n");
            std::_Exit(99);
        },
        testing::ExitedWithCode(kKeptExitCode), "^box \\[Fatal Error\\] \\[disk 2 gone\\] type 16\n$");
}

// A program that could not go on, or that the player would not let go on,
// must not report success to whoever started it, even when no quit message
// gave a code.
struct FailureEndCase {
    const char* name;
    int answer;
    void (*ask)();
};

class ErrorBoxFailureEnd : public ErrorBoxTest, public testing::WithParamInterface<FailureEndCase> { };

TEST_P(ErrorBoxFailureEnd, WithoutAQuitCode_EndsWithTheFailureCode)
{
    const FailureEndCase& c = GetParam();
    EXPECT_EXIT(
        {
            g_RKExitCode = 0;
            plat::PushScriptedMessageBoxAnswer(c.answer);
            c.ask();
            std::_Exit(99);
        },
        testing::ExitedWithCode(kFatalExitCode), "");
}

INSTANTIATE_TEST_SUITE_P(Box, ErrorBoxFailureEnd,
    testing::Values(FailureEndCase{"FatalOk", plat::IDOK, [] { FatalErrorBox(1, "disk gone"); }},
        FailureEndCase{"WarningNo", plat::IDNO, [] { WarningBox(1, "disk gone"); }}),
    [](const testing::TestParamInfo<FailureEndCase>& info) { return std::string(info.param.name); });

// A missing file is asked about until the player has gone on past a damaged
// volume; after that the files it lacked pass in silence.
TEST_F(ErrorBoxTest, WarnFileMissing_AskedUntilDamagedDataAccepted)
{
    plat::PushScriptedMessageBoxAnswer(plat::IDYES);
    EXPECT_EQ(WarnFileMissing(), 1);
    EXPECT_EQ(plat::MessageBoxRecords().size(), 1u);

    AcceptDamagedData();
    EXPECT_EQ(WarnFileMissing(), 1);
    EXPECT_EQ(WarnFileMissing(), 1);
    EXPECT_EQ(plat::MessageBoxRecords().size(), 1u) << "no question after the volume's";
}

TEST_F(ErrorBoxTest, FatalCaption_FromText10019WhenLoaded)
{
    EXPECT_EXIT(
        {
            LoadCaption("Schwerer Fehler");
            g_RKExitCode = kKeptExitCode;
            std::atexit(PrintBoxes);
            plat::PushScriptedMessageBoxAnswer(plat::IDOK);
            FatalErrorBoxText(1, "Rules %s missing", "%s", "pool.dll");
            std::_Exit(99);
        },
        testing::ExitedWithCode(kKeptExitCode), "box \\[Schwerer Fehler\\] \\[Rules pool.dll missing\\]");
}

TEST_F(ErrorBoxTest, LongFatal_CutTo255Characters)
{
    EXPECT_EXIT(
        {
            g_RKExitCode = kKeptExitCode;
            std::atexit(PrintBoxes);
            plat::PushScriptedMessageBoxAnswer(plat::IDOK);
            FatalErrorBox(1, "%s%s", std::string(200, 'x').c_str(), std::string(200, 'x').c_str());
            std::_Exit(99);
        },
        testing::ExitedWithCode(kKeptExitCode), "\\[x{255}\\] type");
}

} // namespace
