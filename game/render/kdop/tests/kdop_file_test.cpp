// Hull files through the memory manager: the table of good and malformed files, the node
// layout, a move of the loaded block, freeing the unreferenced hulls, and the game-support
// layer that serves them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/render/kdop/kdop_file.h"
#include "game/render/kdop/kdop_resource.h"
#include "game/render/kdop/testing/btr_fixtures.h"
#include "game/render/particles/particle_gen.h"
#include "game/render/particles/particle_set.h"
#include "game/render/support/gamesup.h"
#include "game/tests/game_world.h"
#include "host/process_list.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/console/cvar.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/resource/resource_loader.h"

namespace zelvo {
namespace {

constexpr unsigned REQUEST_LOADED = 3;       // loaded, no reference kept
constexpr unsigned REQUEST_REFERENCED = 7;   // loaded, a reference for the caller

// Counted by the callbacks that SetUp installs; they are globals because those lambdas capture
// nothing.
int locks = 0;
int unlocks = 0;

// Runs each test with a mounted /hull folder and the support layer started, and takes both down
// again afterwards.
class hull_files : public game_world {
protected:
    void SetUp() override
    {
        game_world::SetUp();
        locks = unlocks = 0;
        // Installed before the layer starts, so that no lock goes uncounted.
        gamesup_set_lock_callbacks([] { ++locks; }, [] { ++unlocks; });
        folder_ = new mounted_folder_t("/hull");
        // The module's registration makes the unit system before the layer starts.
        ASSERT_TRUE(common_create_usystem());
        ASSERT_TRUE(gamesup_init());
    }
    void TearDown() override
    {
        // Unreferenced hulls are freed while the layer is still up. The folder, the callbacks and
        // the unit system go only after the layer has shut down.
        kdop_free_unreferenced();
        gamesup_shutdown();
        run_to_the_end();
        delete folder_;
        gamesup_set_lock_callbacks(nullptr, nullptr);
        common_destroy_usystem();
        game_world::TearDown();
    }

    // Writes the file and asks for its resource by path (the loader chooses the class).
    c_item_t* load(const std::string& name, const std::string& bytes, unsigned request = REQUEST_LOADED)
    {
        // The file has to exist before the request, which loads it by path.
        folder_->write(name, bytes);
        return engine_api_table._mm_obtain_resource(request, string(("/hull/" + name).c_str()), nullptr, 0);
    }

    // Created in SetUp and deleted in TearDown.
    mounted_folder_t* folder_ = nullptr;
};

// All the minimum planes followed by all the maximum planes, so that two hulls compare as plain
// vectors.
std::vector<float> planes(const kdop_t& node)
{
    std::vector<float> out(node.min, node.min + KDOP_AXES);
    out.insert(out.end(), node.max, node.max + KDOP_AXES);
    return out;
}

// Every leaf reached from the root (child_a first) as its planes followed by its ids.
void walk(const void* block, const kdop_t* node, std::vector<std::vector<float>>* leaves)
{
    // Child links are offsets, so the block's start is passed down along with the node.
    if (!node->is_leaf()) {
        walk(block, kdop_node_at(block, node->child_a), leaves);
        walk(block, kdop_node_at(block, node->child_b), leaves);
        return;
    }
    std::vector<float> leaf = planes(*node);
    // Ids become floats to share one vector with the planes; the small ids used here convert
    // exactly.
    for (unsigned i = 0; i < kdop_leaf_count(node); ++i) leaf.push_back(float(kdop_leaf_ids(node)[i]));
    leaves->push_back(leaf);
}

TEST_F(hull_files, the_table_of_files_loads_the_good_ones_and_refuses_the_malformed)
{
    for (const btr_case_t& c : btr_fixture_cases()) {
        SCOPED_TRACE(c.name);
        capture_log_t log;
        c_item_t* item = load(c.name + ".btr", c.bytes);
        if (!c.loads) {
            EXPECT_EQ(item, nullptr);
            // A refused file must also log an error that names its path, so a null item alone does
            // not pass.
            EXPECT_TRUE(log.contains("[kdop] Hull file '/hull/" + c.name + ".btr' is malformed.",
                                     message_t::TYPE_ERROR));
            continue;
        }
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->unit->get_descriptor(), &kdop_u::unit_descriptor);
        EXPECT_EQ(item->size, c.block_size);
        EXPECT_FALSE(item->is_fixed()) << "the load's own access is dropped";
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    }
    capture_log_t log;
    EXPECT_EQ(engine_api_table._mm_obtain_resource(REQUEST_LOADED, "/hull/missing.btr", nullptr, 0), nullptr);
}

TEST_F(hull_files, a_leaf_becomes_the_hull_of_its_box_with_z_negated_in_either_corner_order)
{
    for (const char* name : {"one_leaf", "swapped_corners"}) {
        SCOPED_TRACE(name);
        std::string bytes;
        // Takes the bytes from the shared table, so both tests check the same files.
        for (const btr_case_t& c : btr_fixture_cases())
            if (c.name == name) bytes = c.bytes;
        c_item_t* item = load(std::string(name) + ".btr", bytes);
        ASSERT_NE(item, nullptr);
        const kdop_t* root = kdop_get_root(static_cast<kdop_u*>(item->unit));
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->is_leaf());
        // Corners (0, 0, 0) and (2, 4, 6) with z negated span x 0 to 2, y 0 to 4 and z -6 to 0.
        // The last two values of each half match the extremes of (x + z) / 2, which are -3 and 1,
        // and of (x - z) / 2, which are 0 and 4.
        EXPECT_EQ(planes(*root), (std::vector<float>{0, 0, -6, -3, 0, 2, 4, 0, 1, 4}));
        ASSERT_EQ(kdop_leaf_count(root), 2u);
        EXPECT_EQ(kdop_leaf_ids(root)[0], 7u);
        EXPECT_EQ(kdop_leaf_ids(root)[1], 9u);
    }
}

