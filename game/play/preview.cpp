// The ball preview, the tooltips and the ball pictures of the game screen.
#include "game/play/preview.h"

#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/pathtests.h"
#include "game/core/poolmatch.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "game/netplay/netplay.h"
#include "game/play/cue.h"
#include "game/play/effects.h"
#include "game/play/gamescreen.h"
#include "game/play/hotsprite.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/cursor.h"
#include "game/view/halo.h"
#include "game/view/shaders.h"
#include "game/view/sprite.h"
#include "platform/display.h"

// Draws the picture of the ball under the mouse with a tinted halo behind it, and a tooltip once
// the mouse has rested over a control. SetUpBallPreview renders the halo and clears the cache key;
// UpdateBallPreview then draws each frame and renders a ball again only when its index or texture
// differs from the key held in these two globals. A new picture goes through BallPictureRecord for
// a fixed pose and RenderBallPicture for the renderer that suits the ball's kind. The tooltip
// keeps separate state: the last mouse position and the time the rest began.
std::int32_t g_PreviewBall = -1;
std::int32_t g_PreviewTexture = -1;
// Starts off the screen, so the first real mouse position counts as a move and begins a rest.
Vec2 g_TooltipMouse{-1.0f, -1.0f};
std::uint32_t g_TooltipSince = 0;

namespace {

constexpr std::int32_t kPreviewX = 19;
constexpr std::int32_t kPreviewY = 43;
constexpr std::int32_t kHaloX = 8;
constexpr std::int32_t kHaloY = 32;
constexpr std::uint32_t kTooltipRestMs = 2500;
constexpr std::int32_t kTooltipY = 530;
constexpr float kTooltipFactor = 0.7f;
// The yellow of the shared colour table.
constexpr std::int32_t kTooltipColour = 1;
// A colour-changing ball's picture shows its settled colour, not the sweep.
constexpr std::uint32_t kColourSweepMs = 1010;

// The groups of the hover word: the group bit and how many button bits
// follow it.
struct HoverGroup {
    int bit;
    int buttons;
};
// {5, 3} means that group bit 5 owns button bits 6 to 8; likewise 10 owns 11 to 14 and 15 owns 16
// to 23.
constexpr HoverGroup kHoverGroups[] = {{5, 3}, {10, 4}, {15, 8}};

// Games 6 and 14 show the cue ball's picture only while a shot is under
// way.
bool CueBallPictureShown()
{
    if (g_SelectedGameId != 6 && g_SelectedGameId != 14)
        return true;
    return (g_Match.m_flags & kFlagShotUnderWay) != 0;
}

} // namespace

// Works on a copy, so the live ball keeps its place and orientation. The fixed view position,
// straight ahead of the camera, makes the picture independent of where the ball lies on the table;
// kind and texture carry over.
BallState BallPictureRecord(const BallState& ball, float radius, const Camera& camera, bool upFirst)
{
    BallState r = ball;
    r.m_position = {23.0f, 25.0f, 2.0f};
    r.m_viewPosition = {0.0f, 1.0f, 0.0f};
    r.m_screenCentre = {320.0f, 400.0f};
    r.m_screenRadius = radius;
    r.m_screenDiameter = 2.0f * radius;
    const Vec3 rows[3]
        = {upFirst ? camera.m_up : camera.m_forward, camera.m_right, Scale3(camera.m_up, -1.0f)};
    for (int k = 0; k < 3; ++k) {
        r.m_orientation.m[3 * k] = rows[k].x;
        r.m_orientation.m[3 * k + 1] = rows[k].y;
        r.m_orientation.m[3 * k + 2] = rows[k].z;
    }
    return r;
}

RgbColour HaloColourNow()
{
    // The sparkles walk the same ramp at the same pace.
    return SparkleColour(g_LogicClock.m_gameTime);
}

void SetUpBallPreview(Sprite& halo)
{
    g_PreviewBall = -1;
    g_PreviewTexture = -1;
    if (!g_Camera)
        return;
    BallState record = g_Balls[kCueBall];
    record.m_position = {0.0f, 0.0f, 1.0f};
    // The vector from the eye to the table origin, split along the camera's axes into right,
    // forward and up, the component order a view position uses.
    const Vec3 d = Sub3(Vec3{0.0f, 0.0f, 0.0f}, g_Camera->m_eye);
    record.m_viewPosition
        = {Dot3(d, g_Camera->m_right), Dot3(d, g_Camera->m_forward), Dot3(d, g_Camera->m_up)};
    record.m_screenCentre = {320.0f, 400.0f};
    record.m_screenRadius = kPreviewRadius;
    record.m_screenDiameter = 2.0f * kPreviewRadius;
    RenderBallHaloSprite(record, *g_Camera, halo);
    halo.m_valid = 1;
    halo.m_x = kHaloX;
    halo.m_y = kHaloY;
}

