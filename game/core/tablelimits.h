#pragma once
// The capacities of the ball table and of the table's geometry: the game's
// readers refuse data that asks for more, and the data tools that write the
// tables hold to the same numbers.

inline constexpr int kBallCount = 16;

// Hard limits of the geometry tables; data asking for more ends the program.
inline constexpr int kMaxViewPresets = 16;
// The view commands name the last preset and preset 2.
inline constexpr int kMinViewPresets = 3;
inline constexpr int kMaxCushionEdges = 26;
inline constexpr int kMaxCushionPoints = 100;
inline constexpr int kMaxPockets = 10;

// The texture cache holds this many names of at most this many characters.
inline constexpr int kMaxCachedTextures = 32;
inline constexpr int kMaxTextureNameLength = 31;
