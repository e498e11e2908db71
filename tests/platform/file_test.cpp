/*
 * Checks file access through DOS-style paths against a real temporary folder: opening by mode
 * string, buffered reading, writing and seeking, and then the folder, delete, rename and wildcard
 * search calls. Tests put files in place through m_dir with host paths, act on them through Dos
 * paths often written in another case, and look at the result through m_dir or std::filesystem
 * again. That way the path translation is tested against an independent view of the disk. Written
 * data must be closed or the handle released before it is read back from the host side.
 */
#include "platform/file.h"

#include "platform/path.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { m_dos = plat::ToDosPath(m_dir.Path()); }
    // Only the prefix is converted; the caller supplies the rest with backslashes and in whatever
    // case the test wants to try.
    std::string Dos(const std::string& relative) const { return m_dos + "\\" + relative; }

    std::string ReadAll(const std::string& relative) const { return m_dir.Read(relative); }

    testsupport::TempDir m_dir;
    std::string m_dos;
};

// Reads from the current position until Read returns 0, so a short read in the middle does not end
// the loop. Text longer than the 64-byte buffer is joined piece by piece.
std::string ReadRest(plat::File& f)
{
    std::string out;
    char buf[64];
    while (std::size_t n = f.Read(buf, sizeof buf))
        out.append(buf, n);
    return out;
}

std::size_t WriteText(plat::File& f, const std::string& text)
{
    return f.Write(text.data(), text.size());
}

TEST_F(FileTest, WriteThenRead_RoundTrips)
{
    auto w = plat::File::Open(Dos("out.bin"), "wb");
    ASSERT_NE(w, nullptr);
    // The length is given explicitly because the text has a zero byte inside; built from the bare
    // literal, the string would stop after "he".
    EXPECT_EQ(WriteText(*w, std::string("he\0llo", 6)), 6u);
    // The length counts what is still in the buffer.
    EXPECT_EQ(w->Size(), 6);
    EXPECT_EQ(w->Tell(), 6);
    EXPECT_EQ(w->Close(), 0);
    // A second Close reports failure instead of closing twice, and Tell on a closed file gives -1
    // as well.
    EXPECT_EQ(w->Close(), -1);
    EXPECT_EQ(w->Tell(), -1);

    auto r = plat::File::Open(Dos("OUT.BIN"), "rb");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Size(), 6);
    char buf[10] = {};
    // Ten bytes are asked for and six exist, so the read comes up short, and that is what sets the
    // end flag.
    EXPECT_EQ(r->Read(buf, sizeof buf), 6u);
    EXPECT_EQ(std::string(buf, 6), std::string("he\0llo", 6));
    EXPECT_TRUE(r->AtEnd());
    // A file opened for reading takes no bytes, and the call reports this as a count of 0.
    EXPECT_EQ(WriteText(*r, "no"), 0u);
}

TEST_F(FileTest, Seek_FollowsOrigins)
{
    m_dir.Write("s.bin", "0123456789");
    auto f = plat::File::Open(Dos("s.bin"), "rb");
    ASSERT_NE(f, nullptr);
    // Seek returns the new absolute position. With ten bytes in the file: 2 from the start, 2 + 3
    // = 5 from there, and 10 - 1 = 9 from the end.
    EXPECT_EQ(f->Seek(2, plat::kSeekSet), 2);
    EXPECT_EQ(f->Seek(3, plat::kSeekCur), 5);
    EXPECT_EQ(f->Seek(-1, plat::kSeekEnd), 9);
    EXPECT_EQ(ReadRest(*f), "9");
    EXPECT_TRUE(f->AtEnd());
    // A successful seek also clears the end flag left by the read before it.
    EXPECT_EQ(f->Seek(0, plat::kSeekSet), 0);
    EXPECT_FALSE(f->AtEnd());
    EXPECT_EQ(f->Seek(4, plat::kSeekSet), 4);
    // A target before the start and an unknown origin both give -1 and leave the position at 4, as
    // Tell confirms below.
    EXPECT_EQ(f->Seek(-5, plat::kSeekSet), -1);
    EXPECT_EQ(f->Seek(0, 3), -1);
    EXPECT_EQ(f->Tell(), 4);
    // Going past the end is allowed in itself; the read that follows finds nothing.
    EXPECT_EQ(f->Seek(20, plat::kSeekSet), 20);
    char c;
    EXPECT_EQ(f->Read(&c, 1), 0u);
}

