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

// The effects device's sound handle: stopping it stops every effect.
inline constexpr int kEffectsDevice = 3000;
// The music device's sound handle: stopping it stops whatever tune plays.
inline constexpr int kMusicDevice = 4000;

// The click of a button or of a hot control.
inline constexpr std::int32_t kSoundClick = 3033;

// Music ids: the menu tune, and the id that stands for a random one of three.
inline constexpr std::int32_t kMenuMusic = 4008;
inline constexpr std::int32_t kRandomMusic = 4009;

// It creates the library's three devices (effects 3000, streamed music 4000,
// voices 5000), suspends the device of each switch that is off, and sets each
// device's volume to its level x 10 percent.
class SoundManager {
public:
    // Creates the devices, reads the switches and volumes from the
    // preference store (a volume out of range leaves its level 0 and its
    // device untouched), mounts the sound volumes and caches the common
    // effects.
    SoundManager();
    // Writes the switches and volumes back, stops and drops every sound,
    // unmounts the sound volumes and destroys the devices.
    ~SoundManager();

    // Writes the switches (as 0 or 1) and the volumes to the preference
    // store.
    void SavePrefs() const;

    // Around a match: the game's tune becomes the current music (it starts
    // with the loop's next PlayMusic), the game's sounds and the voices are
    // loaded; at its end everything stops and they are dropped again.
    void StartGameSounds();
    void EndGameSounds();

    // A level from 0 to kSoundLevelMax is stored, any other changes nothing;
    // each answers the stored level.
    int SetSfxVolume(int level);
    int SetMusicVolume(int level);
    int SetVoiceVolume(int level);

    // Flip one switch: off stops and suspends its device, on resumes it (the
    // music then starts the current tune unless paused).
    void ToggleMusic();
    void ToggleSfx();
    void ToggleVoice();

    // Starts the tune id (kRandomMusic: one of three) unless it plays
    // already, music is off or paused. Volume -1 is the tune's own volume.
    void PlayMusic(std::int32_t id, int volume);
    // By the id's thousand: 3xxx an effect when effects are on, 4xxx the
    // music, 5xxx a voice when voices are on and no voice plays (a voice
    // never cuts into another). Volume -1 is the sound's own.
    void Play(std::int32_t id, int volume);
    // An effect, when effects are on.
    void PlaySfx(std::int32_t id, int volume);
    // n > 0 stops the music and adds a pause, n = 0 takes one away, n < 0
    // only asks; when no pause is left the current tune starts again.
    // Answers the pauses after the call.
    std::int32_t PauseMusic(std::int32_t n);

    std::uint32_t m_switches = 0;
    // The tune the game plays and restarts; 0 until a game sets it.
    std::int32_t m_currentMusic = 0;
    // The game's effect ids [first, end), declared by the rules.
    std::int32_t m_gameSoundFirst = 0;
    std::int32_t m_gameSoundEnd = 0;
    int m_sfxVolume = 0;
    int m_musicVolume = 0;
    int m_voiceVolume = 0;
    // Music plays only while this is 0.
    int m_musicPause = 0;
};

// The one sound manager; null until start-up creates it, so every user tests
// it first.
extern SoundManager* g_SoundManager;
