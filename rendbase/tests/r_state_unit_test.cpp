// Render-state resources, the renderer process, drawables and program items, through the
// host's real memory manager and scheduler, with their files in a mounted archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/mm_api.h"
#include "host/mm_loaders.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "rendbase/r_param.h"
#include "rendbase/r_state_unit.h"
#include "rendbase/rend_entry.h"
#include "rendbase/rend_proc.h"
#include "rendbase/testing/fake_context.h"
#include "rendbase/testing/fake_device.h"
#include "rendbase/testing/fake_drawable.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/files/ufs.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/temp_dir.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

// A texture object as the drawables read it: 56 bytes whose words at 40 and 44 are the width
// and the height.
class texture_stand_in_u : public resource_unit_u {
    ZX_UNIT(texture_stand_in_u, resource_unit_u);

    bool load_memory() override
    {
        // The item's server provides the storage, so the unit has nothing of its own to free.
        // Words 10 and 11 lie at bytes 40 and 44 (10 x 4 and 11 x 4), inside the 56 bytes; the
        // other words are not set here.
        uint32_t* words = static_cast<uint32_t*>(item->server->allocate_item_data(item, 56));
        if (!words) return false;
        words[10] = 64;
        words[11] = 32;
        return true;
    }
};

ZX_UNIT_DEFINE(texture_stand_in_u);

namespace {

constexpr size_t MIB = 1024 * 1024;

// A machine whose "mm" pool is small: 40 MiB.
void machine_of_60_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = 60 * MIB;
    *available_physical = 30 * MIB;
    *total_virtual = 100 * MIB;
    *available_virtual = 90 * MIB;
}


// The scheduler with "mm" and "__rend_proc" running, the host bound by name from this
// program, and an archive of render states and programs mounted at the root.
class rend_resources_test : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(process_list_init());
        ASSERT_TRUE(sys_clocks_create());
        // Set before the "mm" process is created, and put back with nullptr in TearDown so that
        // the small machine does not leak into other tests.
        mm_set_mem_info_source(machine_of_60_mib);
        gfx_shared_init(os_library_open_program());
        zip_writer_t zip;
        zip.add("state/additive.rs", "blend { src : one dst : one }\ndepth { func : lequal offset : true }\n");
        zip.add("state/constant.rs", "blend { src : const_color dst : one_minus_const_alpha }");
        // "sideways" is no keyword, so this file can be opened but not parsed, unlike a missing
        // one.
        zip.add("state/broken.rs", "cull { face : sideways }");
        zip.add("program/lit.vp", "!!ARBvp1.0\n#var float4x4 mvp : : c[0], 4 : -1 : 1\n"
                                    "#var float4 position : $vin.POSITION : POSITION : 0 : 1\nEND\n");
        zip.add("program/empty.vp", "");
        test::write_file(folder.at("states.qar"), zip.finish());
        // Mounted at the root, so the archive's "state/additive.rs" is obtained as
        // "/state/additive.rs".
        archive = ufs_mount(FS_DEVICE_ZIP, folder.at("states.qar").c_str(), "", true, 50);
        ASSERT_NE(archive, nullptr);
        mm = new mm_proc_t();
        process_add(mm, nullptr);
        // Comes after "mm" has been added, because the renderer process takes a lock on that
        // process; one of the tests below counts it.
        rend_proc_init();
        ASSERT_NE(rend_proc_get(), nullptr);
    }
    void TearDown() override
    {
        process_terminate_all();
        // Processes that wait for locks need several frames to end. The limit of 200 turns a
        // process that never goes away into a failed count below instead of an endless loop.
        for (int frame = 0; frame < 200 && process_frame() != 0; ++frame) {
        }
        EXPECT_EQ(process_count(), 0u);
        // The archive and the clocks go only after the frames have run, as ending processes may
        // still use them.
        ufs_unmount(archive);
        mm_set_mem_info_source(nullptr);
        sys_clocks_destroy();
        unit_system_t::clean_garbage();
    }

    // The render state obtained by name, with a reference for the test.
    c_item_t* obtain(const char* name) { return _mm_obtain_resource(7, name, nullptr, 0); }

    test::temp_dir_t folder{"zxrend"};
    ufs_device_t* archive = nullptr;
    mm_proc_t* mm = nullptr;
};

