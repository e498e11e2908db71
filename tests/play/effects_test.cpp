// The markers over the table: arrows over a called pocket or a ball, the
// flare under the mouse; their slots, timing, fading and pictures.
#include "game/view/rails.h"
#include "game/view/sprite.h"
#include "game/view/tablerenderer.h"
#include "tests/play/effects_fixture.h"
#include "tests/view/table_probes.h"

#include <cmath>
#include <vector>

namespace {

using efftest::kStartTime;

// Starts markers, moves the game clock and draws, then reads the result from the effect slots and
// from the pixels of the screen in memory. DrawEffects is also what ages, restarts and frees
// slots, so a test that sets the clock sees no change in a slot until it draws again. Pixel checks
// compare the back buffer with the background, so each holds only if the marks of the frame before
// were restored first.
class Markers : public efftest::EffectsTest {
protected:
    int ActiveSlots() const
    {
        int n = 0;
        for (const EffectSlot& s : g_EffectSlots)
            n += s.active != 0;
        return n;
    }
    // The change a frame of the arrows made in their box.
    int ArrowsShown(std::uint32_t t)
    {
        // Restoring comes before drawing, so the difference measured is this frame's alone and not
        // a sum over frames.
        NextFrame(t);
        DrawEffects();
        // The shared sprite must exist, so arrows have to be started before the first call. A
        // negative frame is read as nothing drawn.
        return g_ArrowsSprite->m_frame < 0 ? 0 : Difference(g_ArrowsSprite->m_x, g_ArrowsSprite->m_y, 30, 30);
    }
    // Takes an array index from 0, while StartEffectAtPocket counts from 1: pocket number 2 is
    // PocketAt(1).
    Vec3 PocketAt(int n) const { return {g_Pockets[n].m_centre.x, g_Pockets[n].m_centre.y, 0.0f}; }
};

TEST_F(Markers, StartedOnTheCloth_IsDrawnABallAboveIt)
{
    ASSERT_EQ(g_PocketCount, 6);
    StartEffectAtPocket(kEffectFlare, 2);
    const EffectSlot* flare = FindEffect(kEffectFlare);
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->position[2], 2.0f);
    DrawEffects();
    Vec3 above = PocketAt(1);
    above.z = 2.0f;
    const Vec2 s = m_camera.Project(above);
    // The picture is 40 pixels square and centred on the projected point: a point at x 300 puts
    // its left edge at 280. The same FloatToInt keeps the comparison exact.
    EXPECT_EQ(flare->sprite->m_x, FloatToInt(s.x - 20.0f));
    EXPECT_EQ(flare->sprite->m_y, FloatToInt(s.y - 20.0f));
    EXPECT_GT(Difference(flare->sprite->m_x, flare->sprite->m_y, 40, 40), 0);

    // A ball's marker stands at its x and y, 2.0 up whatever its height.
    BallState ball{};
    // The ball's own height of 1.0 differs from 2.0, which tells a fixed height from one copied
    // from the ball or added to it.
    ball.m_position = {3.0f, -4.0f, 1.0f};
    StartEffectAtBall(kEffectFlare, ball);
    // Slot 1, because the pocket's flare still holds slot 0.
    EXPECT_EQ(g_EffectSlots[1].position[0], 3.0f);
    EXPECT_EQ(g_EffectSlots[1].position[2], 2.0f);
}

TEST_F(Markers, PocketNumbers_CountFromOneUpToThePocketCount)
{
    // Both sides of the range are tried. The slots aren't cleared between tries, so a wrongly
    // started flare would show in the later ones too.
    for (const std::int32_t p : {0, -1, g_PocketCount + 1, 1000}) {
        StartEffectAtPocket(kEffectFlare, p);
        EXPECT_EQ(ActiveSlots(), 0) << p;
    }
    StartEffectAtPocket(kEffectFlare, g_PocketCount);
    ASSERT_EQ(ActiveSlots(), 1);
    // The last number reads the last entry: with six pockets, number 6 is index 5.
    EXPECT_EQ(g_EffectSlots[0].position[0], g_Pockets[g_PocketCount - 1].m_centre.x);
}

