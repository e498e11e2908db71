/*
 * Checks how a camera maps between table and screen, how view commands choose presets or the free
 * view, and how each preset's background is shown from a stored image or rendered when there is
 * none. The first fixture supplies a camera with six presets; a second one builds on it with four
 * presets, a table buffer in memory and a picture folder. Buffer contents serve as evidence:
 * patterns identify stored images and black identifies a rendered one. The camera code works
 * through globals such as g_Camera, g_AutoView, g_Prefs and g_TableBuffer, so a test that changes
 * them has to put them back.
 */
#include "game/view/camera.h"

#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/prefs.h"
#include "game/play/gamescreen.h"
#include "game/play/shotguide.h"
#include "game/view/ballpass.h"
#include "game/view/cursor.h"
#include "game/view/textures.h"
#include "tests/game/picture_files.h"
#include "tests/game/view_scene.h"
#include "tests/support/recording_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class CameraTest : public testing::Test {
protected:
    CameraTest()
    {
        // The eyes stand in a row at x = -30, -20 ... 20, so comparing m_eye.x is enough to tell
        // which preset was taken.
        for (std::uint32_t i = 0; i < 6; ++i) {
            m_camera.m_presetEye[i] = {10.0f * static_cast<float>(i) - 30.0f, -70.0f, 80.0f};
            m_camera.m_presetTarget[i] = {0.0f, 0.0f, 0.0f};
        }
        m_camera.m_presetCount = 6;
    }
    // Choosing the free view sets g_AutoView to 0, which would carry over into the next test.
    ~CameraTest() override { g_AutoView = 1; }

    Camera m_camera;
};

TEST_F(CameraTest, StartView_LooksAtTheOriginThroughTheScreenCentre)
{
    const Camera c;
    EXPECT_EQ(c.m_eye.z, 140.0f);
    const Vec2 p = c.Project(g_ZeroVector);
    EXPECT_NEAR(p.x, 400.0f, 1e-3f);
    EXPECT_NEAR(p.y, 300.0f, 1e-3f);
    EXPECT_NEAR(c.m_pixelStep, 1.0f / 894.88f, 1e-9f);
    m_camera.m_eye = {-12.0f, 30.0f, 20.0f};
    m_camera.LookAt({3.0f, -4.0f, 1.0f});
    // A point one step along the view direction lies on the optical axis, so it must land on the
    // screen centre wherever the eye stands.
    const Vec2 ahead = m_camera.Project(Add3(m_camera.m_eye, m_camera.m_forward));
    EXPECT_NEAR(ahead.x, 400.0f, 1e-3f) << "eye + forward";
    EXPECT_NEAR(ahead.y, 300.0f, 1e-3f);
    // Looking toward -x from above +x, screen right is the world's +y.
    EXPECT_GT(c.m_right.y, 0.99f);
}

// Unproject meets the plane z = 1, so the points have that height; with another z the way back
// would give a different x and y. The result's z is assigned rather than computed, hence the exact
// comparison.
TEST_F(CameraTest, ProjectAndUnproject_RoundTripOnTheBallPlane)
{
    m_camera.m_eye = {20.0f, 98.0f, 88.0f};
    m_camera.LookAt(g_ZeroVector);
    for (const Vec3 p : {Vec3{0, 0, 1}, Vec3{-30, 15, 1}, Vec3{25, -12, 1}}) {
        const Vec2 s = m_camera.Project(p);
        Vec3 back{};
        ASSERT_TRUE(m_camera.Unproject(s.x, s.y, &back));
        EXPECT_NEAR(back.x, p.x, 0.01f);
        EXPECT_NEAR(back.y, p.y, 0.01f);
        EXPECT_EQ(back.z, 1.0f);
    }
    // The top row of a low view looks over the horizon.
    m_camera.m_eye = {0.0f, -60.0f, 2.0f};
    m_camera.LookAt({0.0f, 0.0f, 2.0f});
    // Recognisable values, to show that a failed call leaves the output alone. With eye and target
    // both at z = 2 the centre ray runs parallel to the plane and the top row points away from it.
    Vec3 none{7.0f, 8.0f, 9.0f};
    EXPECT_FALSE(m_camera.Unproject(400.0f, 0.0f, &none));
    EXPECT_FALSE(m_camera.Unproject(400.0f, 300.0f, &none)) << "a level ray";
    EXPECT_EQ(none.x, 7.0f) << "the output untouched";
    EXPECT_EQ(none.z, 9.0f);
}

