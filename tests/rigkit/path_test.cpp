/*
 * Checks command-line splitting, changing the current directory, and the building, splitting and
 * relating of DOS paths. Most tests are tables: a row holds the input and the expected answer, and
 * its name becomes the name of the test. Two kinds of state outlive a call and get tests of their
 * own: the words kept by the last split, and the current directory of the process.
 * SetCurrentDirTest moves the latter into a temporary folder and puts it back, and the path tests
 * that depend on it reuse that fixture.
 */
#include "rigkit/path.h"

#include "platform/path.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// -- RKSplitCommandLine -----------------------------------------------------

struct SplitCase {
    const char* name;
    // A null here is passed on as a null pointer, which is a different input from the empty line.
    const char* line;
    std::vector<std::string> words;
};

class SplitCommandLine : public testing::TestWithParam<SplitCase> { };

TEST_P(SplitCommandLine, Words)
{
    const SplitCase& c = GetParam();
    // The words must outlive the line they came from.
    std::string line = c.line != nullptr ? c.line : "";
    const int count = RKSplitCommandLine(c.line != nullptr ? line.c_str() : nullptr);
    // Words that merely pointed into the line would now read as X, so the comparison below passes
    // only if the splitter made copies.
    std::fill(line.begin(), line.end(), 'X');

    // Fatal, because the loop below uses count to index the expected words.
    ASSERT_EQ(count, static_cast<int>(c.words.size()));
    EXPECT_EQ(RKGetArgCount(), count);
    const char* const* args = RKGetArgs();
    ASSERT_NE(args, nullptr);
    for (int i = 0; i < count; ++i) {
        ASSERT_NE(args[i], nullptr) << "word " << i;
        EXPECT_EQ(std::string(args[i]), c.words[i]) << "word " << i;
    }
    // The array ends with a null pointer, as argv does. With no words that pointer is the first
    // element, so the array itself is still not null.
    EXPECT_EQ(args[count], nullptr);
}

// A blank ends a word only outside quotes, and a quote switches that state without ending the
// word: ab"c d"ef g gives "abc def" and "g". Runs of blanks yield no empty words, but a pair of
// quotes with nothing between them does.
const SplitCase kSplitCases[] = {
    {"Null_NoWords", nullptr, {}},
    {"Empty_NoWords", "", {}},
    {"OnlyBlanks_NoWords", "    ", {}},
    {"OneWord_Itself", "-nosound", {"-nosound"}},
    {"RunsOfBlanks_OneSeparator", "  a   bc  d ", {"a", "bc", "d"}},
    {"Tab_NoSeparator", "a\tb c", {"a\tb", "c"}},
    {"QuotedPath_KeepsBlanks", "\"C:\\Program Files\\x.ini\" -w", {"C:\\Program Files\\x.ini", "-w"}},
    {"QuoteInsideWord_WordGoesOn", "ab\"c d\"ef g", {"abc def", "g"}},
    {"AdjacentQuotedParts_OneWord", "\"a b\"\"c\"", {"a bc"}},
    {"EmptyQuotes_EmptyWord", "a \"\" b", {"a", "", "b"}},
    {"UnterminatedQuote_RunsToEnd", "a \"b  c ", {"a", "b  c "}},
    {"LoneQuote_EmptyWord", "\"", {""}},
};

// GoogleTest builds test names from these, so a row's name must be unique in its table and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SplitCommandLine, testing::ValuesIn(kSplitCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitCommandLineState, NextSplit_ReplacesWords)
{
    // Three words first and one afterwards: if the old array were reused without a new end mark,
    // element 1 would still be "two".
    ASSERT_EQ(RKSplitCommandLine("one two three"), 3);
    ASSERT_EQ(RKSplitCommandLine("four"), 1);
    EXPECT_EQ(RKGetArgCount(), 1);
    EXPECT_STREQ(RKGetArgs()[0], "four");
    EXPECT_EQ(RKGetArgs()[1], nullptr);

    // Splitting a kept word reads it before the old words go.
    ASSERT_EQ(RKSplitCommandLine("x \"y z\""), 2);
    ASSERT_EQ(RKSplitCommandLine(RKGetArgs()[1]), 2);
    EXPECT_STREQ(RKGetArgs()[0], "y");
    EXPECT_STREQ(RKGetArgs()[1], "z");

    ASSERT_EQ(RKSplitCommandLine(nullptr), 0);
    EXPECT_EQ(RKGetArgCount(), 0);
    ASSERT_NE(RKGetArgs(), nullptr);
    EXPECT_EQ(RKGetArgs()[0], nullptr);
}

