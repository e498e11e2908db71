#include "game/core/soundmgr.h"

#include "game/core/catalogue.h"
#include "game/core/match.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "rigkit/sound.h"
#include "rigkit/sounddirect.h"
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
// The device base handles: each stands for its whole device.
constexpr int kVoiceDevice = 5000;
// Each device answers its base handle up to base + this.
constexpr std::uint32_t kDeviceRange = 999;
// The common effects, cached for the whole run.
constexpr std::int32_t kFirstCommonEffect = 3001;
constexpr std::int32_t kLastCommonEffect = 3047;
// The three tunes kRandomMusic stands for.
constexpr std::uint32_t kRandomMusicChoices = 3;
// A level is tenths of the device's volume.
constexpr int kPercentPerLevel = 10;
constexpr int kLoop = 2;

// A level in range is stored and sets its device's volume; any other
// changes nothing.
int SetLevel(int& stored, int level, int device)
{
    if (level >= 0 && level <= kSoundLevelMax) {
        stored = level;
        RKSound::SetVolume(device, level * kPercentPerLevel);
    }
    return stored;
}

} // namespace

SoundManager::SoundManager()
{
    TraceStartup("SoundManager");
    // A device that cannot be made answers nothing: its sounds do nothing.
    RKSoundDeviceDirect::Create(kEffectsDevice, kDeviceRange, nullptr, 0);
    RKSoundDeviceDirect::CreateStream(kMusicDevice, kDeviceRange, nullptr);
    RKSoundDeviceDirect::Create(kVoiceDevice, kDeviceRange, nullptr, 0);
    g_RKSoundReloadOnResume = 1;
    if (ReadPref(kPrefMusic))
        m_switches |= kSoundMusic;
    if (ReadPref(kPrefSfx))
        m_switches |= kSoundEffects;
    if (ReadPref(kPrefVoice))
        m_switches |= kSoundVoice;
    if (!(m_switches & kSoundEffects))
        RKSound::Suspend(kEffectsDevice, 1);
    if (!(m_switches & kSoundMusic))
        RKSound::Suspend(kMusicDevice, 1);
    if (!(m_switches & kSoundVoice))
        RKSound::Suspend(kVoiceDevice, 1);
    SetSfxVolume(ReadPref(kPrefSfxVolume));
    SetMusicVolume(ReadPref(kPrefMusicVolume));
    SetVoiceVolume(ReadPref(kPrefVoiceVolume));
    // The game plays on without its sounds: a volume that is missing or
    // damaged is said once, and the sounds it lacks are then not found.
    MountOptionalVolume("sounds.rkv", kSoundsVolumePriority, "its sound effects and voices");
    MountOptionalVolume("music.rkv", kMusicVolumePriority, "its music");
    RKMountVolume("Data\\Sound", kSoundFolderPriority);
    for (std::int32_t id = kFirstCommonEffect; id <= kLastCommonEffect; ++id)
        RKSound::Load(id);
}

SoundManager::~SoundManager()
{
    TraceStartup("~SoundManager");
    SavePrefs();
    RKSound::Stop(-1);
    for (std::int32_t id = m_gameSoundFirst; id < m_gameSoundEnd; ++id)
        RKSound::Unload(id);
    m_currentMusic = 0;
    m_gameSoundFirst = 0;
    m_gameSoundEnd = 0;
    for (std::int32_t id = kFirstVoice; id <= kLastVoice; ++id)
        RKSound::Unload(id);
    RKSound::Unload(kEffectsDevice);
    RKUnmountVolumes(kSoundsVolumePriority);
    RKUnmountVolumes(kMusicVolumePriority);
    RKSound::DestroyAllDevices();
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

int SoundManager::SetSfxVolume(int level)
{
    return SetLevel(m_sfxVolume, level, kEffectsDevice);
}

int SoundManager::SetMusicVolume(int level)
{
    // The tune that plays follows at once, as its own volume too.
    if (level >= 0 && level <= kSoundLevelMax && m_currentMusic != 0 && RKSound::IsPlaying(m_currentMusic))
        RKSound::SetVolume(m_currentMusic, level * kPercentPerLevel);
    return SetLevel(m_musicVolume, level, kMusicDevice);
}

int SoundManager::SetVoiceVolume(int level)
{
    return SetLevel(m_voiceVolume, level, kVoiceDevice);
}

void SoundManager::ToggleMusic()
{
    if (m_switches & kSoundMusic) {
        RKSound::Stop(kMusicDevice);
        m_switches &= ~kSoundMusic;
        RKSound::Suspend(kMusicDevice, 1);
        return;
    }
    RKSound::Suspend(kMusicDevice, 0);
    m_switches |= kSoundMusic;
    if (m_musicPause == 0 && m_currentMusic != 0 && !RKSound::IsPlaying(m_currentMusic))
        PlayMusic(m_currentMusic, -1);
}

void SoundManager::ToggleSfx()
{
    if (!(m_switches & kSoundEffects)) {
        m_switches |= kSoundEffects;
        RKSound::Suspend(kEffectsDevice, 0);
        return;
    }
    RKSound::Stop(kEffectsDevice);
    m_switches &= ~kSoundEffects;
    RKSound::Suspend(kEffectsDevice, 1);
}

void SoundManager::ToggleVoice()
{
    if (!(m_switches & kSoundVoice)) {
        m_switches |= kSoundVoice;
        RKSound::Suspend(kVoiceDevice, 0);
        return;
    }
    RKSound::Stop(kVoiceDevice);
    m_switches &= ~kSoundVoice;
    RKSound::Suspend(kVoiceDevice, 1);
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

// The test is made on the id asked for: asking for kRandomMusic while one of
// its tunes plays picks and starts a tune afresh.
void SoundManager::PlayMusic(std::int32_t id, int volume)
{
    if (m_musicPause != 0 || !(m_switches & kSoundMusic) || RKSound::IsPlaying(id))
        return;
    RKSound::Stop(kMusicDevice);
    m_currentMusic = id;
    if (id == kRandomMusic)
        m_currentMusic = kRandomMusic + static_cast<std::int32_t>(Random() % kRandomMusicChoices);
    RKSound::Play(m_currentMusic, 0, kLoop, 0, volume, 0);
}
