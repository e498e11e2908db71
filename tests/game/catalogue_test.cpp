// The game catalogue built from game volumes in a temporary program folder
// and CD, the hard-disk copy of a CD-only game, and the CD path.
#include "game/core/catalogue.h"

#include "game/core/prefs.h"
#include "platform/msgbox.h"
#include "platform/path.h"
#include "platform/settings.h"
#include "rigkit/anim.h"
#include "rigkit/bitmap.h"
#include "rigkit/file.h"
#include "rigkit/input.h"
#include "rigkit/names.h"
#include "rigkit/resource.h"
#include "rigkit/volume.h"
#include "rigkit/window.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/bitmap_writer.h"
#include "tools/lib/rka_writer.h"
#include "tools/lib/volume_writer.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// CDPathTest runs ReadCDPath against a settings store that holds either no CDPath or the one value
// the test stored, and checks what lands in the global g_CDRoot.
class CDPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::ResetSettingsStore();
        std::strcpy(g_CDRoot, "D:");
    }
    void TearDown() override
    {
        // A host-folder value makes ReadCDPath map the CD drive to that folder. The mapping is not
        // part of the settings store, so it is taken back separately before the next test.
        plat::SetCdDrive(plat::CdDriveLetter(), "");
        std::strcpy(g_CDRoot, "D:");
        plat::ResetSettingsStore();
    }

    // Call this before ReadCDPath. An ASSERT failing in here leaves the helper but not the calling
    // test, which would then go on with nothing stored.
    void StoreCDPath(const char* value)
    {
        plat::HKEY key{};
        ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "SOFTWARE\\Quenbury\\Zestra Clackton", &key),
            plat::ERROR_SUCCESS);
        // The length counts the closing zero, as a REG_SZ value should: "E:\" is stored as 4
        // bytes.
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
    // The stored value already ends in a backslash, and the joined path must not get a second one.
    EXPECT_STREQ(g_CDRoot, "E:\\Clackton");
}

TEST_F(CDPathTest, HostFolder_IsMappedAsTheCdDrive)
{
    // The value here is a plain host path without a drive letter. The root must still come out in
    // DOS form, so the drive stands for the folder and paths under it resolve to host files.
    testsupport::TempDir cd;
    cd.Write("Clackton/volumes/x.rkv", "x");
    StoreCDPath(cd.Path().c_str());
    ReadCDPath();
    EXPECT_STREQ(g_CDRoot, "D:\\Clackton");
    // The upper and mixed case in the DOS path is deliberate: the lookup has to find the
    // lower-case names on a host whose file names may be case-sensitive.
    EXPECT_EQ(plat::ToHostPath("D:\\CLACKTON\\Volumes\\X.RKV"), cd.File("Clackton/volumes/x.rkv"));
}

// -- The catalogue -------------------------------------------------------------

// What a game volume's table.dat header says.
struct Header {
    std::int32_t id = 1;
    // The type is also the index into g_GameTypeCounts, so type 1 is counted in
    // g_GameTypeCounts[1].
    std::int32_t type = 0;
    // Version 1 is accepted; UnreadableGames_LeftOut shows that a volume with version 2 is left
    // out.
    std::int32_t version = 1;
    // A bit mask in which bit n stands for n players: 30 is 2 + 4 + 8 + 16, so one to four
    // players.
    std::int32_t players = 30;
    std::string longName = "Game";
};

// Appends the value low byte first, whatever the host's byte order. 4001 is 0x0FA1 and becomes A1
// 0F 00 00. The cast to unsigned keeps the sign of a negative value out of the shifts.
void PutI32(std::string& out, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((u >> shift) & 0xFF);
}

