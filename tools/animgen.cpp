// The games' pictures maker: animgen <game_pictures.txt> <out folder>
// [<preview folder>]. Writes each recipe's animation and its bitmap file:
// frame 0 the large picture at its place on the screen, frame 1 the small
// one at (0, 0) for the lobby's rows; with a preview folder, a PNG of both.

#include "tools/lib/bitmap_writer.h"
#include "tools/lib/draw2d.h"
#include "tools/lib/game_picture_art.h"
#include "tools/lib/rka_writer.h"

#include "platform/hostfs.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// The animation's table id of its one bitmap file.
constexpr int kPictureTable = 1;

// Both frames draw from the one bitmap file registered under kPictureTable, and the second
// argument of RkaBitmap, 0 and then 1, picks the picture in it. main fills that file with the
// large picture first and the small one second, so changing the order in one place alone would
// swap the two on screen.
writers::RkaFile PictureAnim(const writers::GamePictureRecipe& r)
{
    writers::RkaFile anim;
    anim.width = 800;
    anim.height = 600;
    // The casts are spelled out because brace initialisation refuses an implicit narrowing of the
    // recipe's numbers to 16 bits.
    writers::RkaFrame large{static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
        static_cast<std::int16_t>(r.width), static_cast<std::int16_t>(r.height), {}};
    large.commands = writers::RkaBitmap(kPictureTable, 0, 0, 0, 0);
    writers::RkaFrame row{
        0, 0, static_cast<std::int16_t>(r.rowWidth), static_cast<std::int16_t>(r.rowHeight), {}};
    row.commands = writers::RkaBitmap(kPictureTable, 1, 0, 0, 0);
    anim.frames = {large, row};
    anim.tags = {{0, 1}, {1, 2}};
    anim.bitmapFiles = {{kPictureTable, r.bitmaps}};
    return anim;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: animgen <game_pictures.txt> <out folder> [<preview folder>]\n");
        return 2;
    }
    const std::optional<std::string> text = plat::ReadWholeFile(argv[1]);
    std::vector<writers::GamePictureRecipe> recipes;
    std::string error;
    // The test of text comes first so that an unread file is not dereferenced. In that case the
    // parser has not run and error is still empty, which is how the message below falls back to
    // "cannot read".
    if (!text || !writers::ParseGamePictures(*text, &recipes, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    const std::string dir = argv[2];
    for (const writers::GamePictureRecipe& r : recipes) {
        writers::Image large;
        writers::Image small;
        if (!writers::DrawGamePicture(r, &large, &small, &error)) {
            std::fprintf(stderr, "animgen: %s: %s\n", r.anim.c_str(), error.c_str());
            return 1;
        }
        writers::BitmapFile bitmaps;
        bitmaps.bitmaps = {writers::PictureFromImage(large), writers::PictureFromImage(small)};
        // The animation is written only once its bitmap file is. A failure ends the run with 1,
        // and the files of earlier recipes stay in the out folder.
        if (!writers::WriteBitmapFile(dir + "/" + r.bitmaps, bitmaps)
            || !writers::WriteRka(dir + "/" + r.anim, PictureAnim(r))) {
            std::fprintf(stderr, "animgen: cannot write %s\n", r.anim.c_str());
            return 1;
        }
        if (argc == 4) {
            // Both frames as the player sees them, from the 5-5-5 pixels.
            const int gap = 12;
            // Three gaps across: left edge, between the pictures, right edge. A large picture of
            // 200 x 150 beside a small one 40 wide gives 276 x 174, with the small one starting at
            // 2 * 12 + 200 = 224 and ending 12 short of the edge.
            writers::Image sheet(
                large.Width() + small.Width() + 3 * gap, large.Height() + 2 * gap, {30, 30, 36});
            auto paste = [&](const writers::BitmapPicture& p, int left) {
                const writers::Image shown = writers::ImageFromPicture(p, 2, {});
                for (int y = 0; y < shown.Height(); ++y)
                    for (int x = 0; x < shown.Width(); ++x)
                        sheet.At(left + x, gap + y) = shown.At(x, y);
            };
            paste(bitmaps.bitmaps[0], gap);
            paste(bitmaps.bitmaps[1], 2 * gap + large.Width());
            // The name is cut at its first dot, so "a.b.rka" previews as "a.png". Without a dot,
            // find gives npos and substr keeps the whole name.
            const std::string name = r.anim.substr(0, r.anim.find('.'));
            if (!writers::WritePng(std::string(argv[3]) + "/" + name + ".png", sheet)) {
                std::fprintf(stderr, "animgen: cannot write the preview of %s\n", r.anim.c_str());
                return 1;
            }
        }
    }
    return 0;
}
