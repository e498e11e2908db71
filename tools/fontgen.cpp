// The font maker: fontgen <out folder>. Writes the game's two fonts,
// font001.kla (the match's labels, messages, chat and name plates) and
// font002.kla (the credits), from Debian's DejaVu faces.

#include "tools/lib/font_art.h"
#include "tools/lib/kla_writer.h"

#include "platform/hostfs.h"

#include <cstdio>
#include <string>

namespace {

struct FontRecipe {
    const char* name;
    const char* face;
    int pixelHeight;
};
// Condensed, so the frame-rate line and the labels fit their corners; the
// credits read from across the room.
constexpr FontRecipe kFonts[] = {
    {"font001", "DejaVuSansCondensed-Bold.ttf", 13},
    {"font002", "DejaVuSans-Bold.ttf", 22},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fontgen <out folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const FontRecipe& f : kFonts) {
        std::vector<writers::KlaFrame> frames;
        std::string error;
        if (!writers::DrawFontGlyphs(f.face, f.pixelHeight, &frames, &error)) {
            std::fprintf(stderr, "fontgen: %s: %s\n", f.name, error.c_str());
            return 1;
        }
        const std::vector<std::uint8_t> bytes = writers::EncodeKlaFrames(frames);
        if (!writers::ValidateKla(bytes, &error)) {
            std::fprintf(stderr, "fontgen: %s: %s\n", f.name, error.c_str());
            return 1;
        }
        if (!plat::WriteFileAtomic(dir + "/" + f.name + ".kla", std::string(bytes.begin(), bytes.end()))) {
            std::fprintf(stderr, "fontgen: cannot write %s.kla\n", f.name);
            return 1;
        }
    }
    return 0;
}
