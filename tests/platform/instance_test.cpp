#include "platform/instance.h"
#include "platform/process.h"
#include "platform/window.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int kPeerRaised = 7;
constexpr std::uint32_t kPeerPatienceMs = 10000;

// Each test has its own per-user folder (inherited by the peers it starts).
class InstanceTest : public ::testing::Test {
protected:
    void TearDown() override { plat::instance::StopListening(); }

    // Starts a second copy listening for className (and holding lockName).
    void StartPeer(plat::ChildProcess& peer, const std::string& className, const std::string& lockName = "")
    {
        std::vector<std::string> args{className};
        if (!lockName.empty())
            args.push_back(lockName);
        ASSERT_TRUE(peer.SpawnProcess(CLACKTON_INSTANCE_PEER, args));
        auto line = peer.ReadLine(kPeerPatienceMs);
        ASSERT_TRUE(line.has_value()) << "peer exited with " << peer.WaitExit(kPeerPatienceMs).value_or(-1);
        ASSERT_EQ(*line, "ready");
    }

    // Raises this process from a second thread while the test pumps, as the
    // message loop would.
    static bool RaiseSelf(const char* className)
    {
        auto raised
            = std::async(std::launch::async, [=] { return plat::instance::RaiseRunningCopy(className); });
        bool seen = false;
        auto end = std::chrono::steady_clock::now() + 5s;
        while (!seen && std::chrono::steady_clock::now() < end) {
            seen = plat::instance::PollRaiseRequest();
            if (!seen)
                std::this_thread::sleep_for(1ms);
        }
        return raised.get() && seen;
    }

    testsupport::ConfigDirFixture m_config;
};

TEST_F(InstanceTest, RunningPeer_IsRaisedAndReleasesItsLock)
{
    plat::ChildProcess peer;
    ASSERT_NO_FATAL_FAILURE(StartPeer(peer, "Clackton", "ClacktonLock"));

    // The copy that starts second waits for the lock and gives up.
    EXPECT_FALSE(plat::instance::AcquireLock("ClacktonLock", 100));

    EXPECT_TRUE(plat::instance::RaiseRunningCopy("Clackton"));
    EXPECT_EQ(peer.WaitExit(kPeerPatienceMs), kPeerRaised);
    // The holder's end frees the lock.
    EXPECT_TRUE(plat::instance::AcquireLock("ClacktonLock", kPeerPatienceMs));
    plat::instance::ReleaseLock("ClacktonLock");
}

TEST_F(InstanceTest, NoPeer_RaiseAnswersFalse)
{
    EXPECT_FALSE(plat::instance::RaiseRunningCopy("Clackton"));
    EXPECT_FALSE(plat::instance::PollRaiseRequest());
}

TEST_F(InstanceTest, Lock_IsReentrantWithinTheProcess)
{
    ASSERT_TRUE(plat::instance::AcquireLock("Solo", 0));
    EXPECT_TRUE(plat::instance::AcquireLock("Solo", 0));
    plat::instance::ReleaseLock("Solo");
    plat::instance::ReleaseLock("Solo");
    // Releasing a lock not held does nothing.
    plat::instance::ReleaseLock("Solo");
    plat::instance::ReleaseLock("NeverTaken");
    EXPECT_TRUE(plat::instance::AcquireLock("Solo", 0));
    plat::instance::ReleaseLock("Solo");
}

TEST_F(InstanceTest, LivePeer_KeepsItsNameAndIsNotRaisedByTheProbe)
{
    plat::ChildProcess peer;
    ASSERT_NO_FATAL_FAILURE(StartPeer(peer, "Clackton"));
    EXPECT_FALSE(plat::instance::Listen("Clackton"));
    // Finding the name taken must not have counted as a raise request.
    EXPECT_FALSE(peer.WaitExit(50).has_value());
    EXPECT_TRUE(plat::instance::RaiseRunningCopy("Clackton"));
    EXPECT_EQ(peer.WaitExit(kPeerPatienceMs), kPeerRaised);
}

