// The particle effects as the rules drive them: a test game record per
// game id, the host commands called through the match record as a rules
// plug-in calls them.
#include "game/core/catalogue.h"
#include "game/core/hostservices.h"
#include "game/core/match.h"
#include "game/core/poolmatch.h"
#include "game/core/util.h"
#include "game/view/rails.h"
#include "game/view/sprite.h"
#include "game/view/tablerenderer.h"
#include "tests/play/effects_fixture.h"
#include "tests/view/table_probes.h"

#include <algorithm>
#include <cmath>

namespace {

using efftest::kStartTime;

// Drives the particle effects by command code through the match record and checks particles,
// bursts, sparkle slots and pixels afterwards. PlayGame makes the effect object that the game's id
// calls for, and each later command is one update at the time the clock shows. Flames, Coins and
// Sparkles build on this fixture, each selecting a game of its kind. The table must be loaded
// before PlayGame, because the number of coin bursts is taken from the pocket count when the game
// is selected.
class Particles : public efftest::EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        ResetMatch();
    }
    void TearDown() override
    {
        // The pointer refers to m_game, a member of this fixture, so it must be dropped before the
        // fixture goes.
        g_CurrentGame = nullptr;
        ResetMatch();
        EffectsTest::TearDown();
    }

    // What the game screen does for the game: an effect object only for
    // the games that have one, selected by the game's id.
    void PlayGame(std::int32_t gameId)
    {
        m_game.GameID = gameId;
        g_CurrentGame = &m_game;
        // Deleting null is harmless. The pointer is then nulled because a game without particles
        // leaves it that way, and the commands must cope with that.
        delete g_ParticleFx;
        g_ParticleFx = nullptr;
        if (ParticleKindForGame(gameId) != ParticleKind::None) {
            g_ParticleFx = new ParticleFx;
            g_ParticleFx->SelectForGame(g_CurrentGame->GameID);
        }
    }
    // For the flames, coins and sparkles commands a positive a also draws; sparkles take a ball
    // number in b, with 0 for update only. For the start of coins a is the pocket index and b the
    // coin code.
    static std::intptr_t Command(std::int32_t code, std::intptr_t a = 0, std::intptr_t b = 0)
    {
        return g_Match.m_command(code, a, b);
    }
    static int Alive(int first = 0, int count = -1)
    {
        // A negative count means everything from first to the end of the array.
        if (count < 0)
            count = g_ParticleFx->ParticleCount() - first;
        int n = 0;
        for (int i = first; i < first + count; ++i)
            n += g_ParticleFx->Particles()[i].alive != 0;
        return n;
    }
    // Leaves kind, drive flag and orientation as they were, so a test that needs them sets them
    // itself.
    static void PutBall(int n, Vec3 at, Vec3 velocity = {})
    {
        g_Balls[n].m_onTable = 1;
        g_Balls[n].m_position = at;
        g_Balls[n].m_velocity = velocity;
    }

    GameConfig m_game;
};

TEST_F(Particles, OnlyTheParticleGames_HaveAnEffect)
{
    for (const std::int32_t id : {8, 16})
        EXPECT_EQ(ParticleKindForGame(id), ParticleKind::Flames) << id;
    for (const std::int32_t id : {5, 13})
        EXPECT_EQ(ParticleKindForGame(id), ParticleKind::Coins) << id;
    for (const std::int32_t id : {12, 20})
        EXPECT_EQ(ParticleKindForGame(id), ParticleKind::Sparkles) << id;
    // Mostly neighbours of the ids that have an effect. -5 checks that the sign isn't dropped,
    // which would make it a coin game.
    for (const std::int32_t id : {0, 1, 4, 6, 7, 14, 15, 21, -5})
        EXPECT_EQ(ParticleKindForGame(id), ParticleKind::None) << id;
    ParticleFx fx;
    fx.SelectForGame(1);
    EXPECT_EQ(fx.Kind(), ParticleKind::None);
    EXPECT_EQ(fx.Particles(), nullptr);
}

