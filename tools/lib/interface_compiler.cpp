/*
 * Compiles a text layout into a binary interface file in three steps, parse, check and write,
 * which RunInterfaceCompiler runs in that order. They pass one InterfaceLayout along, and a step
 * that fails returns false with a message, so the output is opened only after the checks have
 * passed. Button lines go through range-checked number parsers into InterfaceButton values, and
 * the record writer later emits those fields in the order the version calls for. The check also
 * parses the layouts shown at the same time and loads the animation to look up tags.
 */
#include "tools/lib/interface_compiler.h"
#include "platform/path.h"
#include "rigkit/anim.h"
#include "tools/lib/bfile_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <type_traits>

namespace writers {

namespace {

// Block 2000 takes the ids 2000 to 2999.
constexpr std::uint32_t kBlockSize = 1000;

// The numbers go into the file as they are. ParseButton and InterfaceButtonRecord compare against
// 4, the edit type, directly, so that value must change in all three places.
const std::map<std::string, std::uint16_t> kTypes = {
    {"user", 0},
    {"push", 1},
    {"animating", 2},
    {"toggle", 3},
    {"edit", 4},
    {"repeat", 5},
    {"rollover", 6},
};

// Single bits that ParseFlags joins with OR. A bit without a name here can still be given as a
// number.
const std::map<std::string, std::uint32_t> kFlags = {
    {"everyframe", 0x001},
    {"hidden", 0x004},
    {"disabled", 0x008},
    {"default", 0x010},
    {"cancel", 0x020},
    {"behind", 0x040},
    {"focusable", 0x080},
};

// Accepts the text only if all of it is a number. Without digits, end stays at the start of the
// text, so "abc" fails the same test as "12a".
bool ParseNumber(const std::string& text, long long* out)
{
    if (text.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno || *end)
        return false;
    *out = v;
    return true;
}

// Rejects what the field cannot hold instead of letting it wrap: 70000 for a 16-bit field fails
// rather than becoming 4464. On failure *out keeps its value.
template <typename T> bool ParseField(const std::string& text, T* out)
{
    long long v = 0;
    if (!ParseNumber(text, &v))
        return false;
    const long long lo = std::is_signed_v<T> ? static_cast<long long>(std::numeric_limits<T>::min()) : 0;
    if (v < lo || v > static_cast<long long>(std::numeric_limits<T>::max()))
        return false;
    *out = static_cast<T>(v);
    return true;
}

// Splits at the first comma. In "1,2,3" the second half is "2,3", which is no number, so the pair
// fails; *a may already be set by then.
template <typename T> bool ParsePair(const std::string& text, T* a, T* b)
{
    const std::size_t comma = text.find(',');
    return comma != std::string::npos && ParseField(text.substr(0, comma), a)
        && ParseField(text.substr(comma + 1), b);
}

// Names and numbers can be mixed: "default,0x100" gives 0x110. An empty text gives 0, and *out is
// written only when every part was understood.
bool ParseFlags(const std::string& text, std::uint32_t* out)
{
    std::stringstream parts(text);
    std::string part;
    std::uint32_t flags = 0;
    while (std::getline(parts, part, ',')) {
        auto named = kFlags.find(part);
        std::uint32_t value = 0;
        if (named != kFlags.end())
            value = named->second;
        else if (!ParseField(part, &value))
            return false;
        flags |= value;
    }
    *out = flags;
    return true;
}

// Reads the rest of a button line after its keyword; index is the button's place counted from 0.
// The type is settled first because some keys are accepted only for edit buttons. A repeated key
// overwrites the earlier value, and on failure *b is left half filled for the caller to drop.
bool ParseButton(std::istringstream& words, std::size_t index, InterfaceButton* b, std::string* why)
{
    std::string type;
    std::string id;
    words >> type >> id;
    auto t = kTypes.find(type);
    if (t == kTypes.end()) {
        *why = "unknown button type \"" + type + "\"";
        return false;
    }
    b->type = t->second;
    // A missing id arrives as an empty string, which fails to parse and gets the same message.
    if (!ParseField(id, &b->id) || b->id == 0) {
        *why = "a button needs an id from 1 to 65535";
        return false;
    }
    // Set before the items are read, so that tab= can replace it.
    b->tabOrder = static_cast<std::uint16_t>(index + 1);
    bool at = false;
    bool size = false;
    std::string item;
    // Items are split at blanks, so "at=1, 2" becomes "at=1," and "2" and is refused.
    while (words >> item) {
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos) {
            *why = "expected key=value, got \"" + item + "\"";
            return false;
        }
        const std::string key = item.substr(0, eq);
        const std::string value = item.substr(eq + 1);
        bool ok = true;
        if (key == "at")
            ok = at = ParsePair(value, &b->x, &b->y);
        else if (key == "size")
            ok = size = ParsePair(value, &b->width, &b->height);
        else if (key == "tag")
            ok = ParseField(value, &b->tag);
        else if (key == "offset")
            ok = ParsePair(value, &b->offsetX, &b->offsetY);
        else if (key == "cursor")
            ok = ParseField(value, &b->cursor);
        else if (key == "tab")
            ok = ParseField(value, &b->tabOrder);
        else if (key == "start" && value == "end")
            b->startAtEnd = 1;
        else if (key == "flags")
            ok = ParseFlags(value, &b->flags);
        else if (key == "style" && b->type == 4)
            ok = ParseField(value, &b->editStyle);
        else if (key == "text" && b->type == 4)
            ok = ParseField(value, &b->textColour);
        else if (key == "back" && b->type == 4)
            ok = ParseField(value, &b->backColour);
        else
            ok = false;
        // An unknown key, a bad value and an edit key on another type all end here.
        if (!ok) {
            *why = "bad item \"" + item + "\"";
            return false;
        }
    }
    if (!at || !size) {
        *why = "a button needs at=x,y and size=w,h";
        return false;
    }
    return true;
}

} // namespace

