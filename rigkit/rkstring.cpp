/*
 * Text helpers that handle every character as an unsigned byte and fold case without a locale. The
 * four comparisons run through one template, with folding as its parameter and the optional limit
 * as a pointer. RKStrCat is a length walk followed by RKStrCopy, which is why it answers the new
 * end of the text. Null arguments are settled before any byte is read.
 */
#include "rigkit/rkstring.h"

namespace {

// Where plain char is signed, a code above 127 would sort before ordinary letters and count as a
// leading blank in RKAtoi; the cast prevents both.
unsigned char Byte(char c)
{
    return static_cast<unsigned char>(c);
}

unsigned char Lower(char c)
{
    const unsigned char b = Byte(c);
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

// Shared by the four comparisons; n == nullptr means no limit.
template <bool kFold> int Compare(const char* a, const char* b, const std::uint32_t* n)
{
    // Tested ahead of the null checks, so with a limit of 0 even a null and a real text compare
    // equal.
    if (n != nullptr && *n == 0) {
        return 0;
    }
    if (a == nullptr) {
        return b == nullptr ? 0 : -1;
    }
    if (b == nullptr) {
        return 1;
    }
    for (std::uint32_t i = 0;; ++i) {
        const int ca = kFold ? Lower(a[i]) : Byte(a[i]);
        const int cb = kFold ? Lower(b[i]) : Byte(b[i]);
        // A zero in a alone ends the loop for both texts, because had only b ended the codes would
        // differ. With n = 2, "abc" and "abd" stop at i = 1 and answer 0 without reading the third
        // pair.
        if (ca != cb || ca == 0 || (n != nullptr && i + 1 == *n)) {
            return ca - cb;
        }
    }
}

} // namespace

std::uint32_t RKStrLen(const char* s)
{
    if (s == nullptr) {
        return 0;
    }
    std::uint32_t n = 0;
    while (s[n] != '\0') {
        ++n;
    }
    return n;
}

char* RKStrCopy(char* dst, const char* src)
{
    if (dst == nullptr) {
        return nullptr;
    }
    if (src == nullptr) {
        *dst = '\0';
        return dst;
    }
    while ((*dst = *src) != '\0') {
        ++dst;
        ++src;
    }
    return dst;
}

char* RKStrCopyBounded(char* dst, std::uint32_t dstSize, const char* src)
{
    if (dst == nullptr || dstSize == 0) {
        return nullptr;
    }
    std::uint32_t i = 0;
    if (src != nullptr) {
        // The last byte is kept for the zero: "abcdef" into 4 bytes leaves "abc", and the result
        // is dst + 3.
        for (; i + 1 < dstSize && src[i] != '\0'; ++i) {
            dst[i] = src[i];
        }
    }
    dst[i] = '\0';
    return dst + i;
}

void RKStrNCopy(char* dst, const char* src, std::uint32_t n)
{
    if (dst == nullptr || src == nullptr) {
        return;
    }
    std::uint32_t i = 0;
    for (; i < n && src[i] != '\0'; ++i) {
        dst[i] = src[i];
    }
    if (i < n) {
        dst[i] = '\0';
    }
}

char* RKStrCat(char* dst, const char* src)
{
    if (dst == nullptr || src == nullptr) {
        return nullptr;
    }
    return RKStrCopy(dst + RKStrLen(dst), src);
}

int RKStrCmp(const char* a, const char* b)
{
    return Compare<false>(a, b, nullptr);
}

int RKStrNCmp(const char* a, const char* b, std::uint32_t n)
{
    return Compare<false>(a, b, &n);
}

int RKStrICmp(const char* a, const char* b)
{
    return Compare<true>(a, b, nullptr);
}

int RKStrNICmp(const char* a, const char* b, std::uint32_t n)
{
    return Compare<true>(a, b, &n);
}

const char* RKStrChr(const char* s, char c)
{
    if (s == nullptr || c == '\0') {
        return nullptr;
    }
    for (; *s != '\0'; ++s) {
        if (*s == c) {
            return s;
        }
    }
    return nullptr;
}

const char* RKStrIChr(const char* s, char c)
{
    if (s == nullptr || c == '\0') {
        return nullptr;
    }
    const unsigned char want = Lower(c);
    for (; *s != '\0'; ++s) {
        if (Lower(*s) == want) {
            return s;
        }
    }
    return nullptr;
}

const char* RKStrRChr(const char* s, char c)
{
    if (s == nullptr || c == '\0') {
        return nullptr;
    }
    const char* last = nullptr;
    for (; *s != '\0'; ++s) {
        if (*s == c) {
            last = s;
        }
    }
    return last;
}

std::int32_t RKAtoi(const char* s)
{
    if (s == nullptr) {
        return 0;
    }
    while (*s != '\0' && Byte(*s) <= ' ') {
        ++s;
    }
    const bool negative = *s == '-';
    if (negative) {
        ++s;
    }
    // Unsigned arithmetic gives the 32-bit wrap that old callers saw, without
    // signed overflow.
    std::uint32_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        value = value * 10u + static_cast<std::uint32_t>(*s - '0');
    }
    // The negation stays unsigned too: "-2147483648" gives 0x80000000, which negates to itself and
    // becomes the lowest int.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}