TEST_F(Particles, WithoutAnEffectOrForAnotherGame_CommandsDoNothing)
{
    PlayGame(1);
    ASSERT_EQ(g_ParticleFx, nullptr);
    for (const std::int32_t code : {kCmdFlames, kCmdCoins, kCmdStartCoins, kCmdSparkles})
        EXPECT_EQ(Command(code, 1, 3), 0);

    // Ball 3 is on the table, so the sparkles below are refused because of the game and not for
    // want of a ball.
    PutBall(3, {0, 0, 1});
    PlayGame(8);
    EXPECT_EQ(Command(kCmdStartCoins, 0, 5), 0);
    EXPECT_EQ(Command(kCmdCoins, 1), 0);
    EXPECT_EQ(Command(kCmdSparkles, 1, 3), 0);
    EXPECT_EQ(Command(kCmdSparkles, 1, 0), 0);
    EXPECT_EQ(Alive(), 0);
    EXPECT_EQ(Changed(), 0);

    PlayGame(5);
    EXPECT_EQ(Command(kCmdSparkles, 1, 3), 0);
    EXPECT_EQ(Command(kCmdFlames, 1), 0);
    EXPECT_EQ(Alive(), 0);
    EXPECT_EQ(g_ParticleFx->SparkleSlots(), nullptr);
}

TEST_F(Particles, NoEffect_TouchesTheMatchsRandomSeed)
{
    g_RandomSeed = 12345;
    PutBall(3, {0, 0, 1}, {0.2f, 0.0f, 0.0f});
    g_Balls[3].m_kind = 3;
    g_Balls[3].m_driveFlag = 1;
    // One id for each kind. Every game gets all the commands, and those of the other kinds do
    // nothing.
    for (const std::int32_t id : {8, 5, 12}) {
        PlayGame(id);
        Command(kCmdStartCoins, 2, 6);
        Command(kCmdSparkles, 0, 3);
        for (std::uint32_t t = kStartTime; t < kStartTime + 600; t += 8) {
            g_LogicClock.m_gameTime = t;
            Command(kCmdFlames, 1);
            Command(kCmdCoins, 1);
            Command(kCmdSparkles, 1, 0);
        }
        // Shows that the effects really ran; without this an unchanged seed would prove nothing.
        EXPECT_GT(Alive(), 0) << id;
        EXPECT_GT(Changed(), 0) << id;
    }
    // The effects draw on their own generator, which the fixture seeds with SeedEffectRandom, so
    // the match's sequence is the same with or without them.
    EXPECT_EQ(g_RandomSeed, 12345u);
}

TEST_F(Particles, AtANewRack_SelectingAgainDiscardsEverything)
{
    PlayGame(5);
    Command(kCmdStartCoins, 0, 5);
    for (std::uint32_t t = kStartTime; t < kStartTime + 350; ++t) {
        g_LogicClock.m_gameTime = t;
        Command(kCmdCoins);
    }
    ASSERT_GT(Alive(), 0);
    // The id is the one already selected, so selecting must start afresh even when the game hasn't
    // changed.
    g_ParticleFx->SelectForGame(m_game.GameID);
    EXPECT_EQ(Alive(), 0);
    for (int b = 0; b < g_ParticleFx->BurstCount(); ++b)
        EXPECT_EQ(g_ParticleFx->Bursts()[b].active, 0);
    g_ParticleFx->Release();
    EXPECT_EQ(g_ParticleFx->Particles(), nullptr);
    EXPECT_EQ(g_ParticleFx->Sprites(), nullptr);
    EXPECT_EQ(g_ParticleFx->Kind(), ParticleKind::None);
}

// Where the table map reads -10 (over a hole, or off the table: the built
// table's map shows its holes as cloth).
constexpr Vec3 kOverAHole{60.0f, 0.0f, 0.0f};

TEST_F(Particles, AtClothHeightOverAHole_AParticleFalls)
{
    Particle p;
    p.alive = 1;
    p.pushRadius = 2.0f;
    p.position = kOverAHole;
    p.velocity = {0.05f, 0.0f, 0.0f}; // drifting along
    // The fall depends on this reading, so a changed table map stops the test here instead of
    // failing further down.
    ASSERT_EQ(TableMapAt(p.position.x, p.position.y), -10);
    ParticleFx::MoveParticle(p, kCoinRest); // the first step gives it its fall
    float z = p.position.z;
    for (int i = 0; i < 20; ++i) {
        ParticleFx::MoveParticle(p, kCoinRest);
        EXPECT_LT(p.position.z, z);
        z = p.position.z;
    }
    // On the bed it is held up by the cloth.
    Particle q = p;
    // The copy has picked up a falling speed, so position and velocity are both set anew before
    // the cloth is tried.
    q.position = {0.0f, 0.0f, 0.0f};
    q.velocity = {0.05f, 0.0f, 0.0f};
    for (int i = 0; i < 20; ++i)
        ParticleFx::MoveParticle(q, kCoinRest);
    // The small margin allows for rounding around height 0.
    EXPECT_GE(q.position.z, -0.01f);
}

