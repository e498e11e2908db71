/*
 * Reads button recipes from text and turns each into an animation and its bitmap file.
 * ParseButtonPictures collects the recipes, MakeButtonPictures draws one recipe's frames in
 * memory, and WriteButtonPictures saves the result. A running frame number ties the two outputs
 * together: it picks the face colour, the bitmap index and each tag's first frame, so frames and
 * bitmaps must be added in step.
 */
#include "tools/lib/button_art.h"

#include "tools/lib/recipe_lines.h"

#include <algorithm>

namespace writers {

namespace {

constexpr int kButtonTable = 1;
constexpr int kMaxSide = 800;

} // namespace

bool ParseButtonPictures(const std::string& text, std::vector<ButtonPicturesRecipe>* out, std::string* error)
{
    // A tag line belongs to the last recipe pushed, so the order of lines matters. out is added
    // to, not cleared, and keeps what was read before an error.
    return ForEachRecipeLine(text, error, [&](const std::string& key, std::istringstream& words) {
        if (key == "buttons") {
            ButtonPicturesRecipe r;
            if (!(words >> r.anim >> r.bitmaps)) {
                *error = "expected buttons <anim> <bitmaps>";
                return false;
            }
            out->push_back(r);
            return true;
        }
        ButtonTagRecipe t;
        if (key != "tag" || !(words >> t.id >> t.frames >> t.width >> t.height)) {
            *error = "expected tag <id> <frames> <width> <height>";
            return false;
        }
        if (out->empty()) {
            *error = "a tag before its buttons line";
            return false;
        }
        // Ids are 16 bits and 0 ends the list; frame numbers are 16 bits too.
        if (t.id < 1 || t.id > 0xFFFF || t.frames < 1 || t.frames > 1000 || t.width < 1 || t.height < 1
            || t.width > kMaxSide || t.height > kMaxSide) {
            *error = "a tag id of 1-65535, 1-1000 frames and sizes of 1-800";
            return false;
        }
        // Ids must differ only within one recipe; two recipes may both use id 5.
        for (const ButtonTagRecipe& other : out->back().tags) {
            if (other.id == t.id) {
                *error = "tag " + std::to_string(t.id) + " is given twice";
                return false;
            }
        }
        out->back().tags.push_back(t);
        return true;
    });
}

std::uint16_t ButtonFaceColour(int frame)
{
    // Red climbs within a run of eight frames, green tells the runs apart;
    // blue stays clear of the rim's grey.
    const int red = 4 + 3 * (frame % 8);
    const int green = 2 + 4 * ((frame / 8) % 7);
    const int blue = 12;
    // Frame 10 has red 4 + 3 × 2 = 10 and green 2 + 4 × 1 = 6, which packs to 0x28CC. Colours
    // repeat after 8 × 7 = 56 frames.
    return static_cast<std::uint16_t>((red << 10) | (green << 5) | blue);
}

void MakeButtonPictures(const ButtonPicturesRecipe& recipe, RkaFile* anim, BitmapFile* bitmaps)
{
    *anim = RkaFile{};
    *bitmaps = BitmapFile{};
    anim->bitmapFiles = {{kButtonTable, recipe.bitmaps}};
    int frame = 0;
    for (const ButtonTagRecipe& t : recipe.tags) {
        // frame still counts only the tags before this one: tags of 3 and 2 frames start at 0 and
        // 3.
        anim->tags.push_back(RKAnimTag{static_cast<std::uint16_t>(frame), static_cast<std::uint16_t>(t.id)});
        anim->width = static_cast<std::uint16_t>(std::max<int>(anim->width, t.width));
        anim->height = static_cast<std::uint16_t>(std::max<int>(anim->height, t.height));
        for (int i = 0; i < t.frames; ++i, ++frame) {
            BitmapPicture p;
            p.width = t.width;
            p.height = t.height;
            const std::uint16_t face = ButtonFaceColour(frame);
            for (int y = 0; y < t.height; ++y) {
                for (int x = 0; x < t.width; ++x) {
                    // The rim is one pixel wide, so a picture at most 2 pixels wide or high is all
                    // rim.
                    const bool rim = x == 0 || y == 0 || x == t.width - 1 || y == t.height - 1;
                    const std::uint16_t v = rim ? kButtonRimColour : face;
                    p.pixels.push_back(static_cast<std::uint8_t>(v));
                    p.pixels.push_back(static_cast<std::uint8_t>(v >> 8));
                }
            }
            bitmaps->bitmaps.push_back(std::move(p));
            RkaFrame f{0, 0, static_cast<std::int16_t>(t.width), static_cast<std::int16_t>(t.height), {}};
            f.commands = RkaBitmap(kButtonTable, frame, 0, 0, 0);
            anim->frames.push_back(std::move(f));
        }
    }
}

bool WriteButtonPictures(const std::string& hostFolder, const ButtonPicturesRecipe& recipe)
{
    RkaFile anim;
    BitmapFile bitmaps;
    MakeButtonPictures(recipe, &anim, &bitmaps);
    // The bitmaps go first; if they fail, the animation is not written.
    return WriteBitmapFile(hostFolder + "/" + recipe.bitmaps, bitmaps)
        && WriteRka(hostFolder + "/" + recipe.anim, anim);
}

} // namespace writers