// The header's bytes (strings with their zeros) and a few bytes of table
// block after it.
std::string TableDat(const Header& h, const std::string& folder)
{
    std::string out;
    // Eight integers make a fixed part of 32 bytes. The order matters: the tests read 4001 back as
    // theme and the 3 before the version as CueStick.
    for (const std::int32_t v : {h.id, 4001, 16, h.type, 2, h.players, 3, h.version})
        PutI32(out, v);
    // The zeros are added as characters, because appending the literal "\0" would add nothing to
    // the string.
    out += folder + '\0' + h.longName + '\0' + "Stripesolid" + '\0';
    // Tests find the expected tablePosition by taking these 5 bytes off the total size, so a
    // change of this text's length must be made there too.
    out += "BLOCK";
    return out;
}

// Points the program folder and the CD root at "game" and "cd" in one temporary folder. A test
// writes its volumes there first and then calls LoadGameCatalogue, since volumes added after a
// load are not picked up.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memcpy(m_savedProgramDir, g_RKProgramDir, sizeof m_savedProgramDir);
        std::snprintf(
            g_RKProgramDir, sizeof g_RKProgramDir, "%s", plat::ToDosPath(m_dir.File("game")).c_str());
        std::snprintf(g_CDRoot, sizeof g_CDRoot, "%s", plat::ToDosPath(m_dir.File("cd")).c_str());
        // The folder has to exist for the copy of a CD game to land here.
        // ProgramFolderNotWritable_CopyGoesToTheUserDataFolder removes it to force the other
        // destination.
        fs::create_directories(m_dir.File("game/volumes/games"));
        plat::ResetSettingsStore();
        plat::ResetMessageBoxesForTest();
        ASSERT_TRUE(RKNameTable::Init(10, 256, 16));
        // The preferences are loaded after the store is reset, so that nothing an earlier test
        // saved gets into them.
        g_Prefs.Load();
    }
    void TearDown() override
    {
        // The catalogue goes first, while the volumes and the name table it was built with are
        // still there; the name table is shut down after both.
        FreeGameCatalogue();
        // This global is cleared by hand so that a copy made in one test is not taken for a cached
        // game in the next.
        g_CachedGameId = 0;
        RKUnmountAllVolumes();
        // Saving comes before ResetSettingsStore below, so whatever it writes is wiped with the
        // rest.
        g_Prefs.Save();
        RKNameTable::Shutdown();
        // The copy test installs a hook that refers to a local vector, so it must not outlive that
        // test.
        SetCopyProgressHookForTest(nullptr);
        SetCopyWriteLimitForTest(-1);
        plat::ResetMessageBoxesForTest();
        plat::ResetSettingsStore();
        std::memcpy(g_RKProgramDir, m_savedProgramDir, sizeof m_savedProgramDir);
        std::strcpy(g_CDRoot, "D:");
    }

    // A game volume in "game" or "cd" with a table.dat member.
    void WriteGame(const std::string& where, const std::string& folder, const Header& header = {})
    {
        // The folder name serves twice, as the volume's file name and as the first string inside
        // table.dat.
        WriteVolume(where, folder, {{"table.dat", TableDat(header, folder)}});
    }
    void WriteVolume(const std::string& where, const std::string& folder,
        const std::vector<writers::VolumeMember>& members)
    {
        const std::string path = VolumeHostPath(where, folder);
        // SetUp makes the games folder under "game" but not the one under "cd", so missing parents
        // are created here.
        fs::create_directories(fs::path(path).parent_path());
        std::string error;
        ASSERT_TRUE(writers::WriteVolume(path, members, {}, &error)) << error;
    }
    std::string VolumeHostPath(const std::string& where, const std::string& folder) const
    {
        return m_dir.File(where + "/volumes/games/" + folder + ".rkv");
    }
    std::string Dos(const std::string& relative) const { return plat::ToDosPath(m_dir.File(relative)); }

    // The catalogue's folders in list order.
    static std::vector<std::string> Folders()
    {
        // Walks the linked list from its head, so comparing the result checks order and duplicates
        // as well as content.
        std::vector<std::string> folders;
        for (const GameConfig* game = g_GameCatalogue; game; game = game->next)
            folders.emplace_back(game->folder);
        return folders;
    }

    testsupport::ConfigDirFixture m_config;
    testsupport::TempDir m_dir;
    char m_savedProgramDir[sizeof g_RKProgramDir] = {};
};