// -- RKSetCurrentDir --------------------------------------------------------

// Each case starts in the temporary folder; the test's own current directory
// comes back afterwards.
class SetCurrentDirTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare paths as text. Resolving symbolic links first avoids a second spelling
        // of the same folder.
        m_root = std::filesystem::canonical(m_dir.Path()).string();
        m_dir.Write("sub/file.txt", "x");
        m_dir.Write("pack.d/file.txt", "x");
        // Fatal: if the folder cannot be entered, GoogleTest skips the test body, whose
        // expectations all start from here.
        ASSERT_TRUE(plat::SetCurrentDir(Dos("")));
    }
    void TearDown() override
    {
        // The directory is restored through the platform layer and then on the host, so the
        // process ends in the saved host directory.
        plat::SetCurrentDir(m_savedDos);
        std::filesystem::current_path(m_savedHost);
    }

    // Old form of a path inside the temporary folder ("" is the folder).
    std::string Dos(const std::string& relative) const
    {
        return plat::ToDosPath(relative.empty() ? m_root : m_root + "/" + relative);
    }

    testsupport::TempDir m_dir;
    std::string m_root;
    // Both saved directories are read by member initialisers, which run during construction and so
    // before SetUp changes the directory.
    std::filesystem::path m_savedHost = std::filesystem::current_path();
    std::string m_savedDos = plat::GetCurrentDir();
};

struct CurrentDirCase {
    const char* name;
    const char* path; // inside the temporary folder, host separators
    bool ok;
    const char* current; // the current folder afterwards, "" for the temporary folder
};

// The base already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class SetCurrentDirCases : public SetCurrentDirTest, public testing::WithParamInterface<CurrentDirCase> { };

TEST_P(SetCurrentDirCases, Result)
{
    const CurrentDirCase& c = GetParam();
    EXPECT_EQ(RKSetCurrentDir(Dos(c.path).c_str()), c.ok);
    EXPECT_EQ(plat::GetCurrentDir(), Dos(c.current));
}