TEST_F(Particles, ABallNearby_KnocksAParticleAwayAndDrawsItInItsWake)
{
    Particle p;
    p.alive = 1;
    // Compared with the squared distance: 1.1 squared is 1.21 and lies inside 2.0, while 1.5
    // squared is 2.25 and lies outside. The real reach is about 1.41 units.
    p.pushRadius = 2.0f;
    p.position = {1.1f, 0.0f, 1.0f};
    PutBall(2, {0.0f, 0.0f, 1.0f});
    ParticleFx::PushByBalls(p);
    EXPECT_NEAR(p.velocity.x, 0.1f, 0.001f) << "touching: knocked away";
    Particle far = p;
    // The copy carries the speed of the first push, so it is cleared to let any new push show.
    far.velocity = {};
    far.position = {1.5f, 0.0f, 1.0f}; // d2 2.25: outside the push radius
    ParticleFx::PushByBalls(far);
    EXPECT_EQ(far.velocity.x, 0.0f);
}

// ---- flames ----

class Flames : public Particles {
protected:
    void SetUp() override
    {
        Particles::SetUp();
        // Moving, of kind 3 and with the drive flag set: the three conditions for a trail. Tests
        // take one away to see the flames stop.
        PutBall(3, {0, 0, 1}, {0.2f, 0.0f, 0.0f});
        g_Balls[3].m_kind = 3;
        g_Balls[3].m_driveFlag = 1;
        PlayGame(8);
    }
    // Each ball owns a run of kParticleBlock particles starting at its number times that size.
    static int Block(int b) { return Alive(b * kParticleBlock, kParticleBlock); }
};

TEST_F(Flames, AStoppedBall_SpawnsNoMoreAndItsFlamesDieWithin30Updates)
{
    for (int i = 1; i <= 20; ++i) {
        // Each update adds one flame behind the moving ball, so the count follows i until the
        // first ones burn out.
        Command(kCmdFlames);
        EXPECT_EQ(Block(3), i);
    }
    const Particle& first = g_ParticleFx->Particles()[3 * kParticleBlock];
    // The test never moves the ball from x = 0. Its velocity points to +x, so one unit behind is x
    // = -1.
    EXPECT_NEAR(first.position.x, -1.0f, 0.01f) << "one unit behind the ball";
    g_Balls[3].m_velocity = {};
    Command(kCmdFlames);
    EXPECT_EQ(Block(3), 20) << "none came";
    // With the update above these make 30 without a new flame, enough for even the last one born
    // to burn out.
    for (int i = 0; i < 29; ++i)
        Command(kCmdFlames);
    EXPECT_EQ(Alive(), 0);
}

TEST_F(Flames, OnlyGlowingSelfPropelledObjectBalls_LeaveATrail)
{
    // Meets every other condition, so only its being ball 0 keeps it from leaving a trail.
    PutBall(0, {10, 0, 1}, {0.2f, 0, 0});
    g_Balls[0].m_kind = 3;
    g_Balls[0].m_driveFlag = 1;
    PutBall(4, {-10, 0, 1}, {0.2f, 0, 0});
    g_Balls[4].m_kind = 3; // not driving itself
    PutBall(5, {-10, 5, 1}, {0.2f, 0, 0});
    g_Balls[5].m_kind = 1;
    g_Balls[5].m_driveFlag = 1;
    Command(kCmdFlames);
    // Counting all blocks as well as ball 3's shows that none of the other balls spawned anything.
    EXPECT_EQ(Alive(), 1);
    EXPECT_EQ(Block(3), 1);
}

TEST_F(Flames, AFullBlock_GrowsNoFurther)
{
    // Called directly, so no update ages the flames in between and the block can fill up.
    for (int i = 0; i < 70; ++i)
        g_ParticleFx->SpawnFlame(3);
    EXPECT_EQ(Block(3), kParticleBlock);
    // The total equals one block, so the surplus didn't spill into the next ball's particles.
    EXPECT_EQ(Alive(), kParticleBlock);
    Command(kCmdFlames);
    EXPECT_EQ(Block(3), kParticleBlock) << "full: the spawn is dropped";
}

