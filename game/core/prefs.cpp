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
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + ".INI";
}

std::uint8_t ReadFlag(const char* key, int def)
{
    return ReadPrefInt(key, def) != 0 ? 1 : 0;
}

// The difficulty lives per game under "<long name> mode"; false when the
// selected game has no long name, so its key could not be named.
bool ModeKey(char (&key)[kModeKeyMax])
{
    const char* name = GetGameLongName(g_SelectedGameId);
    if (!name)
        return false;
    std::snprintf(key, sizeof key, "%s mode", name);
    return true;
}

// The sound manager's three groups, in the order the options handle them.
struct SoundGroup {
    const char* switchKey;
    const char* volumeKey;
    std::uint32_t bit;
    int defaultVolume;
    void (SoundManager::*toggle)();
    int (SoundManager::*setVolume)(int);
};
constexpr SoundGroup kSoundGroups[] = {
    {"music", "musicvolume", kSoundMusic, 6, &SoundManager::ToggleMusic, &SoundManager::SetMusicVolume},
    {"sfx", "sfxvolume", kSoundEffects, 9, &SoundManager::ToggleSfx, &SoundManager::SetSfxVolume},
    {"voice", "voicevolume", kSoundVoice, 6, &SoundManager::ToggleVoice, &SoundManager::SetVoiceVolume},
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

    UseDirectDraw = ReadFlag("UseDirectDraw", g_FrontEnd.DirectDrawAvailable() ? 1 : 0);
    UseQuickTips = ReadFlag("UseQuickTips", 1);
    CustomBalls = ReadFlag("CustomBalls", 0);
    UseQuillsCode = ReadFlag("UseQuillsCode", 1);
    ShowFrameRate = ReadFlag("ShowFrameRate", 0);
    ShotGuide = ReadFlag("ShotGuide", 1);
    Fullscreen = ReadFlag("Fullscreen", 1);
    BallsOff = ReadFlag("BallsOff", 1);
    Practice = ReadFlag("Practice", 0);
    AttractDemo = 0;
    BotsActive = ReadFlag("BotsActive", 0);
    ForceLowMemory = ReadFlag("ForceLowMemory", 0);
    CheckInternet = ReadFlag("CheckInternet", 1);
    GamePlayMode = ReadPrefInt("GamePlayMode", 1);
    NetPlayMode = ReadPrefInt("NetPlayMode", 1);
    Glow = ReadPrefInt("Glow", 1);
    MaxChat = ReadPrefInt("MaxChat", 10);

    const char* guid = ReadPrefString(kGameGuidKey, "", kNetworkSection);
    if (guid[0] == '\0')
        WriteNetworkDefaults();
}

void Prefs::Save()
{
    WritePrefInt("UseDirectDraw", UseDirectDraw);
    WritePrefInt("GamePlayMode", GamePlayMode);
    WritePrefInt("NetPlayMode", NetPlayMode);
    WritePrefInt("UseQuickTips", UseQuickTips);
    WritePrefInt("Glow", Glow);
    WritePrefInt("CustomBalls", CustomBalls);
    WritePrefInt("ShowFrameRate", ShowFrameRate);
    WritePrefInt("ShotGuide", ShotGuide);
    WritePrefInt("Fullscreen", Fullscreen);
    WritePrefInt("BallsOff", BallsOff);
    WritePrefInt("Practice", Practice);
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

void WritePrefString(const char* key, const char* value, const char* section, const char* file)
{
    if (file)
        RKIniSetString(section, key, value, file);
    else if (s_store)
        s_store->SetString(StoreSection(section), key, value);
}

void SaveOptions(Prefs& prefs)
{
    if (g_SoundManager)
        g_SoundManager->SavePrefs();
    WritePrefInt("Fullscreen", prefs.Fullscreen);
    WritePrefInt("Glow", prefs.Glow);
    WritePrefInt("CustomBalls", prefs.CustomBalls);
    WritePrefInt("UseQuickTips", prefs.UseQuickTips);
    WritePrefInt(kDisconnectKey, g_Disconnect);
    char key[kModeKeyMax];
    if (ModeKey(key))
        WritePrefInt(key, prefs.GamePlayMode);
}

void SetDefaultOptions(Prefs& prefs)
{
    SoundManager* sound = g_SoundManager;
    if (sound)
        for (const SoundGroup& g : kSoundGroups)
            if (!(sound->m_switches & g.bit))
                (sound->*g.toggle)();
    if (prefs.Fullscreen != 1) {
        SwitchDisplay();
        prefs.Fullscreen = 1;
    }
    prefs.Glow = 1;
    prefs.CustomBalls = 0;
    prefs.UseQuickTips = 1;
    if (sound)
        for (const SoundGroup& g : kSoundGroups)
            (sound->*g.setVolume)(g.defaultVolume);
    prefs.GamePlayMode = 1;
}

void LoadOptions(Prefs& prefs)
{
    SoundManager* sound = g_SoundManager;
    if (sound)
        for (const SoundGroup& g : kSoundGroups)
            if ((ReadPrefInt(g.switchKey, 1) != 0) != ((sound->m_switches & g.bit) != 0))
                (sound->*g.toggle)();

    if ((ReadPrefInt("Fullscreen", 1) != 0) != (prefs.Fullscreen != 0))
        SwitchDisplay();

    char key[kModeKeyMax];
    prefs.GamePlayMode = ModeKey(key) ? ReadPrefInt(key, 1) : 1;
    prefs.Glow = ReadPrefInt("Glow", 1);
    prefs.CustomBalls = ReadFlag("CustomBalls", 0);
    // The setting is 16 bits wide; a larger stored value keeps its low bits.
    g_Disconnect = static_cast<std::uint16_t>(ReadPrefInt(kDisconnectKey, kDefaultDisconnect));
    prefs.UseQuickTips = ReadFlag("UseQuickTips", 1);

    if (sound)
        for (const SoundGroup& g : kSoundGroups)
            (sound->*g.setVolume)(ReadPrefInt(g.volumeKey, g.defaultVolume));
}
