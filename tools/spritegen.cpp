// The sprite maker: spritegen <flashes.txt> <controls.txt> <out folder>
// [<preview folder>]. Writes every flash banner of the recipes, every HUD
// control and button of the control recipes, explosion.kla and cursor.kla;
// with a preview folder, a PNG of a telling frame of each over the cloth,
// and cursor_frames.png: every pointer frame as a match shows it.
// With --panels first, the panel recipes instead: spritegen --panels
// <panels.txt> <out folder> [<preview folder>]; the preview adds a sheet of
// every frame of each push button and states sheet.

#include "tools/lib/draw2d.h"
#include "tools/lib/hud_art.h"
#include "tools/lib/kla_writer.h"
#include "tools/lib/panel_art.h"
#include "tools/lib/sprite_art.h"

#include "platform/hostfs.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace {

bool WriteSprite(const std::string& dir, const std::string& preview, const std::string& name,
    const std::vector<writers::SpriteFrameImage>& frames, std::size_t shownFrame)
{
    const std::vector<std::uint8_t> bytes = writers::EncodeKla(frames);
    if (!plat::WriteFileAtomic(dir + "/" + name + ".kla", std::string(bytes.begin(), bytes.end()))) {
        std::fprintf(stderr, "spritegen: cannot write %s.kla\n", name.c_str());
        return false;
    }
    if (preview.empty())
        return true;
    const writers::SpriteFrameImage& last = frames[std::min(shownFrame, frames.size() - 1)];
    writers::Image shown(last.colour.Width(), last.colour.Height(), {20, 70, 40});
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x)
            shown.At(x, y) = writers::Mix(shown.At(x, y), last.colour.At(x, y),
                last.alpha[static_cast<std::size_t>(y) * shown.Width() + x]);
    return writers::WritePng(preview + "/" + name + ".png", shown);
}

// The frames side by side, six a row, at twice their size, over the cloth at
// the opacity a match draws the pointer with.
bool WriteFrameSheet(
    const std::string& path, const std::vector<writers::SpriteFrameImage>& frames, float opacity)
{
    const int w = frames[0].colour.Width();
    const int h = frames[0].colour.Height();
    const int rows = static_cast<int>((frames.size() + 5) / 6);
    writers::Image sheet(6 * w * 2, rows * h * 2, {20, 70, 40});
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int left = static_cast<int>(i % 6) * w * 2;
        const int top = static_cast<int>(i / 6) * h * 2;
        for (int y = 0; y < h * 2; ++y)
            for (int x = 0; x < w * 2; ++x) {
                writers::Rgb& out = sheet.At(left + x, top + y);
                out = writers::Mix(out, frames[i].colour.At(x / 2, y / 2),
                    opacity * frames[i].alpha[static_cast<std::size_t>(y / 2) * w + x / 2]);
            }
    }
    return writers::WritePng(path, sheet);
}

// The panels and their plates; a preview of each panel's frame 3 and of
// the plate under the mouse.
int MakePanels(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: spritegen --panels <panels.txt> <out folder> [<preview folder>]\n");
        return 1;
    }
    const std::optional<std::string> text = plat::ReadWholeFile(argv[2]);
    std::string error;
    std::vector<writers::PanelRecipe> recipes;
    if (!text || !writers::ParsePanelRecipes(*text, &recipes, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    const std::string preview = argc == 5 ? argv[4] : "";
    for (const writers::PanelRecipe& r : recipes) {
        const std::size_t shown = r.kind == writers::PanelKind::Panel ? 3
            : r.kind == writers::PanelKind::Plate                     ? 1
                                                                      : 0;
        const std::vector<writers::SpriteFrameImage> frames = writers::DrawPanelSprite(r);
        if (!WriteSprite(argv[3], preview, r.name, frames, shown))
            return 1;
        // A control's states, side by side.
        const bool sheet = r.kind == writers::PanelKind::Knob || r.kind == writers::PanelKind::States;
        if (sheet && !preview.empty()
            && !WriteFrameSheet(preview + "/" + r.name + "_frames.png", frames, 1.0f))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--panels")
        return MakePanels(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(
            stderr, "usage: spritegen <flashes.txt> <controls.txt> <out folder> [<preview folder>]\n");
        return 1;
    }
    const std::optional<std::string> text = plat::ReadWholeFile(argv[1]);
    std::string error;
    std::vector<writers::FlashRecipe> recipes;
    if (!text || !writers::ParseFlashRecipes(*text, &recipes, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    const std::optional<std::string> controlText = plat::ReadWholeFile(argv[2]);
    std::vector<writers::HudRecipe> controls;
    if (!controlText || !writers::ParseHudRecipes(*controlText, &controls, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    const std::string dir = argv[3];
    const std::string preview = argc == 5 ? argv[4] : "";
    for (const writers::FlashRecipe& r : recipes) {
        std::vector<writers::SpriteFrameImage> frames;
        if (!writers::DrawFlash(r, &frames, &error)) {
            std::fprintf(stderr, "spritegen: %s: %s\n", r.name.c_str(), error.c_str());
            return 1;
        }
        if (!WriteSprite(dir, preview, r.name, frames, frames.size() - 1))
            return 1;
    }
    for (const writers::HudRecipe& r : controls) {
        std::vector<writers::SpriteFrameImage> frames;
        if (!writers::DrawHudSprite(r, &frames, &error)) {
            std::fprintf(stderr, "spritegen: %s: %s\n", r.name.c_str(), error.c_str());
            return 1;
        }
        if (!WriteSprite(dir, preview, r.name, frames, frames.size() - 1))
            return 1;
    }
    if (!WriteSprite(dir, preview, "explosion", writers::DrawExplosion(), 4))
        return 1;
    const std::vector<writers::SpriteFrameImage> cursor = writers::DrawCursor();
    if (!WriteSprite(dir, preview, "cursor", cursor, 0))
        return 1;
    if (!preview.empty() && !WriteFrameSheet(preview + "/cursor_frames.png", cursor, 0.6f))
        return 1;
    return 0;
}
