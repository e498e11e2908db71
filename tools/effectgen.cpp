// The effects' sprite maker: effectgen <effects.txt> <out folder> [<preview
// folder>]. Writes <name>.kla for every recipe; with a preview folder also
// <name>.png, every frame of it on a sheet over the cloth.

#include "tools/lib/draw2d.h"
#include "tools/lib/effect_art.h"
#include "tools/lib/kla_writer.h"

#include "platform/hostfs.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace {

// Ten frames a row, additive recipes added to the cloth as the game draws
// them, the others blended by their coverage.
writers::Image Sheet(const std::vector<writers::SpriteFrameImage>& frames, bool additive)
{
    const int w = frames[0].colour.Width();
    const int h = frames[0].colour.Height();
    const int columns = static_cast<int>(std::min<std::size_t>(frames.size(), 10));
    const int rows = static_cast<int>((frames.size() + 9) / 10);
    writers::Image sheet(columns * w, rows * h, {20, 70, 40});
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int left = static_cast<int>(i % 10) * w;
        const int top = static_cast<int>(i / 10) * h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float a = frames[i].alpha[static_cast<std::size_t>(y) * w + x];
                writers::Rgb& out = sheet.At(left + x, top + y);
                const writers::Rgb c = frames[i].colour.At(x, y);
                out = additive ? writers::Rgb{out.r + c.r * a, out.g + c.g * a, out.b + c.b * a}
                               : writers::Mix(out, c, a);
            }
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: effectgen <effects.txt> <out folder> [<preview folder>]\n");
        return 1;
    }
    const std::optional<std::string> text = plat::ReadWholeFile(argv[1]);
    std::string error;
    std::vector<writers::EffectRecipe> recipes;
    if (!text || !writers::ParseEffectRecipes(*text, &recipes, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    const std::string dir = argv[2];
    for (const writers::EffectRecipe& r : recipes) {
        std::vector<writers::SpriteFrameImage> frames;
        std::vector<writers::PlacedFrame> placed;
        if (writers::IsPlacedEffect(r) ? !writers::DrawPlacedEffect(r, &placed, &error)
                                       : !writers::DrawEffect(r, &frames, &error)) {
            std::fprintf(stderr, "effectgen: %s: %s\n", r.name.c_str(), error.c_str());
            return 1;
        }
        // Full-screen frames keep their pictures where the game shows them.
        const std::vector<std::uint8_t> bytes = placed.empty()
            ? writers::EncodeKla(frames)
            : writers::EncodeKlaPlaced(placed, writers::kSignatureBoxWidth, writers::kSignatureBoxHeight);
        for (writers::PlacedFrame& f : placed)
            frames.push_back(std::move(f.picture));
        if (!plat::WriteFileAtomic(dir + "/" + r.name + ".kla", std::string(bytes.begin(), bytes.end()))) {
            std::fprintf(stderr, "effectgen: cannot write %s.kla\n", r.name.c_str());
            return 1;
        }
        if (argc == 4
            && !writers::WritePng(
                std::string(argv[3]) + "/" + r.name + ".png", Sheet(frames, r.kind == "flame")))
            return 1;
    }
    return 0;
}
