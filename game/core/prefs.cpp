/*
 * Keeps the settings store and moves values between it, the g_Prefs record and the live game. Load
 * picks the INI file or the registry, opens the store and fills the record; the read and write
 * helpers share that store until Save writes back and deletes it. The sound manager keeps its
 * switches and volumes here too, so its constructor has to follow Load and its destructor precede
 * Save for them to last. The options functions bring a record, the sound manager and the display
 * into step.
 */
#include "game/core/prefs.h"

#include "game/core/catalogue.h"
#include "game/core/frontend.h"
#include "game/core/match.h"
#include "game/core/soundmgr.h"
#include "game/core/startup.h"
#include "platform/path.h"
#include "rigkit/file.h"
#include "rigkit/profile.h"

#include <cstdio>
#include <new>
#include <string>

Prefs g_Prefs;

namespace {

constexpr const char* kGameGuidKey = "game_guid";
constexpr const char* kDisconnectKey = "Disconnect";
// Room for "<long name> mode"; a longer name is cut, never overrun.
constexpr std::size_t kModeKeyMax = 256;

RKProfile* s_store = nullptr;
bool s_iniMode = false;

const char* StoreSection(const char* section)
{
    if (section)
        return section;
    return s_iniMode ? kPrefsIniSection : nullptr;
}

// The INI file named after the program, beside it.
std::string ProgramIniPath()
{
    std::string path = plat::ModuleFileName();
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('\\');
    // Only a dot after the last backslash starts an extension. In C:\Games.v2\Clackton the dot is
    // at 8 and the backslash at 11, so nothing is cut and .INI goes after the whole path.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + ".INI";
}

std::uint8_t ReadFlag(const PrefKey& pref, int def)
{
    // Comparing with 0 before narrowing matters: a stored 256 cast straight to a byte would become
    // 0, while here it gives 1.
    return ReadPrefInt(pref.key, def) != 0 ? 1 : 0;
}

std::uint8_t ReadFlag(const PrefKey& pref)
{
    return ReadFlag(pref, pref.def);
}

// The difficulty lives per game under "<long name> mode"; false when the
// selected game has no long name, so its key could not be named.
bool ModeKey(char (&key)[kModeKeyMax])
{
    const char* name = GetGameLongName(g_SelectedGameId);
    if (!name)
        return false;
    // key is a reference to the array, so sizeof gives 256 and not a pointer's size. SaveOptions
    // and LoadOptions both build the name here, so even a cut key is found again.
    std::snprintf(key, sizeof key, "%s mode", name);
    return true;
}

// The sound manager's three groups, in the order the options handle them.
struct SoundGroup {
    const PrefKey& switchKey;
    const PrefKey& volumeKey;
    std::uint32_t bit;
    void (SoundManager::*toggle)();
    int (SoundManager::*setVolume)(int);
};
// SetDefaultOptions and LoadOptions walk this table. A row must keep to one group, since a mixed
// row would test one switch and flip another.
constexpr SoundGroup kSoundGroups[] = {
    {kPrefMusic, kPrefMusicVolume, kSoundMusic, &SoundManager::ToggleMusic, &SoundManager::SetMusicVolume},
    {kPrefSfx, kPrefSfxVolume, kSoundEffects, &SoundManager::ToggleSfx, &SoundManager::SetSfxVolume},
    {kPrefVoice, kPrefVoiceVolume, kSoundVoice, &SoundManager::ToggleVoice, &SoundManager::SetVoiceVolume},
};

// During a match the display switch keeps the picture; in the shell the
// menu's switch repaints. Either updates the record's Fullscreen itself.
void SwitchDisplay()
{
    if (g_InGame)
        g_FrontEnd.SwitchDisplayMode();
    else
        g_FrontEnd.ApplyDisplayModeChange();
}

// Load calls this when game_guid reads back empty. Writing that key too means the next Load finds
// it and leaves edited server entries alone.
void WriteNetworkDefaults()
{
    char endpoint[300];
    WritePrefString(kGameGuidKey, kDefaultGameGuid, kNetworkSection);
    std::snprintf(endpoint, sizeof endpoint, "TCP:%s:%d", kDefaultMetaServerHost1, kMetaServerTcpPort);
    WritePrefString("meta_server1", endpoint, kNetworkSection);
    std::snprintf(endpoint, sizeof endpoint, "TCP:%s:%d", kDefaultMetaServerHost2, kMetaServerTcpPort);
    WritePrefString("meta_server2", endpoint, kNetworkSection);
    std::snprintf(endpoint, sizeof endpoint, "UDP:%s:%d", kDefaultMetaServerHost3, kMetaServerUdpPort);
    WritePrefString("meta_server3", endpoint, kNetworkSection);
}

} // namespace

