#pragma once
// The local cue stick and the stroke: the cue record of the match, the
// stroke input that turns mouse travel (or the Up and Down keys) into a
// shot, the one routine that turns a stroke into the cue ball's motion for
// every source of shots, the right-click aim with its camera move, and the
// cue's picture.

#include "game/core/vecmath.h"

#include <cstdint>

struct BallState;
struct BallTexture;

// Stroke states.
inline constexpr std::int32_t kStrokeIdle = 0; // the cue moved: its picture is rebuilt
inline constexpr std::int32_t kStrokeCueBuilt = 1; // the picture is up to date
inline constexpr std::int32_t kStrokeShot = 2; // the shot is under way

// At rest the tip lies this far behind the struck ball's centre, the butt
// this much further; the pull moves both back by this much per pixel.
inline constexpr float kCueTipRest = 1.5f;
inline constexpr float kCueLength = 60.0f;
inline constexpr float kCuePullPerPixel = 0.07f;
// In keyboard stroke mode the tip goes no further back than this.
inline constexpr float kCueTipKeyboardMax = 25.5f;

class CueStick {
public:
    // Every field 0.
    CueStick() = default;
    ~CueStick();
    CueStick(const CueStick&) = delete;
    CueStick& operator=(const CueStick&) = delete;

    // Loads "cue%d.bmp" (the preference CueStick, else the game's cue) into
    // a picture the cue owns.
    void LoadBitmap();
    // Frees that picture; nothing when there is none.
    void FreeBitmap();
    // The cue at rest behind the struck ball along the aim, the stroke
    // forgotten and the picture to be rebuilt.
    void ResetStroke();

    std::int32_t state = kStrokeIdle;
    // Pull-back of the stroke in pixels of mouse travel.
    std::int32_t pull = 0;
    // The point on the table the cue aims at through the struck ball.
    Vec3 aimPoint = {0.0f, 0.0f, 0.0f};
    Vec3 buttPos = {0.0f, 0.0f, 0.0f};
    Vec3 tipPos = {0.0f, 0.0f, 0.0f};
    // The struck ball; null stands for the cue ball until first used.
    BallState* ball = nullptr;
    // Screen box (x0, y0, x1, y1) of the picture DrawCueStick built last.
    std::int32_t pictureBox[4] = {0, 0, 0, 0};
    // The cue picture, 32 x 512 x 24; null until loaded.
    BallTexture* bitmap = nullptr;
    // A shot was played outside a replay: its end is handed to the rules
    // when the balls have come to rest.
    std::uint8_t shotPending = 0;
    // The stroke is driven by the Up and Down keys.
    std::uint8_t keyboardStroke = 0;
};

// The local cue record; null outside a match.
extern CueStick* g_CueStick;

// Where the cue tip meets the cue ball, relative to its centre (x right, y
// up), as the cue-ball control set it; every local shot is played with it.
extern Vec2 g_TipOffset;

// Once per drawn frame, after the balls: the end of the last shot, the
// stroke input and the cue's picture.
void HandleCueInput(CueStick* cue);

// Strikes the ball with the stroke and the tip offsets: its velocity, spin
// and hop, the miscue colour, the stroke state and the hit sound; in a
// network game on the local player's turn the cue-shot packet first.
// Single precision only: every machine plays a peer's shot bit for bit alike.
void ShootCueBall(CueStick* cue, BallState* ball, const Vec3& stroke, float tipX, float tipY);

// The right-click aim: the table point under the mouse becomes the aim and
// the camera moves behind the ball.
void StrikeCueBall(CueStick* cue);
// Moves the table camera behind the struck ball, looking along the aim
// (the aim kept between 6 and 256 units from the ball).
void AimCameraAlongCue(CueStick* cue);
// Builds the cue's picture (g_CueSprite) from its butt and tip.
void DrawCueStick(CueStick* cue);

// The stroke input as it starts a match (engaged, nothing armed, no
// samples); every game screen starts with it.
void ResetStrokeInput();