// Plain numbers are taken modulo the preset count, so 13 gives 1. Command 69 means the last preset
// and 70 means preset 2: the remainders by 6 would be 3 and 4.
TEST_F(CameraTest, Commands_ChooseTheViewAndLightTheirButtons)
{
    const std::pair<std::uint32_t, std::uint32_t> presets[] = {{69, 5}, {70, 2}, {3, 3}, {13, 1}};
    for (const auto& [command, preset] : presets) {
        m_camera.SelectViewForCueBall(command);
        EXPECT_EQ(m_camera.m_currentPreset, preset) << command;
        EXPECT_EQ(g_AutoView, 1);
        EXPECT_EQ(m_camera.m_eye.x, m_camera.m_presetEye[preset].x);
    }
    // Command 13 was the last one, leaving preset 1. Button 69 lights up with preset 5, so it
    // stays dark until chosen.
    EXPECT_TRUE(m_camera.IsViewButtonActive(1));
    EXPECT_FALSE(m_camera.IsViewButtonActive(69));
    m_camera.SelectViewForCueBall(69);
    EXPECT_TRUE(m_camera.IsViewButtonActive(69));

    // Behind the cue ball, toward the aim: the background is rendered (by
    // the lit renderer, which clears it to black first).
    testview::MemoryTableBuffer buffer;
    // A value the black background does not contain, so a pixel the renderer skipped is found by
    // the count further down.
    std::fill(buffer.m_pixels.begin(), buffer.m_pixels.end(), 0x1234);
    g_Prefs.UseQuillsCode = 0;
    g_Balls[kCueBall].m_position = {-20.0f, 0.0f, 1.0f};
    g_GhostBall.m_position = {10.0f, 0.0f, 1.0f};
    // Cleared so that the 1 expected at the end can come only from the view change.
    g_ShotGuideDirty = 0;
    m_camera.SelectViewForCueBall(71);
    EXPECT_EQ(g_AutoView, 0);
    EXPECT_TRUE(m_camera.IsViewButtonActive(71));
    EXPECT_EQ(m_camera.m_eye.z, 35.0f);
    // The eye stands behind the cue ball on the line from the ghost ball. They are 30 apart, so
    // the distance back is 30 / 3 + 40 = 50 and x becomes -70.
    EXPECT_NEAR(m_camera.m_eye.x, -20.0f - (30.0f / 3.0f + 40.0f), 1e-4f);
    // The renderer has finished by now, so the preferences can be reset before the remaining
    // checks.
    g_Prefs = Prefs{};
    EXPECT_EQ(std::count(buffer.m_pixels.begin(), buffer.m_pixels.end(), 0x1234), 0);
    EXPECT_EQ(g_ShotGuideDirty, 1);
}

// With four presets 5 wraps to 1 and 4 to 0, while 69 moves to 3, the new last one. 70 stays at 2,
// as it did with six.
TEST_F(CameraTest, FourPresets_CommandsModuloTheCount)
{
    m_camera.m_presetCount = 4;
    const std::pair<std::uint32_t, std::uint32_t> presets[] = {{5, 1}, {69, 3}, {70, 2}, {4, 0}};
    for (const auto& [command, preset] : presets) {
        m_camera.SelectViewForCueBall(command);
        EXPECT_EQ(m_camera.m_currentPreset, preset) << command;
    }
    // The free view keeps the number of the preset it left.
    m_camera.SelectViewForCueBall(3);
    m_camera.SelectViewForCueBall(71);
    EXPECT_TRUE(m_camera.IsViewButtonActive(3));
    EXPECT_FALSE(m_camera.IsViewButtonActive(69)) << "a free camera";
}

TEST_F(CameraTest, ReturnToNearestView_PresetZeroUnlessAnotherIsStrictlyBetter)
{
    // Presets 0, 2 and 3 look the same way; 1 looks elsewhere.
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Eye and target shift together by 5 per preset, so the direction stays (0, 60, -40).
        // Preset 1 is overwritten after the loop.
        m_camera.m_presetEye[i] = {0.0f, -60.0f - 5.0f * static_cast<float>(i), 40.0f};
        m_camera.m_presetTarget[i] = {0.0f, 0.0f - 5.0f * static_cast<float>(i), 40.0f - 40.0f};
    }
    m_camera.m_presetEye[1] = {60.0f, 0.0f, 40.0f};
    m_camera.m_presetTarget[1] = {0.0f, 0.0f, 0.0f};
    m_camera.m_presetCount = 4;
    // The camera looks along the same (0, 60, -40), so presets 0, 2 and 3 fit equally well. Its
    // position is nearest to preset 3, which shows that direction decides and not distance.
    m_camera.m_eye = {0.0f, -90.0f, 40.0f};
    m_camera.LookAt({0.0f, -30.0f, 0.0f});
    m_camera.ReturnToNearestView();
    EXPECT_EQ(m_camera.m_currentPreset, 0u) << "ties keep the lower index";
    m_camera.m_eye = {70.0f, 5.0f, 40.0f};
    m_camera.LookAt({0.0f, 0.0f, 0.0f});
    m_camera.ReturnToNearestView();
    EXPECT_EQ(m_camera.m_currentPreset, 1u);
    EXPECT_EQ(m_camera.m_eye.x, 60.0f);
}

