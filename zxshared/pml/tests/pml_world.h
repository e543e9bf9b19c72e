// The world of the markup layout and drawing tests: the font world (font_world.h) with the
// test font (pml_test_font.h) as the default font "/system/font/default.font" and materials served by a test
// class, so that images and the font's image line have material items (kind
// C_ITEM_KIND_MATERIAL, a material_t without textures).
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
