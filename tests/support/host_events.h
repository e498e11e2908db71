/*
 * Builds one host event per call from a fresh HostEvent, sets the fields its kind needs and
 * returns it by value. Nothing is sent from here: the caller passes the result to the injector.
 * Fields a builder does not set keep HostEvent's own initial values.
 */
#pragma once
// Builders of neutral host events for the tests that drive input by hand.

#include "platform/input.h"

#include <cstdint>
#include <cstring>

namespace testsupport {

// USB HID usage ids of the keys the tests press.
namespace usage {
inline constexpr int kA = 4;
inline constexpr int kC = 6;
inline constexpr int kV = 25;
inline constexpr int kEnter = 40;
inline constexpr int kEscape = 41;
inline constexpr int kBackspace = 42;
inline constexpr int kTab = 43;
inline constexpr int kHome = 74;
inline constexpr int kRight = 79;
inline constexpr int kLeft = 80;
inline constexpr int kDown = 81;
inline constexpr int kUp = 82;
inline constexpr int kLeftControl = 224;
inline constexpr int kLeftShift = 225;
} // namespace usage

inline plat::HostEvent KeyEvent(int usage, bool down, bool repeat = false)
{
    plat::HostEvent e;
    e.type = plat::HostEventType::Key;
    e.scancode = usage;
    e.down = down;
    e.repeat = repeat;
    return e;
}

inline plat::HostEvent TextEvent(const char* utf8)
{
    plat::HostEvent e;
    e.type = plat::HostEventType::Text;
    // strncpy fills short text up with zeros and cuts longer text one byte before the array's end,
    // which can split a multi-byte character.
    std::strncpy(e.text, utf8, sizeof e.text - 1);
    return e;
}

// The time stays 0 unless given, so a test that depends on event times must pass its clock.
inline plat::HostEvent MoveEvent(int x, int y, std::uint32_t time = 0)
{
    plat::HostEvent e;
    e.type = plat::HostEventType::MouseMove;
    e.x = x;
    e.y = y;
    e.time = time;
    return e;
}

inline plat::HostEvent ButtonEvent(plat::MouseButton button, bool down, int x, int y, std::uint32_t time)
{
    plat::HostEvent e;
    e.type = plat::HostEventType::MouseButton;
    e.button = button;
    e.down = down;
    e.x = x;
    e.y = y;
    e.time = time;
    return e;
}

inline plat::HostEvent WindowEvent(plat::HostEventType type)
{
    plat::HostEvent e;
    e.type = type;
    return e;
}

} // namespace testsupport