// config.ini wins over table.dat; its players value is four 0/1 flags for
// one to four players.
struct PlayersCase {
    const char* name;
    const char* players; // null: no key
    // The first flag sets bit 1, not bit 0: "1,0,0,1" gives 2 + 16 = 18.
    std::int32_t mask;
};

class CataloguePlayers : public CatalogueTest, public ::testing::WithParamInterface<PlayersCase> { };

TEST_P(CataloguePlayers, ConfigIni_GivesMask)
{
    const PlayersCase c = GetParam();
    // The players value 2 is none of the expected masks and id 9 is not the id looked up, so a
    // value taken from table.dat by mistake fails the test.
    WriteGame("game", "eight", Header{.id = 9, .players = 2});
    std::string ini = "[config]\r\nGameID=5\r\nLongName=Eight Ball\r\n";
    if (c.players)
        ini += std::string("players=") + c.players + "\r\n";
    // Count sits in a second section, which shows that the texture count is looked up under its
    // own section and not under [config].
    ini += "[TextureCache]\r\nCount=7\r\n";
    m_dir.Write("game/Data/eight/config.ini", ini);

    LoadGameCatalogue();

    const GameConfig* game = FindGame(5);
    ASSERT_NE(game, nullptr) << "the id comes from config.ini, not table.dat";
    EXPECT_EQ(game->playersMask, c.mask);
    EXPECT_EQ(game->textureCount, 7);
    EXPECT_EQ(game->theme, 4001) << "defaults fill what the file lacks";
    EXPECT_STREQ(game->LongName, "Eight Ball");
    // The lower-case spelling tells the default from table.dat's "Stripesolid", so this name did
    // not come from the volume.
    EXPECT_STREQ(game->Dllname, "stripesolid");
    // That is 32 bytes of integers, 6 for "eight", 5 for "Game" and 12 for "Stripesolid", each
    // with its zero: position 55.
    EXPECT_EQ(game->tablePosition, static_cast<std::int32_t>(TableDat({}, "eight").size() - 5))
        << "the table block is still found behind table.dat's header";
}

// An absent key and an unreadable one differ: without the key the mask is the default 30, while
// "x" sets no flag and gives 0. The last argument takes each test's name from its case.
INSTANTIATE_TEST_SUITE_P(Values, CataloguePlayers,
    ::testing::Values(PlayersCase{"TwoOnly_Mask4", "0,1,0,0", 4}, PlayersCase{"All_Mask30", "1,1,1,1", 30},
        PlayersCase{"OneAndFour_Mask18", "1,0,0,1", 18}, PlayersCase{"Missing_Mask30", nullptr, 30},
        PlayersCase{"Garbage_Mask0", "x", 0}),
    [](const ::testing::TestParamInfo<PlayersCase>& info) { return info.param.name; });