TEST_F(rend_resources_test, a_state_obtained_by_name_is_an_r_state_that_draws_its_file)
{
    // No unit class is passed, so the ".rs" name alone has to lead to r_state_u. The item comes
    // back with its data already loaded, which the residency check below relies on.
    c_item_t* item = obtain("/state/additive.rs");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->unit, nullptr);
    EXPECT_EQ(item->unit->get_descriptor(), &r_state_u::unit_descriptor);
    EXPECT_STREQ(item->unit->get_descriptor()->get_name(), "r_state");
    // The fingerprint is computed from the class name "r_state_u", not from the shorter name
    // "r_state" that the descriptor gives.
    EXPECT_EQ(r_state_u::fingerprint, unit_compute_fingerprint("r_state_u"));
    EXPECT_TRUE(item->is_resident());

    fake_device_t device;
    fake_context_t context(&device);
    context.render_state(item);
    // The calls follow from the file: "one" is factor 1 on both sides and "lequal" is function 2.
    // It has no color block, so all four channels are written, and it does not ask for depth
    // writes, so the depth mask is 0 although the test is on. "offset : true" becomes the pair
    // (-5, -1).
    EXPECT_EQ(context.calls.strings(),
              (std::vector<std::string>{"render_state()", "disable(1)", "query(3)", "blend_func(1, 1)",
                                        "color_mask(1, 1, 1, 1)", "disable(2)", "depth_func(2)", "depth_mask(0)",
                                        "depth_offset(-5, -1)"}));
    item->release();
}

TEST_F(rend_resources_test, render_state_refuses_items_without_one)
{
    fake_device_t device;
    fake_context_t context(&device);
    capture_log_t log;
    context.render_state(nullptr);
    c_item_t* program = obtain("/program/lit.vp");
    ASSERT_NE(program, nullptr);
    // The program is loaded and valid, but its unit is not a render state, so it must be refused
    // like the null item, this time under its own name.
    context.render_state(program);
    EXPECT_TRUE(log.contains("[gfx] render_state: no render state in '(null)'", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[gfx] render_state: no render state in '/program/lit.vp'", message_t::TYPE_ERROR));
    // Only the two entries into render_state are recorded; no state call follows them, so a
    // refused item leaves the device's state as it was.
    EXPECT_EQ(context.calls.strings(), (std::vector<std::string>{"render_state()", "render_state()"}));
    program->release();
}

TEST_F(rend_resources_test, files_that_cannot_be_read_fail_the_load_with_their_message)
{
    capture_log_t log;
    // A failed load returns nullptr and no item, so there is nothing to release here or for the
    // broken file.
    EXPECT_EQ(obtain("/state/missing.rs"), nullptr);
    EXPECT_TRUE(log.contains("can't open renderstate file: /state/missing.rs", message_t::TYPE_ERROR));
    EXPECT_EQ(obtain("/state/broken.rs"), nullptr);
    // The broken file leaves two messages: the scanner names the first character it cannot match,
    // the "s" of "sideways", and the loader then names the file.
    EXPECT_TRUE(log.contains("r_state_scan: incorrect symbol encountered: s"));
    EXPECT_TRUE(log.contains("r_state_parse: error parsing: /state/broken.rs", message_t::TYPE_ERROR));
}

TEST_F(rend_resources_test, a_clone_keeps_its_source_state)
{
    c_item_t* item = obtain("/state/constant.rs");
    ASSERT_NE(item, nullptr);
    r_state_u* source = static_cast<r_state_u*>(item->unit);
    unit_base_t* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    // Fatal, because the cast on the next line is valid only for an r_state_u.
    ASSERT_EQ(copy->get_descriptor(), &r_state_u::unit_descriptor);
    const r_state_t& copied = static_cast<r_state_u*>(copy)->state;
    EXPECT_TRUE(copied.blend);
    // The codes of const_color (10) and one_minus_const_alpha (13), both different from the
    // default 0, so a clone that was merely default-constructed would fail.
    EXPECT_EQ(copied.blend_src, 10u);
    EXPECT_EQ(copied.blend_dst, 13u);
    // The clone is not attached to the item, so it is discarded separately; releasing the item
    // gives back only the source's reference.
    unit_base_t::discard(copy);
    item->release();
}

TEST_F(rend_resources_test, the_process_dies_after_the_last_bound_state_and_mm_after_it)
{
    rend_proc_t* process = rend_proc_get();
    EXPECT_STREQ(process->get_name(), "__rend_proc");
    EXPECT_EQ(process->priority, 0);
    EXPECT_EQ(process->parent, nullptr);
    EXPECT_EQ(process_get("__rend_proc"), process);
    EXPECT_EQ(mm->lock_count, 1);  // the renderer process's lock
    // Taken while the renderer process is alive, to compare with the count after its end.
    const unsigned loaders = mm_loaders_count();

    c_item_t* first = obtain("/state/additive.rs");
    c_item_t* second = obtain("/state/constant.rs");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each loaded state holds one lock on the renderer process, so two states make 2.
    EXPECT_EQ(process->lock_count, 2);

    process_terminate_all();
    // Several frames, to show that the process really waits for its locks and is not just slow to
    // end. The waiting forms a chain: the states hold the renderer process, which in turn holds
    // "mm".
    for (int frame = 0; frame < 5; ++frame) process_frame();
    EXPECT_EQ(process_get("__rend_proc"), process);  // held by both states
    EXPECT_EQ(process->life_state, vprocess_t::LIFE_WAITING_LOCKS);
    EXPECT_EQ(process_get("mm"), mm);  // locked by the renderer process meanwhile
    EXPECT_EQ(mm->life_state, vprocess_t::LIFE_WAITING_LOCKS);
    EXPECT_EQ(mm->lock_count, 1);

    first->release();
    // Releasing the item does not unlock the process at once; the lock goes when the manager frees
    // the unreferenced state during a frame.
    process_frame();  // frees the state nobody holds
    EXPECT_EQ(process->lock_count, 1);
    EXPECT_EQ(process_get("__rend_proc"), process);

    second->release();
    // Stops at the first frame in which the renderer process is gone. "mm" has lost its last lock
    // by then and could end in a later frame, which would spoil the checks on it below.
    for (int frame = 0; frame < 3 && process_get("__rend_proc"); ++frame) process_frame();
    EXPECT_EQ(process_get("__rend_proc"), nullptr);
    EXPECT_EQ(rend_proc_get(), nullptr);
    EXPECT_EQ(mm_loaders_count(), loaders - 1);  // the ".rs" loader went with it
    EXPECT_EQ(process_get("mm"), mm);            // "mm" outlived it
    EXPECT_EQ(mm->lock_count, 0);
}

TEST_F(rend_resources_test, a_drawable_reads_its_size_and_gives_its_item_back)
{
    fake_device_t device;
    fake_context_t* context = static_cast<fake_context_t*>(device.fbuffer_create(nullptr, 0));
    // The context has to be current before the drawable is created, since drawable_create receives
    // no context and the drawable is expected to carry this one.
    context->make_current();
    // The flag makes the item go away with its last reference, which the lookup by name further
    // down depends on. Obtained this way the item is not loaded yet, so get_size has to bring the
    // data in itself.
    c_item_t* item =
        _mm_obtain_resource(5, "/cube.tobj", &texture_stand_in_u::unit_descriptor, C_ITEM_DESTROY_UNREFERENCED);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->is_resident());
    r_drawable_t* drawable = device.drawable_create(1, item);
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(drawable->context, context);
    // One reference belongs to the test and one was added by the drawable.
    EXPECT_EQ(item->ref_count, 2u);
    item->release();  // the drawable holds the last reference

    unsigned width = 0, height = 0;
    drawable->get_size(&width, &height);  // loads the item through held access
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 32u);
    // get_size fixes the data only while it reads; a count left above 0 would mean the access was
    // never given back.
    EXPECT_EQ(item->fix_count, 0u);
    EXPECT_EQ(item->ref_count, 1u);

    // Without a hardware copy nothing is freed on the hardware side.
    context->hw_load(item);
    context->hw_free(item);
    // Ends the last reference, so the item pointer must not be used afterwards; the check goes
    // through the manager by name instead.
    device.drawable_destroy(drawable);
    EXPECT_EQ(context->calls.count("drawable_hw_free"), 0u);
    EXPECT_EQ(mm->get_manager().find("/cube.tobj"), nullptr);  // the last reference went to the manager

    c_item_t* second = _mm_obtain_resource(5, "/second.tobj", &texture_stand_in_u::unit_descriptor, 0);
    ASSERT_NE(second, nullptr);
    r_drawable_t* on_hardware = device.drawable_create(1, second);
    // This time the hardware copy is left in place, so destroying the drawable has to free it,
    // exactly once and for this item.
    context->hw_load(second);
    device.drawable_destroy(on_hardware);
    ASSERT_EQ(context->calls.count("drawable_hw_free"), 1u);
    EXPECT_EQ(context->calls.last("drawable_hw_free")->objects[0], second);
    // Back from 2 to 1: the drawable returned its own reference and left the test's alone.
    EXPECT_EQ(second->ref_count, 1u);
    second->release();
}

