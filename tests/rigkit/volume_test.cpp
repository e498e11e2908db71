/*
 * Tests name hashing, mounting and lookup of volumes, and reading of their members, by building
 * real volume files with the writer and opening them again. Most tests go through one fixture that
 * enters a fresh temporary folder, writes volumes there, mounts them into the global list headed
 * by g_RKVolumes, and reads back through RKFile or RKFindFile. That list and the current directory
 * are process-wide, so the fixture clears the one and restores the other around each test.
 * Parameterised tables cover hash values, names the writer refuses, seeks, data offsets by version
 * and damaged bytes. The last test writes fuzz seeds instead of checking behaviour, and only when
 * an environment variable asks for it.
 */
#include "rigkit/volume.h"

#include "platform/path.h"
#include "rigkit/file.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/volume_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// -- The name hash ----------------------------------------------------------

// All weights 1 and index bytes 0, 1, 2, 3: the key the writer tries first.
RKVolume* PlainKeyVolume()
{
    // One object serves every caller, so m_lastName still holds the name from an earlier HashName
    // call in the same process. The key is written again on each call, but a case that expects an
    // empty m_lastName relies on HashName clearing it.
    static RKVolume volume;
    const std::uint8_t index[4] = {0, 1, 2, 3};
    std::memcpy(volume.m_indexBytes, index, sizeof index);
    std::memset(volume.m_weights, 1, sizeof volume.m_weights);
    return &volume;
}

// The name becomes the suffix of the generated test, so it must be unique and consist of letters,
// digits and underscores. The field lastName is what m_lastName must hold after the call: the last
// path component in upper case, or empty when the hash is 0.
struct HashCase {
    const char* name;
    const char* text;
    std::uint32_t hash;
    const char* lastName;
};

class VolumeHash : public testing::TestWithParam<HashCase> { };

TEST_P(VolumeHash, Value)
{
    // HashName is called once and both of its results are checked: the returned value and the
    // upper-case component it leaves in the volume. The order matters, since m_lastName means
    // nothing for this case until the call has run.
    const HashCase& c = GetParam();
    RKVolume* volume = PlainKeyVolume();
    EXPECT_EQ(volume->HashName(c.text), c.hash);
    EXPECT_STREQ(volume->m_lastName, c.lastName);
}

// These strings must stay above kHashCases, which keeps raw pointers into two of them. Objects at
// namespace scope in one source file are initialised in the order they are written, so k24 is also
// ready when k24InFolder is built from it.
const std::string k23(23, 'n');
const std::string k24(24, 'n');
const std::string k24InFolder = k24 + "\\a.b";

