#pragma once
// Picture files and the error texts for the tests of the picture loader,
// the texture cache and the view images.

#include "game/core/textids.h"
#include "platform/msgbox.h"
#include "rigkit/names.h"
#include "rigkit/text.h"
#include "rigkit/window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace testpictures {

// The fatal and warning boxes end another process: it writes the boxes it
// showed on its way out.
inline void PrintBoxes()
{
    for (const auto& box : plat::MessageBoxRecords())
        std::fprintf(stderr, "box [%s]\n", box.text.c_str());
}

// Runs load in a child that must end through a box that begins with text.
inline void ExpectEndsWithBox(const std::function<void()>& load, const char* text)
{
    constexpr int kKeptExitCode = 3;
    EXPECT_EXIT(
        {
            g_RKExitCode = kKeptExitCode;
            std::atexit(PrintBoxes);
            plat::PushScriptedMessageBoxAnswer(plat::IDOK);
            load();
            std::fprintf(stderr, "came back\n");
            std::_Exit(99);
        },
        testing::ExitedWithCode(kKeptExitCode), std::string("box \\[") + text);
}

// The out-of-memory, table-buffer and missing-file texts as the boxes show
// them, in a table from 6000 like the game's.
inline void LoadErrorTexts()
{
    std::string lines;
    for (std::uint32_t id = 6000; id <= kTextFileMissing; ++id) {
        if (id == kTextOutOfMemory)
            lines += "no memory";
        else if (id == 6007)
            lines += "no table buffer";
        else if (id == kTextFileMissing)
            lines += "file damaged";
        lines += '\r';
    }
    RKText::LoadBytes(
        6000, "C:\\misc\\pictures.rkt", lines.data(), static_cast<std::uint32_t>(lines.size()), 0);
}

// The error texts loaded for a test's life, the boxes forgotten before and
// after, and death tests run the thread-safe way.
class ErrorTexts {
public:
    ErrorTexts()
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        plat::ResetMessageBoxesForTest();
        RKNameTable::Init(10, 256, 16);
        LoadErrorTexts();
    }
    ~ErrorTexts()
    {
        while (RKText::Release(6000)) { }
        RKNameTable::Shutdown();
        plat::ResetMessageBoxesForTest();
    }
    ErrorTexts(const ErrorTexts&) = delete;
    ErrorTexts& operator=(const ErrorTexts&) = delete;
};

inline void Put(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 24-bit bitmap of one colour 0xRRGGBB, bottom row first, 54 header bytes.
inline std::vector<std::uint8_t> Bitmap(std::uint32_t width, std::uint32_t height, std::uint32_t rgb = 0)
{
    std::vector<std::uint8_t> f(54 + 3 * width * height, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put(f, 2, static_cast<std::uint32_t>(f.size()), 4);
    Put(f, 10, 54, 4);
    Put(f, 14, 40, 4);
    Put(f, 18, width, 4);
    Put(f, 22, height, 4);
    Put(f, 26, 1, 2);
    Put(f, 28, 24, 2);
    for (std::size_t i = 54; i < f.size(); i += 3) {
        f[i] = static_cast<std::uint8_t>(rgb);
        f[i + 1] = static_cast<std::uint8_t>(rgb >> 8);
        f[i + 2] = static_cast<std::uint8_t>(rgb >> 16);
    }
    return f;
}

// Texel (x, y) with y counted from the picture's top.
inline void SetTexel(std::vector<std::uint8_t>& bmp, std::uint32_t width, std::uint32_t height,
    std::uint32_t x, std::uint32_t y, std::uint32_t rgb)
{
    const std::size_t at = 54 + 3 * ((height - 1 - y) * width + x);
    bmp[at] = static_cast<std::uint8_t>(rgb);
    bmp[at + 1] = static_cast<std::uint8_t>(rgb >> 8);
    bmp[at + 2] = static_cast<std::uint8_t>(rgb >> 16);
}

inline std::string Bytes(const std::vector<std::uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

} // namespace testpictures
