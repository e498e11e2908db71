#pragma once
// Start-up, the shell loop and shutdown.

#include <cstdint>
#include <string>
#include <vector>

// The application state word, shared by the shell loop, the in-game loop,
// the menu shell and network play.
enum AppStateValue : std::int32_t {
    kAppStateInMatch = 0, // a match is running
    kAppStateMainMenu = 1, // the first screen
    kAppStatePlayMatch = 3, // a screen asked for a match
    kAppStateQuit = 4,
    kAppStateNetWait = 13,
    kAppStateNetGameOver = 16,
};
// Starts at the main menu by its static value; nothing assigns it at start-up.
extern std::int32_t g_AppState;

// The preference "Disconnect": read at start-up, written back at shutdown;
// what it means belongs to network play.
inline constexpr std::uint16_t kDefaultDisconnect = 2;
extern std::uint16_t g_Disconnect;

// The id of the game that the next match plays.
extern std::uint8_t g_SelectedGameId;

// The volumes of the program folder: name is located below its volumes
// folder (LocateVolume, the hard disk first, then the CD) and mounted at
// priority; each answers whether it mounted whole.
// A volume the game needs that is missing or damaged asks the player, once
// for the volume, whether to go on: No ends the program with the failure
// exit code, Yes goes on with what is there (and the files then not found
// are not asked about again, AcceptDamagedData).
bool MountNeededVolume(const char* name, std::uint32_t priority);
// A volume the game runs without: missing or damaged, it is said once on
// standard error, with what the game then lacks (without, "its sounds").
bool MountOptionalVolume(const char* name, std::uint32_t priority, const char* without);

// The one-time steps of start-up and shutdown that the game's own parts
// take note of, in the order they ran: a record of the run that tests read
// (a few names per run, never per frame).
void TraceStartup(const char* step);
// Test seams: the record so far, and a listener told of every new entry (so
// a test can act at a given step); null removes it.
const std::vector<std::string>& StartupTraceForTest();
void SetStartupTraceListenerForTest(void (*listener)(const char* step));
