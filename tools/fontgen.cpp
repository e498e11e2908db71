// The font maker: fontgen <fonts.txt> <out folder> [<preview folder>].
// Writes the game's two sprite fonts, font001.kla (the match's labels,
// messages, chat and name plates) and font002.kla (the credits), and the
// menu screens' .rkf fonts of the recipes, from Debian's DejaVu faces; with
// a preview folder, a PNG of every .rkf font's glyphs and a sample line.

#include "tools/lib/font_art.h"
#include "tools/lib/kla_writer.h"
#include "tools/lib/recipe_lines.h"
#include "tools/lib/rkf_writer.h"

#include "platform/hostfs.h"

#include <cstdio>
#include <optional>
#include <sstream>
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

// Every "rkf <file> <face> <pixel height>" line of the recipes.
bool WriteRkfFonts(const std::string& recipes, const std::string& dir, const std::string& preview)
{
    std::string error;
    const bool ok
        = writers::ForEachRecipeLine(recipes, &error, [&](const std::string& key, std::istringstream& words) {
              std::string file;
              std::string face;
              int height = 0;
              if (key != "rkf" || !(words >> file >> face >> height) || height < 4 || height > 96) {
                  error = "expected rkf <file> <face> <pixel height 4..96>";
                  return false;
              }
              writers::RkfFont font;
              const std::string name = file.substr(0, file.find('.'));
              if (!writers::RasteriseRkfFont(face, height, name, &font, &error)) {
                  error = file + ": " + error;
                  return false;
              }
              if (!writers::WriteRkf(dir + "/" + file, font)) {
                  error = "cannot write " + file;
                  return false;
              }
              const std::vector<std::string> samples = {"The quick brown fox jumps over the lazy dog.",
                  "Eight-Ball 0123456789 \xC9t\xE9 na\xEFve \xA3\x80"};
              if (!preview.empty()
                  && !writers::WritePng(preview + "/" + name + ".png", writers::RkfPreview(font, samples))) {
                  error = "cannot write the preview of " + file;
                  return false;
              }
              return true;
          });
    if (!ok)
        std::fprintf(stderr, "fontgen: %s\n", error.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: fontgen <fonts.txt> <out folder> [<preview folder>]\n");
        return 2;
    }
    const std::optional<std::string> recipes = plat::ReadWholeFile(argv[1]);
    if (!recipes) {
        std::fprintf(stderr, "fontgen: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string dir = argv[2];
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
    return WriteRkfFonts(*recipes, dir, argc == 4 ? argv[3] : "") ? 0 : 1;
}
