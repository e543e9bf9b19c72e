// Loading the four files: what loads, what is refused with which message (one damaged
// fixture per check), a path that loads once it holds a good file, and the locks that
// bound models hold.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/game_entry.h"
#include "game/game_guard.h"
#include "game/model/model_anim.h"
#include "game/model/model_coll.h"
#include "game/model/model_desc.h"
#include "game/model/model_format.h"
#include "game/model/model_lock.h"
#include "game/model/testing/model_fixtures.h"
#include "model_world.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {
namespace {

using model_load = model_world;
using L = model_fixture_layout_t;

// The resource of a path by its extension, as its obtain function gives it.
resource_unit_u* obtain(const std::string& path)
{
    // The last four characters, dot included, pick the reader, so a path must hold at least four.
    // A path with none of the three extensions below goes to the collision reader, which is how
    // the .pmc cases get there.
    const std::string extension = path.substr(path.size() - 4);
    if (extension == ".pmg") return model_geom_obtain(string(path.c_str()));
    if (extension == ".pmd") return model_desc_obtain(string(path.c_str()));
    if (extension == ".pma") return model_anim_obtain(string(path.c_str()));
    return model_coll_obtain(string(path.c_str()));
}

// The bytes come in by value, so the fixture string a test holds stays good and calls can be
// nested: "unknown_far.pmc" puts one patch over another to change two words of the same record.
std::string with_u32(std::string bytes, size_t offset, uint32_t value)
{
    model_fixture_put_u32(&bytes, offset, value);
    return bytes;
}

std::string with_f32(std::string bytes, size_t offset, float value)
{
    model_fixture_put_f32(&bytes, offset, value);
    return bytes;
}

std::string with_byte(std::string bytes, size_t offset, uint8_t value)
{
    bytes[offset] = char(value);
    return bytes;
}

// Each file in the table is written, obtained through the reader its extension picks, and then
// either loads without an error or is refused with the exact message, one lock and nothing left in
// the manager.
TEST_F(model_load, each_file_is_checked_whole_and_refused_with_its_message)
{
    const std::string pmg = model_fixture_pmg();
    const std::string pmd = model_fixture_pmd();
    const std::string pma = model_fixture_pma_wave();
    const std::string pmc = model_fixture_pmc();
    // Offset of the second entry in the piece table, whose entries are 72 bytes long. Patching
    // this entry makes the reader check pieces after the first.
    const uint32_t piece1 = L::pmg_pieces + 72;
    // Offset of the record that follows five others of 64, 40, 60, 40 and 20 bytes, so 224 bytes
    // past the first. It has to follow these sizes if the collision fixture changes; "meshes.pmc"
    // counts back 20 bytes from it to patch the record before.
    const uint32_t end_record = L::pmc_records + 64 + 40 + 60 + 40 + 20;
    struct case_t {
        const char* name;  // the file, by its extension
        std::string bytes;
        const char* message;  // null: it loads
    };
    // These four are printf formats whose %s takes the case's file name. The version messages in
    // the table spell the path out and hold no conversion, so the surplus argument is ignored for
    // them.
    const char* const GEOMETRY = "[model] Model geometry '/model/fx/%s' is malformed.";
    const char* const DESCRIPTOR = "[model] Model descriptor '/model/fx/%s' is malformed.";
    const char* const ANIMATION = "[model] Model animation '/model/fx/%s' is malformed.";
    const char* const COLLISION = "[model] Model collision '/model/fx/%s' is malformed.";
    // The first two cases sit on either side of the header's size: the first word and 88 zero
    // bytes make 92 bytes, an empty model that loads, while 91 bytes are refused. The other
    // damaged files are a good fixture with a patch or a cut, so that an earlier check does not
    // hide the one meant.
    const case_t cases[] = {
        {"header.pmg", pmg.substr(0, 4) + std::string(88, '\0'), nullptr},
        {"short.pmg", pmg.substr(0, 4) + std::string(87, '\0'), GEOMETRY},
        {"magic.pmg", with_u32(pmg, 0, 0x506D6711),
         "[model] Model geometry '/model/fx/magic.pmg' has incorrect file magic/version 506d6711 - expected "
         "magic/version 506d6710"},
        {"bones.pmg", with_u32(pmg, 36, 2000), GEOMETRY},             // a table past the end
        {"pieces.pmg", with_u32(pmg, 4, 100), GEOMETRY},              // a count past the table's room
        {"aligned.pmg", with_u32(pmg, 40, L::pmg_parts + 1), GEOMETRY},  // a misaligned table
        {"stream.pmg", with_u32(pmg, piece1 + 32, 1128), GEOMETRY},   // positions past the vertex block
        {"stream_d.pmg", with_u32(pmg, piece1 + 48, 1160), GEOMETRY},
        {"index.pmg", with_byte(pmg, L::pmg_indices + 4, 3), GEOMETRY},  // index = vertex count
        {"indices.pmg", with_u32(pmg, piece1 + 56, L::pmg_indices + 8), GEOMETRY},  // past the index block
        {"parent.pmg", with_byte(pmg, L::pmg_bones + 196, 1), GEOMETRY},             // a parent after its child
        {"own_parent.pmg", with_byte(pmg, L::pmg_bones + 200 + 196, 1), GEOMETRY},   // its own parent
        {"weights.pmg", with_byte(pmg, L::pmg_skin + 8 + 3, 2), GEOMETRY},          // bone 2 of 2
        {"part.pmg", with_u32(pmg, L::pmg_parts + 24 + 12, 2), GEOMETRY},           // pieces 2..3 of 2
        {"locators.pmg", with_u32(pmg, L::pmg_parts + 20, 2), GEOMETRY},            // locators 2..4 of 3
        {"name.pmg", pmg.substr(0, 1224), GEOMETRY},  // "door_l" without its terminator
        {"text.pmg", with_u32(pmg, L::pmg_locators + 40, 5000), GEOMETRY},
        {"version.pmd", with_u32(pmd, 0, 3),
         "[model] Model descriptor '/model/fx/version.pmd' has incorrect file version 3 - expected version 4"},
        {"short.pmd", pmd.substr(0, 20), DESCRIPTOR},
        {"looks.pmd", with_u32(pmd, 36, 300), DESCRIPTOR},
        {"range.pmd", with_u32(pmd, L::pmd_ranges + 8, 5), DESCRIPTOR},        // first 5 > end 4
        {"records.pmd", with_u32(pmd, L::pmd_ranges + 20, 40), DESCRIPTOR},    // 40 records
        {"value.pmd", with_u32(pmd, L::pmd_properties + 48 + 12, 9), DESCRIPTOR},  // 9 + 4 > 12
        {"path.pmd", with_u32(pmd, L::pmd_materials, 400), DESCRIPTOR},
        {"string.pmd", pmd.substr(0, 268), DESCRIPTOR},  // "cab" without its terminator
        {"version.pma", with_u32(pma, 0, 2),
         "[model] Model animation '/model/fx/version.pma' has incorrect file version 2 - expected version 3"},
        {"negative.pma", with_f32(pma, 44, -0.25f), ANIMATION},
        {"infinite.pma", with_f32(pma, 40, std::numeric_limits<float>::infinity()), ANIMATION},
        {"channels.pma", with_u32(pma, 16, 3), ANIMATION},  // keys past the end
        {"roots.pma", with_u32(pma, 36, 280), ANIMATION},
        {"bones.pma", with_u32(pma, 28, 299), ANIMATION},
        {"version.pmc", with_u32(pmc, 0, 4),
         "[model] Model collision '/model/fx/version.pmc' has incorrect file version 4 - expected version 5"},
        {"next.pmc", with_u32(pmc, L::pmc_records + 4, 0), COLLISION},
        {"short_next.pmc", with_u32(pmc, L::pmc_records + 4, 60), COLLISION},  // a box needs 64
        {"far.pmc", with_u32(pmc, L::pmc_records + 4, 1000), COLLISION},
        {"mesh.pmc", with_byte(pmc, L::pmc_mesh_indices + 2, 3), COLLISION},  // index 3 of 3 vertices
        {"meshes.pmc", with_u32(pmc, end_record - 20 + 16, 100), COLLISION},
        {"material.pmc", with_u32(pmc, L::pmc_records + 8, 2), COLLISION},  // index 2 of a row of 2
        {"row.pmc", with_u32(pmc, 12, 1000), COLLISION},
        {"record.pmc", with_u32(pmc, L::pmc_sets, L::pmc_records + 2), COLLISION},
        {"unknown_far.pmc", with_u32(with_u32(pmc, end_record, 7), end_record + 4, 16 + 16 + 60), COLLISION},
        {"set1.pmc", with_u32(pmc, L::pmc_sets + 4, 5000), nullptr},  // only set 0 is walked at load
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.bytes);
        // The lock counter runs on through the whole table, so each case measures its own share
        // from here.
        const int locks_before = locks;
        capture_log_t log;
        resource_unit_u* unit = obtain(std::string("/model/fx/") + c.name);
        if (!c.message) {
            EXPECT_NE(unit, nullptr);
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
            continue;
        }
        EXPECT_EQ(unit, nullptr);
        char expected[256];
        std::snprintf(expected, sizeof expected, c.message, c.name);
        EXPECT_TRUE(log.contains(expected, message_t::TYPE_ERROR)) << expected;
        // A refused file still locks once, and the sum after the loop shows that the lock was
        // given back.
        EXPECT_EQ(locks - locks_before, 1);
        EXPECT_EQ(manager().find((std::string("/model/fx/") + c.name).c_str()), nullptr) << "nothing stays behind";
    }
    // The loaded pair is "header.pmg" and "set1.pmc", the cases with a null message. A refused
    // file that kept its lock would raise the difference above 2.
    EXPECT_EQ(locks - unlocks, 2) << "the two files that loaded stay bound";
}

