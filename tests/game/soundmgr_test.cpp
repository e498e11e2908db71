/*
 * Checks the sound manager in two settings. The first tests use plain fields and a recorder that
 * notes which sounds were asked for; the later ones run over the real sound devices, with the
 * mixer pulled by hand, a stepped clock and wave files written for the test. Sound ids are grouped
 * by thousands into effects, music and voices, each with its own switch and level. The manager
 * takes these from the preference store when it is built, so the device tests open and fill the
 * store first and create the manager last.
 */
#include "game/core/soundmgr.h"

#include "game/core/catalogue.h"
#include "game/core/match.h"
#include "game/core/prefs.h"
#include "game/core/util.h"
#include "platform/path.h"
#include "platform/sound.h"
#include "platform/time.h"
#include "rigkit/sound.h"
#include "rigkit/sounddirect.h"
#include "rigkit/volume.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/support/recording_sound.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/wave_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class SoundManagerTest : public testsupport::ConfigDirFixture, public testing::Test { };

// A match makes its game's tune the current music and keeps the game's
// sound range; its end clears both, and every later effect still plays by
// the switches.
TEST_F(SoundManagerTest, GameSounds_TheGamesTuneForTheMatchOnly)
{
    SoundManager sound;
    GameConfig game;
    game.theme = 4002;
    // StartGameSounds takes the tune from the current game. The pointer is cleared right after,
    // since the game is a local object and EndGameSounds does not need it.
    g_CurrentGame = &game;
    sound.m_gameSoundFirst = 3250;
    sound.m_gameSoundEnd = 3252;
    sound.StartGameSounds();
    g_CurrentGame = nullptr;
    EXPECT_EQ(sound.m_currentMusic, 4002);
    EXPECT_EQ(sound.m_musicPause, 0);
    sound.EndGameSounds();
    EXPECT_EQ(sound.m_currentMusic, 0);
    EXPECT_EQ(sound.m_gameSoundFirst, 0);
    EXPECT_EQ(sound.m_gameSoundEnd, 0);
}

TEST_F(SoundManagerTest, Play_ByThousandAndSwitch)
{
    SoundManager sound;
    testsupport::ScopedRecordingSound m_recording;
    sound.m_switches = kSoundEffects;
    // 3012 belongs to the effects, whose switch is on, so it reaches the recorder with its volume
    // of 55. 5033 is a voice and is dropped while that switch is off.
    sound.Play(3012, 55); // effect: on
    sound.Play(5033, -1); // voice: off
    sound.Play(6001, -1); // no such group
    sound.m_switches = kSoundVoice;
    sound.PlaySfx(3004, -1); // effects off
    sound.Play(5033, -1);
    // Of five requests two pass: the effect while effects are on, and the voice once voices are
    // on.
    ASSERT_EQ(m_recording.Plays().size(), 2u);
    EXPECT_EQ(m_recording.Plays()[0].handle, 3012);
    EXPECT_EQ(m_recording.Plays()[0].volume, 55);
    EXPECT_EQ(m_recording.Plays()[1].handle, 5033);
}

TEST_F(SoundManagerTest, PauseMusic_CountsPausesAndAsks)
{
    SoundManager sound;
    // 1 adds a pause, 0 takes one away and -1 only asks; the result is the count after the call.
    EXPECT_EQ(sound.PauseMusic(1), 1);
    EXPECT_EQ(sound.PauseMusic(1), 2);
    EXPECT_EQ(sound.PauseMusic(-1), 2) << "a question changes nothing";
    EXPECT_EQ(sound.PauseMusic(0), 1);
    EXPECT_EQ(sound.PauseMusic(0), 0);
}

} // namespace

namespace {

// The manager over the real devices: the pulled mixer, manual timers, a
// stepped clock, the main window (a resumed device needs it) and the sounds
// in a folder of the test's own.
class SoundManagerDevices : public testsupport::RigkitWindowTest {
protected:
    static constexpr std::uint32_t kFolderPriority = 40;