TEST_F(InstanceTest, StaleSocketOfADeadCopy_IsTakenOver)
{
    plat::ChildProcess peer;
    ASSERT_NO_FATAL_FAILURE(StartPeer(peer, "Clackton"));
    // Killed outright, it leaves its socket file behind.
    peer.Kill();
    ASSERT_TRUE(std::filesystem::exists(m_config.Dir().File("Clackton.sock")));
    EXPECT_FALSE(plat::instance::RaiseRunningCopy("Clackton"));

    ASSERT_TRUE(plat::instance::Listen("Clackton"));
    EXPECT_TRUE(RaiseSelf("Clackton"));
    plat::instance::StopListening();
    EXPECT_FALSE(std::filesystem::exists(m_config.Dir().File("Clackton.sock")));
}

TEST_F(InstanceTest, RaiseRequests_AreCountedOneEach)
{
    ASSERT_TRUE(plat::instance::Listen("Clackton"));
    EXPECT_TRUE(RaiseSelf("Clackton"));
    EXPECT_TRUE(RaiseSelf("Clackton"));
    EXPECT_FALSE(plat::instance::PollRaiseRequest());
    // A later name replaces the earlier one.
    ASSERT_TRUE(plat::instance::Listen("Other"));
    EXPECT_FALSE(plat::instance::RaiseRunningCopy("Clackton"));
    EXPECT_TRUE(RaiseSelf("Other"));
}

// An idle pump leaves the socket alone: the listener accepts and reads only
// when a peer knocks.
TEST_F(InstanceTest, IdlePump_MakesNoSocketCalls)
{
    plat::ResetWindowsForTest();
    ASSERT_TRUE(plat::instance::Listen("Clackton"));
    const std::uint64_t before = plat::instance::SocketCallsForTest();
    for (int i = 0; i < 20; ++i) {
        plat::Msg m;
        EXPECT_FALSE(plat::PeekMessage(&m, true));
        EXPECT_FALSE(plat::WaitMessageTimeout(5));
    }
    EXPECT_EQ(plat::instance::SocketCallsForTest(), before);
    EXPECT_TRUE(RaiseSelf("Clackton"));
    EXPECT_GT(plat::instance::SocketCallsForTest(), before);
}

// A socket path too long for a socket file falls back to an abstract socket.
TEST_F(InstanceTest, LongestName_WorksThroughAnAbstractSocket)
{
    std::string folder = m_config.Dir().File(std::string(60, 'f'));
    testsupport::ScopedEnv config("CLACKTON_CONFIG_DIR", folder);
    std::string name(64, 'N');
    ASSERT_GE(folder.size() + name.size(), 108u);
    ASSERT_TRUE(plat::instance::Listen(name.c_str()));
    EXPECT_TRUE(RaiseSelf(name.c_str()));
}

struct BadName {
    const char* label;
    std::string name;
};

class InstanceBadNameTest : public InstanceTest, public ::testing::WithParamInterface<BadName> { };

TEST_P(InstanceBadNameTest, NameIsRefused)
{
    const char* name = GetParam().name.c_str();
    EXPECT_FALSE(plat::instance::AcquireLock(name, 0));
    EXPECT_FALSE(plat::instance::Listen(name));
    EXPECT_FALSE(plat::instance::RaiseRunningCopy(name));
}

INSTANTIATE_TEST_SUITE_P(Names, InstanceBadNameTest,
    ::testing::Values(BadName{"Empty", ""}, BadName{"Slash", "../escape"}, BadName{"Tab", "tab\tname"},
        BadName{"Delete", "del\x7F"}, BadName{"TooLong", std::string(65, 'N')}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(InstanceTest, NullName_IsRefused)
{
    EXPECT_FALSE(plat::instance::AcquireLock(nullptr, 0));
    EXPECT_FALSE(plat::instance::Listen(nullptr));
    EXPECT_FALSE(plat::instance::RaiseRunningCopy(nullptr));
}

} // namespace