TEST_F(model_load, a_descriptor_cut_to_10_bytes_answers_no_looks)
{
    write("cut.pmd", model_fixture_pmd());
    model_desc_u* descriptor = model_desc_obtain("/model/fx/cut.pmd");
    ASSERT_NE(descriptor, nullptr);
    ASSERT_GT(descriptor->get_look_count(), 0u);
    write("cut.pmd", model_fixture_pmd().substr(0, 10));
    // Writing the file alone does not touch data already in memory. Dropping the data makes the
    // next accessor load the file again, now with 10 bytes: the version word at offset 0 is still
    // good and the rest breaks off.
    descriptor->unload_memory();
    capture_log_t log;
    EXPECT_EQ(descriptor->get_look_count(), 0u) << "the look count lies past the data";
}

TEST_F(model_load, a_path_that_failed_loads_once_it_holds_a_good_file)
{
    write("later.pmg", with_u32(model_fixture_pmg(), 36, 2000));
    {
        // The block ends the capture with the failed attempt, so the expected error stays out of
        // the good load that follows.
        capture_log_t log;
        EXPECT_EQ(model_geom_obtain("/model/fx/later.pmg"), nullptr);
    }
    // Same path, new contents. The second call has to read the file again rather than answer with
    // the earlier failure, which works because a refused load leaves no entry in the manager.
    write("later.pmg", model_fixture_pmg());
    model_geom_u* geometry = model_geom_obtain("/model/fx/later.pmg");
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->get_piece_count(), 2u);
}

