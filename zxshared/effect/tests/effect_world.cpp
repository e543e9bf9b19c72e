/*
 * Brings up a running engine for each effect test and takes it down again. SetUp clears the shared
 * state, mounts the test's folder and registers the test classes before the library starts;
 * TearDown lets the processes finish before it unmounts anything. The script and the slot names
 * are file-wide: a test fills them through their accessors, and the test units read them when
 * their init or load runs.
 */
#include "zxshared/effect/tests/effect_world.h"

#include <cstdlib>
#include <new>

#include "host/gfx_front.h"
#include "host/mm_api.h"
#include "host/mm_manager.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/effect/tests/effect_context.h"
#include "zxshared/render/material.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/loaded_resource.h"

namespace zelvo {

ZX_UNIT_DEFINE(test_pass_u);
ZX_UNIT_DEFINE(test_effect_u);
ZX_UNIT_DEFINE(test_material_u);

namespace {

test_pass_script_t script;
test_material_slots_t material_slots;

void machine_of_48_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = 48u * 1024u * 1024u;
}

// Fills slots from names, one loaded reference each.
template <unsigned N>
void fill_slots(c_item_t* (&slots)[N], const std::vector<std::string>& names)
{
    for (unsigned i = 0; i < N && i < names.size(); ++i) {
        // An empty name skips its slot but keeps the numbering: {"", "/b"} fills slot 1 only.
        if (names[i].empty()) continue;
        slots[i] = obtain_loaded_resource(names[i].c_str(), nullptr, 0);
        // Balanced by the release in release_slots; an item that could not be obtained leaves null
        // and takes no reference.
        if (slots[i]) slots[i]->add_ref();
    }
}

template <unsigned N>
void release_slots(c_item_t* (&slots)[N])
{
    for (c_item_t*& slot : slots) {
        if (slot) slot->release();
        slot = nullptr;
    }
}

}  // namespace

test_pass_script_t& test_pass_script()
{
    return script;
}

test_material_slots_t& test_material_slots()
{
    return material_slots;
}

bool test_pass_u::init(r_context_t* context)
{
    ++script.runs;
    // A refused binding stops nothing: its false is recorded and the next one is tried. With two
    // attributes and one sampler, answers[2] is the sampler's.
    for (const auto& [name, fibre] : script.attributes)
        script.answers.push_back(vertex_attribute(context, name.c_str(), fibre));
    for (const auto& [name, data] : script.vertex_uniforms)
        script.answers.push_back(vertex_uniform(context, name.c_str(), data));
    for (const auto& [name, data] : script.fragment_uniforms)
        script.answers.push_back(fragment_uniform(context, name.c_str(), data));
    for (const std::string& name : script.samplers) script.answers.push_back(texture_sampler(context, name.c_str()));
    return script.result;
}

effect_pass_u* test_effect_u::create_pass(const string& pass_class)
{
    if (pass_class == "pass.test") return create_pass_unit(test_pass_u::unit_descriptor);
    if (pass_class == "pass.plain") return create_pass_unit(effect_pass_u::unit_descriptor);
    // Hands back a non-null pass that is already destroyed, so a test can see how the effect deals
    // with one.
    if (pass_class == "pass.dead") {
        effect_pass_u* pass = create_pass_unit(test_pass_u::unit_descriptor);
        if (pass) pass->destroy();
        return pass;
    }
    return nullptr;
}

void test_material_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    // Set after the base call, so the material kind stands whatever that call wrote.
    bound->kind = C_ITEM_KIND_MATERIAL;
}

bool test_material_u::load_memory()
{
    // Without an item or its memory the load fails here, before any slot has taken a reference.
    void* data = item ? item->server->allocate_item_data(item, sizeof(material_t)) : nullptr;
    if (!data) return false;
    material_t* material = ::new (data) material_t();
    fill_slots(material->textures, material_slots.textures);
    fill_slots(material->normal_maps, material_slots.normal_maps);
    item->lru_enter();
    return true;
}

void test_material_u::unload_memory()
{
    // Only a resident item has a material to read. The slots live in the item's data, so their
    // references go back before the base class unloads it.
    if (item && item->is_resident()) {
        material_t* material = static_cast<material_t*>(item->data);
        release_slots(material->textures);
        release_slots(material->normal_maps);
    }
    resource_unit_u::unload_memory();
}

void effect_world::SetUp()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);  // the front end reads the desktop mode
    console_test::SetUp();
    ASSERT_TRUE(process_list_init());
    test::gfx_context_reset();
    // Both objects outlive a test; without this, runs and answers would carry over into the next
    // one.
    script = test_pass_script_t();
    material_slots = test_material_slots_t();
    // Fixed figures, set before the memory process starts, keep the tests from depending on the
    // machine's real memory.
    mm_set_mem_info_source(machine_of_48_mib);
    device_ = ufs_mount(FS_DEVICE_DIRECTORY, folder_.path().c_str(), "", true, 100);
    ASSERT_NE(device_, nullptr);
    mm_proc_start();
    gfx_register();
    for (bool (*register_class)(unit_bank_t&) :
         {&test_pass_u::register_class, &test_effect_u::register_class, &test_material_u::register_class})
        register_class(*get_engine_ubank());
    zxshared_startup();
}

void effect_world::run_to_the_end()
{
    if (is_finished_) return;
    // Set before the work, so TearDown's call does nothing when the test has already run to the
    // end.
    is_finished_ = true;
    gfx_unregister();
    process_terminate_all();
    process_run();
    zxshared_shutdown();
}

void effect_world::TearDown()
{
    run_to_the_end();
    if (archive_) ufs_unmount(archive_);
    ufs_unmount(device_);
    mm_set_mem_info_source(nullptr);
    unit_system_t::clean_garbage();
    console_test::TearDown();
}

void effect_world::write(const std::string& tree_path, const std::string& bytes) const
{
    // "/fx/a.rfx" becomes "fx/a.rfx" within the folder; the path must not be empty, as substr(1)
    // would throw.
    folder_.write(tree_path.substr(1), bytes);
}

void effect_world::mount_archive(const std::vector<std::pair<std::string, std::string>>& entries)
{
    zip_writer_t zip;
    for (const auto& [name, bytes] : entries) zip.add(name, bytes);
    folder_.write("effects.qar", zip.finish());
    // Only one device is remembered for TearDown to unmount, so a test mounts one archive at most.
    archive_ = ufs_mount(FS_DEVICE_ZIP, (folder_.path() + "/effects.qar").c_str(), "", true, 200);
    ASSERT_NE(archive_, nullptr);
}

mm_manager_t& effect_world::manager() const
{
    return *mm_get_active();
}

}  // namespace zelvo