TEST_F(CatalogueTest, TableDat_ReadsHeaderAndSplitsTheName)
{
    WriteGame("game", "pool", Header{.id = 2});
    const Header nine{.id = 3, .type = 1, .players = 4, .longName = "Nine Ball"};
    WriteGame("game", "pool_nineball", nine);

    LoadGameCatalogue();

    const GameConfig* game = FindGame(3);
    ASSERT_NE(game, nullptr);
    EXPECT_STREQ(game->folder, "pool_nineball");
    // The underscore splits the folder name into a base game and a variant, which become two
    // folder levels in the data path.
    EXPECT_STREQ(game->baseName, "pool");
    EXPECT_STREQ(game->GetDataFolder(), "pool\\nineball");
    EXPECT_STREQ(game->LongName, "Nine Ball");
    EXPECT_STREQ(game->Dllname, "Stripesolid");
    EXPECT_EQ(game->playersMask, 4);
    EXPECT_EQ(game->CueStick, 3);
    // Here the sum is 32 + 14 + 10 + 12 = 68, so the position follows the length of the strings.
    EXPECT_EQ(game->tablePosition, static_cast<std::int32_t>(TableDat(nine, "pool_nineball").size() - 5));
    EXPECT_EQ(game->anim, g_DefaultGameAnim) << "no picture of its own: the default (none here)";
    EXPECT_EQ(g_GameTypeCounts[0], 1);
    EXPECT_EQ(g_GameTypeCounts[1], 1);
    // The second argument counts from zero within the type. Past the last game the result is 0,
    // which is how a caller notices the end.
    EXPECT_EQ(FindGameOfType(1, 0), 3);
    EXPECT_EQ(FindGameOfType(1, 1), 0);
    EXPECT_EQ(FindGameByName("POOL_NineBall"), 3);
    EXPECT_STREQ(GetGameLongName(2), "Game");
    EXPECT_EQ(GetGameLongName(4), nullptr);
    EXPECT_EQ(g_RKVolumes, nullptr) << "nothing stays mounted after reading";
}

// A game's picture in folder: one frame drawing the one bitmap of its file.
void WritePicture(const std::string& folder, const std::string& anim, const std::string& bitmaps)
{
    fs::create_directories(folder);
    writers::BitmapFile file;
    // Sixteen bytes for 4 by 2 pixels, two bytes for each pixel.
    file.bitmaps = {{4, 2, std::vector<std::uint8_t>(16, 0x55)}};
    ASSERT_TRUE(writers::WriteBitmapFile(folder + "/" + bitmaps, file));
    writers::RkaFile rka;
    rka.width = rka.height = 10;
    // The 1 in RkaBitmap and the 1 in bitmapFiles have to agree, and the animation test then looks
    // for the table at m_tables[1].
    rka.frames = {{0, 0, 4, 2, writers::RkaBitmap(1, 0, 0, 0, 0)}};
    rka.bitmapFiles = {{1, bitmaps}};
    ASSERT_TRUE(writers::WriteRka(folder + "/" + anim, rka));
}

TEST_F(CatalogueTest, Animations_TheGamesOwnOrTheDefault_AllReleasedAtTheEnd)
{
    WriteGame("game", "eight", Header{.id = 1});
    WriteGame("game", "nine", Header{.id = 2});
    // The picture is named after the Dllname that TableDat writes. "nine" has the same Dllname but
    // no picture in its own data folder, so it falls back to the default.
    WritePicture(m_dir.File("game/Data/eight"), "Stripesolid.rka", "own.rkb");
    WritePicture(m_dir.File("common"), "generic.rka", "generic.rkb");
    // The default picture is found through a mounted volume, so "common" must be mounted before
    // the catalogue loads.
    ASSERT_EQ(RKMountVolume(Dos("common").c_str(), 15), 0);

    LoadGameCatalogue();

    ASSERT_NE(g_DefaultGameAnim, nullptr);
    RKAnim* own = GetGameAnim(1);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, g_DefaultGameAnim);
    ASSERT_NE(own->m_tables[1], nullptr);
    EXPECT_NE(own->m_tables[1]->m_bitmaps[0].pixels, nullptr) << "a game's own picture is read at once";
    ASSERT_NE(g_DefaultGameAnim->m_tables[1], nullptr);
    EXPECT_EQ(g_DefaultGameAnim->m_tables[1]->m_flags, kRKBitmapOnDemand) << "the default reads on demand";
    // No bitmaps are in the table yet, although the table itself exists.
    EXPECT_EQ(g_DefaultGameAnim->m_tables[1]->m_count, 0);
    EXPECT_EQ(GetGameAnim(2), g_DefaultGameAnim);
    // An unknown id also gets the default picture, not null.
    EXPECT_EQ(GetGameAnim(99), g_DefaultGameAnim);

    FreeGameCatalogue();
    EXPECT_EQ(g_DefaultGameAnim, nullptr);
    EXPECT_EQ(g_RKResources, nullptr) << "no animation or bitmap table stays";
}