TEST_F(Flames, ACommandWithoutDrawing_AgesThemOnly)
{
    Command(kCmdFlames, 0);
    Command(kCmdFlames, -1);
    EXPECT_EQ(Changed(), 0);
    // The flame born in the first command has aged to 28 after the second, though neither of them
    // drew.
    EXPECT_EQ(g_ParticleFx->Particles()[3 * kParticleBlock].life, 28.0f);
    Command(kCmdFlames, 1);
    EXPECT_GT(Changed(), 0);
}

TEST(FlameFrames, BySizeAndAge)
{
    for (std::int32_t r = 0; r < 8; ++r) {
        // Frames lie in rows of eight and r picks the place within the row. Going from 39 down to
        // 35 moves one row on, as does an age of 4.
        EXPECT_EQ(FlameFrame(39.0f, 0.0f, r, 112), r);
        EXPECT_EQ(FlameFrame(35.0f, 0.0f, r, 112), 8 + r);
        EXPECT_EQ(FlameFrame(39.0f, 4.0f, r, 112), 8 + r) << "four updates older, one step on";
    }
    // The same arguments give 111 when there are 112 frames, which is 13 * 8 + 7. With 100 frames
    // that is too far and is cut to 99.
    EXPECT_EQ(FlameFrame(0.0f, 14.0f, 7, 100), 99) << "beyond the count: the last frame";
    EXPECT_EQ(FlameFrame(0.0f, 14.0f, 7, 112), 111);
}

// ---- coins ----

class Coins : public Particles {
protected:
    void SetUp() override
    {
        Particles::SetUp();
        PlayGame(13);
        // One burst for each pocket. The tests below index bursts by pocket and count on six.
        ASSERT_EQ(g_ParticleFx->BurstCount(), 6);
    }
    static const CoinBurst& Burst(int p) { return g_ParticleFx->Bursts()[p]; }
    // Returns a reference that can be written to, so tests can place and launch coins by hand.
    static Particle& Coin(int i) { return g_ParticleFx->Particles()[i]; }
    static int ActiveBursts()
    {
        int n = 0;
        for (int b = 0; b < g_ParticleFx->BurstCount(); ++b)
            n += Burst(b).active;
        return n;
    }
};

TEST_F(Coins, PocketIndexes_WrapAndBadKindsStartNothing)
{
    // Index 7 wraps to 7 - 6 = 1, and code 6 becomes coin kind 1: the kind is the code less 5.
    Command(kCmdStartCoins, 7, 6);
    ASSERT_EQ(Burst(1).active, 1);
    EXPECT_EQ(Burst(1).position.x, g_Pockets[1].m_centre.x);
    EXPECT_EQ(Burst(1).position.z, 1.0f);
    EXPECT_EQ(Burst(1).coinKind, 1);
    // In C++ -1 % 6 is -1, which would index before the array; made non-negative it is 5, the last
    // pocket.
    Command(kCmdStartCoins, -1, 8);
    EXPECT_EQ(Burst(5).active, 1) << "the remainder taken non-negative";
    EXPECT_EQ(Burst(5).coinKind, 3);
    // 4 and 9 lie just outside the codes 5 to 8, so a bound that is off by one shows here.
    for (const std::intptr_t kind : {4, 9, 0, -5}) {
        Command(kCmdStartCoins, 2, kind);
        EXPECT_EQ(Burst(2).active, 0) << kind;
    }
    EXPECT_EQ(ActiveBursts(), 2);
}

TEST_F(Coins, ATableWithoutPockets_TakesNoBurst)
{
    const std::int32_t pockets = g_PocketCount;
    // Zero only while the game is selected, since that is when the burst count is taken. It is put
    // back at once for the rest of the test and the teardown.
    g_PocketCount = 0;
    g_ParticleFx->SelectForGame(13);
    g_PocketCount = pockets;
    EXPECT_EQ(g_ParticleFx->BurstCount(), 0);
    // Wrapping the pocket index by a count of 0 would divide by zero, so this start has to be
    // turned away before that.
    EXPECT_EQ(Command(kCmdStartCoins, 3, 5), 0);
    EXPECT_EQ(Command(kCmdCoins, 1), 0);
}

TEST_F(Coins, WithAnUpdateEveryMillisecond_ABurstEmitsNineAndEnds)
{
    Command(kCmdStartCoins, 0, 5);
    int emitted = 0;
    std::uint32_t last = Burst(0).lastEmit;
    for (std::uint32_t t = kStartTime + 1; t <= kStartTime + 1200; ++t) {
        g_LogicClock.m_gameTime = t;
        Command(kCmdCoins);
        // A change in the time of the last emission stands for one coin, so coins that have
        // already landed don't upset the count.
        if (Burst(0).lastEmit != last) {
            ++emitted;
            last = Burst(0).lastEmit;
        }
        // The burst is still active at exactly 1000 ms and ends after that.
        if (t == kStartTime + 1000) {
            EXPECT_EQ(Burst(0).active, 1);
        }
    }
    // Nine in one second and not ten: with an even gap that means 101 to 111 ms between coins.
    EXPECT_EQ(emitted, 9);
    EXPECT_EQ(Burst(0).active, 0);
}

