#include "game/play/gamescreen.h"

#include "game/core/flashes.h"
#include "game/core/hostservices.h"
#include "game/core/logicclock.h"
#include "game/view/camera.h"
#include "game/view/fonts.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

GameScreen* g_GameScreen = nullptr;
Sprite* g_NamePlates[4] = {nullptr, nullptr, nullptr, nullptr};
std::uint8_t g_ShotGuideDirty = 0;
std::uint8_t g_HudRedrawAll = 0;
float g_AimTarget[3] = {0.0f, 0.0f, 1.0f};
std::uint32_t g_PopupOpen = 0;
std::uint16_t g_PopupPage = 0;

namespace {

constexpr std::uint32_t kMessageLifeMs = 5000;

} // namespace

void ConnectPlayScreenToView()
{
    CameraPlayScreen playScreen;
    playScreen.viewChanged = [] {
        g_ShotGuideDirty = 1;
        g_HudRedrawAll = 1;
    };
    playScreen.aimTarget = [] { return Vec3{g_AimTarget[0], g_AimTarget[1], g_AimTarget[2]}; };
    SetCameraPlayScreen(playScreen);
}

// The screen has no controls or tables yet: building and freeing it touch
// nothing but the message lists, so a match can hold one and delete it as
// usual.
GameScreen::GameScreen() = default;
GameScreen::~GameScreen() = default;

void GameScreen::Update()
{
    UpdateFlashMessage();
}

void GameScreen::Draw()
{
}

void GameScreen::ResetControls(std::uint8_t)
{
}

void GameScreen::ResetForRack()
{
}

void GameScreen::ClearMessages()
{
    for (std::vector<MessageLine>& list : m_messages)
        list.clear();
}

int GameScreen::AddMessageLine(
    std::uint32_t flags, std::int32_t a, std::int32_t b, std::int32_t c, const char* format, ...)
{
    if (!format)
        return 0;
    char text[kMessageLineSize];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        text[0] = '\0';
    if (flags & kMessageReplaces) {
        for (std::vector<MessageLine>& list : m_messages)
            std::erase_if(list, [](const MessageLine& line) { return (line.flags & kMessageReplaces) != 0; });
    }
    m_messages[MessageSlotOfKind(flags)].push_back({flags, a, b, c, text, g_LogicClock.m_gameTime});
    return 0;
}

bool GameScreen::HasMessageLine(std::uint32_t flags)
{
    std::vector<MessageLine>& list = m_messages[MessageSlotOfKind(flags)];
    const std::uint32_t now = g_LogicClock.m_gameTime;
    std::erase_if(list, [now](const MessageLine& line) {
        return (line.flags & kMessageExpires) && now - line.shownAt >= kMessageLifeMs;
    });
    return std::any_of(
        list.begin(), list.end(), [flags](const MessageLine& line) { return line.flags == flags; });
}

void GameScreen::SetPanelSprite(const char*)
{
}

// No animation can be loaded yet, so the signature stays absent and nobody
// waits for it.
void GameScreen::StartSignature()
{
    m_signatureSprite = nullptr;
}

void GameScreen::ClearBallTray()
{
    m_trayChanged = 0;
}

Sprite* MakeTextSprite(int fontId, const char* format, ...)
{
    if (!format)
        return nullptr;
    char text[kTextBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The formatted text may hold a name or a peer's words: never a format.
    return BuildTextSprite(fontId, 0, "%s", text);
}
