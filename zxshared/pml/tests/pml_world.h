// The world of the markup layout and drawing tests: the font world (font_world.h) with a
// test font as the default font "/system/font/default.font" and materials served by a test
// class, so that images and the font's image line have material items (kind
// C_ITEM_KIND_MATERIAL, a material_t without textures).
//
// The test font has round metrics (pixels; x, y of the atlas omitted here):
//   ' '  width 4, height 0, x_offset 0, y_offset 0, advance 5
//   'A'  width 8, height 10, x_offset 1, y_offset 2, advance 10  (a gap after the glyph)
//   'B'  width 8, height 10, x_offset -1, y_offset 2, advance 8  (a negative bearing)
//   'C'  width 8, height 10, x_offset 1, y_offset 2, advance 6   (an advance shorter than the glyph)
//   'D'  width 10, height 10, x_offset 0, y_offset 2, advance 10 (the glyph fills its advance)
//   'E'  width 8, height 10, x_offset 0, y_offset -3, advance 8  (above the pen)
//   'F'  width 9, height 10, x_offset 1, y_offset 2, advance 12  (a gap of 2)
//   'G'  width 2, height 10, x_offset 1, y_offset 2, advance 1   (a thin glyph past its advance)
// with vert_span 20, line_spacing 4, the image "/font/test.mat" and one kerning pair, A then
// B by -2.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zxshared/font/tests/font_world.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

// A material resource of the tests: its load makes an empty material_t, for
// "/ui/tex32.mat" one with a texture of 32 by 16, and for "/ui/missing.mat" the stand-in of
// a material whose file was not found.
class pml_test_material_u : public resource_unit_u {
    ZX_UNIT(pml_test_material_u, resource_unit_u);

    void bind_item(c_item_t* bound) override;
    bool load_memory() override;
    void unload_memory() override;
};

extern const char* const PML_TEST_FONT;

class pml_world_test : public font_world_test {
protected:
    // Starts the font world with the test font as the default font, the material files
    // "/font/test.mat", "/ui/box.mat", "/ui/tex32.mat", "/ui/missing.mat" and the default
    // UI material, and the extra entries, registers the test
    // materials' loader and starts the markup module.
    void start_pml(const std::vector<std::pair<std::string, std::string>>& extra = {});
    void TearDown() override;
};

}  // namespace zelvo