TEST_F(model_load, binding_each_resource_locks_once_and_unbinding_unlocks_once)
{
    for (const char* path : {"/model/fx/fixture.pmg", "/model/fx/fixture.pmd", "/model/fx/wave.pma",
                             "/model/fx/fixture.pmc"}) {
        SCOPED_TRACE(path);
        locks = unlocks = 0;
        resource_unit_u* unit = obtain(path);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(locks, 1);
        EXPECT_EQ(unlocks, 0);
        // Destroying the item ends the binding, and that is what gives the lock back.
        unit->item->destroy();
        EXPECT_EQ(locks, 1);
        EXPECT_EQ(unlocks, 1);
    }
}

TEST_F(model_load, accessors_on_data_that_cannot_be_made_resident_answer_nothing)
{
    // All four are obtained while their files are good, because a damaged file would give a null
    // pointer here and leave no accessor to try.
    model_geom_u* geometry = model_geom_obtain("/model/fx/fixture.pmg");
    model_desc_u* descriptor = model_desc_obtain("/model/fx/fixture.pmd");
    model_anim_u* animation = model_anim_obtain("/model/fx/wave.pma");
    model_coll_u* collision = model_coll_obtain("/model/fx/fixture.pmc");
    ASSERT_TRUE(geometry && descriptor && animation && collision);
    // Damage the files and unload the data: the next accessor's load fails.
    write("fixture.pmg", with_u32(model_fixture_pmg(), 36, 2000));
    write("fixture.pmd", with_u32(model_fixture_pmd(), 0, 3));
    write("wave.pma", with_u32(model_fixture_pma_wave(), 16, 3));
    write("fixture.pmc", with_u32(model_fixture_pmc(), 0, 1));
    // The element type is written out since the four pointers have different types, and a plain
    // braced list could not deduce a common one.
    for (resource_unit_u* unit : std::initializer_list<resource_unit_u*>{geometry, descriptor, animation, collision})
        unit->unload_memory();
    capture_log_t log;
    sphere_t sphere;
    // Each accessor has its own empty answer: 0 for counts and the material, null for pointers, -1
    // for searches, false for queries and an empty string for names.
    EXPECT_EQ(geometry->get_piece_count(), 0u);
    EXPECT_EQ(geometry->get_header(), nullptr);
    EXPECT_FALSE(geometry->get_bounding_sphere(PMG_WHOLE_MODEL, &sphere));
    EXPECT_EQ(geometry->find_locator("hook"), -1);
    EXPECT_STREQ(geometry->get_locator_name(0), "");
    EXPECT_EQ(descriptor->get_look_count(), 0u);
    EXPECT_EQ(descriptor->find_variant(string("default")), -1);
    EXPECT_EQ(animation->get_keys(), nullptr);
    EXPECT_EQ(animation->get_root_translations(), nullptr);
    EXPECT_EQ(collision->get_material(0, 0), 0u);
    EXPECT_FALSE(collision->enumerate(nullptr, 0, 0));
}

