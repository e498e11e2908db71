#pragma once
// Sprites: the game's run-length pictures. Stand-in until sprites land: no
// sprite file can be read yet, so a sprite never holds a picture and has no
// frames; what the table keeps on its cached sprites (the valid flag) is
// real.

#include <cstdint>

class Sprite {
public:
    Sprite() { Init(); }
    ~Sprite() { Free(); }
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Cleared: no picture, no frame drawn, not valid.
    void Init();
    // Lets go of the picture and clears the sprite; it can be used again.
    void Free();
    // Reads a sprite file: false while sprites are a stand-in.
    bool Load(const char* name);

    std::uint32_t m_frameCount = 0;
    std::int32_t m_frame = -1; // last drawn, -1 none
    // A cached picture in the sprite is still current.
    std::uint8_t m_valid = 0;
};
