#include "game/core/soundmgr.h"

#include "game/core/catalogue.h"
#include "game/core/match.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "rigkit/sound.h"
#include "rigkit/volume.h"

SoundManager* g_SoundManager = nullptr;

namespace {

// Volume groups of the sounds: the effects and the music volumes go with the
// manager; the loose sound folder stays mounted to the end of the run.
constexpr std::uint32_t kSoundsVolumePriority = 5;
constexpr std::uint32_t kMusicVolumePriority = 7;
constexpr std::uint32_t kSoundFolderPriority = 14;
// The voices every match loads.
constexpr std::int32_t kFirstVoice = 5001;
constexpr std::int32_t kLastVoice = 5006;
// The voice device's base handle: asking it whether it plays asks for any voice.
constexpr int kVoiceDevice = 5000;

void MountLocatedVolume(const char* name, std::uint32_t priority)
{
    char path[kGamePathSize];
    LocateVolume(path, sizeof path, name, nullptr);
    RKMountVolume(path, priority);
}

int SetLevel(int& stored, int level)
{
    if (level >= 0 && level <= kSoundLevelMax)
        stored = level;
    return stored;
}

} // namespace

SoundManager::SoundManager()
{
    TraceStartup("SoundManager");
    if (ReadPref(kPrefMusic))
        m_switches |= kSoundMusic;
    if (ReadPref(kPrefSfx))
        m_switches |= kSoundEffects;
    if (ReadPref(kPrefVoice))
        m_switches |= kSoundVoice;
    SetSfxVolume(ReadPref(kPrefSfxVolume));
    SetMusicVolume(ReadPref(kPrefMusicVolume));
    SetVoiceVolume(ReadPref(kPrefVoiceVolume));
    // A volume that is missing simply fails to mount; its sounds are then
    // not found.
    MountLocatedVolume("sounds.rkv", kSoundsVolumePriority);
    MountLocatedVolume("music.rkv", kMusicVolumePriority);
    RKMountVolume("Data\\Sound", kSoundFolderPriority);
}

SoundManager::~SoundManager()
{
    TraceStartup("~SoundManager");
    SavePrefs();
    m_currentMusic = 0;
    m_gameSoundFirst = 0;
    m_gameSoundEnd = 0;
    RKUnmountVolumes(kSoundsVolumePriority);
    RKUnmountVolumes(kMusicVolumePriority);
}

void SoundManager::SavePrefs() const
{
    WritePref(kPrefMusic, (m_switches & kSoundMusic) ? 1 : 0);
    WritePref(kPrefSfx, (m_switches & kSoundEffects) ? 1 : 0);
    WritePref(kPrefVoice, (m_switches & kSoundVoice) ? 1 : 0);
    WritePref(kPrefSfxVolume, m_sfxVolume);
    WritePref(kPrefMusicVolume, m_musicVolume);
    WritePref(kPrefVoiceVolume, m_voiceVolume);
}

// Without devices a volume is only remembered; the devices take it when the
// sound output lands.
int SoundManager::SetSfxVolume(int level)
{
    return SetLevel(m_sfxVolume, level);
}

int SoundManager::SetMusicVolume(int level)
{
    return SetLevel(m_musicVolume, level);
}

int SoundManager::SetVoiceVolume(int level)
{
    return SetLevel(m_voiceVolume, level);
}

// Without devices a toggle only flips its bit: there is no device to suspend
// or resume and no tune to restart yet.
void SoundManager::ToggleMusic()
{
    m_switches ^= kSoundMusic;
}

void SoundManager::ToggleSfx()
{
    m_switches ^= kSoundEffects;
}

void SoundManager::ToggleVoice()
{
    m_switches ^= kSoundVoice;
}

void SoundManager::StartGameSounds()
{
    RKSound::Stop(kMusicDevice);
    m_currentMusic = g_CurrentGame ? g_CurrentGame->theme : 0;
    for (std::int32_t id = m_gameSoundFirst; id < m_gameSoundEnd; ++id)
        RKSound::Load(id);
    m_musicPause = 0;
    for (std::int32_t id = kFirstVoice; id <= kLastVoice; ++id)
        RKSound::Load(id);
}

void SoundManager::EndGameSounds()
{
    RKSound::Stop(-1);
    for (std::int32_t id = m_gameSoundFirst; id < m_gameSoundEnd; ++id)
        RKSound::Unload(id);
    m_currentMusic = 0;
    m_gameSoundFirst = 0;
    m_gameSoundEnd = 0;
    for (std::int32_t id = kFirstVoice; id <= kLastVoice; ++id)
        RKSound::Unload(id);
}

std::int32_t SoundManager::PauseMusic(std::int32_t n)
{
    if (n < 0)
        return m_musicPause;
    if (n > 0) {
        RKSound::Stop(kMusicDevice);
        ++m_musicPause;
    } else {
        --m_musicPause;
    }
    if (m_musicPause == 0 && m_currentMusic != 0)
        PlayMusic(m_currentMusic, -1);
    return m_musicPause;
}

void SoundManager::Play(std::int32_t id, int volume)
{
    switch (id / 1000) {
    case 3:
        PlaySfx(id, volume);
        break;
    case 4:
        PlayMusic(id, volume);
        break;
    case 5:
        if ((m_switches & kSoundVoice) && !RKSound::IsPlaying(kVoiceDevice))
            RKSound::Play(id, 0, 0, 0, volume, 0);
        break;
    default:
        break;
    }
}

void SoundManager::PlaySfx(std::int32_t id, int volume)
{
    if (m_switches & kSoundEffects)
        RKSound::Play(id, 0, 0, 0, volume, 0);
}

// Without a music device no tune ever plays, so there is nothing to start:
// the current tune stays as the game set it.
void SoundManager::PlayMusic(std::int32_t, int)
{
}