TEST_F(hull_files, the_second_record_becomes_child_a_and_an_empty_leaf_keeps_its_count)
{
    // The leaves differ in id count, 56 against 60 bytes, so a swapped order would show in the
    // offsets.
    const std::string a = btr_leaf({0, 0, 0}, {1, 1, 1}, {1});
    const std::string b = btr_leaf({5, 0, 0}, {6, 1, 1}, {2, 3});
    c_item_t* item = load("inner.btr", btr_inner(a, b));
    ASSERT_NE(item, nullptr);
    const void* block = item->data;
    const kdop_t* root = static_cast<const kdop_t*>(block);
    ASSERT_FALSE(root->is_leaf());
    EXPECT_EQ(root->child_b, 48u) << "the first record follows its parent";
    EXPECT_EQ(root->child_a, 48u + 56u);
    // Only the second record holds an id 3, which proves that child_a leads to it.
    EXPECT_EQ(kdop_leaf_ids(kdop_node_at(block, root->child_a))[1], 3u);
    EXPECT_EQ(root->min[0], 0.0f);
    EXPECT_EQ(root->max[0], 6.0f) << "the union of both children";

    // The empty leaf takes 52 bytes and no ids, so the record after it starts at 48 + 52 = 100.
    c_item_t* empty = load("empty.btr", btr_inner(btr_leaf({0, 0, 0}, {1, 1, 1}, {}), a));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 48u + 52u + 56u);
    const kdop_t* empty_root = static_cast<const kdop_t*>(empty->data);
    const kdop_t* empty_leaf = kdop_node_at(empty->data, empty_root->child_b);
    EXPECT_EQ(kdop_leaf_count(empty_leaf), 0u);
    EXPECT_EQ(kdop_leaf_count(kdop_node_at(empty->data, empty_root->child_a)), 1u) << "read after the empty leaf";
}

TEST_F(hull_files, a_compaction_moves_the_block_and_walks_give_the_same_leaves)
{
    // Loaded first so that freeing it can open a gap below the tree. Its block takes 40 * (48 +
    // 56) + 56 = 4216 bytes.
    c_item_t* filler = load("filler.btr", btr_chain(40), REQUEST_REFERENCED);
    const std::string tree = btr_inner(btr_inner(btr_leaf({0, 0, 0}, {1, 2, 3}, {1}), btr_leaf({4, 0, 0}, {5, 1, 1}, {2, 3})),
                                       btr_leaf({-3, -3, -3}, {-1, -1, -1}, {4}));
    c_item_t* item = load("tree.btr", tree, REQUEST_REFERENCED);
    ASSERT_NE(filler, nullptr);
    ASSERT_NE(item, nullptr);
    std::vector<std::vector<float>> before;
    walk(item->data, static_cast<const kdop_t*>(item->data), &before);
    ASSERT_EQ(before.size(), 3u);
    // Kept only for comparison; after the compaction this address must not be read.
    const void* old_data = item->data;

    // Giving up the reference makes the filler the only hull that can be freed, as the tree still
    // holds its own.
    filler->release();
    kdop_free_unreferenced();
    EXPECT_EQ(manager().find("/hull/filler.btr"), nullptr);
    manager().compact(size_t(1) << 40);  // as far as it goes
    ASSERT_NE(item->data, old_data) << "the block moved down";
    std::vector<std::vector<float>> after;
    // Starts again from item->data, because the earlier root pointer went stale with the move.
    walk(item->data, static_cast<const kdop_t*>(item->data), &after);
    EXPECT_EQ(after, before);
    item->release();
}

