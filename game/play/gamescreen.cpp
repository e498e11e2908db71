#include "game/play/gamescreen.h"

GameScreen* g_GameScreen = nullptr;
Sprite* g_NamePlates[4] = {nullptr, nullptr, nullptr, nullptr};
std::uint8_t g_ShotGuideDirty = 0;
std::uint8_t g_HudRedrawAll = 0;
float g_AimTarget[3] = {0.0f, 0.0f, 1.0f};
std::uint32_t g_PopupOpen = 0;
std::uint16_t g_PopupPage = 0;

// The screen has no controls, tables or lists yet: building and freeing it
// touch nothing, so a match can hold one and delete it as usual.
GameScreen::GameScreen() = default;
GameScreen::~GameScreen() = default;

void GameScreen::Update()
{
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
}

// No message lists exist, which the real screen also answers with 0.
int GameScreen::AddMessageLine(std::uint32_t, std::int32_t, std::int32_t, std::int32_t, const char*, ...)
{
    return 0;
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

// There are no game fonts to render with: no picture, which callers already
// handle as "nothing to draw".
Sprite* MakeTextSprite(int, const char*, ...)
{
    return nullptr;
}
