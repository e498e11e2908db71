/*
 * Loads the module named by CLACKTON_TEST_MODULE through the plat loader and checks what comes
 * back. One parameterized test opens the same file under several spellings, looks up an export and
 * calls it. The plain tests cover the failures, where null results go with a reason text from
 * LastModuleError.
 */
#include "platform/module.h"
#include "platform/path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using AnswerFn = int (*)();

// The test module as the game would name it: the same file with ".dll".
std::string DllSpelling(const std::string& suffix)
{
    std::string path = CLACKTON_TEST_MODULE;
    // Cutting exactly three characters relies on the path ending in ".so": "/m/mod.so" with ".DLL"
    // becomes "/m/mod.DLL".
    return path.substr(0, path.size() - 3) + suffix;
}

struct LoadCase {
    const char* name;
    std::string path;
};

class ModuleLoadTest : public ::testing::TestWithParam<LoadCase> { };

TEST_P(ModuleLoadTest, ExportIsFoundAndCalled)
{
    plat::HMODULE module = plat::LoadModule(GetParam().path);
    ASSERT_NE(module, nullptr) << plat::LastModuleError();
    auto answer = reinterpret_cast<AnswerFn>(plat::FindSymbol(module, "TestModuleAnswer"));
    ASSERT_NE(answer, nullptr) << plat::LastModuleError();
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(plat::FreeModule(module));
}

INSTANTIATE_TEST_SUITE_P(Spellings, ModuleLoadTest,
    ::testing::Values(LoadCase{"HostSo", CLACKTON_TEST_MODULE}, LoadCase{"HostDll", DllSpelling(".dll")},
        LoadCase{"HostUpperDll", DllSpelling(".DLL")},
        LoadCase{"OldFormDll", plat::ToDosPath(DllSpelling(".Dll"))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleTest, MissingFile_FailsWithAReason)
{
    std::string path = CLACKTON_TEST_MODULE;
    // The folder part is kept up to its last slash, so the lookup fails on the file name and not
    // on a missing folder.
    plat::HMODULE module = plat::LoadModule(path.substr(0, path.rfind('/')) + "/no_such_module.dll");
    EXPECT_EQ(module, nullptr);
    EXPECT_FALSE(plat::LastModuleError().empty());
    EXPECT_EQ(plat::LoadModule(""), nullptr);
}

TEST(ModuleTest, MissingSymbol_IsNull)
{
    plat::HMODULE module = plat::LoadModule(CLACKTON_TEST_MODULE);
    ASSERT_NE(module, nullptr) << plat::LastModuleError();
    EXPECT_EQ(plat::FindSymbol(module, "NoSuchExport"), nullptr);
    EXPECT_FALSE(plat::LastModuleError().empty());
    EXPECT_EQ(plat::FindSymbol(module, nullptr), nullptr);
    EXPECT_TRUE(plat::FreeModule(module));
    EXPECT_FALSE(plat::FreeModule(nullptr));
}

} // namespace
