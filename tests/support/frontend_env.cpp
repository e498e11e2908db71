// Suites that test the core with the program's own front end: installed
// once, before the first test, as the program installs it at start-up.
#include "game/app/frontendsetup.h"

#include <gtest/gtest.h>

namespace {

class FrontEndEnvironment : public testing::Environment {
public:
    void SetUp() override { InstallFrontEnd(); }
};

const testing::Environment* const s_environment = testing::AddGlobalTestEnvironment(new FrontEndEnvironment);

} // namespace
