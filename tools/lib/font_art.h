#pragma once
// The game's fonts: one sprite file per font, frame n the Windows-1252 glyph
// of code n as a tint frame, every glyph on the same baseline.

#include "tools/lib/kla_writer.h"

#include <string>
#include <vector>

namespace writers {

// The 256 glyph frames of a DejaVu face at pixelHeight: fully covered
// pixels in section 1, edge coverage as alpha in section 2, both sections'
// runs in row order. A frame starts at the glyph's leftmost pixel; codes
// without a glyph (controls, unassigned bytes, spaces) have no runs. False
// with a message when the face cannot be read.
bool DrawFontGlyphs(
    const std::string& fontFile, int pixelHeight, std::vector<KlaFrame>* frames, std::string* error);

} // namespace writers