TEST_F(CatalogueTest, SameFolderOnDiskAndCd_OneRecordTheDisksOne)
{
    WriteGame("game", "eight", Header{.id = 1, .longName = "Disk"});
    WriteGame("cd", "eight", Header{.id = 1, .longName = "CD"});

    LoadGameCatalogue();

    EXPECT_EQ(Folders(), std::vector<std::string>{"eight"});
    EXPECT_STREQ(GetGameLongName(1), "Disk");
    // The count must stay at 1 as well; counting the CD's volume again would make FindGameOfType
    // and the list disagree.
    EXPECT_EQ(g_GameTypeCounts[0], 1);
}

TEST_F(CatalogueTest, Order_CdThenProgramFolderThenGamesIni)
{
    WriteGame("cd", "a", Header{.id = 1});
    WriteGame("cd", "b", Header{.id = 2});
    WriteGame("game", "c", Header{.id = 3});
    WriteGame("game", "d", Header{.id = 4});
    WriteGame("game", "e", Header{.id = 5});
    // f lies on the CD but is expected after the program folder's games, as the last name in
    // Games.ini.
    WriteGame("cd", "f", Header{.id = 6});
    m_dir.Write("game/Games.ini", "[Games]\r\nCount=2\r\nGame1=e.rkv\r\nGame2=f.rkv\r\n");

    LoadGameCatalogue();

    EXPECT_EQ(Folders(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(FindGameOfType(0, 0), 1);
    // Index 5 is the sixth game of type 0 in list order, here the one with id 6.
    EXPECT_EQ(FindGameOfType(0, 5), 6);
    EXPECT_TRUE(g_CatalogueFromGamesIni);
}

// Names that are skipped rather than cut or followed elsewhere.
TEST_F(CatalogueTest, FolderNameOver31_SkippedNotCutIntoAnother)
{
    // 31 letters and the closing zero fill 32 bytes. The second name has 32 letters and, if cut to
    // 31, would be the same as the first.
    const std::string shortName(31, 'a');
    WriteGame("game", shortName, Header{.id = 1});
    WriteGame("game", shortName + "b", Header{.id = 2});
    // A Games.ini name that climbs out of the games folder to a volume.
    std::string error;
    // The three steps up from game/volumes/games end in the temporary folder itself, where this
    // volume really exists. It is therefore the name that keeps it out, not a missing file.
    ASSERT_TRUE(writers::WriteVolume(
        m_dir.File("outside.rkv"), {{"table.dat", TableDat(Header{.id = 3}, "outside")}}, {}, &error));
    m_dir.Write("game/Games.ini", "[Games]\r\nCount=1\r\nGame1=..\\..\\..\\outside.rkv\r\n");

    LoadGameCatalogue();

    EXPECT_EQ(Folders(), std::vector<std::string>{shortName});
    EXPECT_EQ(FindGameByName(shortName.c_str()), 1);
    EXPECT_FALSE(AddGame((shortName + "b.rkv").c_str()));
    EXPECT_EQ(FindGame(3), nullptr) << "a Games.ini name is a plain file name";
}

TEST_F(CatalogueTest, UnreadableGames_LeftOut)
{
    WriteGame("game", "newer", Header{.id = 1, .version = 2});
    WriteVolume("game", "empty", {{"readme.txt", "x"}});
    std::string cut = TableDat(Header{.id = 3}, "cut");
    // The 40 bytes hold the integers (32), "cut" with its zero (4) and "Game" without its zero, so
    // the data ends before the header does.
    cut.resize(40); // ends inside the folder name
    WriteVolume("game", "cut", {{"table.dat", cut}});
    WriteGame("game", "good", Header{.id = 4});

    LoadGameCatalogue();

    // A volume that can't be read is passed over and does not stop the load.
    EXPECT_EQ(Folders(), std::vector<std::string>{"good"});
}

// The header's strings keep to their fields and are always terminated.
TEST_F(CatalogueTest, ReadTableDatHeader_LongNameFillingItsField_CutAndTerminated)
{
    Header h;
    // Of the 40 letters, 32 are read for the field and 31 kept, with a zero in the last place. The
    // remaining 8 letters, up to the next zero, are then read as Dllname.
    h.longName = std::string(40, 'L');
    m_dir.Write("header.dat", TableDat(h, "eight"));
    RKFile file;
    ASSERT_TRUE(file.Open(Dos("header.dat").c_str(), "rb"));
    GameConfig record;
    ASSERT_TRUE(ReadTableDatHeader(file, record));
    EXPECT_EQ(std::string(record.LongName), std::string(31, 'L'));
    EXPECT_STREQ(record.Dllname, "LLLLLLLL") << "the next field starts after the 32 bytes";
}

TEST_F(CatalogueTest, PickRandomGameId_EmptyZeroElseACatalogueGame)
{
    EXPECT_EQ(PickRandomGameId(), 0);
    WriteGame("game", "a", Header{.id = 7});
    WriteGame("game", "b", Header{.id = 8});
    LoadGameCatalogue();
    // The pick is random, so the test checks that each id belongs to the catalogue and not which
    // one comes.
    for (int i = 0; i < 8; ++i) {
        const std::int32_t id = PickRandomGameId();
        EXPECT_TRUE(id == 7 || id == 8) << id;
    }
}

TEST_F(CatalogueTest, LoadTwice_BuildsOnce)
{
    WriteGame("game", "a", Header{.id = 7});
    LoadGameCatalogue();
    // Written between the loads so that a second build would show up as an extra folder.
    WriteGame("game", "b", Header{.id = 8});
    LoadGameCatalogue();
    EXPECT_EQ(Folders(), std::vector<std::string>{"a"});
    FreeGameCatalogue();
    EXPECT_EQ(g_GameCatalogue, nullptr);
    EXPECT_EQ(g_GameTypeCounts[0], 0);
}

TEST_F(CatalogueTest, Load_PutsBackTheCursorShownBefore)
{
    WriteGame("game", "a", Header{.id = 7});
    RKSetCursor(RKC_ARROW, RKC_APPLY);
    LoadGameCatalogue();
    // The return value of RKSetCursor is used to learn which cursor the load left in place.
    EXPECT_EQ(RKSetCursor(RKC_QUERY, RKC_APPLY), RKC_ARROW);
    // The catalogue has to be freed first, because a load with one already built does nothing and
    // would not touch the cursor.
    FreeGameCatalogue();
    RKSetCursor(RKC_DEFAULT, RKC_APPLY);
    LoadGameCatalogue();
    EXPECT_EQ(RKSetCursor(RKC_QUERY, RKC_APPLY), RKC_QUERY) << "the default again, not the wait cursor";
    FreeGameCatalogue();
}

// -- The hard-disk copy of a CD-only game --------------------------------------

// A "GameCache" left behind (after a crash) at the next catalogue load.
struct StaleCase {
    const char* name;
    bool onCd; // the CD holds the game's volume
    std::int32_t cachedId;
    bool copyKept;
    // Expected both in g_CachedGameId and in the stored preference, which must agree after the
    // load.
    std::int32_t cacheAfter;
};

class CatalogueStaleCache : public CatalogueTest, public ::testing::WithParamInterface<StaleCase> { };

TEST_P(CatalogueStaleCache, NextLoad_RemovesOnlyWhatTheCdAlsoHolds)
{
    const StaleCase c = GetParam();
    WriteGame("game", "eight", Header{.id = 1});
    if (c.onCd)
        WriteGame("cd", "eight", Header{.id = 1});
    // Has to be stored before the load, since the leftover copy is dealt with while the catalogue
    // is built.
    WritePrefInt("GameCache", c.cachedId);

    LoadGameCatalogue();

    EXPECT_EQ(fs::exists(VolumeHostPath("game", "eight")), c.copyKept);
    EXPECT_EQ(g_CachedGameId, c.cacheAfter);
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(ReadPrefInt("GameCache", -1), c.cacheAfter);
}

// The copy is deleted when the remembered game is also on the CD. Without the CD the disk volume
// may be the only one, so it stays and its id is kept for a later load. Id 9 matches no game, so
// the id is dropped and the volume stays.
INSTANTIATE_TEST_SUITE_P(Cases, CatalogueStaleCache,
    ::testing::Values(StaleCase{"CopyOfCdGame_Removed", true, 1, false, 0},
        StaleCase{"OnlyOnDisk_KeptAndRemembered", false, 1, true, 1},
        StaleCase{"UnknownGame_ForgottenNothingRemoved", true, 9, true, 0}),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return info.param.name; });

TEST_F(CatalogueTest, CdOnlyGame_CopiedMountedAndDeletedAtShutdown)
{
    WriteGame("cd", "eight", Header{.id = 1});
    LoadGameCatalogue();
    // Mounting makes the copy and records the id in the global and in the preferences. The stored
    // id is what lets the next load find a copy left by a crash.
    MountGameVolumes(FindGame(1));

    const std::string copy = VolumeHostPath("game", "eight");
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(g_CachedGameId, 1);
    EXPECT_EQ(ReadPrefInt("GameCache", 0), 1);
    ASSERT_NE(g_RKVolumes, nullptr);
    EXPECT_EQ(g_RKVolumes->m_priority, kGameVolumePriority);
    EXPECT_EQ(plat::ToHostPath(g_RKVolumes->m_path), copy) << "the copy is the volume played";

    // The volume is unmounted before its file is deleted.
    UnmountGameVolumes();
    EXPECT_EQ(g_RKVolumes, nullptr);
    DeleteCachedGameVolume();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(ReadPrefInt("GameCache", -1), 0);
    EXPECT_TRUE(fs::exists(VolumeHostPath("cd", "eight")));
}

TEST_F(CatalogueTest, ProgramFolderNotWritable_CopyGoesToTheUserDataFolder)
{
    testsupport::TempDir data;
    // Declared after the folder, so the variable is put back before the folder it names is
    // removed.
    testsupport::ScopedEnv xdg("XDG_DATA_HOME", data.Path());
    fs::remove_all(m_dir.File("game/volumes"));
    WriteGame("cd", "eight", Header{.id = 1});
    LoadGameCatalogue();
    MountGameVolumes(FindGame(1));

    const std::string copy = data.File("clackton/eight.rkv");
    ASSERT_TRUE(fs::exists(copy));
    ASSERT_NE(g_RKVolumes, nullptr);
    EXPECT_EQ(plat::ToHostPath(g_RKVolumes->m_path), copy);
    UnmountGameVolumes();
    DeleteCachedGameVolume();
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(CatalogueTest, GamesIniCatalogue_PlaysCdGameFromTheCd)
{
    WriteGame("cd", "eight", Header{.id = 1});
    m_dir.Write("game/Games.ini", "[Games]\r\nCount=1\r\nGame1=eight.rkv\r\n");
    LoadGameCatalogue();
    MountGameVolumes(FindGame(1));
    EXPECT_FALSE(fs::exists(VolumeHostPath("game", "eight")));
    EXPECT_EQ(g_CachedGameId, 0);
    // The volume is mounted all the same, straight from the CD, so the missing copy is not a
    // failed mount.
    ASSERT_NE(g_RKVolumes, nullptr);
    EXPECT_EQ(plat::ToHostPath(g_RKVolumes->m_path), VolumeHostPath("cd", "eight"));
}

// Progress after each whole 64 KiB chunk is 9 * (k * 6553600 / size) / 10,
// then 90 once the rest is copied.
struct CopyCase {
    const char* name;
    std::size_t size;
    std::vector<std::int32_t> progress;
};

class CatalogueCopy : public CatalogueTest, public ::testing::WithParamInterface<CopyCase> { };

TEST_P(CatalogueCopy, Copy_ReportsProgressAndCopiesEveryByte)
{
    const CopyCase c = GetParam();
    std::string bytes(c.size, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    m_dir.Write("cd/x.rkv", bytes);
    std::vector<std::int32_t> progress;
    SetCopyProgressHookForTest([&](std::int32_t p) { progress.push_back(p); });

    ASSERT_TRUE(CopyGameVolume(Dos("cd/x.rkv").c_str(), Dos("game/x.rkv").c_str()));

    EXPECT_EQ(progress, c.progress);
    // Compared inside EXPECT_TRUE so that a failure doesn't print up to 196608 bytes.
    EXPECT_TRUE(m_dir.Read("game/x.rkv") == bytes);
}

// The divisions drop their remainders. For 65537 bytes, 6553600 / 65537 is 99 and 9 * 99 / 10 is
// 89. For three chunks the quotients 33, 66 and 100 give 29, 59 and 90, and the final 90 follows.
INSTANTIATE_TEST_SUITE_P(Sizes, CatalogueCopy,
    ::testing::Values(CopyCase{"Exactly64KiB_90AfterItsChunk", 65536, {90, 90}},
        CopyCase{"64KiBAndOne_89AfterItsChunk", 65537, {89, 90}},
        CopyCase{"ThreeChunks_29_59_90", 3 * 65536, {29, 59, 90, 90}},
        CopyCase{"UnderAChunk_OnlyTheEnd", 100, {90}}, CopyCase{"Empty_OnlyTheEnd", 0, {90}}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

TEST_F(CatalogueTest, Copy_ShortWrite_FalseAndNoFileLeft)
{
    m_dir.Write("cd/x.rkv", std::string(70000, 'x'));
    // The first chunk of 65536 bytes fits and the write then stops 464 bytes into the other 4464.
    // The partial file must go, or it could be taken for a whole volume.
    SetCopyWriteLimitForTest(66000); // the disk fills inside the last piece
    // The answer is queued before the copy, because the failure brings up a message box.
    plat::PushScriptedMessageBoxAnswer(plat::IDYES);

    EXPECT_FALSE(CopyGameVolume(Dos("cd/x.rkv").c_str(), Dos("game/x.rkv").c_str()));

    EXPECT_FALSE(fs::exists(m_dir.File("game/x.rkv")));
    EXPECT_EQ(plat::MessageBoxRecords().size(), 1u) << "the copy warning";
}

TEST_F(CatalogueTest, Copy_ShortWriteOfACdGame_PlayedFromTheCdNothingCached)
{
    WriteGame("cd", "eight", Header{.id = 1});
    LoadGameCatalogue();
    // Set after the load and before the mount, since it is the mount that copies.
    SetCopyWriteLimitForTest(10);
    plat::PushScriptedMessageBoxAnswer(plat::IDYES);

    MountGameVolumes(FindGame(1));

    EXPECT_FALSE(fs::exists(VolumeHostPath("game", "eight")));
    EXPECT_EQ(g_CachedGameId, 0);
    // Either a missing key or a stored 0 will do, as long as the failed copy is not remembered.
    EXPECT_NE(ReadPrefInt("GameCache", 0), 1);
    ASSERT_NE(g_RKVolumes, nullptr);
    EXPECT_EQ(plat::ToHostPath(g_RKVolumes->m_path), VolumeHostPath("cd", "eight"));
}

TEST_F(CatalogueTest, Copy_MissingSource_FalseWithTheWarning)
{
    plat::PushScriptedMessageBoxAnswer(plat::IDYES);
    EXPECT_FALSE(CopyGameVolume(Dos("cd/none.rkv").c_str(), Dos("game/x.rkv").c_str()));
    // Not even an empty file may be left at the destination when the source can't be opened.
    EXPECT_FALSE(fs::exists(m_dir.File("game/x.rkv")));
    EXPECT_EQ(plat::MessageBoxRecords().size(), 1u);
}

} // namespace