TEST_F(Markers, ArrowsWithADuration_StayOpaqueForHalfThenFadeAndGo)
{
    StartArrowEffect(1, 1500, 0.0f, 0.0f, 0.0f);
    const int full = ArrowsShown(kStartTime + 100);
    ASSERT_GT(full, 0);
    EXPECT_EQ(g_ArrowsSprite->m_frame, 1) << "the player's own picture";
    // 749 is the last millisecond before half of 1500, so the arrows must still be at full
    // strength.
    EXPECT_NEAR(ArrowsShown(kStartTime + 749), full, full * 0.02);
    // Fading runs from 750 to 1500. At 1125 there are 375 of those 750 ms left, so half the
    // difference remains.
    const int half = ArrowsShown(kStartTime + 1125);
    EXPECT_NEAR(half, full / 2, full * 0.1);
    // 100 of 750 ms are left, about 13 per cent: under a fifth but not yet nothing.
    const int little = ArrowsShown(kStartTime + 1400);
    EXPECT_LT(little, full / 5);
    EXPECT_GT(little, 0);
    ASSERT_EQ(ActiveSlots(), 1);
    // The slot is freed only once more than the duration has passed, so a draw at exactly 1500
    // keeps it.
    ArrowsShown(kStartTime + 1500);
    EXPECT_EQ(ActiveSlots(), 1) << "still there at 1500";
    // The sprite outlives its slot and would keep the last frame drawn. Setting -1 by hand shows
    // whether the next draw touches it.
    g_ArrowsSprite->m_frame = -1;
    EXPECT_EQ(ArrowsShown(kStartTime + 1501), 0);
    EXPECT_EQ(ActiveSlots(), 0) << "freed by the first draw after its time";
    EXPECT_NE(g_ArrowsSprite, nullptr);
}

TEST_F(Markers, ArrowsUntilCleared_BounceOnTheirCycleForever)
{
    // A duration of 0 means no end: the arrows stay until they are cleared.
    StartArrowEffect(0, 0, 10.0f, 5.0f, 0.0f);
    EffectSlot& slot = g_EffectSlots[0];
    std::vector<std::int32_t> heights;
    for (std::uint32_t t = kStartTime; t < kStartTime + 20000; t += 10) {
        ArrowsShown(t);
        heights.push_back(g_ArrowsSprite->m_y);
        // The start time moves forward at each restart. With a draw every 10 ms the restart can
        // come up to 10 ms late, hence 760 and not 750.
        EXPECT_LT(t - slot.startTime, 760u) << "the cycle restarts every 750 ms";
    }
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
    // Whole pixels and 10 ms steps can miss the very ends of a hop, so the range allowed is 8 to
    // 11.
    EXPECT_GE(*high - *low, 8) << "hops up by up to 10 pixels";
    EXPECT_LE(*high - *low, 11);
    EXPECT_EQ(ActiveSlots(), 1);
    ClearArrowEffects();
    EXPECT_EQ(ActiveSlots(), 0);
}

TEST_F(Markers, HeldLeftButton_HidesEveryMarkerWhileTimingRunsOn)
{
    StartArrowEffect(0, 1500, 0.0f, 0.0f, 0.0f);
    StartEffectAtPocket(kEffectFlare, 1);
    g_MouseLeftDown = 1;
    NextFrame(kStartTime + 100);
    DrawEffects();
    EXPECT_EQ(Changed(), 0);
    NextFrame(kStartTime + 1600);
    DrawEffects();
    // The arrows' 1500 ms are over at 1600, but a draw with the button held leaves the slots
    // alone, so both are still active.
    EXPECT_EQ(ActiveSlots(), 2) << "nothing changes while hidden";
    g_MouseLeftDown = 0;
    // The clock stays at 1600, so the released button is the only change, and one draw catches up
    // with all the time that was hidden.
    NextFrame(kStartTime + 1600);
    DrawEffects();
    EXPECT_EQ(FindEffect(kEffectArrows), nullptr) << "its time ran out meanwhile";
    const EffectSlot* flare = FindEffect(kEffectFlare);
    ASSERT_NE(flare, nullptr);
    // One frame for each 50 ms since the start, hidden time included: 1600 / 50 = 32.
    EXPECT_EQ(flare->frame, 1600 / 50);
}

