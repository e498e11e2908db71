#pragma once
// Screens in memory for the table view's drawing, and a full frame of
// sprites as a match draws it (balls and shadows from the span collector,
// panels, text, a flash half off the screen, the cursor in a corner), for
// the view tests and the frame benchmark.

#include "tests/support/temp_dir.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Sprite;

namespace testsupport {

inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 600;

// An 800 x 600 back buffer and background in memory, rows pitch pixels
// apart, bound as the table view's render target and background (5-6-5 or
// 5-5-5) while it lives.
class MemoryScreen {
public:
    explicit MemoryScreen(bool is565, std::uint16_t background = 0, std::int32_t pitch = kScreenWidth);
    ~MemoryScreen();
    MemoryScreen(const MemoryScreen&) = delete;
    MemoryScreen& operator=(const MemoryScreen&) = delete;

    std::uint16_t& Back(int x, int y) { return m_back[Index(x, y)]; }
    std::uint16_t& Background(int x, int y) { return m_background[Index(x, y)]; }
    void FillBack(std::uint16_t pixel);
    // The visible 800 x 600 of the back buffer, hashed.
    std::uint64_t BackHash() const;

private:
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_pitch) + static_cast<std::size_t>(x);
    }

    std::int32_t m_pitch;
    std::vector<std::uint16_t> m_back;
    std::vector<std::uint16_t> m_background;
};

// Fills the background with a pattern that differs from pixel to pixel
// nearby, so a restore from the wrong place shows, and copies it into the
// back buffer.
void PaintBackground(MemoryScreen& screen);

// Loads .kla bytes into the sprite as the game loads a file: written as a
// loose file name in dir, read whole or streamed.
void LoadKlaBytes(Sprite& sprite, const TempDir& dir, const std::string& name,
    const std::vector<std::uint8_t>& bytes, bool stream = false);

// The sprites of one frame of a match; needs a MemoryScreen bound, and keeps
// the dirty span lists for its lifetime.
class SpriteScene {
public:
    SpriteScene();
    ~SpriteScene();
    SpriteScene(const SpriteScene&) = delete;
    SpriteScene& operator=(const SpriteScene&) = delete;

    // Frame n: last frame's spans restored, then every sprite drawn and
    // marked, each a little moved from frame to frame.
    void DrawFrame(int n);
    std::size_t DrawsPerFrame() const { return m_draws.size(); }

private:
    struct Draw {
        Sprite* sprite;
        int x;
        int y;
        int frame;
        float opacity;
        std::uint8_t mode;
        int tint[3]; // the tint for tint frames
        int dx; // pixels moved per frame
        int dy;
    };

    TempDir m_dir;
    std::vector<std::unique_ptr<Sprite>> m_sprites;
    std::vector<Draw> m_draws;
};

} // namespace testsupport