// Newer versions insert fields in the middle of the record, so the order of these writes is the
// format. Version 2003 gives 28 bytes, or 40 for an edit button; version 2000 gives 22 and 32.
std::vector<std::uint8_t> InterfaceButtonRecord(const InterfaceButton& b, std::uint16_t version)
{
    ByteWriter w;
    w.U16(b.type).U16(b.id);
    if (version >= 2001)
        w.U32(b.flags);
    w.I16(b.cursor).I16(b.x).I16(b.y).U16(b.width).U16(b.height);
    if (version >= 2002)
        w.U16(b.tabOrder);
    w.U16(b.tag).I16(b.offsetX).I16(b.offsetY).I16(b.startAtEnd);
    if (b.type == 4) {
        // Before 2003 only the low 16 bits of the style are kept: 0x00010004 is written as 4.
        if (version >= 2003)
            w.U32(b.editStyle);
        else
            w.I16(static_cast<std::int16_t>(b.editStyle));
        w.U32(b.textColour).U32(b.backColour);
    }
    return w.Data();
}

// Expects a layout that passed CheckInterfaceLayout: ids are then distinct and between 1 and
// 65535, so the button count fits its 16-bit field.
bool WriteInterface(const std::string& hostPath, const InterfaceLayout& layout, std::string* error)
{
    BlockFileWriter file;
    ByteWriter header;
    header.U16(layout.version)
        .CString(layout.animation)
        .U16(static_cast<std::uint16_t>(layout.buttons.size()));
    file.Open(hostPath);
    file.Begin("ITF:");
    file.Leaf("INF:", header);
    for (const InterfaceButton& b : layout.buttons)
        file.Leaf("BTN:", InterfaceButtonRecord(b, layout.version));
    file.End();
    // The success of the whole write is judged here, once everything has been handed over.
    if (!file.Close()) {
        *error = "cannot write " + hostPath;
        return false;
    }
    return true;
}