TEST_F(Markers, Clearing_KeepsTheSharedArrowsForTheNextStart)
{
    // The three arrows take slots 0 to 2 and the flare slot 3, which the indexes below rely on.
    for (int player = 0; player < 3; ++player)
        StartArrowEffect(player, 0, 0.0f, 0.0f, 0.0f);
    StartEffectAtPocket(kEffectFlare, 3);
    Sprite* shared = g_ArrowsSprite;
    ASSERT_NE(shared, nullptr);
    const std::uint8_t* picture = shared->m_data;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(g_EffectSlots[1].sprite, shared);
    EXPECT_NE(g_EffectSlots[3].sprite, shared) << "a flare has a picture of its own";
    ClearEffects();
    EXPECT_EQ(ActiveSlots(), 0);
    for (const EffectSlot& s : g_EffectSlots)
        EXPECT_EQ(s.sprite, nullptr);
    EXPECT_EQ(g_ArrowsSprite, shared);
    StartArrowEffect(2, 0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(g_EffectSlots[0].sprite, shared);
    EXPECT_EQ(shared->m_data, picture) << "reused, not read again";
    FreeArrowsSprite();
    EXPECT_EQ(g_ArrowsSprite, nullptr);
}

TEST_F(Markers, SeventeenthStart_DoesNothing)
{
    // The numbers run through the pockets and begin again, so several flares share a pocket and
    // each still takes its own slot.
    for (int i = 0; i < kEffectSlotCount; ++i)
        StartEffectAtPocket(kEffectFlare, 1 + i % g_PocketCount);
    ASSERT_EQ(ActiveSlots(), kEffectSlotCount);
    StartArrowEffect(0, 0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(FindEffect(kEffectArrows), nullptr);
    // With no slot free the start gives up before it makes the arrows' sprite.
    EXPECT_EQ(g_ArrowsSprite, nullptr);
    ClearFlareEffects();
    EXPECT_EQ(ActiveSlots(), 0);
    StartArrowEffect(0, 0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(FindEffect(kEffectArrows), &g_EffectSlots[0]) << "the lowest free slot";
}

TEST_F(Markers, AcrossTheScreensEdge_DrawnClipped)
{
    Vec3 p{};
    // The point lies 8 pixels from the left edge and the flare reaches 20 to each side, so part of
    // it falls off the screen.
    ASSERT_TRUE(m_camera.Unproject(8.0f, 300.0f, &p));
    StartEffect(kEffectFlare, 0, p.x, p.y, 0.0f, 0);
    DrawEffects();
    const Sprite* flare = g_EffectSlots[0].sprite;
    ASSERT_LT(flare->m_x, 0);
    // Only the visible strip is measured: a left edge at -12 leaves 28 columns.
    EXPECT_GT(Difference(0, flare->m_y, flare->m_x + 40, 40), 0);
}

// The arrows over the called pocket and the flare over another, on the
// table the build draws: both show over the cloth where they stand.
TEST_F(Markers, OnTheBuiltTable_ArrowsAndFlareShowAboveTheirPockets)
{
    g_Prefs.UseQuillsCode = 1;
    ASSERT_TRUE(PrepareRailGeometry());
    DrawBackground();
    CopyTableBufferToBackBuffer();
    StartArrowEffect(0, 0, g_Pockets[1].m_centre.x, g_Pockets[1].m_centre.y, 0.0f);
    StartEffectAtPocket(kEffectFlare, 5);
    NextFrame(kStartTime + 60);
    DrawEffects();

    std::vector<std::uint16_t> back(800 * 600);
    // Flattened row by row, 800 to a row: pixel (5, 2) goes to 2 * 800 + 5 = 1605.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            back[static_cast<std::size_t>(y) * 800 + x] = m_screen->Back(x, y);
    const tableprobe::Frame frame = tableprobe::FromTableBuffer(back);
    if (const char* dump = std::getenv("CLACKTON_RENDER_DUMP"))
        tableprobe::WritePng(frame, std::string(dump) + "/markers.png");

    // Arrows: player 0's yellow, in the middle of the arrow's head.
    const Sprite* arrows = g_ArrowsSprite;
    const tableprobe::Colour& a = frame.At(arrows->m_x + 15, arrows->m_y + 20);
    EXPECT_GT(a.r, 180);
    EXPECT_GT(a.g, 140);
    EXPECT_LT(a.b, 100);
    // Flare: its white-hot middle.
    const Sprite* flare = FindEffect(kEffectFlare)->sprite;
    const tableprobe::Colour& f = frame.At(flare->m_x + 20, flare->m_y + 20);
    // The three channels add up to 765 at most, so a sum over 600 needs all of them bright.
    EXPECT_GT(f.r + f.g + f.b, 600);
    // Both stand over their pockets' places on the screen.
    Vec3 top{g_Pockets[4].m_centre.x, g_Pockets[4].m_centre.y, 2.0f};
    EXPECT_EQ(flare->m_x, FloatToInt(m_camera.Project(top).x - 20.0f));
    // Next frame erases them.
    RestoreDirtySpans();
    EXPECT_EQ(Changed(), 0);
}

} // namespace
