#pragma once
// The interface compiler: turns a readable layout (data/ui/*.layout) into
// the program's ".rki" interface file, version 2003: a block "ITF:" holding
// "INF:" (version, animation file name, button count) and one "BTN:" per
// button.
//
// Layout form, one item a line; '#' starts a comment, blank lines are ignored:
//   animation <file name>        the animation of the buttons' pictures (first item)
//   block <first id>             the interface's ids lie in first .. first + 999
//   with <layout file>           an interface shown at the same time: no id may repeat
//                                one of its ids (path relative to this layout)
// The animation is looked for in the folder given to the compiler.
//   button <type> <id> key=value ...
// Types: user, push, animating, toggle, edit, repeat, rollover. Keys:
//   at=x,y size=w,h (both required), tag=<animation tag id>, offset=x,y, cursor=<id>,
//   tab=<order> (default: the button's place in the file, from 1), start=end,
//   flags=<name>|<number>,... with the names default (0x010), cancel (0x020),
//   focusable (0x080), everyframe (0x001), hidden (0x004), disabled (0x008),
//   behind (0x040); edit buttons also style=, text= and back= (numbers).
// Numbers are decimal or 0x-hexadecimal. A repeated id, an id outside the
// block, an id of a "with" layout, an animation that cannot be read or a tag
// it lacks fails the build.

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct InterfaceButton {
    std::uint16_t type = 0;
    std::uint16_t id = 0;
    std::uint32_t flags = 0;
    std::int16_t cursor = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t tabOrder = 0;
    std::uint16_t tag = 0;
    std::int16_t offsetX = 0;
    std::int16_t offsetY = 0;
    std::int16_t startAtEnd = 0;
    // Edit buttons only.
    std::uint32_t editStyle = 0;
    std::uint32_t textColour = 0;
    std::uint32_t backColour = 0;
    int line = 0;
};

struct InterfaceLayout {
    std::uint16_t version = 2003;
    std::string animation;
    std::uint32_t block = 0; // 0: no block given
    std::vector<std::string> shownWith;
    std::vector<InterfaceButton> buttons;
};

// The bytes of one button record as the program reads it for version
// (2000 .. 2003): type first, then the record, then the class data.
std::vector<std::uint8_t> InterfaceButtonRecord(const InterfaceButton& button, std::uint16_t version);
// Writes the interface file; false with a message on failure.
bool WriteInterface(const std::string& hostPath, const InterfaceLayout& layout, std::string* error);

// Reads a layout file; false with "file:line: message" on failure.
bool ParseInterfaceLayout(const std::string& hostPath, InterfaceLayout* out, std::string* error);
// The checks that fail the build. The animation is read from animFolder
// with the program's reader (failing when it cannot be); without a folder
// the tags go unchecked and *note says so.
bool CheckInterfaceLayout(const std::string& hostPath, const InterfaceLayout& layout,
    const std::string& animFolder, std::string* error, std::string* note);

// rkicompile <layout> <out.rki> [<animation folder>]
int RunInterfaceCompiler(int argc, char** argv);

} // namespace writers