// When the path itself cannot become current, a last component with a dot is dropped as a file
// name and its folder is tried. "sub/missing" has no dot, so the call fails even though "sub"
// exists.
const CurrentDirCase kCurrentDirCases[] = {
    {"Folder_BecomesCurrent", "sub", true, "sub"},
    {"FilePath_ItsFolderBecomesCurrent", "sub/file.txt", true, "sub"},
    {"MissingFolder_FailsUnchanged", "sub/missing", false, ""},
    // The '.' belongs to a folder name, so there is no file to strip.
    {"DotInFolderOnly_NoFallback", "pack.d/missing", false, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, SetCurrentDirCases, testing::ValuesIn(kCurrentDirCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetCurrentDirTest, NullPath_FailsUnchanged)
{
    EXPECT_FALSE(RKSetCurrentDir(nullptr));
    EXPECT_EQ(plat::GetCurrentDir(), Dos(""));
}

// -- RKFullPath ------------------------------------------------------------

struct FullPathCase {
    const char* name;
    const char* dir;
    const char* file;
    const char* full; // null: no answer
};

class PathFullPath : public testing::TestWithParam<FullPathCase> { };

TEST_P(PathFullPath, Result)
{
    const FullPathCase& c = GetParam();
    const char* full = RKFullPath(c.dir, c.file);
    if (c.full == nullptr) {
        EXPECT_EQ(full, nullptr);
    } else {
        ASSERT_NE(full, nullptr);
        EXPECT_STREQ(full, c.full);
    }
}

// A last component of dir with a dot counts as a file and is dropped, so C:\Games\table.dat with
// a.bmp gives C:\Games\a.bmp; ".." is exempt and is folded instead. A name with its own root or
// drive replaces the folder, and an empty or null name gives the folder with exactly one backslash
// at the end.
const FullPathCase kFullPathCases[] = {
    {"NameInFolder_Joined", "C:\\Games", "a.bmp", "C:\\Games\\a.bmp"},
    {"FolderWithBackslash_NoDoubleSeparator", "C:\\Games\\", "a.bmp", "C:\\Games\\a.bmp"},
    {"DirNamesFile_ItsFolderUsed", "C:\\Games\\table.dat", "a.bmp", "C:\\Games\\a.bmp"},
    {"DotDot_Folded", "C:\\Games\\Table", "..\\b.txt", "C:\\Games\\b.txt"},
    {"DotDotDir_NotAFile", "C:\\Games\\Table\\..", "b.txt", "C:\\Games\\b.txt"},
    {"RootedName_IgnoresDir", "C:\\Games", "\\x\\y.txt", "C:\\x\\y.txt"},
    {"DriveName_IgnoresDir", "C:\\Games", "D:\\y.txt", "D:\\y.txt"},
    {"EmptyName_DirWithBackslash", "C:\\Games", "", "C:\\Games\\"},
    {"NullName_DirWithBackslash", "C:\\Games", nullptr, "C:\\Games\\"},
    {"RootAndNullName_OneBackslash", "C:\\", nullptr, "C:\\"},
};

INSTANTIATE_TEST_SUITE_P(Path, PathFullPath, testing::ValuesIn(kFullPathCases),
    [](const auto& info) { return std::string(info.param.name); });

// The limit applies to the finished path, and going over it gives null, not a shortened path.
TEST(PathFullPathLength, Over256_Null)
{
    // "C:\" and the name: 3 + 253 = 256 characters fit, one more does not.
    const std::string fits(253, 'a');
    const char* full = RKFullPath("C:\\", fits.c_str());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(std::string(full).size(), 256u);
    EXPECT_EQ(RKFullPath("C:\\", (fits + "a").c_str()), nullptr);
}

using PathFullPathCurrent = SetCurrentDirTest;

// Null, "." and "" all stand for the current directory, which the fixture has set to the temporary
// folder.
TEST_F(PathFullPathCurrent, NullOrDotDir_CurrentDirectory)
{
    EXPECT_STREQ(RKFullPath(nullptr, "a.txt"), Dos("a.txt").c_str());
    EXPECT_STREQ(RKFullPath(".", "sub\\a.txt"), Dos("sub/a.txt").c_str());
    EXPECT_STREQ(RKFullPath("", nullptr), (Dos("") + "\\").c_str());
}

// -- RKGetFileName, RKGetExtension, RKGetDirectory --------------------------

struct PartsCase {
    const char* name;
    const char* path;
    const char* file;
    const char* extension;
    const char* directory;
};

class PathParts : public testing::TestWithParam<PartsCase> { };

TEST_P(PathParts, Split)
{
    const PartsCase& c = GetParam();
    const char* file = RKGetFileName(c.path);
    EXPECT_STREQ(file, c.file);
    // Pointers into the path itself.
    EXPECT_GE(file, c.path);
    // The end itself is allowed: with no file name, as in C:\a\, the answer is the empty string at
    // the path's closing zero.
    EXPECT_LE(file, c.path + std::string(c.path).size());
    EXPECT_STREQ(RKGetExtension(c.path), c.extension);
    EXPECT_STREQ(RKGetDirectory(c.path), c.directory);
}

// In each row directory and file joined give back the path. A last component without a dot is
// taken as a folder, so it stays in the directory part and leaves file and extension empty. The
// extension starts at the last dot and includes it.
const PartsCase kPartsCases[] = {
    {"FullPath_AllParts", "C:\\a\\b.txt", "b.txt", ".txt", "C:\\a\\"},
    {"LastComponentWithoutDot_Folder", "C:\\a\\b", "", "", "C:\\a\\b"},
    {"DottedFolder_NotAFile", "C:\\a.d\\b", "", "", "C:\\a.d\\b"},
    {"TrailingBackslash_NoFile", "C:\\a\\", "", "", "C:\\a\\"},
    {"BareName_Whole", "b.txt", "b.txt", ".txt", ""},
    {"BareFolderName_NoFile", "data", "", "", "data"},
    {"DriveRelative_AfterColon", "C:b.txt", "b.txt", ".txt", "C:"},
    {"TwoDots_LastExtension", "C:\\x\\a.tar.gz", "a.tar.gz", ".gz", "C:\\x\\"},
};

INSTANTIATE_TEST_SUITE_P(Path, PathParts, testing::ValuesIn(kPartsCases),
    [](const auto& info) { return std::string(info.param.name); });

// Null is answered with null, unlike a path without a file name, which gives an empty string.
TEST(PathPartsNull, NullPath_Null)
{
    EXPECT_EQ(RKGetFileName(nullptr), nullptr);
    EXPECT_EQ(RKGetExtension(nullptr), nullptr);
    EXPECT_EQ(RKGetDirectory(nullptr), nullptr);
}

// -- RKMakeRelativePath ------------------------------------------------------

struct RelativeCase {
    const char* name;
    const char* base;
    const char* path;
    const char* relative;
};

class PathMakeRelative : public testing::TestWithParam<RelativeCase> { };

TEST_P(PathMakeRelative, Result)
{
    const RelativeCase& c = GetParam();
    const char* relative = RKMakeRelativePath(c.base, c.path);
    ASSERT_NE(relative, nullptr);
    EXPECT_STREQ(relative, c.relative);
}

// The answer has one ".." for each base folder below the common part, then the rest of the path:
// from D:\Games\Table to D:\Games\Data\a.bmp the common part is D:\Games, which gives
// ..\Data\a.bmp. Whole components are compared, ignoring case, so D:\A and D:\AB share just the
// drive. With different drives there is no relative form and the full path comes back.
const RelativeCase kRelativeCases[] = {
    {"SiblingFolder_OneUp", "D:\\Games\\Table", "D:\\Games\\Data\\a.bmp", "..\\Data\\a.bmp"},
    {"FolderNamePrefix_NotCommon", "D:\\A", "D:\\AB\\x", "..\\AB\\x"},
    {"BaseNamesFile_ItsFolder", "D:\\A\\b.txt", "D:\\A\\c.txt", "c.txt"},
    {"OtherDrive_FullPath", "C:\\Games", "D:\\Games\\a.bmp", "D:\\Games\\a.bmp"},
    {"CaseDiffers_StillCommon", "d:\\games\\table", "D:\\GAMES\\Data\\a.bmp", "..\\Data\\a.bmp"},
    {"TwoLevelsUp_TwoSteps", "D:\\A\\B\\C", "D:\\A\\x.txt", "..\\..\\x.txt"},
    {"BelowBase_RestOnly", "D:\\A", "D:\\A\\sub\\x.txt", "sub\\x.txt"},
    {"SameDriveRoot_Climbs", "D:\\A", "D:\\B\\x.txt", "..\\B\\x.txt"},
};

INSTANTIATE_TEST_SUITE_P(Path, PathMakeRelative, testing::ValuesIn(kRelativeCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathFullPathCurrent, MakeRelative_NullBaseIsCurrentDirectory)
{
    EXPECT_STREQ(RKMakeRelativePath(nullptr, Dos("sub/file.txt").c_str()), "sub\\file.txt");
    EXPECT_EQ(RKMakeRelativePath(nullptr, nullptr), nullptr);
}

// -- RKGetDriveDir -----------------------------------------------------------

TEST(PathGetDriveDir, CurrentDriveOnly)
{
    // One more than the maximum length, for the closing zero.
    char out[kRKDriveDirMax + 1] = {};
    const std::string current = plat::GetCurrentDir();
    ASSERT_EQ(RKGetDriveDir(0, out), 1);
    EXPECT_EQ(std::string(out), current);
    // Setting bit 0x20 makes an ASCII capital small ('C' 0x43 becomes 'c' 0x63), so this asks for
    // the same drive in lower case. Zero, used above, means the current drive.
    ASSERT_EQ(RKGetDriveDir(static_cast<char>(current[0] | 0x20), out), 1);
    EXPECT_EQ(std::string(out), current);
    // This relies on the tests not being run from a drive Q.
    EXPECT_EQ(RKGetDriveDir('Q', out), 0);
    EXPECT_EQ(RKGetDriveDir(0, nullptr), 0);
}

} // namespace