void Prefs::Load()
{
    if (s_store)
        return;
    const std::string ini = ProgramIniPath();
    s_iniMode = RKFileExists(ini.c_str(), false);
    s_store = new (std::nothrow) RKProfile;
    if (s_store)
        s_store->SetRoot(s_iniMode ? ini.c_str() : kPrefsRegistryPath);
    else
        s_iniMode = false;

    // The display only decides the default: a stored value is used even when DirectDrawAvailable
    // answers false.
    UseDirectDraw
        = ReadFlag(kPrefUseDirectDraw, g_FrontEnd.DirectDrawAvailable() ? kPrefUseDirectDraw.def : 0);
    UseQuickTips = ReadFlag(kPrefUseQuickTips);
    CustomBalls = ReadFlag(kPrefCustomBalls);
    UseQuillsCode = ReadFlag(kPrefUseQuillsCode);
    ShowFrameRate = ReadFlag(kPrefShowFrameRate);
    ShotGuide = ReadFlag(kPrefShotGuide);
    Fullscreen = ReadFlag(kPrefFullscreen);
    BallsOff = ReadFlag(kPrefBallsOff);
    Practice = ReadFlag(kPrefPractice);
    AttractDemo = 0;
    BotsActive = ReadFlag(kPrefBotsActive);
    ForceLowMemory = ReadFlag(kPrefForceLowMemory);
    CheckInternet = ReadFlag(kPrefCheckInternet);
    GamePlayMode = ReadPref(kPrefGamePlayMode);
    NetPlayMode = ReadPref(kPrefNetPlayMode);
    Glow = ReadPref(kPrefGlow);
    MaxChat = ReadPref(kPrefMaxChat);

    const char* guid = ReadPrefString(kGameGuidKey, "", kNetworkSection);
    if (guid[0] == '\0')
        WriteNetworkDefaults();
}

void Prefs::Save()
{
    WritePref(kPrefUseDirectDraw, UseDirectDraw);
    WritePref(kPrefGamePlayMode, GamePlayMode);
    WritePref(kPrefNetPlayMode, NetPlayMode);
    WritePref(kPrefUseQuickTips, UseQuickTips);
    WritePref(kPrefGlow, Glow);
    WritePref(kPrefCustomBalls, CustomBalls);
    WritePref(kPrefShowFrameRate, ShowFrameRate);
    WritePref(kPrefShotGuide, ShotGuide);
    WritePref(kPrefFullscreen, Fullscreen);
    WritePref(kPrefBallsOff, BallsOff);
    WritePref(kPrefPractice, Practice);
    // The store goes last because WritePref reaches it through s_store. Clearing the pointer also
    // lets a later Load open a store again.
    delete s_store;
    s_store = nullptr;
    s_iniMode = false;
}

bool HavePrefsStore()
{
    return s_store != nullptr;
}

bool IsPrefsIniMode()
{
    return s_store && s_iniMode;
}

int ReadPrefInt(const char* key, int def, const char* section, const char* file)
{
    // A named file bypasses the store and StoreSection, so this path works before Load and after
    // Save.
    if (file)
        return RKIniGetInt(section, key, def, file);
    if (!s_store)
        return def;
    return s_store->GetInt(StoreSection(section), key, def);
}

void WritePrefInt(const char* key, int value, const char* section, const char* file)
{
    if (file)
        RKIniSetInt(section, key, value, file);
    else if (s_store)
        s_store->SetInt(StoreSection(section), key, value);
}

