// The world of the markup layout and drawing tests: the font world (font_world.h) with the
// test font (pml_test_font.h) as the default font "/system/font/default.font" and materials
// read from ".mat" files: "/font/test.mat" (the font's, with a texture of 128 by 16),
// "/ui/box.mat" (without a texture), "/ui/tex32.mat" (a texture of 32 by 16) and the default
// UI material; a material whose file is not there loads as the stand-in
// "/system/notfound/notfound.mat". The textures are texture objects made by
// code, kept for the test's length.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zxshared/font/tests/font_world.h"
#include "zxshared/resource/c_item_ptr.h"

namespace zelvo {

class pml_world_test : public font_world_test {
protected:
    // Starts the font world with those files and the extra entries, makes the textures and
    // starts the markup module.
    void start_pml(const std::vector<std::pair<std::string, std::string>>& extra = {});
    void TearDown() override;

private:
    c_item_ptr_t font_texture_;
    c_item_ptr_t box_texture_;
};

}  // namespace zelvo