TEST_F(FileTest, ReadWriteMode_SwitchesWithoutSeek)
{
    m_dir.Write("rw.bin", "abcdefgh");
    auto f = plat::File::Open(Dos("RW.bin"), "r+b");
    ASSERT_NE(f, nullptr);
    char c = 0;
    ASSERT_EQ(f->Read(&c, 1), 1u);
    EXPECT_EQ(c, 'a');
    // Reads and writes share one position even though no seek separates them. 'a' is read at 0,
    // "XY" goes to 1 and 2, 'd' is read at 3 and "Z" goes to 4, which gives "aXYdZfgh". Bytes read
    // ahead into a buffer must not shift where the write lands.
    EXPECT_EQ(WriteText(*f, "XY"), 2u);
    ASSERT_EQ(f->Read(&c, 1), 1u);
    EXPECT_EQ(c, 'd');
    EXPECT_EQ(WriteText(*f, "Z"), 1u);
    EXPECT_EQ(f->Close(), 0);
    EXPECT_EQ(ReadAll("rw.bin"), "aXYdZfgh");
}

TEST_F(FileTest, WriteModes_TruncateOrAppend)
{
    m_dir.Write("t.txt", "old contents");
    auto w = plat::File::Open(Dos("t.txt"), "w+");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Size(), 0);
    WriteText(*w, "new");
    EXPECT_EQ(w->Seek(0, plat::kSeekSet), 0);
    EXPECT_EQ(ReadRest(*w), "new");
    // Releasing the handle closes the file, so the buffered bytes are on disk before ReadAll
    // looks.
    w.reset();
    EXPECT_EQ(ReadAll("t.txt"), "new");

    auto a = plat::File::Open(Dos("T.TXT"), "ab");
    ASSERT_NE(a, nullptr);
    // In append mode the seek has no effect on where writes go: "+1" still lands after "new".
    a->Seek(0, plat::kSeekSet);
    WriteText(*a, "+1");
    a.reset();
    auto ap = plat::File::Open(Dos("t.txt"), "a+b");
    ASSERT_NE(ap, nullptr);
    // With "a+" the first read starts at the beginning of the file, although writes go to the end.
    EXPECT_EQ(ReadRest(*ap), "new+1");
    ap->Seek(0, plat::kSeekSet);
    WriteText(*ap, "+2");
    EXPECT_EQ(ap->Close(), 0);
    EXPECT_EQ(ReadAll("t.txt"), "new+1+2");

    auto fresh = plat::File::Open(Dos("appended.log"), "a");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Close(), 0);
    EXPECT_TRUE(fs::is_regular_file(m_dir.File("appended.log")));
}

struct ModeCase {
    const char* name;
    const char* mode;
    bool opens;
};

class FileModes : public FileTest, public ::testing::WithParamInterface<ModeCase> { };

// The file exists beforehand, so a refusal can only come from the mode string and not from a
// missing file.
TEST_P(FileModes, OpensExistingFile)
{
    m_dir.Write("m.bin", "m");
    auto f = plat::File::Open(Dos("m.bin"), GetParam().mode);
    EXPECT_EQ(f != nullptr, GetParam().opens) << GetParam().mode;
}

const ModeCase kModes[] = {
    {"Read", "r", true},
    {"ReadBinary", "rb", true},
    {"ReadPlusBinary", "r+b", true},
    {"ReadBinaryPlus", "rb+", true},
    {"WritePlusBinary", "w+b", true},
    {"AppendPlus", "a+", true},
    {"Empty_Refused", "", false},
    {"UnknownLetter_Refused", "x", false},
    {"UpperCase_Refused", "RB", false},
    {"TextFlag_Refused", "rt", false},
    {"DoubledFlag_Refused", "rbb", false},
    {"TwoKinds_Refused", "rw", false},
};

