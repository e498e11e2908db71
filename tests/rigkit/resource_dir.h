#pragma once
// A fixture for the shared resources' readers: the name registry set up and
// a fresh temporary folder as the current directory, where the writers put
// their files.

#include "platform/path.h"
#include "rigkit/names.h"
#include "rigkit/resource.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

class ResourceDirTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RKNameTable::Init(10, 256, 16));
        m_oldDir = plat::GetCurrentDir();
        ASSERT_TRUE(plat::SetCurrentDir(plat::ToDosPath(m_dir.Path())));
    }
    void TearDown() override
    {
        // A failed test must not leave its resources listed for the next one.
        g_RKResources = nullptr;
        RKNameTable::Shutdown();
        plat::SetCurrentDir(m_oldDir);
    }
    std::string HostPath(const std::string& name) const { return m_dir.File(name); }

    testsupport::TempDir m_dir;
    std::string m_oldDir;
};
