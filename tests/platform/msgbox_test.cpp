/*
 * Runs plat::MessageBox with nobody there to press a button. Answers come either from a queue the
 * test fills beforehand or, under the dummy video driver, from the default button that the type
 * flags select. Each test then reads MessageBoxRecords to see what was asked and answered.
 */
#include "platform/msgbox.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    // The queue and the records outlive a single box, so both ends of a test clear them; a
    // leftover answer would be taken by the next test's first box.
    void SetUp() override { plat::ResetMessageBoxesForTest(); }
    void TearDown() override { plat::ResetMessageBoxesForTest(); }
};

TEST_F(MessageBoxTest, ScriptedAnswers_AreTakenInOrderAndRecorded)
{
    plat::PushScriptedMessageBoxAnswer(plat::IDNO);
    plat::PushScriptedMessageBoxAnswer(plat::IDYES);
    // Game text is Windows-1252: 0xE9 is e acute, and the record keeps it so.
    EXPECT_EQ(plat::MessageBox(nullptr, "Caf\xE9", "Warning", plat::MB_YESNO), plat::IDNO);
    EXPECT_EQ(
        plat::MessageBox(nullptr, "second", nullptr, plat::MB_YESNO | plat::MB_ICONQUESTION), plat::IDYES);

    auto records = plat::MessageBoxRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].caption, "Warning");
    EXPECT_EQ(records[0].text, "Caf\xE9");
    EXPECT_EQ(records[0].type, plat::MB_YESNO);
    EXPECT_EQ(records[0].answer, plat::IDNO);
    // The second box passed a null caption, which is recorded as "Error".
    EXPECT_EQ(records[1].caption, "Error");
    EXPECT_EQ(records[1].type, plat::MB_YESNO | plat::MB_ICONQUESTION);
    EXPECT_EQ(records[1].answer, plat::IDYES);
}

struct DefaultCase {
    const char* name;
    plat::UINT type;
    int answer;
};

class MessageBoxDefaultTest : public MessageBoxTest, public ::testing::WithParamInterface<DefaultCase> { };

// With no screen the box cannot be shown: its words go to stderr and the
// program goes on with the button Return would have chosen.
TEST_P(MessageBoxDefaultTest, Headless_AnswersTheDefaultButton)
{
    testsupport::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    const DefaultCase& c = GetParam();
    EXPECT_EQ(plat::DefaultMessageBoxAnswer(c.type), c.answer);
    ::testing::internal::CaptureStderr();
    int answer = plat::MessageBox(nullptr, "Failed to open \xE9t\xE9.", "Fatal Error", c.type);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer);
    EXPECT_NE(err.find("Fatal Error"), std::string::npos);
    // The text went in as Windows-1252 and reaches stderr as UTF-8, so the single byte E9 comes
    // out as the pair C3 A9.
    EXPECT_NE(err.find("Failed to open \xC3\xA9t\xC3\xA9."), std::string::npos) << err;
    auto records = plat::MessageBoxRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].answer, c.answer);
}

// The default flag counts buttons from the left: the second of Yes/No is No, the third of
// Yes/No/Cancel is Cancel. OK/Cancel has no third button, so MB_DEFBUTTON3 falls back to the
// first, OK.
INSTANTIATE_TEST_SUITE_P(Types, MessageBoxDefaultTest,
    ::testing::Values(DefaultCase{"OkStop", plat::MB_OK | plat::MB_ICONHAND, plat::IDOK},
        DefaultCase{"YesNo", plat::MB_YESNO, plat::IDYES},
        DefaultCase{"YesNoSecond", plat::MB_YESNO | plat::MB_DEFBUTTON2, plat::IDNO},
        DefaultCase{"YesNoCancelThird", plat::MB_YESNOCANCEL | plat::MB_DEFBUTTON3, plat::IDCANCEL},
        DefaultCase{"OkCancelThirdIsFirst", plat::MB_OKCANCEL | plat::MB_DEFBUTTON3, plat::IDOK},
        DefaultCase{"RetryCancelSecond", plat::MB_RETRYCANCEL | plat::MB_DEFBUTTON2, plat::IDCANCEL}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
