#pragma once
// The game core's small shared services: text lookup, the game's random
// numbers, the window title and version texts, and a few string helpers.

#include <cstdint>

// The string of id from the loaded text tables (the newest table holding it),
// or null when no table holds id. Valid until that table is released.
const char* LookupText(std::uint32_t id);

// Whether a text from the tables may be used as a printf format for the
// arguments that the literal format expected takes: both must hold the same
// conversions in the same order ("%%" aside). Width and precision digits may
// differ; "*", positional "%1$s", "%n" and unknown conversions never match.
// A null text or expected never matches.
bool TextMatchesFormat(const char* text, const char* expected);

// The state of Random. Network peers share it, so every machine draws the
// same sequence from the same seed.
extern std::uint32_t g_RandomSeed;

// The next value of the game's generator; callers take it modulo a range or
// mask its low bits.
std::uint32_t Random();

// Text 10000 (the main window's title) in a static buffer overwritten by the
// next call; empty when no table holds it.
const char* GetWindowTitle();
// The program's version text in a static buffer ("v1.0").
const char* GetVersionString();
// "v" and the first five characters of the build text ("v1.0.1").
const char* GetBuildString();

// Opens the document (a game path) with the desktop's program for it and
// minimises the main window out of its way. When nothing opens it the
// window stays and the player is told so (a panel during a match, else a
// message box); false then.
bool OpenWithShell(const char* path);

// Removes trailing, then leading, blanks (0x20 only; tabs stay) in place.
// A null text is ignored.
void TrimSpaces(char* text);

// A newly allocated upper-case copy (Latin-1 aware) that the caller frees
// with std::free; null for a null text or when memory runs out.
char* UpperCaseCopy(const char* text);
