/*
 * Lists a small temporary folder through RKNameTable and compares the names and their order. A
 * listing stands in the table until ClearDirectory, and a further call answers null while one
 * stands, so a new listing needs a clear first. The parameterised cases cover flags and patterns;
 * the other tests cover path spelling, the standing listing and drive roots.
 */
#include "rigkit/dirlist.h"

#include "platform/path.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Copies a null-terminated array. A null array gives an empty vector, which is how the case with
// no matches can compare against {}.
std::vector<std::string> ToVector(const char** names)
{
    std::vector<std::string> out;
    for (const char** n = names; n != nullptr && *n != nullptr; ++n)
        out.emplace_back(*n);
    return out;
}

class DirListTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RKNameTable::Init(10, 256, 16));
        std::filesystem::create_directories(m_dir.File("Beta"));
        std::filesystem::create_directories(m_dir.File("alpha"));
        // A folder whose name begins with a dot; no expected listing contains it.
        std::filesystem::create_directories(m_dir.File(".hidden"));
        // Created out of order, so the expected order cannot simply be that of creation.
        for (const char* name : {"b.doc", "a.txt", "readme", "c.TXT"})
            m_dir.Write(name, "x");
    }
    void TearDown() override
    {
        // The listing is cleared while the table still exists.
        RKNameTable::ClearDirectory();
        RKNameTable::Shutdown();
    }
    std::string Folder() const { return plat::ToDosPath(m_dir.Path()); }

    testsupport::TempDir m_dir;
};

struct ListCase {
    const char* name;
    const char* pattern;
    std::uint32_t flags;
    std::vector<std::string> names;
};

class DirListOrder : public DirListTest, public testing::WithParamInterface<ListCase> { };

TEST_P(DirListOrder, Names)
{
    const ListCase& c = GetParam();
    EXPECT_EQ(ToVector(RKNameTable::ListDirectory(Folder().c_str(), c.pattern, c.flags)), c.names);
}

// In these cases 0x01 adds folders, 0x10 sorts by name and 0x20 by extension. Case is ignored:
// alpha comes before Beta, and c.TXT sorts with a.txt. With 0x21, readme has no extension and
// leads the files, then .doc, then .txt.
const ListCase kListCases[] = {
    {"FilesOnly_SearchOrder", nullptr, 0, {"a.txt", "b.doc", "c.TXT", "readme"}},
    {"Folders_UpThenFoldersThenFiles", nullptr, 0x01,
        {"<..>", "<alpha>", "<Beta>", "a.txt", "b.doc", "c.TXT", "readme"}},
    {"Pattern_FiltersFilesNotFolders", "*.txt", 0x01, {"<..>", "<alpha>", "<Beta>", "a.txt", "c.TXT"}},
    {"SortByName_FoldersFirstUpFirst", nullptr, 0x11,
        {"<..>", "<alpha>", "<Beta>", "a.txt", "b.doc", "c.TXT", "readme"}},
    // "<..>" has an extension (".>"), the other folders none.
    {"SortByExtension_NoneFirstThenExtensionThenName", nullptr, 0x21,
        {"<alpha>", "<Beta>", "<..>", "readme", "b.doc", "a.txt", "c.TXT"}},
    {"BothSortFlags_ExtensionWins", nullptr, 0x31,
        {"<alpha>", "<Beta>", "<..>", "readme", "b.doc", "a.txt", "c.TXT"}},
    {"NothingMatches_Null", "*.wav", 0, {}},
};

INSTANTIATE_TEST_SUITE_P(DirList, DirListOrder, testing::ValuesIn(kListCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirListTest, FolderWithTrailingBackslash_SameListing)
{
    const std::string folder = Folder() + "\\";
    EXPECT_EQ(
        ToVector(RKNameTable::ListDirectory(folder.c_str(), "*.doc", 0)), std::vector<std::string>{"b.doc"});
}

TEST_F(DirListTest, StandingListing_SecondCallNullUntilCleared)
{
    const char** first = RKNameTable::ListDirectory(Folder().c_str(), nullptr, 0x01);
    ASSERT_NE(first, nullptr);
    // The names live in the registry under the listing's type, in entry order.
    EXPECT_STREQ(RKNameTable::GetName(kRKNamesDirectory, 1), "<..>");
    EXPECT_EQ(RKNameTable::ListDirectory(Folder().c_str(), nullptr, 0), nullptr);
    RKNameTable::ClearDirectory();
    EXPECT_EQ(RKNameTable::GetName(kRKNamesDirectory, 1), nullptr);
    EXPECT_EQ(ToVector(RKNameTable::ListDirectory(Folder().c_str(), "*.doc", 0)),
        std::vector<std::string>{"b.doc"});
}

TEST_F(DirListTest, DriveRoot_NoUpEntry)
{
    for (const char* root : {"C:\\", "c:"}) {
        // The pattern filters files but not folders, so the root needs at least one folder for
        // names[0] to exist.
        const std::vector<std::string> names = ToVector(RKNameTable::ListDirectory(root, "*.none", 0x01));
        ASSERT_FALSE(names.empty()) << root;
        EXPECT_NE(names[0], "<..>") << root;
        // Without this the second root would get null and fail the check for an empty list.
        RKNameTable::ClearDirectory();
    }
}

} // namespace
