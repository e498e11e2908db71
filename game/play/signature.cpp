// The signature that opens each rack: full-screen frames of "sig.kla",
// 50 ms each by the wall clock, drawn with the score panel; a press of the
// left button ends it.
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/prefs.h"
#include "game/play/gamescreen.h"
#include "platform/time.h"

#include <cstdio>

namespace {

constexpr std::uint32_t kSignatureFrameMs = 50;

void DeleteSignature(Sprite*& sprite)
{
    if (!sprite)
        return;
    sprite->Free();
    delete sprite;
    sprite = nullptr;
}

} // namespace

void GameScreen::StartSignature()
{
    DeleteSignature(m_signatureSprite);
    if (g_Prefs.ForceLowMemory || ReadPrefInt("PlaySigs", 1) == 0)
        return;
    char path[260];
    std::snprintf(path, sizeof path, "%s", "sig.kla");
    m_signatureSprite = new Sprite;
    m_signatureSprite->Load(path, 0);
    if (!m_signatureSprite->m_data)
        DeleteSignature(m_signatureSprite);
    m_signatureStart = 0;
}

void GameScreen::PlaySignature()
{
    // Its clock waits for the quick tips to be done.
    if (!m_signatureSprite || m_quickTipsPending)
        return;
    const std::uint32_t now = plat::timeGetTime();
    if (m_signatureStart == 0)
        m_signatureStart = now;
    const std::uint32_t n = (now - m_signatureStart) / kSignatureFrameMs;
    if (!g_MouseLeftDown && n < m_signatureSprite->m_frameCount) {
        m_signatureSprite->Draw(0, 0, 1.0f, static_cast<std::int32_t>(n), 0, 1);
        return;
    }
    DeleteSignature(m_signatureSprite);
    // The logic frames that piled up meanwhile are dropped.
    ResyncLogicClock();
}