TEST_F(Coins, ARestart_RunsItsSecondAgain)
{
    Command(kCmdStartCoins, 4, 5);
    g_LogicClock.m_gameTime = kStartTime + 700;
    Command(kCmdCoins);
    // The burst is still running, so this start replaces its time and coin kind and doesn't wait
    // for the end.
    Command(kCmdStartCoins, 4, 7);
    EXPECT_EQ(Burst(4).start, kStartTime + 700);
    EXPECT_EQ(Burst(4).coinKind, 2);
    // 1500 is past the end of the first second but only 800 ms after the restart, so a burst that
    // kept its old start would have ended.
    g_LogicClock.m_gameTime = kStartTime + 1500;
    Command(kCmdCoins);
    EXPECT_EQ(Burst(4).active, 1) << "one second from the restart";
}

TEST_F(Coins, OverAHole_ACoinSettlesThereAndFadesOutIn500ms)
{
    g_ParticleFx->SpawnCoin({0, 0, 1}, 0);
    Particle& c = Coin(0);
    ASSERT_EQ(c.alive, 1);
    c.position = kOverAHole;
    c.velocity = {0.02f, 0.0f, 0.0f};
    std::uint32_t t = kStartTime;
    // The limit of 5000 ms makes a coin that never settles fail the test instead of hanging it.
    while (c.alive && t < kStartTime + 5000) {
        g_LogicClock.m_gameTime = ++t;
        Command(kCmdCoins);
    }
    ASSERT_EQ(c.alive, 0);
    // -10 is what the table map reads at this place, so the coin rests on the bottom of the hole.
    EXPECT_NEAR(c.position.z, -10.0f, 0.05f);
    // A landed coin is no longer alive but starts to fade from a full life of 1, with the landing
    // time as its zero.
    EXPECT_EQ(c.life, 1.0f);
    EXPECT_EQ(c.landingTime, t);
    const std::uint32_t landed = t;
    g_LogicClock.m_gameTime = landed + 250;
    Command(kCmdCoins);
    // 250 of the 500 ms have gone: 1 - 250 / 500 = 0.5.
    EXPECT_NEAR(c.life, 0.5f, 1e-5f);
    g_LogicClock.m_gameTime = landed + 499;
    Command(kCmdCoins);
    EXPECT_GT(c.life, 0.0f);
    g_LogicClock.m_gameTime = landed + 500;
    Command(kCmdCoins);
    EXPECT_EQ(c.life, 0.0f);
    // Taking index 0 again shows that a coin faded to nothing gives its place back.
    g_ParticleFx->SpawnCoin({0, 0, 1}, 1);
    EXPECT_EQ(Coin(0).alive, 1) << "free again";
}

TEST_F(Coins, ContactFoundInTheLastTenth_KeepsBothVelocities)
{
    g_ParticleFx->SpawnCoin({0, 0, 5}, 0);
    g_ParticleFx->SpawnCoin({0, 0, 5}, 0);
    Particle& a = Coin(0);
    Particle& b = Coin(1);
    a.position = {0.0f, 0.0f, 5.0f};
    a.velocity = {0.1f, 0.0f, 0.0f};
    // Just under the square root of 2. With a closing by only 0.1 a step the overlap is a sliver,
    // so the contact counts as found at the very end of the step.
    b.position = {1.414f, 0.0f, 5.0f};
    b.velocity = {};
    g_ParticleFx->CollideCoins(0, 1);
    EXPECT_EQ(a.velocity.x, 0.1f);
    EXPECT_EQ(b.velocity.x, 0.0f);

    // Touching for a while already: they trade their speeds along the line.
    a.velocity = {0.5f, 0.0f, 0.0f};
    // A much deeper overlap, so this time the contact does change the velocities.
    b.position = {1.2f, 0.0f, 5.0f};
    g_ParticleFx->CollideCoins(0, 1);
    // The coins meet head on along x, so swapping the speeds on that line leaves a at rest and b
    // with all of a's 0.5.
    EXPECT_NEAR(a.velocity.x, 0.0f, 0.01f);
    EXPECT_NEAR(b.velocity.x, 0.5f, 0.01f);

    // Apart on one axis: no contact.
    a.velocity = {0.5f, 0.0f, 0.0f};
    b.velocity = {};
    // b stands straight above a with no gap in x or y, so the 2.0 in z alone must rule the contact
    // out.
    b.position = {0.0f, 0.0f, 7.0f};
    g_ParticleFx->CollideCoins(0, 1);
    EXPECT_EQ(a.velocity.x, 0.5f);
}