const char* ReadPrefString(const char* key, const char* def, const char* section, const char* file)
{
    // A null key would answer an allocated list, which no caller here frees.
    if (!key)
        return def ? def : "";
    if (file)
        return RKIniGetString(section, key, def, file);
    if (!s_store)
        return def ? def : "";
    return s_store->GetString(StoreSection(section), key, def);
}

int ReadPref(const PrefKey& pref)
{
    return ReadPrefInt(pref.key, pref.def);
}

void WritePref(const PrefKey& pref, int value)
{
    WritePrefInt(pref.key, value);
}

void WritePrefString(const char* key, const char* value, const char* section, const char* file)
{
    if (file)
        RKIniSetString(section, key, value, file);
    else if (s_store)
        s_store->SetString(StoreSection(section), key, value);
}

// GamePlayMode goes to the selected game's own key here, while Prefs::Save writes the shared one.
// Without a sound manager the stored sound settings stay as they are.
void SaveOptions(Prefs& prefs)
{
    if (g_SoundManager)
        g_SoundManager->SavePrefs();
    WritePref(kPrefFullscreen, prefs.Fullscreen);
    WritePref(kPrefGlow, prefs.Glow);
    WritePref(kPrefCustomBalls, prefs.CustomBalls);
    WritePref(kPrefUseQuickTips, prefs.UseQuickTips);
    WritePrefInt(kDisconnectKey, g_Disconnect);
    char key[kModeKeyMax];
    if (ModeKey(key))
        WritePrefInt(key, prefs.GamePlayMode);
}

void SetDefaultOptions(Prefs& prefs)
{
    SoundManager* sound = g_SoundManager;
    // The toggles only flip, so the bit is tested first and just the groups that are off change.
    // This relies on all three switches defaulting to on; switchKey is not consulted.
    if (sound)
        for (const SoundGroup& g : kSoundGroups)
            if (!(sound->m_switches & g.bit))
                (sound->*g.toggle)();
    if (prefs.Fullscreen != kPrefFullscreen.def) {
        SwitchDisplay();
        prefs.Fullscreen = kPrefFullscreen.def;
    }
    prefs.Glow = kPrefGlow.def;
    prefs.CustomBalls = kPrefCustomBalls.def;
    prefs.UseQuickTips = kPrefUseQuickTips.def;
    // Volumes follow the switches because ToggleMusic may just have restarted the tune, and
    // SetMusicVolume also sets a playing tune's own volume: the default level 6 gives 60 percent.
    if (sound)
        for (const SoundGroup& g : kSoundGroups)
            (sound->*g.setVolume)(g.volumeKey.def);
    prefs.GamePlayMode = kPrefGamePlayMode.def;
}

void LoadOptions(Prefs& prefs)
{
    SoundManager* sound = g_SoundManager;
    // A group flips only where the stored state and the live bit disagree: stored 0 with the bit
    // set turns it off, stored 1 with the bit set does nothing.
    if (sound)
        for (const SoundGroup& g : kSoundGroups)
            if ((ReadPref(g.switchKey) != 0) != ((sound->m_switches & g.bit) != 0))
                (sound->*g.toggle)();

    if ((ReadPref(kPrefFullscreen) != 0) != (prefs.Fullscreen != 0))
        SwitchDisplay();

    char key[kModeKeyMax];
    // With no long name the shared GamePlayMode key is not tried: the mode falls to its default,
    // 1.
    prefs.GamePlayMode = ModeKey(key) ? ReadPrefInt(key, kPrefGamePlayMode.def) : kPrefGamePlayMode.def;
    prefs.Glow = ReadPref(kPrefGlow);
    prefs.CustomBalls = ReadFlag(kPrefCustomBalls);
    // The setting is 16 bits wide; a larger stored value keeps its low bits.
    g_Disconnect = static_cast<std::uint16_t>(ReadPrefInt(kDisconnectKey, kDefaultDisconnect));
    prefs.UseQuickTips = ReadFlag(kPrefUseQuickTips);

    // SetLevel ignores a level outside its range, so an out-of-range stored volume leaves the
    // current one in force.
    if (sound)
        for (const SoundGroup& g : kSoundGroups)
            (sound->*g.setVolume)(ReadPref(g.volumeKey));
}