INSTANTIATE_TEST_SUITE_P(Table, FileModes, ::testing::ValuesIn(kModes),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTest, Open_FailsForMissingFoldersAndNonFiles)
{
    m_dir.Write("Folder/inner.txt", "i");
    EXPECT_EQ(plat::File::Open(Dos("missing.bin"), "rb"), nullptr);
    EXPECT_EQ(plat::File::Open(Dos("folder"), "rb"), nullptr);
    EXPECT_EQ(plat::File::Open(Dos("folder"), "wb"), nullptr);
    EXPECT_EQ(plat::File::Open(Dos("nowhere\\new.bin"), "wb"), nullptr);
    EXPECT_EQ(plat::File::Open("E:\\x.bin", "rb"), nullptr);
    EXPECT_EQ(plat::File::Open(Dos("missing.bin"), "r+b"), nullptr);
    // "r+b" can write but must not create, so the failed open leaves nothing behind.
    EXPECT_FALSE(fs::exists(m_dir.File("missing.bin")));
}

TEST_F(FileTest, NewFile_KeepsCaseInExistingFolder)
{
    // Existing parts of a path are matched without regard to case, so SAVES finds Saves; the new
    // last part is created exactly as spelled.
    m_dir.Write("Saves/keep", "");
    auto f = plat::File::Open(Dos("SAVES\\Game1.Sav"), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Close(), 0);
    EXPECT_TRUE(fs::is_regular_file(m_dir.File("Saves/Game1.Sav")));
}

TEST_F(FileTest, ExistenceAndFolders)
{
    m_dir.Write("Dir/File.txt", "f");
    EXPECT_TRUE(plat::FileExists(Dos("dir\\file.TXT")));
    EXPECT_FALSE(plat::FileExists(Dos("DIR")));
    EXPECT_TRUE(plat::FolderExists(Dos("DIR")));
    EXPECT_FALSE(plat::FolderExists(Dos("dir\\file.txt")));
    EXPECT_FALSE(plat::FileExists(Dos("dir\\none.txt")));

    EXPECT_TRUE(plat::CreateFolder(Dos("dir\\New")));
    EXPECT_TRUE(fs::is_directory(m_dir.File("Dir/New")));
    // The name is already taken in another case, which counts as existing; the next call fails
    // because the parent folder "a" is missing.
    EXPECT_FALSE(plat::CreateFolder(Dos("DIR\\new")));
    EXPECT_FALSE(plat::CreateFolder(Dos("a\\b")));

    // DeleteFile is for files only, so the folder made above stays.
    EXPECT_FALSE(plat::DeleteFile(Dos("dir\\new")));
    EXPECT_TRUE(plat::DeleteFile(Dos("DIR\\FILE.TXT")));
    EXPECT_FALSE(plat::FileExists(Dos("dir\\file.txt")));
    EXPECT_FALSE(plat::DeleteFile(Dos("dir\\file.txt")));
}

TEST_F(FileTest, Rename_RefusesExistingTarget)
{
    m_dir.Write("one.txt", "1");
    m_dir.Write("two.txt", "2");
    // The target exists under another case, and its contents must survive the refused rename.
    EXPECT_FALSE(plat::RenameFile(Dos("one.txt"), Dos("TWO.TXT")));
    EXPECT_EQ(ReadAll("two.txt"), "2");
    EXPECT_TRUE(plat::RenameFile(Dos("ONE.txt"), Dos("three.txt")));
    EXPECT_EQ(ReadAll("three.txt"), "1");
    EXPECT_FALSE(plat::FileExists(Dos("one.txt")));
    EXPECT_FALSE(plat::RenameFile(Dos("one.txt"), Dos("four.txt")));
    // A change of case only renames the file itself.
    EXPECT_TRUE(plat::RenameFile(Dos("three.txt"), Dos("Three.TXT")));
    EXPECT_TRUE(fs::is_regular_file(m_dir.File("Three.TXT")));
    EXPECT_FALSE(fs::exists(m_dir.File("three.txt")));
}

