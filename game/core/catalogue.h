#pragma once
// The game catalogue: every pool game found in the volumes of the folder
// "volumes\games" (the program's folder and the CD) or listed in Games.ini,
// one GameConfig each; where the game's data files are looked for (the
// program's folder first, then the CD); the volumes a match mounts; and the
// hard-disk copy of a game volume that is only on the CD.

#include <cstddef>
#include <cstdint>
#include <functional>

class RKAnim;
class RKFile;

// Room of every data path, its zero included.
inline constexpr std::size_t kGamePathSize = 260;

// Field sizes of a catalogue record, zeros included.
inline constexpr std::size_t kGameFolderSize = 64;
inline constexpr std::size_t kGameLongNameSize = 32;
inline constexpr std::size_t kGameDllnameSize = 24;
inline constexpr std::size_t kGameDataFolderSize = 32;
inline constexpr std::size_t kGameBaseNameSize = 32;
// A game's folder (its volume's name without ".rkv") is at most this long.
inline constexpr std::size_t kGameFolderNameMax = 31;
inline constexpr std::int32_t kGameConfigVersion = 1;
// Game types 0, 1 and 2: the menu shell's three game lists.
inline constexpr int kGameTypeCount = 3;

// Volume priorities of the catalogue and of a match.
inline constexpr std::uint32_t kCatalogueReadPriority = 3;
inline constexpr std::uint32_t kBaseGameVolumePriority = 9;
inline constexpr std::uint32_t kGameVolumePriority = 10;
inline constexpr std::uint32_t kBaseGameFolderPriority = 16;
inline constexpr std::uint32_t kGameFolderPriority = 17;

// Copies go in chunks of this size.
inline constexpr std::uint32_t kGameCopyChunk = 65536;

// The music of a game whose config.ini names none.
inline constexpr std::int32_t kDefaultTheme = 4001;

// One catalogue game.
struct GameConfig {
    std::int32_t GameID = 0; // unique in the catalogue; 0 = none
    std::int32_t theme = kDefaultTheme; // sound id of the game's music
    std::int32_t NumBalls = 16; // balls in play, cue ball included
    std::int32_t GameType = 0; // the menu list; non-zero borrows a base game's data
    std::int32_t textureCount = 0; // ball textures
    std::int32_t playersMask = 30; // bit 2^n set when n players (1..4) may play
    std::int32_t CueStick = 0; // default cue picture
    std::int32_t version = kGameConfigVersion;
    char folder[kGameFolderSize] = {}; // the volume's name without ".rkv"
    char LongName[kGameLongNameSize] = {};
    char Dllname[kGameDllnameSize] = {}; // the rules plug-in, without its extension
    char dataFolder[kGameDataFolderSize] = {}; // below "data": folder with its first '_' a backslash
    char baseName[kGameBaseNameSize] = {}; // folder up to its first '_'
    std::int32_t tablePosition = 0; // in table.dat, right after its header
    RKAnim* anim = nullptr; // the menus' picture of the game; may be null
    GameConfig* next = nullptr;

    const char* GetDataFolder() const { return dataFolder; }
};

// The catalogue, newest record first.
extern GameConfig* g_GameCatalogue;
// How many catalogue games each game type has.
extern std::int32_t g_GameTypeCounts[kGameTypeCount];
// The picture of a game without its own ("generic.rka"); may be null.
extern RKAnim* g_DefaultGameAnim;
// The game whose volume was copied from the CD to the hard disk (0 = none),
// mirrored in the preference "GameCache".
extern std::int32_t g_CachedGameId;
// Whether the catalogue came from Games.ini, and whether it is built.
extern bool g_CatalogueFromGamesIni;
extern bool g_CatalogueLoaded;

// The CD's root folder in the program's path form: "D:" unless the settings
// name the installation's CD folder.
extern char g_CDRoot[kGamePathSize];

// Reads the CD folder from the settings into g_CDRoot; once at start-up.
void ReadCDPath();

// root, a backslash, sub and a backslash when sub is neither null nor empty,
// then name. False (out empty) when the path does not fit outSize.
bool BuildPath(char* out, std::size_t outSize, const char* root, const char* sub, const char* name);
// The program's folder, "\data", "\sub" when sub is neither null nor empty,
// then "\name". False (out empty) when the path does not fit.
bool BuildDataPath(char* out, std::size_t outSize, const char* sub, const char* name);

// The full path of the data file name in the folder sub (may be null): the
// program's folder when the file opens there (0), else the CD root when it
// opens there (1), else the program's folder path (0). Looked for on the disk
// only, never in the volumes.
int LocateFile(char* out, std::size_t outSize, const char* name, const char* sub);
// The same below the folder "volumes" ("volumes\sub" when sub is given).
int LocateVolume(char* out, std::size_t outSize, const char* name, const char* sub);

// Builds the catalogue once (Games.ini, then the program's folder, then the
// CD) and clears a stale hard-disk copy; later calls do nothing until
// FreeGameCatalogue.
void LoadGameCatalogue();
// Reads the game volume of that file name ("pool_nineball.rkv") into a new
// record; false when it is skipped (a folder seen already, a name that is
// no plain volume name or too long) or its configuration does not read.
bool AddGame(const char* volumeName);
// Fills record from the game's config.ini, or else from the table.dat header
// found through the mounted volumes, loads its picture and puts it at the
// head of the catalogue. False (nothing inserted) when neither reads or the
// version is not 1.
bool LoadGameConfig(GameConfig* record, const char* name);
// Reads the table.dat header at the file's position into record; the
// strings are cut to their fields and always terminated. False on a short
// or damaged header.
bool ReadTableDatHeader(RKFile& file, GameConfig& record);

// The catalogue game with that id, or null when none has it.
const GameConfig* FindGame(std::int32_t id);
// The GameID of the n-th (from 0, in catalogue order) game of that type; 0
// when there is none.
std::int32_t FindGameOfType(std::int32_t type, std::int32_t n);
// The GameID of the game whose folder is name (letter case ignored), 0 when
// no catalogue game has it.
std::int32_t FindGameByName(const char* name);
// The game's picture, or the default picture for an id no game has; either
// may be null.
RKAnim* GetGameAnim(std::int32_t id);
// The long name of the catalogue game with that id, or null when no
// catalogue game has it.
const char* GetGameLongName(std::int32_t id);
// The id of a random catalogue game (attract mode); 0 for an empty catalogue.
std::int32_t PickRandomGameId();

// The volumes and loose-file folders of a match's game; a game only on the
// CD is first copied to the hard disk (the program's "volumes\games", or the
// per-user data folder when that is not writable).
void MountGameVolumes(const GameConfig* game);
void UnmountGameVolumes();
// Deletes the hard-disk copy of the cached game, when the CD still holds the
// game's volume (otherwise the copy may be the only one and stays).
void DeleteCachedGameVolume();
// Frees every record and the default picture; the catalogue can be built
// again afterwards.
void FreeGameCatalogue();
// Copies a volume file, reporting progress 0..90 to the loading screen.
// False (a warning shown, no destination file left) when a file does not
// open or a read or write comes up short.
bool CopyGameVolume(const char* source, const char* destination);

// Test seams of the copy: every progress value it reports, and a limit on
// the bytes it may write in all (a full disk; negative: none).
void SetCopyProgressHookForTest(std::function<void(std::int32_t)> hook);
void SetCopyWriteLimitForTest(std::int64_t bytes);
