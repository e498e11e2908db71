/*
 * Checks what RKFile reports when closed, refused or at the end of its data, and how strings are
 * laid out and read back, for loose files and for a member of a mounted volume. Files are opened
 * by relative name, which works because SetUp makes the temporary folder current. BlockCounter
 * replaces EndBlock to watch how Close unwinds open blocks.
 */
#include "rigkit/file.h"

#include "platform/path.h"
#include "rigkit/volume.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/volume_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh temporary folder; the current directory comes
// back and every volume goes afterwards.
class FileTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::canonical(m_dir.Path()).string();
        ASSERT_TRUE(plat::SetCurrentDir(plat::ToDosPath(m_root)));
        RKUnmountAllVolumes();
    }
    void TearDown() override
    {
        // Runs before m_dir is destroyed, so by then no volume is mounted from the folder and it
        // is no longer the current directory.
        RKUnmountAllVolumes();
        plat::SetCurrentDir(m_savedDos);
        fs::current_path(m_savedHost);
    }

    testsupport::TempDir m_dir;
    std::string m_root;
    // Both saved directories are taken by member initialisers, which run before SetUp changes the
    // directory.
    fs::path m_savedHost = fs::current_path();
    std::string m_savedDos = plat::GetCurrentDir();
};

TEST_F(FileTest, Closed_FailureValues)
{
    RKFile file;
    char buffer[4] = {};
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Close(), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.Size(), 0);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(file.Write(buffer, sizeof buffer), 0u);
    EXPECT_EQ(file.ReadString(buffer, sizeof buffer), 0u);
    EXPECT_EQ(file.WriteString("x", 0), 0u);
    EXPECT_FALSE(file.FindBlock("ITF:", 1));
    EXPECT_FALSE(file.BeginBlock("ITF:"));
    EXPECT_FALSE(file.EndBlock());
}

TEST_F(FileTest, Open_Refusals)
{
    m_dir.Write("a.txt", "a");
    RKFile file;
    EXPECT_FALSE(file.Open(nullptr, "rb"));
    EXPECT_FALSE(file.Open("", "rb"));
    EXPECT_FALSE(file.Open("a.txt", nullptr));
    EXPECT_FALSE(file.Open("missing.txt", "rb"));
    // The file on disk is a.txt, so this also shows that names match without regard to case.
    ASSERT_TRUE(file.Open("A.TXT", "rb"));
    EXPECT_FALSE(file.Open("a.txt", "rb"));
    // Succeeds because the refused second Open left the first file open.
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.Close(), -1);
}

TEST_F(FileTest, LooseRead_AdvancesByWhatWasRead)
{
    m_dir.Write("ten.bin", "0123456789");
    RKFile file;
    ASSERT_TRUE(file.Open("ten.bin", "rb"));
    EXPECT_EQ(file.Size(), 10);
    // Origin 2 counts from the end: 10 - 4 = 6, which leaves 4 bytes for the 16 asked for below.
    EXPECT_EQ(file.Seek(-4, 2), 6);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "6789");
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(file.Seek(-20, 1), -1);
    EXPECT_EQ(file.Seek(2, 0), 2);
    EXPECT_EQ(file.Tell(), 2);
    EXPECT_FALSE(file.IsMember());
}

TEST_F(FileTest, Strings_RoundTrip)
{
    {
        // The scope destroys the writing object before the bytes are read back below.
        RKFile file;
        ASSERT_TRUE(file.Open("s.bin", "wb"));
        EXPECT_EQ(file.WriteString("abc", 0), 4u);
        // Cut to max: no zero behind.
        EXPECT_EQ(file.WriteString("hello", 3), 3u);
        EXPECT_EQ(file.WriteString("de", 0), 3u);
        EXPECT_EQ(file.WriteString(nullptr, 0), 0u);
        EXPECT_EQ(file.Write("tail", 4), 4u);
    }
    // The length is given because the literal holds zeros: 4 + 3 + 3 + 0 + 4 = 14.
    EXPECT_EQ(m_dir.Read("s.bin"), std::string("abc\0helde\0tail", 14));

    RKFile file;
    ASSERT_TRUE(file.Open("s.bin", "rb"));
    char buffer[16];
    EXPECT_EQ(file.ReadString(buffer, 0), 4u);
    EXPECT_STREQ(buffer, "abc");
    // Full at max: the caller sees max bytes and no zero.
    EXPECT_EQ(file.ReadString(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "hel");
    // Returns 3 like the cut read before it, so the count alone does not tell whether a zero was
    // found.
    EXPECT_EQ(file.ReadString(buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "de");
    // The end of the data without a zero: terminated when there is room.
    EXPECT_EQ(file.ReadString(buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "tail");
    EXPECT_EQ(file.ReadString(buffer, sizeof buffer), 0u);
}

TEST_F(FileTest, MemberStrings_StopAtMemberEnd)
{
    std::string error;
    ASSERT_TRUE(writers::WriteVolume(m_root + "/s.rkv", {{"s.txt", "abc"}, {"t.txt", "NEXT"}}, {}, &error))
        << error;
    ASSERT_TRUE(RKVolume::Mount("s.rkv", 1));
    RKFile file;
    ASSERT_TRUE(file.Open("s.txt", "rb"));
    char buffer[16];
    EXPECT_EQ(file.ReadString(buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(file.WriteString("x", 0), 0u);
}

// Counts how often Close ends a block; two are open.
class BlockCounter : public RKFile {
public:
    // Close must run here: once the base destructor runs, a virtual call no longer reaches this
    // EndBlock.
    ~BlockCounter() override { Close(); }
    bool EndBlock() override
    {
        ++m_ended;
        return m_ended <= 2;
    }
    int m_ended = 0;
};

TEST_F(FileTest, Close_EndsEveryBlock)
{
    m_dir.Write("b.bin", "x");
    BlockCounter file;
    ASSERT_TRUE(file.Open("b.bin", "rb"));
    EXPECT_EQ(file.Close(), 0);
    // Two blocks ended, plus the third call whose false stops Close.
    EXPECT_EQ(file.m_ended, 3);
    EXPECT_FALSE(file.IsOpen());
}

} // namespace
