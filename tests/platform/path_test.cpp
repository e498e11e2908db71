/*
 * Checks the translation between old drive-letter paths and host paths on a real folder tree. The
 * fixture builds the tree, enters its Data folder and maps drive D, and the table cases and single
 * tests then resolve names against that state. The last tests need no tree and cover the reverse
 * translation and the program's own folder.
 */
#include "platform/path.h"

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Replace(std::string text, const std::string& key, const std::string& value)
{
    // The search resumes after the inserted value, so a value that contains the key is not
    // expanded again. The key must not be empty, since an empty one matches at every position and
    // the loop would not end.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// A small tree with names in several cases, the current directory at its
// Data folder and the CD drive mapped to its cd folder. Everything the tests
// change process-wide is put back afterwards.
class PathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the first SetCurrentDir, because TearDown has nothing else to go back to.
        m_savedDir = plat::GetCurrentDir();
        m_dir.Write("Data/Sub/File.TXT", "x");
        // Three names that differ only in case can sit side by side only on a case-sensitive file
        // system, which these tests therefore need.
        m_dir.Write("dup/aBc", "mixed");
        m_dir.Write("dup/ABC", "upper");
        m_dir.Write("dup/abc", "lower");
        m_dir.Write("cd/movies/intro.avi", "m");
        m_dos = plat::ToDosPath(m_dir.Path());
        ASSERT_TRUE(plat::SetCurrentDir(m_dos + "\\Data"));
        plat::SetCdDrive('D', m_dir.File("cd"));
    }
    void TearDown() override
    {
        plat::SetCdDrive('D', "");
        // This runs before m_dir is destroyed, so the process has already left the temporary
        // folder by then.
        EXPECT_TRUE(plat::SetCurrentDir(m_savedDir));
    }
    // {T} is the fixture's folder in the old form, {H} on the host, {R} the
    // old form without its drive.
    std::string Expand(const std::string& text) const
    {
        std::string out = Replace(text, "{T}", m_dos);
        // Dropping the two characters of "C:" leaves a path that starts with a backslash, as in
        // "\tmp\x" from "C:\tmp\x".
        out = Replace(out, "{R}", m_dos.substr(2));
        return Replace(out, "{H}", m_dir.Path());
    }

    testsupport::TempDir m_dir;
    std::string m_dos;
    std::string m_savedDir;
};

struct MappingCase {
    const char* name;
    const char* input;
    const char* expected;
};

class PathMapping : public PathTest, public ::testing::WithParamInterface<MappingCase> { };

TEST_P(PathMapping, MapsToHost)
{
    const MappingCase& c = GetParam();
    EXPECT_EQ(plat::ToHostPath(Expand(c.input)), Expand(c.expected)) << c.input;
}

