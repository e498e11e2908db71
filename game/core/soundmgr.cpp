#include "game/core/soundmgr.h"

#include "game/core/prefs.h"

SoundManager* g_SoundManager = nullptr;

namespace {

int SetLevel(int& stored, int level)
{
    if (level >= 0 && level <= kSoundLevelMax)
        stored = level;
    return stored;
}

} // namespace

void SoundManager::SavePrefs() const
{
    WritePrefInt("music", (m_switches & kSoundMusic) ? 1 : 0);
    WritePrefInt("sfx", (m_switches & kSoundEffects) ? 1 : 0);
    WritePrefInt("voice", (m_switches & kSoundVoice) ? 1 : 0);
    WritePrefInt("sfxvolume", m_sfxVolume);
    WritePrefInt("musicvolume", m_musicVolume);
    WritePrefInt("voicevolume", m_voiceVolume);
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