TEST_F(hull_files, freeing_the_unreferenced_hulls_keeps_a_referenced_one_and_binding_locks_once)
{
    // Loaded without a reference, so the first freeing pass may take it.
    ASSERT_NE(load("loose.btr", btr_leaf({0, 0, 0}, {1, 1, 1}, {1})), nullptr);
    c_item_t* held = load("held.btr", btr_leaf({0, 0, 0}, {1, 1, 1}, {2}), REQUEST_REFERENCED);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(locks, 2) << "one lock a bound hull";
    EXPECT_EQ(unlocks, 0);
    kdop_free_unreferenced();
    EXPECT_EQ(manager().find("/hull/loose.btr"), nullptr);
    EXPECT_EQ(manager().find("/hull/held.btr"), held);
    // Only the loose hull was freed, so just one of the two locks has been given back.
    EXPECT_EQ(unlocks, 1);
    held->release();
    kdop_free_unreferenced();
    EXPECT_EQ(manager().find("/hull/held.btr"), nullptr);
    // Freeing adds no lock, and each hull's single lock is now matched by one unlock.
    EXPECT_EQ(locks, 2);
    EXPECT_EQ(unlocks, 2);
}

TEST_F(hull_files, the_layer_locks_the_memory_manager_registers_the_loader_the_variable_and_the_particle_classes)
{
    // Measured with the layer running, so its shutdown should lower the count by one.
    const int locked = mm_locks();
    cvar_t* variable = engine_api_table.cvar_get("p_profile_draws");
    ASSERT_NE(variable, nullptr);
    EXPECT_STREQ(variable->get_string(), "0");
    EXPECT_TRUE(kdop_get_loader()->is_registered);
    const unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    EXPECT_EQ(bank.get_descriptor(string("particle_gen")), &particle_gen_u::unit_descriptor);
    EXPECT_EQ(bank.get_descriptor(string("particle_set")), &particle_set_u::unit_descriptor);

    gamesup_shutdown();
    EXPECT_EQ(mm_locks(), locked - 1);
    EXPECT_FALSE(kdop_get_loader()->is_registered);
    // The file still loads without the layer's loader, but as a unit of another class.
    c_item_t* plain = load("plain.btr", btr_leaf({0, 0, 0}, {1, 1, 1}, {1}));
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->unit->get_descriptor(), &kdop_u::unit_descriptor) << "no loader serves \".btr\" now";

    const int before_start = mm_locks();
    // Starts the layer again, so TearDown finds it running as after SetUp.
    ASSERT_TRUE(gamesup_init());
    EXPECT_EQ(mm_locks(), before_start + 1);
}

TEST_F(hull_files, a_failing_registration_fails_the_start_and_the_shutdown_undoes_only_its_own)
{
    // SetUp has already started the layer; it is stopped here to measure the lock count without
    // it.
    gamesup_shutdown();
    const int unlocked = mm_locks();
    // Registering the loader in advance makes the layer's own registration fail.
    ASSERT_TRUE(engine_api_table.mm_register_loader(kdop_get_loader()));
    capture_log_t log;
    EXPECT_FALSE(gamesup_init());
    // The failed start keeps its memory manager lock until the shutdown below gives it back.
    EXPECT_EQ(mm_locks(), unlocked + 1);
    gamesup_shutdown();
    EXPECT_EQ(mm_locks(), unlocked);
    EXPECT_TRUE(kdop_get_loader()->is_registered) << "registered by the test, not by the layer";
    // Has to come before the next start, which would otherwise fail on the same registration.
    EXPECT_TRUE(engine_api_table.mm_unregister_loader(kdop_get_loader()));
    ASSERT_TRUE(gamesup_init());
    EXPECT_FALSE(gamesup_init()) << "a second start while on";
    // The refused second start must not add a lock of its own.
    EXPECT_EQ(mm_locks(), unlocked + 1);
}

}  // namespace
}  // namespace zelvo
