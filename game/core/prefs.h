#pragma once
// The player's preferences: one record loaded at start-up and saved at
// shutdown, and the preference store every part of the game reads and writes
// further settings through. The store is the registry key of kPrefsRegistryPath
// or, when Clackton.ini lies beside the program, that INI file (keys without a
// section then live in its section "Clackton").

#include <cstdint>

inline constexpr const char* kPrefsRegistryPath
    = "HKEY_CURRENT_USER\\Software\\Quenbury\\Zestra Clackton\\Prefs";
// The preferences' own section in INI mode.
inline constexpr const char* kPrefsIniSection = "Clackton";
// The section of the network settings in the store.
inline constexpr const char* kNetworkSection = "Network";

// Defaults the network settings start from when the store has no game id yet.
// The meta-server hosts are a deployment choice; a build for a live service
// changes these three.
inline constexpr const char* kDefaultGameGuid = "3F1C2B7A-94D0-4E6B-8A15-C0D2E4F60719";
inline constexpr const char* kDefaultMetaServerHost1 = "localhost";
inline constexpr const char* kDefaultMetaServerHost2 = "localhost";
inline constexpr const char* kDefaultMetaServerHost3 = "localhost";
inline constexpr int kMetaServerTcpPort = 6003;
inline constexpr int kMetaServerUdpPort = 35000;

// Bytes are 0 or 1.
struct Prefs {
    std::uint8_t UseDirectDraw = 0;
    std::uint8_t UseQuickTips = 1;
    std::uint8_t CustomBalls = 0;
    std::uint8_t UseQuillsCode = 1;
    std::uint8_t ShowFrameRate = 0;
    std::uint8_t ShotGuide = 1;
    std::uint8_t Fullscreen = 1;
    std::uint8_t BallsOff = 1;
    std::uint8_t Practice = 0;
    // Set by the menu shell while attract mode plays a demo match; not stored.
    std::uint8_t AttractDemo = 0;
    std::uint8_t BotsActive = 0;
    std::uint8_t ForceLowMemory = 0;
    std::uint8_t CheckInternet = 1;
    // Difficulty 0, 1 or 2; also stored per game under "<long name> mode".
    std::int32_t GamePlayMode = 1;
    std::int32_t NetPlayMode = 1;
    std::int32_t Glow = 1;
    std::int32_t MaxChat = 10;

    // Creates the store and reads every field; writes the network defaults
    // when the store has no game id. Does nothing while a store exists.
    void Load();
    // Writes the saved fields back, then deletes the store: afterwards reads
    // answer their defaults and writes are dropped.
    void Save();
};

extern Prefs g_Prefs;

// Whether a store exists, and whether it is the INI file.
bool HavePrefsStore();
bool IsPrefsIniMode();

// With a file: that INI file's section (a null section is the program's
// name). Without: the store, in section (null: the preferences' own section).
// Without a store reads answer def and writes do nothing. A string read
// answers a buffer that the next string read overwrites.
int ReadPrefInt(const char* key, int def, const char* section = nullptr, const char* file = nullptr);
void WritePrefInt(const char* key, int value, const char* section = nullptr, const char* file = nullptr);
const char* ReadPrefString(
    const char* key, const char* def, const char* section = nullptr, const char* file = nullptr);
void WritePrefString(
    const char* key, const char* value, const char* section = nullptr, const char* file = nullptr);

// The in-game preferences popup: save the options, reset them to their
// defaults, and load the stored ones back (applying what changed).
void SaveOptions(Prefs& prefs);
void SetDefaultOptions(Prefs& prefs);
void LoadOptions(Prefs& prefs);