// The lowest set bit from 3 up decides, and its offset is the bit minus 3. A group bit gives way
// to its first set button: bits 5 and 7 give 4, bit 5 alone gives 2. Without any bit from 3 up the
// result is 0, the same as for bit 3.
std::uint32_t TooltipTextOffset(std::uint32_t hover)
{
    for (int bit = 3; bit < 32; ++bit) {
        if (!(hover & (1u << bit)))
            continue;
        for (const HoverGroup& g : kHoverGroups)
            if (g.bit == bit)
                for (int b = bit + 1; b <= bit + g.buttons; ++b)
                    if (hover & (1u << b))
                        return static_cast<std::uint32_t>(b - 3);
        return static_cast<std::uint32_t>(bit - 3);
    }
    return 0;
}

// Marks the sprite valid only after a renderer ran; the early returns leave m_valid as it was, so
// the caller clears it first. Kind 4 writes to the record, so pass a copy and not the live ball.
void GameScreen::RenderBallPicture(BallState& record, Sprite& sprite)
{
    const Vec3& light = g_TableLight.position;
    switch (record.m_kind) {
    case 0:
        if (!CueBallPictureShown())
            return;
        RenderCueBallSprite(record, m_trayCamera, light, 0, sprite);
        break;
    case 1:
    case 5:
    case 6:
    case 7:
    case 8:
        RenderSolidBallSprite(record, m_trayCamera, light, 0, sprite);
        break;
    case 2:
        RenderStripedBallSprite(record, m_trayCamera, light, 0, sprite);
        break;
    case 3:
        RenderGlowBallSprite(record, m_trayCamera, light, 0, sprite);
        break;
    case 4:
        record.m_colourChangeTime = g_LogicClock.m_gameTime + kColourSweepMs;
        RenderColourChangeBallSprite(record, m_trayCamera, light, 0, sprite);
        break;
    default:
        return;
    }
    sprite.m_valid = 1;
}

void GameScreen::UpdateBallPreview()
{
    const std::int32_t b = BallAtScreenPoint();
    // Leaves the key and the sprite alone, so coming back to the same ball draws the kept picture
    // without rendering it.
    if (b < 1)
        return;
    const BallState& ball = g_Balls[b];
    if (b != g_PreviewBall || ball.m_texture != g_PreviewTexture) {
        g_PreviewTexture = ball.m_texture;
        m_previewSprite.m_valid = 0;
        BallState record = BallPictureRecord(ball, kPreviewRadius, m_trayCamera, false);
        RenderBallPicture(record, m_previewSprite);
        m_previewSprite.m_x = kPreviewX;
        m_previewSprite.m_y = kPreviewY;
        g_PreviewBall = b;
        // The preview may cover score-icon zones: when the picture changes
        // the score icons track theirs here, once they are made.
    }
    if (m_previewSprite.m_valid) {
        g_SpriteTint = HaloColourNow();
        // The halo goes first so that the ball is drawn over it.
        m_haloSprite.Draw(m_haloSprite.m_x, m_haloSprite.m_y, 1.0f, 1, kBlendNormal, 1);
        m_previewSprite.Draw(kPreviewX, kPreviewY, 1.0f, 0, kBlendNormal, 1);
    }
}

void GameScreen::UpdateTooltip()
{
    auto freeTooltip = [this] {
        if (m_tooltipSprite) {
            m_tooltipSprite->Free();
            delete m_tooltipSprite;
            m_tooltipSprite = nullptr;
        }
    };
    // The rest time is not reset here: if the mouse has not moved when the block ends, the time
    // already rested still counts.
    if (g_MouseLeftDown || m_hover == 0 || g_ChatBox || (g_CueStick && g_CueStick->keyboardStroke)) {
        freeTooltip();
        return;
    }
    const std::uint32_t now = g_LogicClock.m_gameTime;
    if (g_MousePos.x != g_TooltipMouse.x || g_MousePos.y != g_TooltipMouse.y) {
        // A tooltip on show goes first; the next frame starts the new rest.
        if (m_tooltipSprite) {
            freeTooltip();
        } else {
            g_TooltipMouse = {g_MousePos.x, g_MousePos.y};
            g_TooltipSince = now;
        }
        return;
    }
    // Unsigned subtraction keeps the elapsed time right when the clock wraps. The sprite test
    // builds the text once per rest, not every frame.
    if (now - g_TooltipSince > kTooltipRestMs && !m_tooltipSprite) {
        const bool helpOpenWithoutItem
            = (m_hover & kHoverHelp) && !(m_hover & kHoverHelpItems) && m_helpControl && m_helpControl->open;
        const char* text = LookupText(kTooltipTextBase + TooltipTextOffset(m_hover));
        if (!helpOpenWithoutItem && text) {
            m_tooltipSprite = MakeTextSprite(1, "%s", text);
            if (m_tooltipSprite) {
                const std::uint8_t* frame = m_tooltipSprite->GetFrame(0);
                const std::int32_t width
                    = frame ? static_cast<std::int32_t>(ReadSpriteFrameHeader(frame).width) : 0;
                m_tooltipSprite->m_x = (plat::kDisplayWidth - width) / 2;
                m_tooltipSprite->m_y = kTooltipY;
            }
        }
    }
    if (m_tooltipSprite) {
        g_SpriteTint = PaletteColour(kTooltipColour);
        m_tooltipSprite->Draw(
            m_tooltipSprite->m_x, m_tooltipSprite->m_y, kTooltipFactor, 0, kBlendAdditive, 1);
    }
}
