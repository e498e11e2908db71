#include "game/core/soundmgr.h"

#include "game/core/catalogue.h"
#include "game/core/match.h"
#include "rigkit/sound.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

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
    ResetSoundPlaysForTest();
    sound.m_switches = kSoundEffects;
    sound.Play(3012, 55); // effect: on
    sound.Play(5033, -1); // voice: off
    sound.Play(6001, -1); // no such group
    sound.m_switches = kSoundVoice;
    sound.PlaySfx(3004, -1); // effects off
    sound.Play(5033, -1);
    ASSERT_EQ(SoundPlaysForTest().size(), 2u);
    EXPECT_EQ(SoundPlaysForTest()[0].handle, 3012);
    EXPECT_EQ(SoundPlaysForTest()[0].volume, 55);
    EXPECT_EQ(SoundPlaysForTest()[1].handle, 5033);
}

TEST_F(SoundManagerTest, PauseMusic_CountsPausesAndAsks)
{
    SoundManager sound;
    EXPECT_EQ(sound.PauseMusic(1), 1);
    EXPECT_EQ(sound.PauseMusic(1), 2);
    EXPECT_EQ(sound.PauseMusic(-1), 2) << "a question changes nothing";
    EXPECT_EQ(sound.PauseMusic(0), 1);
    EXPECT_EQ(sound.PauseMusic(0), 0);
}

} // namespace