TEST_F(Coins, ABurst_DrawsCoinsThatMoveTowardTheMiddle)
{
    Command(kCmdStartCoins, 0, 5);
    for (std::uint32_t t = kStartTime + 1; t <= kStartTime + 300; ++t) {
        g_LogicClock.m_gameTime = t;
        NextFrame(t);
        Command(kCmdCoins, 1);
    }
    int shown = 0;
    // A coin that has landed isn't alive but is drawn until its life reaches 0, so both states
    // count as shown.
    for (int i = 0; i < g_ParticleFx->ParticleCount(); ++i)
        shown += Coin(i).alive || Coin(i).life > 0.0f;
    // With more than 100 ms between coins the third can't come before 300 ms have passed.
    ASSERT_EQ(shown, 2) << "flying or fading";
    EXPECT_GT(Changed(), 0);
    const Vec3 pocket = Burst(0).position;
    const Particle& first = Coin(0);
    // Squared lengths order points as lengths do. They measure from the origin, the middle of the
    // table, so smaller means nearer to it.
    EXPECT_LT(LengthSq3(first.position), LengthSq3(pocket)) << "flying toward the table's middle";
}

// ---- sparkles ----

class Sparkles : public Particles {
protected:
    void SetUp() override
    {
        Particles::SetUp();
        PutBall(3, {5, 5, 1});
        PlayGame(12);
    }
    static const SparkleSlot& Slot(int b) { return g_ParticleFx->SparkleSlots()[b]; }
    static int Block(int b) { return Alive(b * kParticleBlock, kParticleBlock); }
    // Passing 0 twice updates without drawing and without starting a ball, so the clock is all
    // that differs between calls.
    static void At(std::uint32_t t)
    {
        g_LogicClock.m_gameTime = t;
        Command(kCmdSparkles, 0, 0);
    }
};

TEST_F(Sparkles, AtMostOnePerUpdate_OnlyAfterMoreThan10ms)
{
    // Starting only opens the slot; the first sparkle has to wait for a later update.
    EXPECT_EQ(Command(kCmdSparkles, 0, 3), 0);
    ASSERT_EQ(Slot(3).active, 1);
    At(kStartTime + 5);
    EXPECT_EQ(Block(3), 0);
    At(kStartTime + 10);
    EXPECT_EQ(Block(3), 0);
    At(kStartTime + 11);
    EXPECT_EQ(Block(3), 1);
    // The same time again adds nothing, because the wait now counts from the sparkle just born.
    At(kStartTime + 11);
    // The gap of 49 ms would have room for four sparkles, yet only one comes.
    At(kStartTime + 60);
    EXPECT_EQ(Block(3), 2) << "one per update however long the gap";
    const Particle& p = g_ParticleFx->Particles()[3 * kParticleBlock];
    EXPECT_EQ(p.pushRadius, 2.0f);
    At(kStartTime + 5001);
    EXPECT_EQ(Slot(3).active, 0) << "five seconds";
}

TEST_F(Sparkles, APocketedBall_StopsAtOnceWhileItsSparklesSettle)
{
    Command(kCmdSparkles, 0, 3);
    std::uint32_t t = kStartTime;
    // Steps of 11 ms are just over the wait of 10, so every update can bring a sparkle.
    for (int i = 0; i < 20; ++i)
        At(t += 11);
    const int before = Block(3);
    ASSERT_GT(before, 10);
    g_Balls[3].m_onTable = 0;
    At(t += 11);
    EXPECT_EQ(Slot(3).active, 0);
    // No births are possible any more, but some sparkles may have come to rest in this update, so
    // the count may drop.
    EXPECT_LE(Block(3), before);
    // In a block filled from the front, before - 1 is the last sparkle born and so the likeliest
    // to be in the air still.
    const Vec3 was = g_ParticleFx->Particles()[3 * kParticleBlock + before - 1].position;
    At(t += 11);
    EXPECT_NE(g_ParticleFx->Particles()[3 * kParticleBlock + before - 1].position.z, was.z)
        << "still falling";
    // The bound ends the loop if a sparkle never rests, and the check below then fails.
    for (int i = 0; i < 20000 && Block(3) > 0; ++i)
        At(t += 11);
    EXPECT_EQ(Block(3), 0) << "all came to rest";
}

