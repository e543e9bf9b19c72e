#include "zxshared/pml/tests/pml_world.h"

#include <new>

#include "host/mm_api.h"
#include "zxcore/units/unit_bank.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/tests/pml_test_font.h"
#include "zxshared/render/material.h"
#include "zxshared/render/texobj.h"
#include "zxshared/resource/c_item_ptr.h"
#include "zxshared/resource/resource_loader.h"

namespace zelvo {

ZX_UNIT_DEFINE(pml_test_material_u);

namespace {

resource_loader_t test_material_loader(".mat", &pml_test_material_u::unit_descriptor);

}  // namespace

void pml_test_material_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    if (bound) bound->kind = C_ITEM_KIND_MATERIAL;
}

bool pml_test_material_u::load_memory()
{
    void* data = item ? item->server->allocate_item_data(item, sizeof(material_t)) : nullptr;
    if (!data) return false;
    material_t* material = ::new (data) material_t();
    const std::string name = item->get_name();
    if (name == "/ui/tex32.mat") {
        texobj_t texture;
        texture.map_type = TEXOBJ_MAP_2D;
        texture.width = 32;
        texture.height = 16;
        material->textures[0] = r_texobj_create("/ui/tex32.tobj", texture).detach();
    }
    material->is_not_found = name == "/ui/missing.mat";
    item->lru_enter();
    return true;
}

void pml_test_material_u::unload_memory()
{
    if (item && item->is_resident()) {
        material_t* material = static_cast<material_t*>(item->data);
        if (material->textures[0]) material->textures[0]->release();
        material->textures[0] = nullptr;
    }
    resource_unit_u::unload_memory();
}

void pml_world_test::start_pml(const std::vector<std::pair<std::string, std::string>>& extra)
{
    std::vector<std::pair<std::string, std::string>> archive = {{"system/font/default.font", PML_TEST_FONT},
                                                                {"font/test.mat", "test material"},
                                                                {"ui/box.mat", "box"},
                                                                {"ui/tex32.mat", "a texture of 32 by 16"},
                                                                {"ui/missing.mat", "not found"},
                                                                {"system/ui/default/uidefault.mat", "default"}};
    archive.insert(archive.end(), extra.begin(), extra.end());
    start(archive);
    if (unit_bank_t* bank = get_engine_ubank()) pml_test_material_u::register_class(*bank);
    ASSERT_TRUE(host_api::mm_register_loader(&test_material_loader));
    pml_init();
}

void pml_world_test::TearDown()
{
    pml_shutdown();

    // The test materials hold texture objects, which keep the library locked.
    const unit_descriptor_t* materials = &pml_test_material_u::unit_descriptor;
    if (host_api::_mm_mem_free_unreferenced) host_api::_mm_mem_free_unreferenced(-1, materials);
    if (host_api::_mm_remove_unreferenced) host_api::_mm_remove_unreferenced(-1, materials);
    if (test_material_loader.is_registered) host_api::mm_unregister_loader(&test_material_loader);
    font_world_test::TearDown();
}

}  // namespace zelvo
