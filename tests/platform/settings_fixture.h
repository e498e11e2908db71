#pragma once
// The fixture of the registry and INI tests.

#include "platform/settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace settingstest {

// Every test gets its own per-user folder and a store read afresh from it.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { plat::ResetSettingsStore(); }
    void TearDown() override { plat::ResetSettingsStore(); }

    const testsupport::TempDir& Dir() const { return m_config.Dir(); }
    std::string StoreText() const { return Dir().Read("registry.txt"); }
    std::vector<std::string> FilesInDir() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Dir().Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    testsupport::ConfigDirFixture m_config;
};

} // namespace settingstest