// A listing folder whose names sort differently with and without case.
class FindTest : public FileTest {
protected:
    void SetUp() override
    {
        // The base step must come first, as it sets the m_dos prefix that the patterns are built
        // from.
        FileTest::SetUp();
        // AB.txt and ab.txt are two files only on a host file system that tells case apart. Each
        // file holds five bytes, which the size check relies on.
        for (const char* name : {"a.txt", "AB.txt", "ab.txt", "B.TXT", "c.doc", "README"})
            m_dir.Write(std::string("list/") + name, "12345");
        fs::create_directories(m_dir.File("list/sub"));
        fs::create_directories(m_dir.File("list/Zeta.d"));
    }
    std::vector<std::string> Names(const std::string& pattern) const
    {
        std::vector<std::string> out;
        for (const plat::FindEntry& e : plat::FindFiles(pattern))
            out.push_back(e.name);
        return out;
    }
};

struct FindCase {
    const char* name;
    const char* pattern;
    std::vector<std::string> expected;
};

class FindPatterns : public FindTest, public ::testing::WithParamInterface<FindCase> { };

TEST_P(FindPatterns, ListsMatchesInOrder)
{
    EXPECT_EQ(Names(Dos("LIST\\") + GetParam().pattern), GetParam().expected) << GetParam().pattern;
}

// Sorted without regard to case, with byte order deciding a tie, so AB.txt precedes ab.txt; plain
// byte order would put README before a.txt. It must be defined ahead of kFinds, which copies it
// during start-up.
const std::vector<std::string> kAll
    = {"a.txt", "AB.txt", "ab.txt", "B.TXT", "c.doc", "README", "sub", "Zeta.d"};

const FindCase kFinds[] = {
    {"StarDotStar_MatchesNamesWithoutDot", "*.*", kAll},
    {"Star_MatchesAll", "*", kAll},
    {"Extension_IgnoresCase", "*.TXT", {"a.txt", "AB.txt", "ab.txt", "B.TXT"}},
    {"Question_IsOneByte", "?.txt", {"a.txt", "B.TXT"}},
    {"QuestionInExtension", "*.d?c", {"c.doc"}},
    {"Prefix_MatchesFoldersToo", "*.d*", {"c.doc", "Zeta.d"}},
    {"PlainName_IgnoresCase", "readme", {"README"}},
    {"DotStar_MatchesNoExtension", "readme.*", {"README"}},
    {"DotStar_StillNeedsTheStem", "read.*", {}},
    {"StarInMiddle", "a*t", {"a.txt", "AB.txt", "ab.txt"}},
    {"NoMatch_IsEmpty", "q*", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, FindPatterns, ::testing::ValuesIn(kFinds),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindTest, Entries_CarryKindAndSize)
{
    std::vector<plat::FindEntry> found = plat::FindFiles(Dos("list\\[sc]*"));
    EXPECT_TRUE(found.empty()); // brackets are plain bytes
    found = plat::FindFiles(Dos("list\\?u*"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "sub");
    EXPECT_TRUE(found[0].isFolder);
    EXPECT_EQ(found[0].size, 0u);
    found = plat::FindFiles(Dos("list\\C.DOC"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].isFolder);
    EXPECT_EQ(found[0].size, 5u);
}

// The current folder is shared by the whole process, so it is saved first and put back at the end
// for the tests that follow.
TEST_F(FindTest, PatternWithoutFolder_SearchesCurrentDir)
{
    std::string saved = plat::GetCurrentDir();
    ASSERT_TRUE(plat::SetCurrentDir(Dos("List")));
    EXPECT_EQ(Names("*.doc"), std::vector<std::string>{"c.doc"});
    EXPECT_EQ(Names("C:*.doc"), std::vector<std::string>{"c.doc"});
    EXPECT_EQ(Names("..\\list\\readme"), std::vector<std::string>{"README"});
    EXPECT_TRUE(plat::SetCurrentDir(saved));
}

TEST_F(FindTest, MissingFolderOrEmptyName_FindsNothing)
{
    EXPECT_TRUE(plat::FindFiles(Dos("none\\*.*")).empty());
    // A trailing backslash leaves an empty name to match, which finds nothing rather than
    // everything.
    EXPECT_TRUE(plat::FindFiles(Dos("list\\")).empty());
    EXPECT_TRUE(plat::FindFiles("E:\\*.*").empty());
    EXPECT_TRUE(plat::FindFiles("").empty());
}

} // namespace