TEST_F(CameraTest, ReturnToNearestView_ThePresetLookingMostAlike)
{
    // Standing at preset 4's eye but aimed slightly off its target, so the match is close without
    // being exact.
    m_camera.m_eye = m_camera.m_presetEye[4];
    m_camera.LookAt({1.0f, 0.5f, 0.0f});
    g_AutoView = 0;
    m_camera.ReturnToNearestView();
    EXPECT_EQ(m_camera.m_currentPreset, 4u);
    EXPECT_EQ(g_AutoView, 1);
    EXPECT_EQ(g_PauseStart, 0u) << "the pause was handed to the logic clock";
}

// The result is the pocket's index plus 1, with 0 for none. An offset of 9 and 9 is almost 13
// pixels away diagonally yet counts, so the limit applies to each axis separately; exactly 10 is
// already outside.
TEST_F(CameraTest, PocketUnderMouse_WithinTenPixelsFirstInOrder)
{
    g_Camera = &m_camera;
    m_camera.m_eye = {0.0f, -26.0f, 126.0f};
    m_camera.LookAt(g_ZeroVector);
    g_PocketCount = 2;
    g_Pockets[0] = {{-30.0f, -15.0f}, 2.0f};
    g_Pockets[1] = {{0.0f, 15.0f}, 2.0f};
    const Vec2 p = m_camera.Project({0.0f, 15.0f, 0.0f});
    g_MousePos = {p.x + 9.0f, p.y - 9.0f};
    EXPECT_EQ(PocketUnderMouse(), 2);
    g_MousePos = {p.x + 9.5f, p.y};
    EXPECT_EQ(PocketUnderMouse(), 2);
    g_MousePos = {p.x + 10.0f, p.y};
    EXPECT_EQ(PocketUnderMouse(), 0);
    // The mouse is put right on the pocket, so the missing camera is the only reason for 0.
    g_Camera = nullptr;
    g_MousePos = {p.x, p.y};
    EXPECT_EQ(PocketUnderMouse(), 0) << "no camera, no pocket";
    ClearTableGeometry();
}

TEST_F(CameraTest, BallViewMatrix_AnOrthonormalTurn)
{
    BallState ball{};
    ball.m_orientation = g_Identity3;
    ball.m_viewPosition = {3.0f, 40.0f, -2.0f};
    BallViewMatrix(m_camera, ball);
    // Rows must have length 1 and be perpendicular to the next one; (i + 1) % 3 covers the pairs
    // 0-1, 1-2 and 2-0. The view position is off the axis, so the turn is not simply the identity.
    for (int i = 0; i < 3; ++i) {
        const Vec3 r{
            ball.m_viewMatrix.m[3 * i], ball.m_viewMatrix.m[3 * i + 1], ball.m_viewMatrix.m[3 * i + 2]};
        EXPECT_NEAR(LengthSq3(r), 1.0f, 1e-4f) << i;
        const int j = (i + 1) % 3;
        const Vec3 q{
            ball.m_viewMatrix.m[3 * j], ball.m_viewMatrix.m[3 * j + 1], ball.m_viewMatrix.m[3 * j + 2]};
        EXPECT_NEAR(Dot3(r, q), 0.0f, 1e-4f) << i;
    }
}

// ---------------------------------------------------------------------------
// Stored backgrounds

class CameraBackgroundTest : public CameraTest {
protected:
    // A rendered background is the lit renderer's: all black.
    CameraBackgroundTest()
    {
        // Four presets keep the set of view images small, and the preference selects the renderer
        // whose result Rendered can recognise.
        m_camera.m_presetCount = 4;
        g_Prefs.UseQuillsCode = 0;
    }
    ~CameraBackgroundTest() override { g_Prefs = Prefs{}; }
    // Proves something only if the buffer held other values before, so tests fill it with a
    // pattern first.
    bool Rendered() const
    {
        return std::all_of(
            m_buffer.m_pixels.begin(), m_buffer.m_pixels.end(), [](std::uint16_t p) { return p == 0; });
    }
    // A picture told apart by its preset.
    void FillForPreset(std::uint32_t i)
    {
        // The first pixel is already i * 1000, so pictures of different presets differ from the
        // start; the mask keeps values to 15 bits.
        for (std::size_t p = 0; p < m_buffer.m_pixels.size(); ++p)
            m_buffer.m_pixels[p] = static_cast<std::uint16_t>((p * 7 + i * 1000) & 0x7FFF);
    }
    bool HoldsPreset(std::uint32_t i) const
    {
        // Samples every 997th pixel, enough to tell presets apart and to notice a shifted picture,
        // since the expected value depends on the position.
        for (std::size_t p = 0; p < m_buffer.m_pixels.size(); p += 997) {
            if (m_buffer.m_pixels[p] != static_cast<std::uint16_t>((p * 7 + i * 1000) & 0x7FFF))
                return false;
        }
        return true;
    }

