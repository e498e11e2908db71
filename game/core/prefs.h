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

// A stored preference: its key and the value read when none is stored.
struct PrefKey {
    const char* key;
    int def;
};

// The keys of the record and of the sound manager, each with its default:
// written here once, read by the record, the options popup and the sounds.
inline constexpr PrefKey kPrefUseDirectDraw{"UseDirectDraw", 1}; // 0 where the display has no such mode
inline constexpr PrefKey kPrefUseQuickTips{"UseQuickTips", 1};
inline constexpr PrefKey kPrefCustomBalls{"CustomBalls", 0};
inline constexpr PrefKey kPrefUseQuillsCode{"UseQuillsCode", 1};
inline constexpr PrefKey kPrefShowFrameRate{"ShowFrameRate", 0};
inline constexpr PrefKey kPrefShotGuide{"ShotGuide", 1};
inline constexpr PrefKey kPrefFullscreen{"Fullscreen", 1};
inline constexpr PrefKey kPrefBallsOff{"BallsOff", 1};
inline constexpr PrefKey kPrefPractice{"Practice", 0};
inline constexpr PrefKey kPrefBotsActive{"BotsActive", 0};
inline constexpr PrefKey kPrefForceLowMemory{"ForceLowMemory", 0};
inline constexpr PrefKey kPrefCheckInternet{"CheckInternet", 1};
inline constexpr PrefKey kPrefGamePlayMode{"GamePlayMode", 1};
inline constexpr PrefKey kPrefNetPlayMode{"NetPlayMode", 1};
inline constexpr PrefKey kPrefGlow{"Glow", 1};
inline constexpr PrefKey kPrefMaxChat{"MaxChat", 10};
inline constexpr PrefKey kPrefMusic{"music", 1};
inline constexpr PrefKey kPrefSfx{"sfx", 1};
inline constexpr PrefKey kPrefVoice{"voice", 1};
inline constexpr PrefKey kPrefMusicVolume{"musicvolume", 6};
inline constexpr PrefKey kPrefSfxVolume{"sfxvolume", 9};
inline constexpr PrefKey kPrefVoiceVolume{"voicevolume", 6};

// Bytes are 0 or 1.
struct Prefs {
    std::uint8_t UseDirectDraw = 0;
    std::uint8_t UseQuickTips = kPrefUseQuickTips.def;
    std::uint8_t CustomBalls = kPrefCustomBalls.def;
    std::uint8_t UseQuillsCode = kPrefUseQuillsCode.def;
    std::uint8_t ShowFrameRate = kPrefShowFrameRate.def;
    std::uint8_t ShotGuide = kPrefShotGuide.def;
    std::uint8_t Fullscreen = kPrefFullscreen.def;
    std::uint8_t BallsOff = kPrefBallsOff.def;
    std::uint8_t Practice = kPrefPractice.def;
    // Set by the menu shell while attract mode plays a demo match; not stored.
    std::uint8_t AttractDemo = 0;
    std::uint8_t BotsActive = kPrefBotsActive.def;
    std::uint8_t ForceLowMemory = kPrefForceLowMemory.def;
    std::uint8_t CheckInternet = kPrefCheckInternet.def;
    // Difficulty 0, 1 or 2; also stored per game under "<long name> mode".
    std::int32_t GamePlayMode = kPrefGamePlayMode.def;
    std::int32_t NetPlayMode = kPrefNetPlayMode.def;
    std::int32_t Glow = kPrefGlow.def;
    std::int32_t MaxChat = kPrefMaxChat.def;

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

// A preference by its key, from the store in the preferences' own section.
int ReadPref(const PrefKey& pref);
void WritePref(const PrefKey& pref, int value);

// The in-game preferences popup: save the options, reset them to their
// defaults, and load the stored ones back (applying what changed).
void SaveOptions(Prefs& prefs);
void SetDefaultOptions(Prefs& prefs);
void LoadOptions(Prefs& prefs);
