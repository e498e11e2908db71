// The interfaces' button pictures maker: buttongen <buttons.txt> <out
// folder> [<preview folder>]. Writes each recipe's animation and its bitmap
// file; with a preview folder, a PNG of every frame in a row per tag.

#include "tools/lib/bitmap_writer.h"
#include "tools/lib/button_art.h"
#include "tools/lib/rka_writer.h"

#include "platform/hostfs.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// The bitmaps are one flat list with no tag marks, so this relies on them standing tag by tag in
// the recipe's order, with at least as many pictures as the tags' frame counts add up to.
writers::Image Preview(const writers::ButtonPicturesRecipe& recipe, const writers::BitmapFile& bitmaps)
{
    const int gap = 8;
    int width = gap;
    int height = gap;
    for (const writers::ButtonTagRecipe& t : recipe.tags) {
        // The widest row sets the sheet's width: three frames 40 wide need 8 + 3 * 48 = 152, which
        // leaves a gap on both sides of each frame.
        width = std::max(width, gap + t.frames * (t.width + gap));
        height += t.height + gap;
    }
    writers::Image sheet(width, height, {30, 30, 36});
    // Counts on across the tags, unlike i, which starts again at 0 in each row and gives only the
    // column.
    std::size_t frame = 0;
    int top = gap;
    for (const writers::ButtonTagRecipe& t : recipe.tags) {
        for (int i = 0; i < t.frames; ++i, ++frame) {
            const writers::Image shown = writers::ImageFromPicture(bitmaps.bitmaps[frame], 2, {});
            const int left = gap + i * (t.width + gap);
            for (int y = 0; y < shown.Height(); ++y)
                for (int x = 0; x < shown.Width(); ++x)
                    sheet.At(left + x, top + y) = shown.At(x, y);
        }
        top += t.height + gap;
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: buttongen <buttons.txt> <out folder> [<preview folder>]\n");
        return 2;
    }
    const std::optional<std::string> text = plat::ReadWholeFile(argv[1]);
    std::vector<writers::ButtonPicturesRecipe> recipes;
    std::string error;
    // error stays empty when the file could not be read, since the parser is then skipped; the
    // message uses that to tell the two failures apart.
    if (!text || !writers::ParseButtonPictures(*text, &recipes, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    const std::string dir = argv[2];
    for (const writers::ButtonPicturesRecipe& r : recipes) {
        writers::RkaFile anim;
        writers::BitmapFile bitmaps;
        writers::MakeButtonPictures(r, &anim, &bitmaps);
        if (!writers::WriteBitmapFile(dir + "/" + r.bitmaps, bitmaps)
            || !writers::WriteRka(dir + "/" + r.anim, anim)) {
            std::fprintf(stderr, "buttongen: cannot write %s\n", r.anim.c_str());
            return 1;
        }
        const std::string name = r.anim.substr(0, r.anim.find('.'));
        // The count must be tested first: with three arguments argv[3] is the null pointer that
        // ends argv, and a std::string cannot be built from it. The order also spares drawing a
        // sheet nobody asked for.
        if (argc == 4
            && !writers::WritePng(std::string(argv[3]) + "/" + name + ".png", Preview(r, bitmaps))) {
            std::fprintf(stderr, "buttongen: cannot write the preview of %s\n", r.anim.c_str());
            return 1;
        }
    }
    return 0;
}