// Stands for the module's own handle.
int module_tag = 0;

// Put in place of the host's callback for the test below, so that a call to it has no effect on
// the host.
void ignore_ready_to_unload(void*) {}

TEST_F(model_load, after_dl_register_a_bound_model_holds_the_modules_guard)
{
    void (*saved_ready_to_unload)(void*) = host_api::dll_ready_to_unload;
    host_api::dll_ready_to_unload = ignore_ready_to_unload;
    dl_ops_t* ops = game_get_dl_ops();
    ASSERT_TRUE(ops->dl_symbols(os_library_open_program(), &module_tag));
    ASSERT_TRUE(ops->dl_register(os_library_open_program(), &module_tag));
    game_guard_proc_t* guard = game_guard();
    ASSERT_NE(guard, nullptr);
    // Taken as a baseline because the guard may already be held once registration is done.
    const int before = guard->lock_count;
    model_desc_u* descriptor = model_desc_obtain("/model/fx/fixture.pmd");
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(guard->lock_count, before + 1);
    descriptor->item->destroy();
    EXPECT_EQ(guard->lock_count, before);
    // Has to run before the callback is put back, so that a ready-to-unload call made on the way
    // out still reaches the empty function.
    run_to_the_end();
    host_api::dll_ready_to_unload = saved_ready_to_unload;
}

}  // namespace
}  // namespace zelvo
