// The program itself, started as a player would start it.
#include "platform/process.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Starts the real program as a child process; the tests wait for its socket in the config folder
// before they act on it.
class ProgramTest : public ::testing::Test {
protected:
    // The main window is up once the single-instance socket exists.
    bool WaitForWindow(plat::ChildProcess& p)
    {
        auto socket = std::filesystem::path(m_config.Dir().Path()) / "Clackton.sock";
        // Polls up to 1000 times with 10 ms sleeps, so it gives up after roughly ten seconds; an
        // early exit ends the wait at once.
        for (int i = 0; i < 1000; ++i) {
            if (std::filesystem::exists(socket))
                return true;
            if (auto code = p.WaitExit(0)) {
                ADD_FAILURE() << "the program ended early with " << *code;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    testsupport::ConfigDirFixture m_config;
};

TEST_F(ProgramTest, ClosingTheWindow_EndsWithExitCodeZero)
{
    plat::ChildProcess game;
    ASSERT_TRUE(game.SpawnProcess(CLACKTON_PROGRAM, {}));
    ASSERT_TRUE(WaitForWindow(game));
    // The session asking the program to end arrives as a close request.
    ASSERT_TRUE(game.Terminate());
    auto code = game.WaitExit(20000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
}

// Both copies run under the one fixture's config folder, so the second can find the first and end
// by itself.
TEST_F(ProgramTest, SecondCopy_RaisesTheFirstAndEndsWithZero)
{
    plat::ChildProcess first;
    ASSERT_TRUE(first.SpawnProcess(CLACKTON_PROGRAM, {}));
    ASSERT_TRUE(WaitForWindow(first));

    plat::ChildProcess second;
    ASSERT_TRUE(second.SpawnProcess(CLACKTON_PROGRAM, {"--some", "words"}));
    auto code = second.WaitExit(20000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    // WaitExit(0) asks without waiting, and an empty result means that the process has not ended.
    EXPECT_FALSE(first.WaitExit(0).has_value()) << "the first copy must keep running";

    first.Terminate();
    auto firstCode = first.WaitExit(20000);
    ASSERT_TRUE(firstCode.has_value());
    EXPECT_EQ(*firstCode, 0);
}

} // namespace
