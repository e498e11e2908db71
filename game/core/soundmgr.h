#pragma once
// The sound manager: the game's one owner of sound, with the player's three
// switches (music, effects, voices) and three volumes.

#include <cstdint>

// The switch bits.
inline constexpr std::uint32_t kSoundMusic = 0x01;
inline constexpr std::uint32_t kSoundEffects = 0x02;
inline constexpr std::uint32_t kSoundVoice = 0x04;

// Volume levels run from 0 to this; 10 and 11 both give the full volume.
inline constexpr int kSoundLevelMax = 11;

// For now only what the options code uses: the switches and volumes are kept
// here, but no device exists yet, so nothing is played, suspended or resumed.
class SoundManager {
public:
    // Writes the switches (as 0 or 1) and the volumes to the preference
    // store.
    void SavePrefs() const;

    // A level from 0 to kSoundLevelMax is stored, any other changes nothing;
    // each answers the stored level.
    int SetSfxVolume(int level);
    int SetMusicVolume(int level);
    int SetVoiceVolume(int level);

    // Flip one switch.
    void ToggleMusic();
    void ToggleSfx();
    void ToggleVoice();

    std::uint32_t m_switches = 0;
    int m_sfxVolume = 0;
    int m_musicVolume = 0;
    int m_voiceVolume = 0;
};

// The one sound manager; null until start-up creates it, so every user tests
// it first.
extern SoundManager* g_SoundManager;
