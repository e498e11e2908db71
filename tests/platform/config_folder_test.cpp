// A per-user folder that cannot be written: the program still runs, without
// saved settings or the check for a running copy, and says so once.
#include "platform/instance.h"
#include "platform/settings.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the start-up calls against a folder named by CLACKTON_CONFIG_DIR and checks what each call
// answers and what reaches stderr. RunIn makes the instance and settings calls in a fixed order
// and gathers the answers in a StartRun, which the tests then compare. The parameterized test gets
// its folder from a FolderCase, made inside the fixture's scratch folder; the last test passes a
// plain writable one. The settings store outlives a single run, so it is reset before and after.
constexpr const char* kWarning = "settings will not be saved, and the check for a running copy is off";

// Matches do not overlap, since each search resumes after the last match. The part must not be
// empty, or the position would never advance.
std::size_t CountOf(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// What the program does at start and while it runs: the instance check,
// then settings writes. Answers what the layer printed on stderr.
struct StartRun {
    // The first two values start as the opposite of what both tests expect, so an answer that was
    // never stored fails the check.
    bool locked = false;
    bool otherCopy = true;
    bool listening = false;
    plat::LONG created = -1;
    plat::LONG set = -1;
    plat::LONG setAgain = -1;
    std::string stderrText;
};

StartRun RunIn(const std::string& folder)
{
    // Set before the reset, so the store starts afresh with this folder, and held until the
    // function returns, past the last reset.
    testsupport::ScopedEnv config("CLACKTON_CONFIG_DIR", folder);
    plat::ResetSettingsStore();
    StartRun r;
    ::testing::internal::CaptureStderr();
    r.locked = plat::instance::AcquireLock("ClacktonLock", 0);
    r.otherCopy = plat::instance::RaiseRunningCopy("Clackton");
    plat::instance::ReleaseLock("ClacktonLock");
    r.listening = plat::instance::Listen("Clackton");
    plat::HKEY key{};
    r.created = plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "Software\\Clackton", &key);
    plat::DWORD volume = 80;
    r.set = plat::RegSetValueEx(plat::HKEY_CURRENT_USER, "Volume", plat::REG_DWORD, &volume, sizeof volume);
    // The same write again: a warning printed for each failed write would be counted more than
    // once.
    r.setAgain
        = plat::RegSetValueEx(plat::HKEY_CURRENT_USER, "Volume", plat::REG_DWORD, &volume, sizeof volume);
    // The capture ends before the clean-up calls, so nothing they print is counted.
    r.stderrText = ::testing::internal::GetCapturedStderr();
    plat::instance::StopListening();
    plat::ResetSettingsStore();
    return r;
}

struct FolderCase {
    const char* name;
    // Makes the folder inside the scratch folder; answers its path, or ""
    // when this machine cannot make it unwritable.
    std::function<std::string(const testsupport::TempDir&)> make;
};

class UnwritableConfigFolder : public ::testing::TestWithParam<FolderCase> {
protected:
    testsupport::TempDir m_scratch;
};

TEST_P(UnwritableConfigFolder, ProgramRunsWithoutTheCheckAndSaysSoOnce)
{
    std::string folder = GetParam().make(m_scratch);
    if (folder.empty())
        GTEST_SKIP() << "permissions do not stop this user's writes (root)";
    StartRun r = RunIn(folder);
    // An unwritable folder must look like the only copy running: the lock is granted and no other
    // copy is found, while listening fails.
    EXPECT_TRUE(r.locked);
    EXPECT_FALSE(r.otherCopy);
    EXPECT_FALSE(r.listening);
    EXPECT_EQ(r.created, plat::ERROR_WRITE_FAULT);
    EXPECT_EQ(r.set, plat::ERROR_WRITE_FAULT);
    EXPECT_EQ(r.setAgain, plat::ERROR_WRITE_FAULT);
    EXPECT_EQ(CountOf(r.stderrText, kWarning), 1u) << r.stderrText;
    EXPECT_NE(r.stderrText.find(folder), std::string::npos) << r.stderrText;

    // Failed writes leave nothing behind: the store reads as empty.
    testsupport::ScopedEnv config("CLACKTON_CONFIG_DIR", folder);
    plat::HKEY key{};
    EXPECT_EQ(
        plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, "Software\\Clackton", &key), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(plat::RegQueryValueEx(plat::HKEY_CURRENT_USER, "Volume", nullptr, nullptr, nullptr),
        plat::ERROR_FILE_NOT_FOUND);
    plat::ResetSettingsStore();
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableConfigFolder,
    ::testing::Values(FolderCase{"UnderARegularFile",
                          [](const testsupport::TempDir& t) {
                              // A regular file stands where the parent folder would be, so the
                              // path cannot be created even by root, and this case needs no probe.
                              t.Write("file", "not a folder");
                              return t.File("file/clackton");
                          }},
        FolderCase{"ReadOnly",
            [](const testsupport::TempDir& t) {
                std::string dir = t.File("readonly");
                fs::create_directory(dir);
                fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
                // Root writes through permissions: this case means nothing there.
                if (std::ofstream(dir + "/probe")) {
                    fs::remove(dir + "/probe");
                    return std::string();
                }
                return dir;
            }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WritableConfigFolder, ProgramHasTheCheckAndSavesWithoutAWord)
{
    testsupport::TempDir folder;
    StartRun r = RunIn(folder.Path());
    EXPECT_TRUE(r.locked);
    EXPECT_FALSE(r.otherCopy);
    EXPECT_TRUE(r.listening);
    EXPECT_EQ(r.created, plat::ERROR_SUCCESS);
    EXPECT_EQ(r.set, plat::ERROR_SUCCESS);
    EXPECT_EQ(r.stderrText, "");
    // The lock file is still in the folder after ReleaseLock.
    EXPECT_TRUE(fs::exists(folder.File("ClacktonLock.lock")));
    EXPECT_NE(folder.Read("registry.txt").find("Volume"), std::string::npos);
}

} // namespace
