#pragma once
// Animations (.rka, version 1005 and the older forms the reader takes):
// frames of drawing and sound commands, tags and the bitmap files by id.

#include "rigkit/anim.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace writers {

struct RkaFrame {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    // The frame's commands; the writer ends the list.
    std::vector<std::int16_t> commands;
};

struct RkaFile {
    std::int16_t version = kRKAnimVersion;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint16_t> index; // empty: frame n is record n
    std::vector<RkaFrame> frames;
    std::vector<RKAnimTag> tags;
    // "TAG:": the bitmap file of each table id.
    std::vector<std::pair<std::uint16_t, std::string>> bitmapFiles;
    // Lists end with 0 and the area with 1; off for damaged test files.
    bool endLists = true;
};

// Command words.
std::vector<std::int16_t> RkaBitmap(int table, int index, int x, int y, int flags);
std::vector<std::int16_t> RkaRect(int x, int y, int width, int height, int outline, int fill, bool filled);
std::vector<std::int16_t> RkaLine(int x1, int y1, int x2, int y2, int colour);
std::vector<std::int16_t> RkaSound(int id);
std::vector<std::int16_t> RkaSoundEx(int id, int priority, int flags);
std::vector<std::int16_t> RkaStopSound(int id);
void Append(std::vector<std::int16_t>& to, const std::vector<std::int16_t>& words);

// The "ANM:" block and, with bitmap files, the "TAG:" block.
bool WriteRka(const std::string& hostPath, const RkaFile& anim);

} // namespace writers
