#pragma once
// The text ids more than one part of the game looks up, each named once; an
// id only one file uses is named in that file. The texts themselves are in
// data/text/*.txt, and tools/text_formats.txt lists the ones used as
// formats; the data tests load the built tables by these bases and look each
// text named here up with the arguments its users pass.

#include <cstdint>

// Tables by their base ids: a match's rules texts (ids from here up are
// the rules' own) and the game's quick tips.
inline constexpr std::uint32_t kRulesTextBase = 7000;
inline constexpr std::uint32_t kTipsTextBase = 3000;

// The third button of the results and the marker of a player who is ready.
inline constexpr std::uint32_t kTextReady = 6005;
// Fatal boxes, without arguments: memory ran out; a file the game needs is
// missing or damaged.
inline constexpr std::uint32_t kTextOutOfMemory = 6006;
inline constexpr std::uint32_t kTextFileMissing = 6010;
// Leave the program?
inline constexpr std::uint32_t kTextQuitQuestion = 6012;
// The caption of the fatal box and of the other error boxes.
inline constexpr std::uint32_t kTextErrorCaption = 10019;
