#include "game/core/catalogue.h"

#include "platform/path.h"
#include "platform/settings.h"
#include "tests/support/temp_dir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

class CDPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::ResetSettingsStore();
        std::strcpy(g_CDRoot, "D:");
    }
    void TearDown() override
    {
        plat::SetCdDrive(plat::CdDriveLetter(), "");
        std::strcpy(g_CDRoot, "D:");
        plat::ResetSettingsStore();
    }

    void StoreCDPath(const char* value)
    {
        plat::HKEY key{};
        ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "SOFTWARE\\Quenbury\\Zestra Clackton", &key),
            plat::ERROR_SUCCESS);
        ASSERT_EQ(plat::RegSetValueEx(
                      key, "CDPath", plat::REG_SZ, value, static_cast<plat::DWORD>(std::strlen(value) + 1)),
            plat::ERROR_SUCCESS);
        plat::RegCloseKey(key);
    }

    testsupport::ConfigDirFixture m_config;
};

TEST_F(CDPathTest, Missing_KeepsTheDefaultDrive)
{
    ReadCDPath();
    EXPECT_STREQ(g_CDRoot, "D:");
}

TEST_F(CDPathTest, DriveValue_BecomesTheRootFolder)
{
    StoreCDPath("E:\\");
    ReadCDPath();
    EXPECT_STREQ(g_CDRoot, "E:\\Clackton");
}

TEST_F(CDPathTest, HostFolder_IsMappedAsTheCdDrive)
{
    testsupport::TempDir cd;
    cd.Write("Clackton/volumes/x.rkv", "x");
    StoreCDPath(cd.Path().c_str());
    ReadCDPath();
    EXPECT_STREQ(g_CDRoot, "D:\\Clackton");
    EXPECT_EQ(plat::ToHostPath("D:\\CLACKTON\\Volumes\\X.RKV"), cd.File("Clackton/volumes/x.rkv"));
}

} // namespace
