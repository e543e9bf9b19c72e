/*
 * Sets up what markup tests need in dependency order: the files first, then the textures their
 * materials name, then the markup module. TearDown undoes this in reverse.
 */
#include "zxshared/pml/tests/pml_world.h"

#include "zxshared/pml/pml.h"
#include "zxshared/pml/tests/pml_test_font.h"
#include "zxshared/render/texobj.h"

namespace zelvo {

namespace {

c_item_ptr_t create_texture(const char* name, unsigned width, unsigned height)
{
    texobj_t texture;
    texture.map_type = TEXOBJ_MAP_2D;
    texture.width = width;
    texture.height = height;
    return r_texobj_create(name, texture);
}

}  // namespace

void pml_world_test::start_pml(const std::vector<std::pair<std::string, std::string>>& extra)
{
    // Archive keys have no leading slash, while the paths inside the .mat texts do.
    std::vector<std::pair<std::string, std::string>> archive = {
        {"system/font/default.font", PML_TEST_FONT},
        {"font/test.mat", "material : \"unlit\" { texture : \"/font/test.tobj\" }\n"},
        {"ui/box.mat", "material : \"unlit\" { }\n"},
        {"ui/tex32.mat", "material : \"unlit\" { texture : \"/ui/tex32.tobj\" }\n"},
        {"system/ui/default/uidefault.mat", "material : \"unlit\" { }\n"},
        {"system/notfound/notfound.mat", "material : \"unlit\" { notfound }\n"}};
    archive.insert(archive.end(), extra.begin(), extra.end());
    start(archive);
    // The name has to equal the texture path in font/test.mat, slash included; the member holds
    // the object until TearDown.
    font_texture_ = create_texture("/font/test.tobj", 128, 16);
    box_texture_ = create_texture("/ui/tex32.tobj", 32, 16);
    pml_init();
}

void pml_world_test::TearDown()
{
    // The module stops while its textures and the font world still exist.
    pml_shutdown();
    font_texture_.reset();
    box_texture_.reset();
    font_world_test::TearDown();
}

}  // namespace zelvo