// Builds a local layout and moves it out at the end, so *out is unchanged on failure.
bool ParseInterfaceLayout(const std::string& hostPath, InterfaceLayout* out, std::string* error)
{
    std::ifstream in(hostPath);
    if (!in) {
        *error = hostPath + ": cannot read";
        return false;
    }
    InterfaceLayout layout;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counts blank and comment lines too, so messages match the text file.
        ++number;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword))
            continue;
        std::string why;
        std::string value;
        // A second animation line fails this condition and drops to the error branch. The block
        // branch has an empty body because its condition already stores the value; 0 is refused
        // there, as it stands for no block.
        if (keyword == "animation" && words >> value && layout.animation.empty()) {
            layout.animation = value;
        } else if (keyword == "block" && words >> value && ParseField(value, &layout.block) && layout.block) {
        } else if (keyword == "with" && words >> value) {
            layout.shownWith.push_back(value);
        } else if (keyword == "button") {
            InterfaceButton b;
            b.line = number;
            // The size before the push is this button's index, so the first button gets tab order
            // 1.
            if (!ParseButton(words, layout.buttons.size(), &b, &why)) {
                *error = hostPath + ":" + std::to_string(number) + ": " + why;
                return false;
            }
            layout.buttons.push_back(b);
        } else {
            *error = hostPath + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    if (layout.animation.empty()) {
        *error = hostPath + ": no animation named";
        return false;
    }
    *out = std::move(layout);
    return true;
}

// Stops at the first problem. Ids are compared before the animation is loaded, so they are checked
// even without a folder.
bool CheckInterfaceLayout(const std::string& hostPath, const InterfaceLayout& layout,
    const std::string& animFolder, std::string* error, std::string* note)
{
    auto fail = [&](const InterfaceButton& b, const std::string& why) {
        *error = hostPath + ":" + std::to_string(b.line) + ": " + why;
        return false;
    };
    std::set<std::uint32_t> ids;
    for (const InterfaceButton& b : layout.buttons) {
        if (!ids.insert(b.id).second)
            return fail(b, "id " + std::to_string(b.id) + " is used twice");
        if (layout.block && (b.id < layout.block || b.id >= layout.block + kBlockSize))
            return fail(
                b, "id " + std::to_string(b.id) + " lies outside the block " + std::to_string(layout.block));
    }
    const std::filesystem::path folder = std::filesystem::path(hostPath).parent_path();
    for (const std::string& other : layout.shownWith) {
        InterfaceLayout with;
        // Only parsed, not checked: the other layout's own "with" lines are not followed, so two
        // layouts may name each other without endless recursion.
        if (!ParseInterfaceLayout((folder / other).string(), &with, error))
            return false;
        for (const InterfaceButton& b : layout.buttons) {
            for (const InterfaceButton& o : with.buttons) {
                if (o.id == b.id)
                    return fail(b, "id " + std::to_string(b.id) + " is also used by " + other);
            }
        }
    }

    if (animFolder.empty()) {
        *note = hostPath + ": no animation folder given; the tags are not checked";
        return true;
    }
    const std::filesystem::path animPath
        = std::filesystem::absolute(std::filesystem::path(animFolder) / layout.animation);
    RKAnim* anim = RKAnim::Load(plat::ToDosPath(animPath.string()).c_str());
    if (!anim) {
        // Every tag would be missing: say which file, not which tag.
        *error = hostPath + ": the animation " + layout.animation + " cannot be read from " + animFolder;
        return false;
    }
    // The result is kept instead of returned from the loop, because the animation must be deleted
    // on both outcomes.
    bool ok = true;
    for (const InterfaceButton& b : layout.buttons) {
        // Tag 0 means the button names no tag.
        if (b.tag && anim->TagFrameCount(b.tag) == 0) {
            ok = fail(b, "the animation " + layout.animation + " has no tag " + std::to_string(b.tag));
            break;
        }
    }
    anim->Delete();
    return ok;
}

// Returns 2 for wrong usage, 1 for a failed step and 0 for success. A note does not change the
// result.
int RunInterfaceCompiler(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: rkicompile <layout> <out.rki> [<animation folder>]\n");
        return 2;
    }
    InterfaceLayout layout;
    std::string error;
    std::string note;
    // The order matters: || stops at the first failure, leaving its message in error and the later
    // steps unrun.
    if (!ParseInterfaceLayout(argv[1], &layout, &error)
        || !CheckInterfaceLayout(argv[1], layout, argc == 4 ? argv[3] : "", &error, &note)
        || !WriteInterface(argv[2], layout, &error)) {
        std::fprintf(stderr, "rkicompile: %s\n", error.c_str());
        return 1;
    }
    if (!note.empty())
        std::fprintf(stderr, "rkicompile: note: %s\n", note.c_str());
    return 0;
}

} // namespace writers
