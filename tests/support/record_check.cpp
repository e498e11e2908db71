// Every suite over the core: a test must leave the match record's host
// services as the program has them. A fixture that points a service at a
// fake and forgets to restore it (through ResetMatch) fails here, in the
// test that left it, not later in whichever test runs next.
#include "game/core/hostservices.h"
#include "game/core/poolmatch.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class HostServicesCheck : public testing::EmptyTestEventListener {
public:
    void OnTestEnd(const testing::TestInfo&) override
    {
        PoolMatch expected = g_Match;
        FillHostServices(expected);
        EXPECT_EQ(std::memcmp(&expected, &g_Match, sizeof g_Match), 0)
            << "the test left a host service of g_Match changed: restore the record through ResetMatch()";
    }
};

class HostServicesCheckInstaller : public testing::Environment {
public:
    void SetUp() override
    {
        if (!s_installed)
            testing::UnitTest::GetInstance()->listeners().Append(new HostServicesCheck);
        s_installed = true;
    }

private:
    static inline bool s_installed = false;
};

const testing::Environment* const s_environment
    = testing::AddGlobalTestEnvironment(new HostServicesCheckInstaller);

} // namespace
