#pragma once
// The game catalogue: every pool game found in the volumes, and where the
// game's data files are looked for (the program's folder first, then the CD).

#include <cstddef>
#include <cstdint>

// Room of every data path, its zero included.
inline constexpr std::size_t kGamePathSize = 260;

// The CD's root folder in the program's path form: "D:" unless the settings
// name the installation's CD folder.
extern char g_CDRoot[kGamePathSize];

// Reads the CD folder from the settings into g_CDRoot; once at start-up.
void ReadCDPath();

// root, a backslash, sub and a backslash when sub is neither null nor empty,
// then name. False (out empty) when the path does not fit outSize.
bool BuildPath(char* out, std::size_t outSize, const char* root, const char* sub, const char* name);

// The full path of the data file name in the folder sub (may be null): the
// program's folder when the file opens there (0), else the CD root when it
// opens there (1), else the program's folder path (0). Looked for on the disk
// only, never in the volumes.
int LocateFile(char* out, std::size_t outSize, const char* name, const char* sub);
// The same below the folder "volumes" ("volumes\sub" when sub is given).
int LocateVolume(char* out, std::size_t outSize, const char* name, const char* sub);

// Builds the catalogue once; later calls do nothing.
void LoadGameCatalogue();
// The GameID of the game whose folder is name (letter case ignored), 0 when
// no catalogue game has it.
std::int32_t FindGameByName(const char* name);
// Deletes the hard-disk copy of a game volume copied from the CD.
void DeleteCachedGameVolume();
// Frees every catalogue record.
void FreeGameCatalogue();

// A game of the catalogue, as far as the stand-in keeps one.
struct GameConfig {
    std::int32_t GameID = 0;
    std::int32_t theme = 4001; // the game's tune
    std::int32_t NumBalls = 16; // balls in play, cue ball included
    char folder[64] = {};
    char LongName[32] = {};
    char Dllname[24] = {}; // the rules plug-in, without its extension
};

// The catalogue game with that id, or null when none has it. The stand-in
// catalogue holds one game, the eight-ball game (GameID 1, folder
// "stripesolid", plug-in "Stripesolid"), listed when its plug-in is
// installed in the folder "gamelogic".
const GameConfig* FindGame(std::int32_t id);

// The long name of the catalogue game with that id, or null when no
// catalogue game has it.
const char* GetGameLongName(std::int32_t id);

// Test seam while the catalogue is a stand-in: gives the game id the long
// name answered for it (null takes it away again), and forgets them all.
void SetGameLongNameForTest(std::int32_t id, const char* longName);
void ClearGameLongNamesForTest();
