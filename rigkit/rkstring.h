#pragma once
// Zero-terminated 8-bit text helpers used across the library and the game.
// Every function accepts null pointers; case folding touches A-Z only, so
// the results do not depend on a locale.

#include <cstdint>

// Length of s; null answers 0.
std::uint32_t RKStrLen(const char* s);

// Copies src with its zero and answers the zero's position in dst, so calls
// can be chained to append. Unbounded: dst must be large enough. A null src
// empties dst and answers dst; a null dst answers null.
char* RKStrCopy(char* dst, const char* src);

// Copies src into a buffer of dstSize bytes, cut to fit and always
// terminated; answers the zero's position in dst. This is the copy for text
// from files, settings or peers. A null src empties dst; a null dst or a
// dstSize of 0 answers null.
char* RKStrCopyBounded(char* dst, std::uint32_t dstSize, const char* src);

// Copies at most n characters; the zero follows only when fewer than n were
// copied (fixed-width fields are filled without one).
void RKStrNCopy(char* dst, const char* src, std::uint32_t n);

// Appends src at the zero of dst and answers the new end; a null dst or src
// appends nothing and answers null.
char* RKStrCat(char* dst, const char* src);

// Comparisons answer the difference of the last compared pair of unsigned
// bytes (0 when equal). A null a answers 0 when b is null too, else -1; a
// null b answers 1. The bounded forms answer 0 for n = 0.
int RKStrCmp(const char* a, const char* b);
int RKStrNCmp(const char* a, const char* b, std::uint32_t n);
int RKStrICmp(const char* a, const char* b);
int RKStrNICmp(const char* a, const char* b, std::uint32_t n);

// First (RKStrChr, RKStrIChr without regard to case) or last (RKStrRChr) c
// in s; null when absent, when s is null, or when c is the zero.
const char* RKStrChr(const char* s, char c);
const char* RKStrIChr(const char* s, char c);
const char* RKStrRChr(const char* s, char c);
inline char* RKStrChr(char* s, char c)
{
    return const_cast<char*>(RKStrChr(static_cast<const char*>(s), c));
}
inline char* RKStrIChr(char* s, char c)
{
    return const_cast<char*>(RKStrIChr(static_cast<const char*>(s), c));
}
inline char* RKStrRChr(char* s, char c)
{
    return const_cast<char*>(RKStrRChr(static_cast<const char*>(s), c));
}

// Decimal value of s: leading codes up to 32 skipped, one optional minus,
// digits up to the first non-digit. No plus sign; overflow wraps in 32 bits.
// No digit or a null s answers 0.
std::int32_t RKAtoi(const char* s);
