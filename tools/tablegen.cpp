// The table maker: tablegen <table.txt> <out folder> [<preview folder>].
// Writes geometry.ini, config.ini, table.dat, tabletop.bmp, rails.bmp, floor.bmp
// and the balls' number textures the description names ("8.bmp") from one
// table description (tools/lib/table_design.h); with a preview folder, PNG
// copies of the pictures to look at.

#include "platform/hostfs.h"
#include "tools/lib/ball_art.h"
#include "tools/lib/cue_art.h"
#include "tools/lib/table_art.h"
#include "tools/lib/table_design.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

// Turns one parsed table description into a set of files that agree with each other, since the ini
// files, the table data and the table pictures all come from the same model. Control runs straight
// through main: read, parse, build the model, write the fixed files, then write one picture per
// named texture. The first failure ends the run with exit code 1, and files written before it stay
// in the output folder.
bool Write(const std::string& path, const std::string& bytes)
{
    if (plat::WriteFileAtomic(path, bytes))
        return true;
    std::fprintf(stderr, "tablegen: cannot write %s\n", path.c_str());
    return false;
}

// The BMP goes first, so a failed BMP leaves no PNG behind. An empty preview counts as success
// without writing a PNG.
bool WritePicture(
    const std::string& dir, const std::string& preview, const std::string& name, const writers::Image& image)
{
    if (!writers::WriteBmp24(dir + "/" + name + ".bmp", image)) {
        std::fprintf(stderr, "tablegen: cannot write %s.bmp\n", name.c_str());
        return false;
    }
    return preview.empty() || writers::WritePng(preview + "/" + name + ".png", image);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: tablegen <table.txt> <out folder> [<preview folder>]\n");
        return 1;
    }
    const std::optional<std::string> text = plat::ReadWholeFile(argv[1]);
    if (!text) {
        std::fprintf(stderr, "tablegen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string error;
    writers::TableDescription description;
    writers::TableModel model;
    // The model is built only from a description that parsed; either step reports through the same
    // error string.
    if (!writers::ParseTableDescription(*text, &description, &error)
        || !writers::BuildTableModel(description, &model, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string dir = argv[2];
    const std::string preview = argc == 4 ? argv[3] : "";
    const std::vector<std::uint8_t> dat = writers::EncodeTableDat(model);
    const writers::TablePictures pictures = writers::DrawTablePictures(model);
    // The && chain stops at the first failed write, so later files are neither written nor drawn.
    // The cue's file name carries its number: cueStick 3 gives cue3.bmp.
    const bool ok = Write(dir + "/geometry.ini", writers::FormatGeometryIni(model))
        && Write(dir + "/config.ini", writers::FormatConfigIni(model))
        && Write(dir + "/table.dat", std::string(dat.begin(), dat.end()))
        && WritePicture(dir, preview, "tabletop", pictures.tabletop)
        && WritePicture(dir, preview, "rails", pictures.rails)
        && WritePicture(dir, preview, "floor", writers::DrawFloor())
        && WritePicture(dir, preview, "cue" + std::to_string(description.cueStick),
            writers::DrawCuePicture(description.cueStick));
    if (!ok)
        return 1;
    for (const std::string& name : description.textures) {
        const int number = writers::NumberOfTextureName(name);
        writers::Image texture;
        // Number 0 means the name has no picture; the drawing call is then skipped and error is
        // still empty in the message.
        if (number == 0 || !writers::DrawNumberTexture(number, &texture, &error)) {
            std::fprintf(
                stderr, "%s: no picture for the texture %s %s\n", argv[1], name.c_str(), error.c_str());
            return 1;
        }
        // Drops the four-character extension because WritePicture adds its own: "8.bmp" becomes
        // "8", then 8.bmp and 8.png.
        if (!WritePicture(dir, preview, name.substr(0, name.size() - 4), texture))
            return 1;
    }
    return 0;
}