TEST_F(Sparkles, TheStem_TurnsWithTheBall)
{
    Command(kCmdSparkles, 0, 3);
    // The identity turns the stem to -y of the centre.
    EXPECT_NEAR(Slot(3).emitter.y, 5.0f - 1.5f, 1e-5f);
    Mat3& m = g_Balls[3].m_orientation;
    // The stem points against the ball's second axis. With that axis turned to -z, the tip moves
    // from beside the ball to 1.5 above its centre.
    m = Mat3{{1, 0, 0, 0, 0, -1, 0, 1, 0}}; // the second axis now points down
    At(kStartTime + 20);
    // The stem burns down by 0.5 over its 5000 ms. After 20 ms that is 0.002, which puts the tip
    // at 2.498.
    const float f = 20.0f / 5000.0f * 0.5f;
    EXPECT_NEAR(Slot(3).emitter.z, 1.0f + 1.5f - f, 1e-5f);
    EXPECT_NEAR(Slot(3).emitter.y, 5.0f, 1e-5f);
    const Particle& p = g_ParticleFx->Particles()[3 * kParticleBlock];
    EXPECT_NEAR(p.position.z, Slot(3).emitter.z, 0.1f) << "born at the tip, one step on";
}

TEST_F(Sparkles, AFullBlock_ReplacesByTheLowestCoordinates)
{
    Command(kCmdSparkles, 0, 3);
    Particle* block = &g_ParticleFx->Particles()[3 * kParticleBlock];
    for (int i = 0; i < kParticleBlock; ++i) {
        block[i].alive = 1;
        // The others run from 50 down to 21 and repeat, so number 40 with 1.0 is the single lowest
        // and its choice can't hang on the order of search.
        const float c = (i == 40) ? 1.0f : 50.0f - static_cast<float>(i % 30);
        block[i].position = {c, c, c};
    }
    g_ParticleFx->SpawnSparkle(g_Balls[3], {7, 7, 7}, {1, 2, 3});
    EXPECT_EQ(block[40].position.x, 7.0f);
    EXPECT_EQ(block[40].colour.blue, 3);
    EXPECT_EQ(Block(3), kParticleBlock);

    // None below the starting minimum: the rule names none, nothing comes.
    for (int i = 0; i < kParticleBlock; ++i)
        block[i].position = {20000, 20000, 20000};
    g_ParticleFx->SpawnSparkle(g_Balls[3], {7, 7, 7}, {1, 2, 3});
    for (int i = 0; i < kParticleBlock; ++i)
        EXPECT_EQ(block[i].position.x, 20000.0f);
}

TEST_F(Sparkles, CommandArguments_BallZeroUpdatesAndPast15StartsNothing)
{
    // Ball 15 is the last number allowed and is on the table, so its start below must succeed
    // where 16 fails.
    PutBall(15, {0, 0, 1});
    Command(kCmdSparkles, 0, 16);
    Command(kCmdSparkles, 0, 100);
    for (int b = 0; b < kParticleBlocks; ++b)
        EXPECT_EQ(Slot(b).active, 0);
    Command(kCmdSparkles, 0, 15);
    EXPECT_EQ(Slot(15).active, 1);
    g_LogicClock.m_gameTime = kStartTime + 20;
    Command(kCmdSparkles, 0, 0);
    EXPECT_EQ(Slot(0).active, 0) << "b = 0 never starts";
    EXPECT_EQ(Block(15), 1);
    EXPECT_EQ(Changed(), 0) << "a = 0 does not draw";
    // The clock hasn't moved, so no sparkle is added and the change on the screen comes from
    // drawing alone.
    Command(kCmdSparkles, 1, 0);
    EXPECT_GT(Changed(), 0) << "the stem and the dot";
}