// An empty expected string means the path is refused. Relative rows start from the Data folder:
// "..\dup\..\DATA" climbs to the tree's root, enters and leaves dup, then finds Data. On the CD
// drive ".." stops at the mapped folder, so "D:\..\..\movies" still ends in cd/movies.
const MappingCase kMappings[] = {
    {"DriveRoot_IsHostRoot", "C:\\", "/"},
    {"LowerCaseDrive_IsHostRoot", "c:\\", "/"},
    {"Backslashes_BecomeSlashes", "{T}\\Data\\Sub\\File.TXT", "{H}/Data/Sub/File.TXT"},
    {"MixedCase_FindsFileAndFolders", "{T}\\DATA\\sub\\file.txt", "{H}/Data/Sub/File.TXT"},
    {"ForwardSlashes_AreSeparators", "{T}/data/SUB/file.Txt", "{H}/Data/Sub/File.TXT"},
    {"DoubledSeparators_Collapse", "{T}\\\\data\\\\sub\\", "{H}/Data/Sub"},
    {"MissingFile_KeepsItsCase", "{T}\\data\\NewFile.Dat", "{H}/Data/NewFile.Dat"},
    {"BelowMissingFolder_KeepsCase", "{T}\\Nope\\SUB", "{H}/Nope/SUB"},
    {"ExactMatch_WinsOverOtherCases", "{T}\\dup\\abc", "{H}/dup/abc"},
    {"DotAndDotDot_Fold", "{T}\\Data\\Sub\\..\\.\\sub\\", "{H}/Data/Sub"},
    {"DotDotAtRoot_StaysAtRoot", "C:\\..\\..\\.", "/"},
    {"DriveRelative_UsesCurrentDrive", "{R}\\data", "{H}/Data"},
    {"Relative_JoinsCurrentDir", "sub\\file.txt", "{H}/Data/Sub/File.TXT"},
    {"RelativeDotDot_LeavesCurrentDir", "..\\dup\\..\\DATA", "{H}/Data"},
    {"DriveWithoutSlash_IsRelative", "C:sub", "{H}/Data/Sub"},
    {"CdDrive_MapsToItsFolder", "D:\\MOVIES\\Intro.AVI", "{H}/cd/movies/intro.avi"},
    {"CdDriveRoot_IsItsFolder", "d:\\", "{H}/cd"},
    {"CdDotDot_StaysInsideItsFolder", "D:\\..\\..\\movies", "{H}/cd/movies"},
    {"OtherDrive_Fails", "E:\\Data", ""},
    {"Empty_Fails", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, PathMapping, ::testing::ValuesIn(kMappings),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathTest, SeveralCaseMatches_PickFirstBytewise)
{
    // Every case variant but the lower-case one, in folders of their own: the
    // host lists them in an order of its own, which must not matter.
    for (std::string stem : {"abc", "klm", "rst", "xyz"}) {
        // Each bit of the mask raises one letter, so 5 turns "abc" into "AbC". Starting at 1
        // leaves out the all-lower spelling, which would otherwise win as an exact match.
        for (int mask = 1; mask < 8; ++mask) {
            std::string name = stem;
            for (int i = 0; i < 3; ++i) {
                if (mask & (1 << i))
                    name[i] = static_cast<char>(name[i] - 'a' + 'A');
            }
            m_dir.Write("many/" + stem + "/" + name, name);
        }
        std::string upper = stem;
        for (char& c : upper)
            c = static_cast<char>(c - 'a' + 'A');
        // Capitals sort before small letters bytewise, so of the seven variants "ABC" comes first.
        EXPECT_EQ(plat::ToHostPath(m_dos + "\\many\\" + stem + "\\" + stem),
            m_dir.File("many/" + stem + "/" + upper));
    }
}

TEST_F(PathTest, UnmappedCdDrive_Fails)
{
    plat::SetCdDrive('D', "");
    EXPECT_EQ(plat::ToHostPath("D:\\movies"), "");
    // There is a single CD drive: mapping E takes the place of D, and D then fails to resolve.
    plat::SetCdDrive('E', m_dir.File("cd"));
    EXPECT_EQ(plat::CdDriveLetter(), 'E');
    EXPECT_EQ(plat::ToHostPath("e:\\movies"), m_dir.File("cd/movies"));
    EXPECT_EQ(plat::ToHostPath("D:\\movies"), "");
    plat::SetCdDrive('D', "");
    EXPECT_EQ(plat::CdDriveLetter(), 'D');
}

TEST_F(PathTest, NulOrOverlongInput_Refused)
{
    // The explicit length keeps the NUL inside the string; without it the text would end at
    // "C:\tmp", a valid path.
    EXPECT_EQ(plat::ToHostPath(std::string("C:\\tmp\0x", 8)), "");
    EXPECT_EQ(plat::FullPath(std::string("C:\\tmp\0x", 8)), "");
    EXPECT_FALSE(plat::SetCurrentDir(std::string("C:\\\0", 4)));
    // Three characters of "C:\" and 4093 letters make 4096, the longest input accepted; one more
    // letter is refused.
    std::string longest = "C:\\" + std::string(4093, 'a');
    EXPECT_EQ(plat::ToHostPath(longest), "/" + std::string(4093, 'a'));
    EXPECT_EQ(plat::ToHostPath(longest + "a"), "");
    // Bytes other than NUL and the separators are ordinary name bytes.
    EXPECT_EQ(plat::ToHostPath("C:\\a:b\\\xE9*?"), "/a:b/\xE9*?");
}

TEST_F(PathTest, SetCurrentDir_KeepsOnDiskCaseAndMovesProcess)
{
    ASSERT_TRUE(plat::SetCurrentDir(m_dos + "\\DATA\\sub"));
    EXPECT_EQ(plat::GetCurrentDir(), m_dos + "\\Data\\Sub");
    EXPECT_EQ(fs::current_path(), fs::path(m_dir.File("Data/Sub")));
    // Zero asks for the current drive. Drive D answers empty although it is mapped, because the
    // current directory is not on it.
    EXPECT_EQ(plat::GetDriveCurrentDir(0), m_dos + "\\Data\\Sub");
    EXPECT_EQ(plat::GetDriveCurrentDir('c'), m_dos + "\\Data\\Sub");
    EXPECT_EQ(plat::GetDriveCurrentDir('D'), "");
    ASSERT_TRUE(plat::SetCurrentDir(".."));
    EXPECT_EQ(plat::GetCurrentDir(), m_dos + "\\Data");
}

TEST_F(PathTest, SetCurrentDir_RefusesFilesAndMissingFolders)
{
    EXPECT_FALSE(plat::SetCurrentDir(m_dos + "\\Data\\Sub\\File.TXT"));
    EXPECT_FALSE(plat::SetCurrentDir(m_dos + "\\Missing"));
    EXPECT_FALSE(plat::SetCurrentDir("E:\\"));
    // A refused change leaves the current directory as it was.
    EXPECT_EQ(plat::GetCurrentDir(), m_dos + "\\Data");
}

TEST_F(PathTest, CurrentDirOnCdDrive_CarriesRelativePaths)
{
    ASSERT_TRUE(plat::SetCurrentDir("d:\\Movies"));
    EXPECT_EQ(plat::GetCurrentDir(), "D:\\movies");
    EXPECT_EQ(plat::GetDriveCurrentDir('d'), "D:\\movies");
    EXPECT_EQ(plat::GetDriveCurrentDir('C'), "");
    EXPECT_EQ(plat::ToHostPath("INTRO.AVI"), m_dir.File("cd/movies/intro.avi"));
    // A leading backslash without a drive means the root of the current drive, which is now D, so
    // the path lands in the cd folder.
    EXPECT_EQ(plat::ToHostPath("\\x"), m_dir.File("cd/x"));
    // Only one current directory is kept: another drive starts at its root.
    EXPECT_EQ(plat::ToHostPath("C:tmp"), "/tmp");
}

TEST_F(PathTest, FullPath_FoldsWithoutTouchingDisk)
{
    // No folder x exists, yet "x\.." folds away because the work is done on the text alone. For
    // the same reason the unmapped drive E below still gets an answer.
    EXPECT_EQ(plat::FullPath("x\\..\\Sub\\NEW.txt"), m_dos + "\\Data\\Sub\\NEW.txt");
    EXPECT_EQ(plat::FullPath("\\a/b"), "C:\\a\\b");
    EXPECT_EQ(plat::FullPath("e:\\q\\..\\.."), "E:\\");
}

TEST(PathDos, HostPaths_BecomeDriveC)
{
    EXPECT_EQ(plat::ToDosPath("/"), "C:\\");
    EXPECT_EQ(plat::ToDosPath("/work//build/game/"), "C:\\work\\build\\game");
    // A backslash is a name byte on the host; it has no old form.
    EXPECT_EQ(plat::ToDosPath("/a\\b"), "");
    EXPECT_EQ(plat::ToDosPath(""), "");
}

TEST(PathProgram, ProgramDir_IsExecutableFolder)
{
    // The expected folder is read from the Linux link to the running executable, independently of
    // the code under test.
    fs::path exe = fs::read_symlink("/proc/self/exe");
    std::string expected = "C:" + exe.parent_path().string();
    for (char& c : expected) {
        if (c == '/')
            c = '\\';
    }
    EXPECT_EQ(plat::ProgramDir(), expected);
    EXPECT_EQ(plat::ModuleFileName(), expected + "\\Clackton.exe");
}

TEST(PathProgram, OverriddenProgramDir_CarriesModuleName)
{
    testsupport::TempDir dir;
    plat::SetProgramHostDir(dir.Path());
    std::string dos = plat::ToDosPath(dir.Path());
    EXPECT_EQ(plat::ProgramDir(), dos);
    EXPECT_EQ(plat::ModuleFileName(), dos + "\\Clackton.exe");
    // No such file was created in the folder, so the name passes through with its case unchanged.
    EXPECT_EQ(plat::ToHostPath(plat::ModuleFileName()), dir.File("Clackton.exe"));
    // An empty folder ends the override, which would otherwise stay in force for later tests. The
    // checks above are EXPECTs, so a failed one still reaches this line.
    plat::SetProgramHostDir("");
    EXPECT_NE(plat::ProgramDir(), dos);
}

} // namespace