const HashCase kHashCases[] = {
    {"GoWav_Known", "go.wav", 0x474EDB43u, "GO.WAV"},
    {"AB_Known", "a.b", 0x412E611Du, "A.B"},
    {"LowerCase_Known", "ab.x", 0x4142A775u, "AB.X"},
    {"UpperCase_SameAsLower", "AB.X", 0x4142A775u, "AB.X"},
    {"FolderPart_Ignored", "data\\Ab.x", 0x4142A775u, "AB.X"},
    {"VolumeAndDrive_Ignored", "C:pack.rkv|ab.x", 0x4142A775u, "AB.X"},
    {"Null_Zero", nullptr, 0, ""},
    {"Empty_Zero", "", 0, ""},
    // The last-name field holds 23 characters and the zero.
    {"ComponentOf24_Refused", k24.c_str(), 0, ""},
    {"EarlierComponentOf24_Refused", k24InFolder.c_str(), 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Volume, VolumeHash, testing::ValuesIn(kHashCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VolumeHashLimits, ComponentOf23_Hashed)
{
    // Pins both sides of the limit: 23 characters give a nonzero hash and are kept whole in upper
    // case, while 24 are not hashable. IsHashable needs no volume, so a name can be checked before
    // a key exists.
    RKVolume* volume = PlainKeyVolume();
    EXPECT_NE(volume->HashName(k23.c_str()), 0u);
    EXPECT_EQ(std::string(volume->m_lastName), std::string(23, 'N'));
    EXPECT_TRUE(RKVolume::IsHashable(k23.c_str()));
    EXPECT_FALSE(RKVolume::IsHashable(k24.c_str()));
}

// -- Volumes on disk ----------------------------------------------------------

using Members = std::vector<writers::VolumeMember>;

// Each test starts in a fresh temporary folder with nothing mounted; the
// current directory comes back and every volume goes afterwards.
class VolumeTest : public testing::Test {
protected:
    // The root is made canonical first, because tests compare m_path with text built from m_root,
    // and a symbolic link in the temporary path would make equal places compare unequal. The
    // current directory is then moved there, so relative names such as "a.rkv" resolve inside the
    // folder.
    void SetUp() override
    {
        m_root = fs::canonical(m_dir.Path()).string();
        ASSERT_TRUE(plat::SetCurrentDir(Dos("")));
        RKUnmountAllVolumes();
    }
    // Volumes are unmounted first, while the temporary folder still exists, so no mounted volume
    // keeps a file in it open. Both views of the current directory are then put back, the platform
    // layer's and the host's, before m_dir is destroyed along with the fixture.
    void TearDown() override
    {
        RKUnmountAllVolumes();
        plat::SetCurrentDir(m_savedDos);
        fs::current_path(m_savedHost);
    }

    // Gives the absolute path in the form the volume code stores, for comparison with m_path and
    // with found paths. An empty argument gives the root itself without a trailing separator; Host
    // gives the same place for the host's file functions.
    std::string Dos(const std::string& relative) const
    {
        return plat::ToDosPath(relative.empty() ? m_root : m_root + "/" + relative);
    }
    std::string Host(const std::string& relative) const { return m_root + "/" + relative; }

    void MakeVolume(
        const std::string& relative, const Members& members, const writers::VolumeOptions& options = {}) const
    {
        // An ASSERT leaves only the function it stands in. When writing fails, the test is marked
        // as failed but the caller goes on, and its own ASSERT on the mount is what stops it.
        std::string error;
        ASSERT_TRUE(writers::WriteVolume(Host(relative), members, options, &error)) << error;
    }

    // The whole content of name as RKFile reads it, or "<closed>".
    static std::string ReadAll(const char* name)
    {
        // A separate RKFile is used for each call, so a test can keep its own file open on the
        // same member meanwhile. The string is sized from Size() and then cut to what Read
        // returned, so a short read shows up as a shorter string instead of padding.
        RKFile file;
        if (!file.Open(name, "rb")) {
            return "<closed>";
        }
        std::string data(static_cast<std::size_t>(file.Size()), '\0');
        data.resize(file.Read(data.data(), static_cast<std::uint32_t>(data.size())));
        return data;
    }

    static int MountedCount()
    {
        int count = 0;
        for (RKVolume* v = g_RKVolumes; v != nullptr; v = v->m_next) {
            ++count;
        }
        return count;
    }

    testsupport::TempDir m_dir;
    std::string m_root;
    // Both directories are captured by member initialisers, which run when the fixture is
    // constructed and so before SetUp changes the current directory. Moving this into SetUp after
    // the change would save the temporary folder instead.
    fs::path m_savedHost = fs::current_path();
    std::string m_savedDos = plat::GetCurrentDir();
};

TEST_F(VolumeTest, LookupInOtherCase_FindsMember)
{
    // The member is stored as "go.wav" and asked for in upper case, in mixed case and behind a
    // folder that does not exist. All three find it, since the lookup uses the last component
    // without regard to case. ReadAll opens the member a second time while file still holds it.
    MakeVolume("a.rkv", {{"go.wav", "sound"}});
    ASSERT_TRUE(RKVolume::Mount("a.rkv", 5));

    RKFile file;
    ASSERT_TRUE(file.Open("GO.WAV", "rb"));
    EXPECT_TRUE(file.IsMember());
    EXPECT_EQ(ReadAll("GO.WAV"), "sound");
    EXPECT_EQ(ReadAll("sub\\Go.Wav"), "sound");
    EXPECT_EQ(ReadAll("gone.wav"), "<closed>");
}

TEST_F(VolumeTest, SameHashOtherName_FallsThroughToNextVolume)
{
    // Weights 0 and the first four positions: names that agree on four
    // characters collide in the first volume.
    writers::VolumeOptions collide;
    // The names "abcd1.x" and "abcd2.x" first differ at the fifth character. With weights of 0 the
    // later characters add nothing to tell them apart, so both get one hash and the first volume
    // has an entry that matches either name.
    collide.key = writers::VolumeHashKey{};
    std::memset(collide.key->weights, 0, sizeof collide.key->weights);
    MakeVolume("first.rkv", {{"abcd1.x", "first"}}, collide);
    MakeVolume("second.rkv", {{"abcd2.x", "second"}});
    ASSERT_TRUE(RKVolume::Mount("first.rkv", 9));
    ASSERT_TRUE(RKVolume::Mount("second.rkv", 3));

    // The collision is real: the first volume answers the lookup.
    {
        // The lock is held for as long as the pointer from Find is used, since the volume belongs
        // to the global list. The block ends before the reads below. Find goes by hash alone here:
        // it returns "first.rkv", which does not hold the name at all.
        std::lock_guard<std::recursive_mutex> guard(g_RKVolumeLock);
        RKVolume* found = RKVolume::Find("abcd2.x", nullptr, false);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(std::string(found->m_path), Dos("first.rkv"));
    }
    // The first volume has priority 9 and is asked first, but the stored name "abcd1.x" does not
    // match, so the search goes on to the volume at 3. RKFindFile and RKFileExists must take the
    // same path as opening, hence the repeated checks.
    EXPECT_EQ(ReadAll("abcd2.x"), "second");
    EXPECT_EQ(ReadAll("abcd1.x"), "first");
    std::uint32_t offset = 0;
    char path[kRKPathMax];
    ASSERT_TRUE(RKFindFile("abcd2.x", path, &offset, nullptr));
    EXPECT_EQ(std::string(path), Dos("second.rkv"));
    EXPECT_TRUE(RKFileExists("abcd2.x", false));
}

TEST_F(VolumeTest, LooseFile_ShadowsMember)
{
    // Both sources hold "x.txt" with different content, so the text that comes back tells which
    // one was used. The loose file in the current directory wins over a volume of any priority,
    // and IsMember is false because no volume was involved.
    MakeVolume("a.rkv", {{"x.txt", "member"}});
    m_dir.Write("x.txt", "loose");
    ASSERT_TRUE(RKVolume::Mount("a.rkv", 5));

    RKFile file;
    ASSERT_TRUE(file.Open("x.txt", "rb"));
    EXPECT_FALSE(file.IsMember());
    EXPECT_EQ(ReadAll("x.txt"), "loose");
}

TEST_F(VolumeTest, HigherPriority_ShadowsLower)
{
    // The volume with the higher priority is mounted first on purpose. A list that merely put the
    // newest volume in front would give "low" here, so the order of these two mounts is what makes
    // the test tell priority from recency.
    MakeVolume("low.rkv", {{"x.txt", "low"}});
    MakeVolume("high.rkv", {{"x.txt", "high"}});
    ASSERT_TRUE(RKVolume::Mount("high.rkv", 8));
    ASSERT_TRUE(RKVolume::Mount("low.rkv", 2));
    EXPECT_EQ(ReadAll("x.txt"), "high");
}

TEST_F(VolumeTest, EqualPriority_LaterMountWins)
{
    // With equal priorities the newer volume goes in front of the older one, so the later mount
    // shadows the earlier. Together with the previous test this fixes the order fully: priority
    // first, then most recent.
    MakeVolume("early.rkv", {{"x.txt", "early"}});
    MakeVolume("late.rkv", {{"x.txt", "late"}});
    ASSERT_TRUE(RKVolume::Mount("early.rkv", 4));
    ASSERT_TRUE(RKVolume::Mount("late.rkv", 4));
    EXPECT_EQ(ReadAll("x.txt"), "late");
}

TEST_F(VolumeTest, VolumeAndMemberName_OpensOnlyThere_LeavesUnmounted)
{
    MakeVolume("pack.rkv", {{"file.txt", "pack"}});
    MakeVolume("other.rkv", {{"file.txt", "other"}});
    // The competing volume has a high priority and the same member name, so reading "pack" proves
    // that the part before the bar limits the search to that one volume.
    ASSERT_TRUE(RKVolume::Mount("other.rkv", 20));

    RKFile file;
    ASSERT_TRUE(file.Open("pack.rkv|sub\\file.txt", "rb"));
    EXPECT_TRUE(file.IsMember());
    // The buffer is zeroed and larger than the member: 8 bytes are asked for, 4 are delivered, and
    // the remaining zeros end the string for the comparison.
    char data[8] = {};
    EXPECT_EQ(file.Read(data, sizeof data), 4u);
    EXPECT_STREQ(data, "pack");
    // The count is taken while file is still open on a member of "pack.rkv". The open file
    // therefore does not depend on its volume staying in the list, which holds just "other.rkv" as
    // before.
    ASSERT_EQ(MountedCount(), 1);
    EXPECT_EQ(std::string(g_RKVolumes->m_path), Dos("other.rkv"));

    EXPECT_EQ(ReadAll("pack.rkv|missing.txt"), "<closed>");
    EXPECT_EQ(ReadAll("other.rkv|file.txt"), "other");
    EXPECT_EQ(MountedCount(), 1);
    RKFile writer;
    EXPECT_FALSE(writer.Open("pack.rkv|file.txt", "wb"));
}

TEST_F(VolumeTest, VolumeAndMemberName_MountedVolumeKeepsItsPriority)
{
    MakeVolume("pack.rkv", {{"file.txt", "pack"}});
    // A volume that is already mounted must be used as it is when a name refers to it. If the open
    // mounted and unmounted it as it does for a volume not in the list, the count would drop to 0
    // or the priority would no longer be 3.
    ASSERT_TRUE(RKVolume::Mount("pack.rkv", 3));
    EXPECT_EQ(ReadAll("pack.rkv|file.txt"), "pack");
    ASSERT_EQ(MountedCount(), 1);
    EXPECT_EQ(g_RKVolumes->m_priority, 3u);
}

TEST_F(VolumeTest, WritingMode_NeverOpensMember)
{
    MakeVolume("a.rkv", {{"m.txt", "member"}});
    ASSERT_TRUE(RKVolume::Mount("a.rkv", 5));

    // No folder "nodir": the loose open fails, and the member is not tried.
    for (const char* mode : {"wb", "ab", "WB", "a+"}) {
        // The modes cover writing and appending, upper case, and the plus form. Each uses its own
        // RKFile, so one result cannot affect the next. The read below uses the same name and
        // succeeds, which shows that the mode alone decided the failures.
        RKFile file;
        EXPECT_FALSE(file.Open("nodir\\m.txt", mode)) << mode;
    }
    RKFile file;
    ASSERT_TRUE(file.Open("nodir\\m.txt", "rb"));
    EXPECT_TRUE(file.IsMember());
}

TEST_F(VolumeTest, EmptyMember_ReadsEmpty)
{
    // The second member puts real bytes behind the empty one. A read that ignored the size of 0
    // would return "behind" text instead of nothing. Seek with origin 2 goes to the end, which
    // here is also position 0.
    MakeVolume("a.rkv", {{"e.txt", ""}, {"f.txt", "behind"}});
    ASSERT_TRUE(RKVolume::Mount("a.rkv", 5));

    RKFile file;
    ASSERT_TRUE(file.Open("e.txt", "rb"));
    EXPECT_TRUE(file.IsMember());
    EXPECT_EQ(file.Size(), 0);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(file.ReadString(buffer, sizeof buffer), 0u);
    EXPECT_EQ(file.Seek(0, 2), 0);
    EXPECT_EQ(file.Tell(), 0);

    // The start value 99 shows that RKFindFile really stores the 0. Path and offset may be null
    // when the caller wants only the size.
    std::uint32_t size = 99;
    ASSERT_TRUE(RKFindFile("e.txt", nullptr, nullptr, &size));
    EXPECT_EQ(size, 0u);
}

TEST_F(VolumeTest, Remount_MovesWithoutReopening)
{
    MakeVolume("a.rkv", {{"x.txt", "a"}});
    MakeVolume("b.rkv", {{"x.txt", "b"}});
    ASSERT_TRUE(RKVolume::Mount("a.rkv", 5));
    ASSERT_TRUE(RKVolume::Mount("b.rkv", 10));
    EXPECT_EQ(ReadAll("x.txt"), "b");

    // With priorities 5 and 10 the list is b, a, so a is the second node. The pointer stays valid
    // because remounting moves the existing node rather than making a new one.
    RKVolume* a = g_RKVolumes->m_next;
    const plat::File* handle = a->m_file.get();
    // The full path in another case names the same volume as the relative "a.rkv" did. It gets
    // priority 20 and moves to the front; the unchanged file handle shows that it was not opened
    // again, and the count of 2 that no duplicate was added.
    ASSERT_TRUE(RKVolume::Mount(Dos("A.RKV").c_str(), 20));
    EXPECT_EQ(g_RKVolumes, a);
    EXPECT_EQ(a->m_file.get(), handle);
    EXPECT_EQ(MountedCount(), 2);
    EXPECT_EQ(ReadAll("x.txt"), "a");

    // Mounting again at the same priority changes nothing.
    ASSERT_TRUE(RKVolume::Mount("a.rkv", 20));
    EXPECT_EQ(MountedCount(), 2);
}

TEST_F(VolumeTest, ListOrder_DescendingPriority_UnmountByGroup)
{
    m_dir.Write("f1/x", "");
    // Each volume stores its own file name as the content of "x.txt", so a read tells which volume
    // answered. The folder "f1" takes a place in the same list as the volume files.
    for (const char* name : {"v1.rkv", "v2.rkv", "v3.rkv"}) {
        MakeVolume(name, {{"x.txt", name}});
    }
    ASSERT_TRUE(RKVolume::Mount("v1.rkv", 8));
    ASSERT_TRUE(RKVolume::Mount("v2.rkv", 21));
    ASSERT_TRUE(RKVolume::Mount("v3.rkv", 8));
    ASSERT_TRUE(RKVolume::Mount("f1", 15));
    std::vector<std::uint32_t> priorities;
    for (RKVolume* v = g_RKVolumes; v != nullptr; v = v->m_next) {
        priorities.push_back(v->m_priority);
    }
    EXPECT_EQ(priorities, (std::vector<std::uint32_t>{21, 15, 8, 8}));

    // The priority doubles as the group to unmount. Mounts at 8, 21, 8 and 15 give the list 21,
    // 15, 8, 8; unmounting 8 removes two and returns 2, and a second call finds none and returns
    // 0. The entries at 21 and 15 stay.
    EXPECT_EQ(RKUnmountVolumes(8), 2);
    EXPECT_EQ(RKUnmountVolumes(8), 0);
    EXPECT_EQ(MountedCount(), 2);
    EXPECT_EQ(ReadAll("x.txt"), "v2.rkv");
}

TEST_F(VolumeTest, FolderVolume_OpensByFileNameOnly)
{
    m_dir.Write("data/a.txt", "folder");
    ASSERT_TRUE(RKVolume::Mount("data", 4));
    ASSERT_TRUE(g_RKVolumes->IsFolder());

    RKFile file;
    // Only the last component is looked up in the folder, without regard to case, so "elsewhere"
    // plays no part. The result is an ordinary file rather than a member, which is why IsMember is
    // false although a volume supplied it.
    ASSERT_TRUE(file.Open("elsewhere\\A.TXT", "rb"));
    EXPECT_FALSE(file.IsMember());
    EXPECT_EQ(file.Size(), 6);

    char path[kRKPathMax];
    // The offset starts at 7 so that the expected 0 must have been stored by the call: a file in a
    // folder begins at its own start. The two RKFileExists calls for "a.txt" show that passing
    // true leaves volumes out of the search.
    std::uint32_t offset = 7;
    std::uint32_t size = 0;
    ASSERT_TRUE(RKFindFile("a.txt", path, &offset, &size));
    EXPECT_EQ(std::string(path), Dos("data") + "\\a.txt");
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 6u);
    EXPECT_TRUE(RKFileExists("a.txt", false));
    EXPECT_FALSE(RKFileExists("a.txt", true));
    EXPECT_FALSE(RKFileExists("b.txt", false));
}

TEST_F(VolumeTest, LooseFile_FoundUnchanged)
{
    m_dir.Write("loose.bin", "12345");
    char path[kRKPathMax];
    std::uint32_t offset = 7;
    std::uint32_t size = 0;
    // A loose file is reported under the name it was asked for, not as a full path, unlike a file
    // found through a volume. Its offset is 0 and its size is that of the file on disk.
    ASSERT_TRUE(RKFindFile("loose.bin", path, &offset, &size));
    EXPECT_STREQ(path, "loose.bin");
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(RKFindFile("absent.bin", path, &offset, &size));
    EXPECT_TRUE(RKFileExists("LOOSE.BIN", true));
}

TEST_F(VolumeTest, ResolveVolumePath_CurrentThenFolderVolumes)
{
    // The empty file brings the folder "vols" into being, and MakeVolume then replaces its
    // content. The volume is outside the current directory, so it cannot be found until the folder
    // itself is mounted.
    m_dir.Write("vols/x.rkv", "");
    MakeVolume("vols/x.rkv", {{"x.txt", "x"}});
    EXPECT_EQ(RKResolveVolumePath("x.rkv"), nullptr);
    // RKMountVolume returns 0 for success and 1 for failure, the reverse of the bool that
    // RKVolume::Mount gives. The same call succeeds further down, once "vols" is mounted and its
    // folder is searched as well.
    EXPECT_EQ(RKMountVolume("x.rkv", 3), 1);

    ASSERT_TRUE(RKVolume::Mount("vols\\", 2));
    const char* resolved = RKResolveVolumePath("x.rkv");
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(std::string(resolved), Dos("vols/x.rkv"));
    EXPECT_EQ(RKMountVolume("x.rkv", 3), 0);
    EXPECT_EQ(ReadAll("x.txt"), "x");

    const char* here = RKResolveVolumePath("vols");
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(std::string(here), Dos("vols"));
    EXPECT_EQ(RKResolveVolumePath(nullptr), nullptr);
}

TEST_F(VolumeTest, Writer_SearchesKeyWhenPlainKeyCollides)
{
    // Same letters after the first four: equal sums and xors under weights
    // of 1, so the plain key gives both one hash.
    const Members members = {{"abcdxy.x", "first"}, {"abcdyx.x", "second"}};
    RKVolume* plain = PlainKeyVolume();
    // This must hold or the test proves nothing: without a collision under the plain key the
    // writer would have no reason to search for another. Encoding twice and comparing the bytes
    // shows that the search gives the same key for the same members.
    ASSERT_EQ(plain->HashName("abcdxy.x"), plain->HashName("abcdyx.x"));

    std::string bytes;
    std::string again;
    std::string error;
    ASSERT_TRUE(writers::EncodeVolume(members, {}, &bytes, &error)) << error;
    ASSERT_TRUE(writers::EncodeVolume(members, {}, &again, &error)) << error;
    EXPECT_EQ(bytes, again);
    m_dir.Write("k.rkv", bytes);
    ASSERT_TRUE(RKVolume::Mount("k.rkv", 1));
    EXPECT_EQ(ReadAll("abcdxy.x"), "first");
    EXPECT_EQ(ReadAll("ABCDYX.X"), "second");
}

// The version belongs to the case because the name limit depends on it: 23 characters in version
// 2000, 12 in version 1999. The last case has a harmless name and is refused for its version
// alone. The tests ask only that an error text exists, not what it says.
struct BadNameCase {
    const char* name;
    Members members;
    std::uint16_t version;
};

class VolumeWriterRefuses : public testing::TestWithParam<BadNameCase> { };

TEST_P(VolumeWriterRefuses, Message)
{
    writers::VolumeOptions options;
    options.version = GetParam().version;
    std::string bytes;
    std::string error;
    EXPECT_FALSE(writers::EncodeVolume(GetParam().members, options, &bytes, &error));
    EXPECT_FALSE(error.empty());
}

const BadNameCase kBadNameCases[] = {
    {"EmptyName", {{"", "x"}}, 2000},
    {"TwentyFourCharacters", {{std::string(24, 'a'), "x"}}, 2000},
    {"ThirteenCharactersInOldVersion", {{std::string(13, 'a'), "x"}}, 1999},
    {"DuplicateInOtherCase", {{"a.txt", "1"}, {"A.TXT", "2"}}, 2000},
    {"Separator", {{"a|b.txt", "1"}}, 2000},
    {"VersionAbove2000", {{"a.txt", "1"}}, 2001},
};

INSTANTIATE_TEST_SUITE_P(Volume, VolumeWriterRefuses, testing::ValuesIn(kBadNameCases),
    [](const auto& info) { return std::string(info.param.name); });

// -- Seeks within a member ----------------------------------------------------

struct SeekCase {
    // The position is first set to start, then moved by offset from origin: 0 is the beginning, 1
    // the current position and 2 the end. The member has 100 bytes, so from 40 a move of -50 gives
    // -10, which is clamped to 0, and 5 back from the end gives 95.
    const char* name;
    int start;
    int offset;
    int origin;
    int result;
};

class VolumeMemberSeek : public VolumeTest, public testing::WithParamInterface<SeekCase> { };

TEST_P(VolumeMemberSeek, Clamped)
{
    const SeekCase& c = GetParam();
    // Each byte holds its own position, so the byte read after a seek can be compared directly
    // with the expected position. The members in front and behind make a wrong base offset or a
    // missing clamp deliver foreign bytes.
    std::string data(100, '\0');
    for (int i = 0; i < 100; ++i) {
        data[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    MakeVolume("a.rkv", {{"pad.bin", "in front"}, {"m.bin", data}, {"tail.bin", "behind"}});
    ASSERT_TRUE(RKVolume::Mount("a.rkv", 1));
    RKFile file;
    ASSERT_TRUE(file.Open("m.bin", "rb"));
    ASSERT_EQ(file.Seek(c.start, 0), c.start);

    EXPECT_EQ(file.Seek(c.offset, c.origin), c.result);
    EXPECT_EQ(file.Tell(), c.result);
    // The file follows: the next byte read is the one at the new position.
    unsigned char next = 0xEE;
    // At position 100 nothing is left, so Read must return 0. The start value 0xEE lies outside
    // the 0 to 99 stored in the member and cannot pass for a real byte.
    EXPECT_EQ(file.Read(&next, 1), c.result < 100 ? 1u : 0u);
    if (c.result < 100) {
        EXPECT_EQ(next, c.result);
    }
}

const SeekCase kSeekCases[] = {
    {"PastEnd_ClampedToSize", 0, 150, 0, 100},
    {"BeforeStart_ClampedToZero", 0, -5, 0, 0},
    {"FromEnd_Size", 0, 0, 2, 100},
    {"BackFromEnd_Inside", 0, -5, 2, 95},
    {"FromCurrent_Relative", 40, 10, 1, 50},
    {"BackFromCurrent_ClampedToZero", 40, -50, 1, 0},
    {"Inside_Exact", 0, 42, 0, 42},
};

INSTANTIATE_TEST_SUITE_P(Volume, VolumeMemberSeek, testing::ValuesIn(kSeekCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VolumeTest, MemberRead_StopsAtMemberEnd)
{
    MakeVolume("a.rkv", {{"m.bin", std::string(100, 'm')}, {"tail.bin", "TAIL"}});
    ASSERT_TRUE(RKVolume::Mount("a.rkv", 1));
    RKFile file;
    ASSERT_TRUE(file.Open("m.bin", "rb"));
    // From 98, a request for 10 bytes gets the 2 that remain in the member and none of "TAIL",
    // which lies in the same volume. The position stops at 100. Writing to a member stores
    // nothing, and Tell gives -1 once the file is closed.
    ASSERT_EQ(file.Seek(98, 0), 98);
    char buffer[10] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(std::string(buffer), "mm");
    EXPECT_EQ(file.Tell(), 100);
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.Tell(), -1);
}

// -- Data offsets by version ------------------------------------------------

struct OffsetCase {
    // The offset reported is that of the data, behind the member's name and size. With the member
    // at 1000, version 2000 has 24 name bytes and 4 size bytes, giving 1028; version 1999 has 13
    // and 4, giving 1017.
    const char* name;
    std::uint16_t version;
    std::uint32_t dataOffset;
};

class VolumeDataOffset : public VolumeTest, public testing::WithParamInterface<OffsetCase> { };

TEST_P(VolumeDataOffset, FindFile)
{
    const OffsetCase& c = GetParam();
    writers::VolumeOptions options;
    options.version = c.version;
    options.dataStart = 1000;
    MakeVolume("v.rkv", {{"m.txt", "payload"}}, options);
    ASSERT_TRUE(RKVolume::Mount("v.rkv", 1));

    char path[kRKPathMax];
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    ASSERT_TRUE(RKFindFile("M.txt", path, &offset, &size));
    EXPECT_EQ(std::string(path), Dos("v.rkv"));
    EXPECT_EQ(offset, c.dataOffset);
    EXPECT_EQ(size, 7u);
    // Reads the volume as plain bytes at the reported offset, so the offset is checked against the
    // file itself and not only against the table. A caller can thus open the volume's path and
    // read the member without RKFile.
    EXPECT_EQ(m_dir.Read("v.rkv").substr(offset, size), "payload");
    EXPECT_EQ(ReadAll("m.txt"), "payload");
}

const OffsetCase kOffsetCases[] = {
    {"Version2000_LongNames", 2000, 1028},
    {"Version1999_ShortNames", 1999, 1017},
};

INSTANTIATE_TEST_SUITE_P(Volume, VolumeDataOffset, testing::ValuesIn(kOffsetCases),
    [](const auto& info) { return std::string(info.param.name); });

// -- Damaged volumes ----------------------------------------------------------

// One member "go.wav" of 100 bytes: the entry at 41, the member at 49, its
// size at 73 and its data at 77.
constexpr std::size_t kEntryOffset = 41;
// The entry takes 8 bytes, the hash and then the member's offset, so 41 + 8 gives 49. The name
// field takes 24 more, which puts the size at 73, and its 4 bytes put the data at 77.
constexpr std::size_t kMemberOffset = 49;
constexpr std::size_t kSizeOffset = 73;

// Stores the value lowest byte first whatever the host's byte order: 5000 is 0x1388 and becomes 88
// 13 00 00. All four bytes must already lie inside the string, since nothing is appended.
void PutU32(std::string& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// Separates two kinds of damage. A bad header keeps the volume from mounting at all, while a bad
// member leaves it mounted and only makes that member fail to open. The flag opens is therefore
// true only where mounts is.
struct MalformedCase {
    const char* name;
    std::function<void(std::string&)> damage;
    bool mounts;
    bool opens;
    RKMountResult checked; // what a mount that checks the members tells
};

class VolumeMalformed : public VolumeTest, public testing::WithParamInterface<MalformedCase> { };

TEST_P(VolumeMalformed, FailureValue)
{
    const MalformedCase& c = GetParam();
    std::string bytes;
    std::string error;
    ASSERT_TRUE(writers::EncodeVolume({{"go.wav", std::string(100, 'g')}}, {}, &bytes, &error)) << error;
    // The damage functions write at fixed offsets, so the layout is confirmed before they run: 73
    // + 4 + 100 gives 177 bytes. A change in the writer's layout stops here instead of damaging
    // the wrong field.
    ASSERT_EQ(bytes.size(), kSizeOffset + 4 + 100);
    c.damage(bytes);
    m_dir.Write("bad.rkv", bytes);

    EXPECT_EQ(RKVolume::Mount("bad.rkv", 6), c.mounts);
    EXPECT_EQ(MountedCount(), c.mounts ? 1 : 0);
    RKFile file;
    EXPECT_EQ(file.Open("go.wav", "rb"), c.opens);
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    EXPECT_EQ(RKFindFile("go.wav", nullptr, &offset, &size), c.opens);
    EXPECT_EQ(RKFileExists("go.wav", false), c.opens);
    if (c.opens) {
        EXPECT_EQ(file.Size(), 100);
    }
    // The file is closed and the list emptied before the second mount, so the checked variant
    // starts from the same state as the plain one. It reports damage in members but mounts in the
    // same cases.
    file.Close();
    RKUnmountAllVolumes();
    EXPECT_EQ(RKMountVolumeChecked("bad.rkv", 6), c.checked);
    EXPECT_EQ(MountedCount(), c.mounts ? 1 : 0) << "checking mounts the same";
}

// Sizes follow from the intact 177 bytes. A count of 100 needs 41 + 800 bytes of entries. An index
// byte must stay below 24, the length of the name field. An offset of 167 leaves 10 bytes, too few
// for the 28 of name and size. The offset 0xFFFFFFF0 plus 28 wraps to 12 in 32 bits, so a bounds
// check done by plain addition would accept it. A size of 101 ends at 178, one byte too far.
const MalformedCase kMalformedCases[] = {
    {"Intact_Opens", [](std::string&) {}, true, true, RKMountResult::Mounted},
    {"SignatureInLowerCase_Opens", [](std::string& b) { b.replace(0, 8, "rkvolume"); }, true, true,
        RKMountResult::Mounted},
    {"ForeignSignature_NotMounted", [](std::string& b) { b[0] = 'X'; }, false, false,
        RKMountResult::Unreadable},
    {"SignatureWithoutZero_NotMounted", [](std::string& b) { b[8] = 'x'; }, false, false,
        RKMountResult::Unreadable},
    {"Version2001_NotMounted", [](std::string& b) { b[9] = static_cast<char>(0xD1); }, false, false,
        RKMountResult::Unreadable},
    {"HeaderCut_NotMounted", [](std::string& b) { b.resize(30); }, false, false, RKMountResult::Unreadable},
    {"SignatureCut_NotMounted", [](std::string& b) { b.resize(5); }, false, false, RKMountResult::Unreadable},
    {"CountPastDirectory_NotMounted", [](std::string& b) { b[11] = 100; }, false, false,
        RKMountResult::Unreadable},
    {"IndexByte24_NotMounted", [](std::string& b) { b[13] = 24; }, false, false, RKMountResult::Unreadable},
    {"IndexByte255_NotMounted", [](std::string& b) { b[16] = static_cast<char>(255); }, false, false,
        RKMountResult::Unreadable},
    {"OffsetPastEnd_NotVerified", [](std::string& b) { PutU32(b, kEntryOffset + 4, 5000); }, true, false,
        RKMountResult::Damaged},
    {"OffsetHuge_NotVerified", [](std::string& b) { PutU32(b, kEntryOffset + 4, 0xFFFFFFF0u); }, true, false,
        RKMountResult::Damaged},
    {"OffsetNearEnd_NotVerified",
        [](std::string& b) { PutU32(b, kEntryOffset + 4, static_cast<std::uint32_t>(b.size() - 10)); }, true,
        false, RKMountResult::Damaged},
    {"OffsetIntoHeader_NotVerified", [](std::string& b) { PutU32(b, kEntryOffset + 4, 0); }, true, false,
        RKMountResult::Damaged},
    {"NameWithoutZero_NotVerified", [](std::string& b) { b.replace(kMemberOffset + 6, 18, 18, 'x'); }, true,
        false, RKMountResult::Damaged},
    {"SizePastEnd_NotVerified", [](std::string& b) { PutU32(b, kSizeOffset, 101); }, true, false,
        RKMountResult::Damaged},
    {"SizeHuge_NotVerified", [](std::string& b) { PutU32(b, kSizeOffset, 0xFFFFFFFFu); }, true, false,
        RKMountResult::Damaged},
    {"CutShort_NotVerified", [](std::string& b) { b.resize(b.size() - 1); }, true, false,
        RKMountResult::Damaged},
    {"WrongHash_NotFound", [](std::string& b) { PutU32(b, kEntryOffset, 1); }, true, false,
        RKMountResult::Damaged},
};

INSTANTIATE_TEST_SUITE_P(Volume, VolumeMalformed, testing::ValuesIn(kMalformedCases),
    [](const auto& info) { return std::string(info.param.name); });

// A copy cut short in its last member keeps the members before the cut: the
// check tells it damaged, and mounts it for what it still holds. A volume
// that is not there at all is missing.
TEST_F(VolumeTest, CheckedMount_CutInTheLastMember_DamagedYetEarlierMembersOpen)
{
    std::string bytes;
    std::string error;
    ASSERT_TRUE(writers::EncodeVolume(
        {{"first.txt", "whole"}, {"last.bin", std::string(64, 'z')}}, {}, &bytes, &error))
        << error;
    // The cut takes 10 of the 64 bytes of "last.bin" and leaves its name and size in place, so
    // that member fails on its size alone. "first.txt" lies wholly before the cut.
    bytes.resize(bytes.size() - 10);
    m_dir.Write("cut.rkv", bytes);

    EXPECT_EQ(RKMountVolumeChecked("cut.rkv", 8), RKMountResult::Damaged);
    EXPECT_EQ(ReadAll("first.txt"), "whole");
    EXPECT_EQ(ReadAll("last.bin"), "<closed>");
    EXPECT_EQ(RKMountVolumeChecked("none.rkv", 8), RKMountResult::Missing);
    EXPECT_EQ(MountedCount(), 1);
}

// -- Fuzz seeds ---------------------------------------------------------------

// Writes the seed corpus of the volume fuzzer into the folder named by
// CLACKTON_WRITE_VOLUME_SEEDS; skipped otherwise. Run once when the format
// or the seeds change, and commit the files.
TEST(VolumeFuzzSeeds, Write)
{
    const char* folder = std::getenv("CLACKTON_WRITE_VOLUME_SEEDS");
    if (folder == nullptr) {
        GTEST_SKIP() << "set CLACKTON_WRITE_VOLUME_SEEDS to write the seeds";
    }
    // EXPECT is used because the lambda returns a value, and ASSERT works only in functions that
    // return void. After a failure the string is still returned and the test is marked as failed.
    auto encode = [](const Members& members, const writers::VolumeOptions& options) {
        std::string bytes;
        std::string error;
        EXPECT_TRUE(writers::EncodeVolume(members, options, &bytes, &error)) << error;
        return bytes;
    };
    writers::VolumeOptions v1999;
    v1999.version = 1999;
    writers::VolumeOptions collide;
    collide.key = writers::VolumeHashKey{};
    std::memset(collide.key->weights, 0, sizeof collide.key->weights);

    const std::string one = encode({{"go.wav", std::string(100, 'g')}}, {});
    std::vector<std::pair<std::string, std::string>> seeds = {
        {"v2000_one.rkv", one},
        {"v2000_three.rkv", encode({{"a.b", "ab"}, {"empty.txt", ""}, {"Mixed.Case", "text\0more"}}, {})},
        {"v2000_long_name.rkv", encode({{std::string(23, 'q'), "long"}}, {})},
        {"v1999_two.rkv", encode({{"go.wav", "go"}, {"twelve_chars", "12"}}, v1999)},
        {"collide.rkv", encode({{"abcd1.x", "1"}, {"abcd2.x", "2"}}, collide)},
        {"empty_volume.rkv", encode({}, {})},
    };
    // Each damaged seed starts from its own copy of the one-member volume, so the changes do not
    // add up. That volume has the same member as the malformed cases, which is why the fixed
    // offsets fit here too.
    auto damaged = [&](const char* name, auto damage) {
        std::string bytes = one;
        damage(bytes);
        seeds.emplace_back(name, bytes);
    };
    damaged("bad_offset.rkv", [](std::string& b) { PutU32(b, kEntryOffset + 4, 0xFFFFFFF0u); });
    damaged("bad_size.rkv", [](std::string& b) { PutU32(b, kSizeOffset, 0xFFFFFFFFu); });
    damaged("name_no_zero.rkv", [](std::string& b) { b.replace(kMemberOffset + 6, 18, 18, 'x'); });
    damaged("index_24.rkv", [](std::string& b) { b[13] = 24; });
    damaged("version_2001.rkv", [](std::string& b) { b[9] = static_cast<char>(0xD1); });
    // This is the high byte of the member count, so the count goes from 1 to 257. The next seed is
    // cut at 60, in the middle of the name field that runs from 49 to 72.
    damaged("count_too_big.rkv", [](std::string& b) { b[12] = 1; });
    damaged("truncated.rkv", [](std::string& b) { b.resize(60); });
    for (const auto& [name, bytes] : seeds) {
        // The folder must already exist, since opening a stream does not create one. Binary mode
        // keeps the bytes unchanged on every platform, and truncation replaces an older seed of
        // the same name.
        std::ofstream out(fs::path(folder) / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << name;
    }
}

} // namespace