TEST(SparkleColours, ARainbowRoundEvery3456ms)
{
    // The colours form 27 rows of 128 ms each, 27 * 128 = 3456, and time 0 is exactly row 0.
    const RgbColour first = SparkleColour(0);
    EXPECT_EQ(first.red, 155);
    EXPECT_EQ(first.green, 235);
    EXPECT_EQ(first.blue, 255);
    const RgbColour row14 = SparkleColour(14 * 128);
    EXPECT_EQ(row14.red, 245);
    EXPECT_EQ(row14.green, 21);
    // 64 is half of 128, so green lies midway between 235 in row 0 and 230 in row 1.
    const RgbColour between = SparkleColour(64);
    EXPECT_EQ(between.green, 232) << "halfway to row 1 (232.5, to even)";
    // Includes the first and the last millisecond of a round and a time many rounds on.
    for (std::uint32_t t : {0u, 77u, 1000u, 3455u, 100000u}) {
        const RgbColour a = SparkleColour(t);
        const RgbColour b = SparkleColour(t + 3456);
        EXPECT_EQ(a.red, b.red) << t;
        EXPECT_EQ(a.green, b.green) << t;
        EXPECT_EQ(a.blue, b.blue) << t;
    }
    // 26 * 128 + 127 = 3455, the last millisecond before the wrap. The last row blends toward row
    // 0, so the colour doesn't jump there.
    const RgbColour late = SparkleColour(26 * 128 + 127);
    EXPECT_NEAR(late.red, 155, 2) << "the last row glides back to the first";
}

// ---- on the built table ----

// Each particle game for a moment over the table the build draws: the
// effect brightens the picture around where it plays, and nothing else.
TEST_F(Particles, OnTheBuiltTable_EachEffectShowsWhereItPlays)
{
    g_Prefs.UseQuillsCode = 1;
    ASSERT_TRUE(PrepareRailGeometry());
    DrawBackground();
    const Vec3 centre{-10.0f, 4.0f, 1.0f};
    PutBall(3, centre, {0.15f, 0.05f, 0.0f});
    BallState& ball = g_Balls[3];
    ball.m_kind = 3;
    ball.m_driveFlag = 1;
    for (const std::int32_t id : {8, 13, 20}) {
        SCOPED_TRACE(id);
        PlayGame(id);
        // Puts the bare table back, since the effect of the game before is still in the back
        // buffer.
        CopyTableBufferToBackBuffer();
        ball.m_position = centre;
        g_LogicClock.m_gameTime = kStartTime;
        Command(kCmdStartCoins, 3, 7);
        // Both starts go to every game, and only the one that fits the game's kind takes hold.
        Command(kCmdSparkles, 0, 3);
        // Sixty steps of 8 ms. The ball drifts by (9, 3) in all, from (-10, 4) to about (-1, 7).
        for (std::uint32_t t = kStartTime + 8; t <= kStartTime + 480; t += 8) {
            NextFrame(t);
            ball.m_position = Add3(ball.m_position, ball.m_velocity);
            // No ball is drawn here, so the test itself works out the ball's place on the screen,
            // its depth along the camera's forward axis and its radius in pixels.
            ball.m_screenCentre = m_camera.Project(ball.m_position);
            ball.m_viewPosition.y = Dot3(Sub3(ball.m_position, m_camera.m_eye), m_camera.m_forward);
            ball.m_screenRadius = ViewParticle(m_camera, ball.m_position).unitPixels;
            Command(kCmdFlames, 1);
            Command(kCmdCoins, 1);
            Command(kCmdSparkles, 1, 0);
        }
        std::vector<std::uint16_t> back(800 * 600);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                back[static_cast<std::size_t>(y) * 800 + x] = m_screen->Back(x, y);
        if (const char* dump = std::getenv("CLACKTON_RENDER_DUMP"))
            tableprobe::WritePng(tableprobe::FromTableBuffer(back),
                std::string(dump) + "/particles" + std::to_string(id) + ".png");
        // Brighter than the table only near where the effect plays.
        const Vec2 near = id == 13
            ? m_camera.Project(Vec3{g_Pockets[3].m_centre.x, g_Pockets[3].m_centre.y, 1.0f})
            : m_camera.Project(ball.m_position);
        int brighter = 0;
        int farAway = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                if (m_screen->Back(x, y) == m_screen->Background(x, y))
                    continue;
                // Distances are compared squared against 250 pixels, so no square root is needed
                // for each pixel.
                const float dx = static_cast<float>(x) - near.x;
                const float dy = static_cast<float>(y) - near.y;
                (dx * dx + dy * dy < 250.0f * 250.0f ? brighter : farAway) += 1;
            }
        // Keeps the test from passing when nothing was drawn, as the check for far pixels alone
        // would.
        EXPECT_GT(brighter, 50);
        EXPECT_EQ(farAway, 0);
    }
}

} // namespace
