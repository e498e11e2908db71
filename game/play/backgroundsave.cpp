/*
 * Bakes a finished frame into the table buffer and later undoes it, copying a full screen row by
 * row under lock. The caller owns the save area, and a restore relies on an earlier bake having
 * filled it. A failed lock goes to the fatal error box before any pixel is copied.
 */
#include "game/play/backgroundsave.h"

#include "game/core/errorbox.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"

#include <cstring>

namespace {

constexpr std::size_t kRowBytes = kSavedBackgroundWidth * sizeof(std::uint16_t);

void LockFailed()
{
    FatalErrorBoxText(1, LookupText(kTextOutOfMemory));
}

} // namespace

void BakeFrameIntoBackground(std::uint16_t* save)
{
    std::uint16_t* back = g_RenderTarget.LockAt(0, 0);
    std::uint16_t* table = g_TableBuffer.LockAt(0, 0);
    // One lock may have succeeded alone, so both views are unlocked before the error box.
    if (!back || !table) {
        g_RenderTarget.Unlock();
        g_TableBuffer.Unlock();
        LockFailed();
        return;
    }
    for (std::int32_t y = 0; y < kSavedBackgroundHeight; ++y) {
        std::uint16_t* tableRow = table + static_cast<std::ptrdiff_t>(y) * g_TablePitch;
        // The table row must be saved before the next copy overwrites it. The pitches count
        // pixels, since they step 16-bit pointers.
        std::memcpy(save + static_cast<std::ptrdiff_t>(y) * kSavedBackgroundWidth, tableRow, kRowBytes);
        std::memcpy(tableRow, back + static_cast<std::ptrdiff_t>(y) * g_RenderPitch, kRowBytes);
    }
    g_RenderTarget.Unlock();
    g_TableBuffer.Unlock();
}

void RestoreBackground(const std::uint16_t* save)
{
    std::uint16_t* table = g_TableBuffer.LockAt(0, 0);
    if (!table) {
        LockFailed();
        return;
    }
    for (std::int32_t y = 0; y < kSavedBackgroundHeight; ++y)
        std::memcpy(table + static_cast<std::ptrdiff_t>(y) * g_TablePitch,
            save + static_cast<std::ptrdiff_t>(y) * kSavedBackgroundWidth, kRowBytes);
    g_TableBuffer.Unlock();
}