    void SetUp() override
    {
        RigkitWindowTest::SetUp();
        UseSteppedClock(1000);
        // The store the switches and levels are read from.
        Prefs prefs;
        // The store stays open after this, so a test can still change a preference before it
        // creates the manager.
        prefs.Load();
        plat::SetPulledSoundForTest(true);
        plat::SetTimersManualForTest(true);
        CreateMain();
        ASSERT_EQ(RKMountVolume(plat::ToDosPath(m_dir.Path()).c_str(), kFolderPriority), 0);
        // The ids cover a common effect, two effects for a game's own range, and voices. Music
        // gets a different level and its own group below.
        for (int id : {3001, 3250, 3251, 5001, 5002, 5003, 5004, 5005, 5006})
            Write(id, 1000);
        for (int id : {4001, 4009, 4010, 4011})
            Write(id, 2000);
    }
    void TearDown() override
    {
        // The manager goes first, then the devices it works with, and last the folder the sounds
        // were read from.
        m_sound.reset();
        RKSound::DestroyAllDevices();
        RKUnmountVolumes(kFolderPriority);
        g_CurrentGame = nullptr;
        plat::SetTimersManualForTest(false);
        plat::SetPulledSoundForTest(false);
        RigkitWindowTest::TearDown();
    }

    // One second of a constant level, 22050 Hz mono.
    void Write(int id, std::int16_t level)
    {
        writers::WaveSpec spec{1, 22050, 16};
        // 22050 samples at 22050 Hz make one second. The file's name carries the id, such as
        // sx_3001.wav.
        m_dir.Write("sx_" + std::to_string(id) + ".wav",
            writers::WaveFile(spec, writers::PcmBytes(spec, std::vector<std::int16_t>(22050, level))));
    }
    SoundManager& Make()
    {
        // Created on demand and not in SetUp, so that a test can first store the switches and
        // levels the constructor reads. A second call replaces the manager, and earlier references
        // to it become invalid.
        m_sound = std::make_unique<SoundManager>();
        return *m_sound;
    }
    // The channel that plays id, or -1.
    static int ChannelOf(int id)
    {
        for (int ch = 0; ch < kRKSoundChannels; ++ch) {
            const RKSoundChannel& c = RKSoundChannelForTest(ch);
            // A channel knows its sound only through the cache entry it plays, so the id is looked
            // up there. A negative index means no entry and must not be used to reach into the
            // cache.
            if (c.cacheIndex >= 0
                && RKSoundCacheForTest(c.cacheIndex).handle == static_cast<std::uint32_t>(id))
                return ch;
        }
        return -1;
    }
    static std::int32_t VolumeOf(int id)
    {
        // DirectSound volumes are 0 or below, so a result of 1 means that the sound was not found
        // on a channel.
        std::int32_t v = 1;
        int ch = ChannelOf(id);
        if (ch >= 0)
            RKSoundChannelForTest(ch).buffer->GetVolume(&v);
        return v;
    }
    static int MusicPlaying()
    {
        // Returns the lowest id that plays, or 0 for silence. Not every id in the range has a
        // file; those without one are simply not playing.
        for (int id = 4001; id <= 4011; ++id) {
            if (RKSound::IsPlaying(id))
                return id;
        }
        return 0;
    }
    void StartMatch(std::int32_t theme)
    {
        m_game.theme = theme;
        g_CurrentGame = &m_game;
        // The manager has to exist already, so Make comes before this call.
        m_sound->StartGameSounds();
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<SoundManager> m_sound;
    GameConfig m_game;
};

TEST_F(SoundManagerDevices, Levels_SetTheDeviceVolumes)
{
    SoundManager& sound = Make();
    EXPECT_EQ(RKSoundCacheForTest(0).handle, 3001u) << "the common effects are cached";
    sound.m_switches |= kSoundMusic;
    sound.PlaySfx(3001, -1);
    // In hundredths of a decibel: level 9 is 1 dB below full volume, level 6 is 14 dB below and
    // level 5 is 20 dB below.
    EXPECT_EQ(VolumeOf(3001), -100) << "level 9";
    sound.PlayMusic(4001, -1);
    EXPECT_EQ(VolumeOf(4001), -1400) << "level 6";
    EXPECT_EQ(sound.SetSfxVolume(5), 5);
    EXPECT_EQ(VolumeOf(3001), -2000);
    // 12 is out of range, so the level stays at 5 and that is what is returned.
    EXPECT_EQ(sound.SetSfxVolume(12), 5);
}

TEST_F(SoundManagerDevices, MusicVolumeOutOfRange_LeavesLevelZeroAndTheDevice)
{
    // Stored before the manager is made, because its constructor is what has to cope with the bad
    // value.
    WritePref(kPrefMusicVolume, 12);
    SoundManager& sound = Make();
    EXPECT_EQ(sound.m_musicVolume, 0);
    EXPECT_EQ(RKSound::SetVolume(4000, 100), 100) << "the device kept its own volume";
    sound.SavePrefs();
    // Saving writes the level in use, so the 12 in the store is replaced by 0.
    EXPECT_EQ(ReadPref(kPrefMusicVolume), 0);
}

TEST_F(SoundManagerDevices, SwitchesOff_SuspendAtOnceAndMusicOnStartsTheTune)
{
    WritePref(kPrefMusic, 0);
    WritePref(kPrefSfx, 0);
    WritePref(kPrefVoice, 0);
    SoundManager& sound = Make();
    for (int device : {3000, 4000, 5000})
        EXPECT_EQ(RKSound::Suspend(device, -1), 1) << device;
    // With the three devices suspended there is no DirectSound object left open.
    EXPECT_EQ(g_RKDirectSound, nullptr);
    StartMatch(4001);
    sound.PlayMusic(sound.m_currentMusic, -1);
    EXPECT_EQ(MusicPlaying(), 0);
    // Switching music on resumes the device and also starts the current tune, which the earlier
    // PlayMusic could not do while the switch was off.
    sound.ToggleMusic();
    EXPECT_EQ(RKSound::Suspend(4000, -1), 0);
    EXPECT_EQ(MusicPlaying(), 4001);
    sound.ToggleMusic();
    EXPECT_EQ(MusicPlaying(), 0);
    EXPECT_EQ(RKSound::Suspend(4000, -1), 1);
    // Paused, music on only resumes the device.
    sound.PauseMusic(1);
    sound.ToggleMusic();
    // The pause count is 1, so the switch alone is not enough to make the tune sound.
    EXPECT_EQ(MusicPlaying(), 0);
    sound.ToggleSfx();
    sound.PlaySfx(3001, -1);
    EXPECT_TRUE(RKSound::IsPlaying(3001));
}

TEST_F(SoundManagerDevices, RandomTheme_PicksOnceAndAgainOnlyWhenAskedFor)
{
    // The first of the three tunes has the id that stands for all three, so
    // while it plays a new pick is refused: the generator starts where the
    // first pick is another tune.
    g_RandomSeed = 2;
    SoundManager& sound = Make();
    StartMatch(4009);
    sound.PlayMusic(sound.m_currentMusic, -1);
    int first = MusicPlaying();
    EXPECT_GE(first, 4009);
    EXPECT_LE(first, 4011);
    // The picked tune replaces the shared id as the current music. The next PlayMusic then sees
    // the tune that is already playing and does not pick again.
    EXPECT_EQ(sound.m_currentMusic, first);
    int ch = ChannelOf(first);
    sound.PlayMusic(sound.m_currentMusic, -1);
    EXPECT_EQ(ChannelOf(first), ch) << "the tune that plays is left alone";
    // Asked for by the id that stands for all three, a tune starts afresh.
    std::vector<std::int16_t> out(4410 * 2);
    // The mixer moves on only when it is pulled. This takes the play position away from 0, so that
    // a restart can be seen.
    plat::PullSoundForTest(out.data(), 4410);
    std::uint32_t before = 0;
    RKSoundChannelForTest(ch).buffer->GetCurrentPosition(&before, nullptr);
    EXPECT_GT(before, 0u);
    sound.PlayMusic(kRandomMusic, -1);
    int again = MusicPlaying();
    ASSERT_GE(again, 4009);
    // Starts at 1, the failing value, so a position that is never written cannot pass for a
    // restart.
    std::uint32_t after = 1;
    RKSoundChannelForTest(ChannelOf(again)).buffer->GetCurrentPosition(&after, nullptr);
    EXPECT_EQ(after, 0u);
}

TEST_F(SoundManagerDevices, PauseMusic_SilentUntilTheCountIsBackAtZero)
{
    SoundManager& sound = Make();
    StartMatch(4001);
    sound.PlayMusic(4001, -1);
    ASSERT_EQ(MusicPlaying(), 4001);
    EXPECT_EQ(sound.PauseMusic(1), 1);
    EXPECT_EQ(sound.PauseMusic(1), 2);
    EXPECT_EQ(sound.PauseMusic(0), 1);
    EXPECT_EQ(MusicPlaying(), 0);
    EXPECT_EQ(sound.PauseMusic(0), 0);
    EXPECT_EQ(MusicPlaying(), 4001);
    // Below zero the tune stays silent, even for the loop's PlayMusic.
    EXPECT_EQ(sound.PauseMusic(0), -1);
    // Stops the music device outright, so the silence after PlayMusic shows that the call was
    // refused, not that an earlier tune had already ended.
    RKSound::Stop(4000);
    sound.PlayMusic(4001, -1);
    EXPECT_EQ(MusicPlaying(), 0);
    // The count goes from -1 to 0, and the tune starts again: reaching zero is what matters, from
    // either side.
    EXPECT_EQ(sound.PauseMusic(1), 0);
    EXPECT_EQ(MusicPlaying(), 4001);
}

TEST_F(SoundManagerDevices, Voices_NeverCutIntoEachOther)
{
    SoundManager& sound = Make();
    sound.Play(5001, -1);
    sound.Play(5002, -1);
    EXPECT_TRUE(RKSound::IsPlaying(5001));
    // The second voice does not start and does not replace the first while that one is playing.
    EXPECT_FALSE(RKSound::IsPlaying(5002));
}

TEST_F(SoundManagerDevices, GameSounds_CachedForTheMatchOnlyAndNoneWithoutARange)
{
    // Searches the whole cache, since the place where a sound ends up is not fixed.
    auto cached = [](std::uint32_t id) {
        for (int i = 0; i < kRKSoundCacheEntries; ++i) {
            if (RKSoundCacheForTest(i).handle == id)
                return true;
        }
        return false;
    };
    SoundManager& sound = Make();
    StartMatch(4001);
    // 3250 has a file, but no range was set, so it is not loaded; the voices are cached for a
    // match regardless.
    EXPECT_FALSE(cached(3250));
    EXPECT_TRUE(cached(5006));
    sound.EndGameSounds();
    EXPECT_FALSE(cached(5006));
    sound.m_gameSoundFirst = 3250;
    // The end is one past the last sound, so 3250 and 3251 belong to the range. It is set again
    // before the match starts because EndGameSounds clears it.
    sound.m_gameSoundEnd = 3252;
    StartMatch(4001);
    EXPECT_TRUE(cached(3250));
    EXPECT_TRUE(cached(3251));
    sound.EndGameSounds();
    EXPECT_FALSE(cached(3250));
    EXPECT_TRUE(cached(3001)) << "the common effects stay";
}

} // namespace
