#pragma once
// What the view-image and texture-cache tests stand on: a program folder of
// their own with a current game in it, and the table buffer bound to memory.

#include "game/core/catalogue.h"
#include "game/core/match.h"
#include "game/view/tableobjects.h"
#include "platform/path.h"
#include "rigkit/window.h"
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace testview {

// The current game "eight" with its data folder in a program folder of its
// own, which is also the current folder.
class GameFolder {
public:
    GameFolder()
    {
        std::memcpy(m_savedProgramDir, g_RKProgramDir, sizeof m_savedProgramDir);
        std::snprintf(g_RKProgramDir, sizeof g_RKProgramDir, "%s", plat::ToDosPath(m_dir.Path()).c_str());
        m_savedCwd = plat::GetCurrentDir();
        plat::SetCurrentDir(plat::ToDosPath(m_dir.Path()));
        std::snprintf(m_game.dataFolder, sizeof m_game.dataFolder, "eight");
        m_dir.Write("data/eight/.keep", "");
        g_CurrentGame = &m_game;
    }
    ~GameFolder()
    {
        g_CurrentGame = nullptr;
        plat::SetCurrentDir(m_savedCwd);
        std::memcpy(g_RKProgramDir, m_savedProgramDir, sizeof m_savedProgramDir);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    // A file of the game's data folder.
    std::string Data(const std::string& name) const { return m_dir.File("data/eight/" + name); }

    testsupport::TempDir m_dir;
    GameConfig m_game;

private:
    char m_savedProgramDir[sizeof g_RKProgramDir] = {};
    std::string m_savedCwd;
};

// g_TableBuffer as a 5-5-5 memory view of 800 x 600 pixels, unbound again
// afterwards.
class MemoryTableBuffer {
public:
    MemoryTableBuffer()
        : m_pixels(800 * 600, 0)
    {
        g_TableBuffer.m_kind = kViewMemory;
        g_TableBuffer.AttachMemory(m_pixels.data(), 800, 16);
    }
    ~MemoryTableBuffer() { g_TableBuffer = SurfaceView{}; }
    MemoryTableBuffer(const MemoryTableBuffer&) = delete;
    MemoryTableBuffer& operator=(const MemoryTableBuffer&) = delete;

    std::vector<std::uint16_t> m_pixels;
};

} // namespace testview