TEST_F(rend_resources_test, program_items_give_their_declarations)
{
    c_item_t* program = obtain("/program/lit.vp");
    ASSERT_NE(program, nullptr);
    r_param_info_t info;
    EXPECT_TRUE(r_param_parse_data(program, &info));
    ASSERT_EQ(info.count, 2u);
    EXPECT_EQ(info.get_address("mvp"), 0u);
    EXPECT_EQ(info[0].size, 4u);
    EXPECT_EQ(info[1].kind, unsigned(R_PARAM_ATTRIBUTE));
    // The parser has let go of the program's data, so the table does not depend on the item
    // staying loaded.
    EXPECT_EQ(program->fix_count, 0u);
    program->release();

    // An empty text declares nothing; an item whose data cannot be had gives false.
    c_item_t* empty = obtain("/program/empty.vp");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(r_param_parse_data(empty, &info));
    empty->release();
    EXPECT_FALSE(r_param_parse_data(nullptr, &info));
    // Unlike obtain, this call gives an item even though the file does not exist; the failure
    // shows only when the parser asks for the data.
    c_item_t* missing = _mm_obtain_resource(5, "/program/missing.vp", nullptr, 0);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(r_param_parse_data(missing, &info));
    missing->release();
    // The same table went through all three calls, and still holds just the two entries of the
    // first program: neither the empty text nor the failures changed it.
    EXPECT_EQ(info.count, 2u);
}

}  // namespace
}  // namespace zelvo
