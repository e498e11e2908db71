#pragma once
// Animations (.rka) and the bitmap tables they draw from. Stand-in until the
// animation and bitmap-table modules land: no animation file can be read
// yet, so RKAnim::Load always fails and callers carry null animations; the
// bitmap tables' load flags word is only kept, for whoever creates tables.

#include "rigkit/resource.h"

#include <cstdint>

// The frame number that stands for every frame of an animation.
inline constexpr std::int32_t kRKAnimAllFrames = 7777;

class RKAnim : public RKResource {
public:
    // The animation of that file, shared by name. Meanwhile always null: the
    // file format has no reader yet.
    static RKAnim* Load(const char* fileName);

    // One reference less; at the last one the animation is destroyed (the
    // caller must not use it afterwards) and the answer is true.
    virtual bool Delete();
    // Reads the bitmaps (and sounds) of a frame, or of every frame with
    // kRKAnimAllFrames, ahead of drawing; Unload drops them again. Meanwhile
    // an animation has no bitmaps, so both do nothing.
    void Preload(std::int32_t frame);
    void Unload(std::int32_t frame);

protected:
    RKAnim() = default;
};

class RKBitmapTable {
public:
    // Sets the flags word every bitmap table made by RKAnim::Load starts
    // with (1: bitmaps read on demand); answers the previous word.
    static std::uint32_t SetAnimFlags(std::uint32_t flags);
    static std::uint32_t AnimFlags();
};
