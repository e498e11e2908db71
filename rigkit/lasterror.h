#pragma once
// The library-wide last-error code: library functions answer false, null or
// 0 and leave the reason here.

#include <cstdint>

inline constexpr std::uint32_t RKERR_NONE = 0;
inline constexpr std::uint32_t RKERR_NO_FILE_NAME = 1; // a resource without a file name
inline constexpr std::uint32_t RKERR_FILE = 2; // file missing or not in the expected format
inline constexpr std::uint32_t RKERR_NO_TYPE_SLOT = 5; // no free name type slot
inline constexpr std::uint32_t RKERR_NAME_ID_IN_USE = 6; // name id in use under another name
inline constexpr std::uint32_t RKERR_SOUND_MEMORY = 8; // no memory for a sound device
inline constexpr std::uint32_t RKERR_BITMAP_INDEX = 10; // bitmap index out of range
inline constexpr std::uint32_t RKERR_BUTTON_TYPE = 11; // unsupported button type
inline constexpr std::uint32_t RKERR_INTERFACE_VERSION = 12;
inline constexpr std::uint32_t RKERR_SOUND_RANGE = 13; // a sound device range overlaps another
inline constexpr std::uint32_t RKERR_SOUND_START = 14; // the sound output cannot be started
inline constexpr std::uint32_t RKERR_NO_SOUND_DEVICE = 15; // no sound device owns a handle

extern std::uint32_t g_RKLastError;