    testpictures::ErrorTexts m_texts;
    testview::GameFolder m_folder;
    testview::MemoryTableBuffer m_buffer;
};

TEST_F(CameraBackgroundTest, EachPreset_ShowsItsOwnImage)
{
    for (std::uint32_t i = 0; i < 4; ++i) {
        FillForPreset(i);
        WriteViewImage(static_cast<int>(i), m_buffer.m_pixels.data());
    }
    // Shown in another order than written and with the buffer cleared in between, so neither the
    // last image nor leftovers can pass for the right one.
    for (std::uint32_t i : {2u, 0u, 3u, 1u}) {
        std::fill(m_buffer.m_pixels.begin(), m_buffer.m_pixels.end(), 0);
        m_camera.SelectViewForCueBall(i);
        EXPECT_TRUE(HoldsPreset(i)) << i;
    }
    EXPECT_EQ(g_TableBuffer.m_locked, 0) << "unlocked again";

    // Returning from the free view must also bring the stored image, and draw the balls over the
    // new background just once.
    g_AutoView = 0;
    m_camera.m_eye = m_camera.m_presetEye[3];
    m_camera.LookAt({2.0f, 1.0f, 0.0f});
    const testsupport::ScopedBallsDrawnCount ballsDrawn;
    g_Camera = &m_camera;
    m_camera.ReturnToNearestView();
    g_Camera = nullptr;
    EXPECT_EQ(m_camera.m_currentPreset, 3u);
    EXPECT_TRUE(HoldsPreset(3));
    EXPECT_EQ(ballsDrawn.Count(), 1);
}

TEST_F(CameraBackgroundTest, MissingImage_RenderedWithoutABox)
{
    // No image is written; the pattern is there so that black afterwards must come from rendering.
    FillForPreset(7);
    m_camera.SelectViewForCueBall(1);
    EXPECT_TRUE(Rendered());
    EXPECT_TRUE(plat::MessageBoxRecords().empty());
}

TEST_F(CameraBackgroundTest, PrerenderViews_WritesOnlyTheMissingImages)
{
    // Image 1 holds a pattern that rendering would not produce, so it shows later whether
    // PrerenderViews replaced it.
    FillForPreset(1);
    WriteViewImage(1, m_buffer.m_pixels.data());
    FillForPreset(9);
    m_camera.PrerenderViews();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ViewImageExists(i)) << i;
    // Preset 3 is the last without an image. Its eye has x = 0, unlike those of presets 0 to 2.
    EXPECT_EQ(m_camera.m_eye.x, m_camera.m_presetEye[3].x) << "left on the last one rendered";
    std::fill(m_buffer.m_pixels.begin(), m_buffer.m_pixels.end(), 0);
    m_camera.SelectViewForCueBall(1);
    EXPECT_TRUE(HoldsPreset(1)) << "an image once written is kept";
    m_camera.SelectViewForCueBall(2);
    EXPECT_TRUE(Rendered()) << "the rendered picture was kept";
}

TEST_F(CameraBackgroundTest, UnboundTableBuffer_NothingReadOrWritten)
{
    // An empty view has no memory or surface behind it. The last two calls have no check of their
    // own: they pass by returning instead of ending the program.
    g_TableBuffer = SurfaceView{};
    m_camera.PrerenderViews();
    EXPECT_FALSE(ViewImageExists(0));
    m_camera.SelectViewForCueBall(0);
    m_camera.ReturnToNearestView();
}

TEST_F(CameraBackgroundTest, TableBufferThatDoesNotLock_Ends)
{
    // A surface that is bound but answers no address.
    static DDSurface s_surface;
    g_TableBuffer.m_kind = kViewSurface;
    g_TableBuffer.m_surface = &s_surface;
    testpictures::ExpectEndsWithBox([this] { m_camera.SelectViewForCueBall(1); }, "no table buffer");
    testpictures::ExpectEndsWithBox(
        [this] { m_camera.ReturnToNearestView(); }, "Failed to locked TableBuffer!");
    // Both calls break off in their box, so text 6000 may still be held; it is released until
    // Release reports nothing left, before the name table is shut down.
    while (RKText::Release(6000)) { }
    RKNameTable::Shutdown();
}

} // namespace
