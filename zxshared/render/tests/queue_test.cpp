// Render queues against the recording context: choosing a proto's queue and the errors that
// refuse it, references and flags, the calls of each pass, the packet items held while a
// proto is drawn, queue tables, render paths and shader options.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zxcore/units/unit_system.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/tests/effect_context.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/gfx_path.h"
#include "zxshared/render/material.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/r_shader.h"
#include "zxshared/render/tests/render_world.h"
#include "zxshared/resource/loaded_resource.h"

namespace zelvo {
namespace {

using test::test_context;

// One pass's calls for a proto drawn with the draw value 77.
const std::vector<std::string> ONE_PASS = {
    "begin_statechange",        "pre_parametrize",           "vertex_shader /fx/base.vp", "vertex_state_parametrize",
    "fragment_shader /fx/base.fp", "fragment_state_parametrize", "render_state /fx/base.rs", "render_state_parametrize",
    "texture_state_parametrize", "end_statechange",           "draw 77",
};

// Each test starts with a one-pass effect "qe", a queue assigned to it and a loaded material that
// names it. A proto with that material therefore reaches the queue by way of material and effect.
class queues : public render_world {
protected:
    void SetUp() override
    {
        render_world::SetUp();
        effect = make_effect("qe", 1);
        ASSERT_NE(effect, nullptr);
        queue = gfx_queue_alloc();
        // The effect only points to the queue. The fixture owns it and must take this pointer back
        // before freeing the queue.
        effect->queue = queue;
        write("/m/a.mat", "material : \"qe\" { }");
        material = get_material("/m/a.mat");
        ASSERT_TRUE(material);
    }
    void TearDown() override
    {
        // The order counts: the flush gives back references a stopped test left in the queue, the
        // effect forgets the queue before it is freed, and the material goes while the world it
        // was loaded in still stands. The null checks cover a SetUp() that stopped early.
        if (queue) gfx_queue_flush(queue);
        if (effect) effect->queue = nullptr;
        gfx_queue_free(queue);
        material.reset();
        render_world::TearDown();
    }

    effect_u* effect = nullptr;
    r_queue_t* queue = nullptr;
    resource_tie_t<material_u> material;
};

TEST_F(queues, each_queuing_error_is_logged_once_per_proto_and_the_proto_is_not_queued)
{
    write("/m/noeffect.mat", "material : \"none\" { }");
    // Made like the fixture's effect but never given a queue, so the material below gets an effect
    // and fails only at the next check.
    make_effect("noqueue", 1);
    write("/m/noqueue.mat", "material : \"noqueue\" { }");
    capture_log_t quiet;
    resource_tie_t<material_u> no_effect = get_material("/m/noeffect.mat");
    resource_tie_t<material_u> no_queue = get_material("/m/noqueue.mat");
    // Created without a file; its effect is put in by hand below.
    resource_tie_t<material_u> dead = create_material("/m/dead.mat");
    ASSERT_TRUE(no_effect && no_queue && dead);
    // A dead effect: destroyed, still referenced by the material.
    auto* dead_effect = static_cast<effect_u*>(
        unit_system_t::create_unit(host_api::get_engine_usystem(), queue_effect_u::unit_descriptor));
    ASSERT_NE(dead_effect, nullptr);
    // This reference keeps the object readable after destroy(). It is given a queue as well, so
    // that the refusal can only come from its being dead and not from a missing queue.
    dead_effect->add_ref();
    dead_effect->queue = queue;
    dead_effect->destroy();
    // A plain pointer store that takes no reference for the material; it has to be undone by hand
    // at the end of the test.
    static_cast<material_t*>(dead.get_item()->data)->effect = dead_effect;
    // A file of another kind, whose bytes read as a material would give garbage pointers.
    write("/m/picture.bin", std::string(512, 'A'));
    c_item_t* picture = host_api::_mm_obtain_resource(3, "/m/picture.bin", nullptr, 0);
    ASSERT_NE(picture, nullptr);

    // Each row breaks one thing and leaves the rest in order: the row without parameter packets,
    // for example, uses the fixture's good material.
    const struct {
        const char* what;
        c_item_t* material;
        bool has_packets;
        const char* message;
    } cases[] = {
        {"no material", nullptr, true, "[gfx] The proto misses material."},
        {"no parameter packets", material.get_item(), false, "[gfx] The proto misses parameter packets."},
        {"no effect", no_effect.get_item(), true, "[gfx] The proto has no effect assigned."},
        {"a dead effect", dead.get_item(), true, "[gfx] The proto has no effect assigned."},
        {"no queue", no_queue.get_item(), true, "[gfx] The proto has effect without a rendering queue."},
        {"not a material", picture, true, "[gfx] The proto's material '/m/picture.bin' is not a material."},
    };
    for (const auto& c : cases) {
        // A fresh proto for each row, because the report is made once per proto and a used one
        // would stay silent.
        r_proto_t* proto = new_proto(c.material, c.has_packets);
        capture_log_t log;
        gfx_queue_proto(proto);
        // The same faulty proto again: it is refused once more, but the log must still hold
        // exactly one message.
        gfx_queue_proto(proto);
        EXPECT_EQ(messages(log), std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(queue->count, 0u) << c.what;
        // Only the creator's reference is left, so a refused proto leaves nothing for a flush to
        // release.
        EXPECT_EQ(proto->ref_count, 1u) << c.what;
        EXPECT_FALSE(proto->flags & R_PROTO_QUEUED) << c.what;
        proto->release();
    }
    capture_log_t log;
    // A null proto has no place to remember that it was reported, so two calls give two messages.
    gfx_queue_proto(nullptr);
    gfx_queue_proto(nullptr);
    EXPECT_EQ(messages(log), (std::vector<std::string>(2, "[gfx] Attempt to queue NULL proto.")));

    // The pointer is cleared before the last reference goes; otherwise the material would be torn
    // down later with a pointer to a released effect.
    static_cast<material_t*>(dead.get_item()->data)->effect = nullptr;
    dead_effect->release_ref();
}

TEST_F(queues, a_proto_in_two_queues_holds_two_references_and_one_flush_clears_its_flag)
{
    r_proto_t* proto = new_proto(material.get_item());
    gfx_queue_proto(proto);
    ASSERT_EQ(queue->count, 1u);
    EXPECT_EQ(queue->data[0], proto);
    r_queue_t* other = gfx_queue_alloc();
    // Inserts directly into a given queue, without going through the material. The count is now 1
    // for the creator and 1 for each queue, 3 in all.
    gfx_queue_insert(other, proto);
    EXPECT_EQ(proto->ref_count, 3u);
    EXPECT_TRUE(proto->flags & R_PROTO_QUEUED);

    // The flag is a single bit and does not count queues: one flush clears it and returns one
    // reference, 3 to 2, while the other queue still holds the proto. A clear flag therefore does
    // not prove that a proto is in no queue.
    gfx_queue_flush(other);
    EXPECT_FALSE(proto->flags & R_PROTO_QUEUED) << "although it still sits in the effect's queue";
    EXPECT_EQ(proto->ref_count, 2u);
    EXPECT_EQ(other->count, 0u);
    EXPECT_EQ(other->capacity, 2u) << "the storage stays";
    gfx_queue_free(other);

    // From here the pointer stays valid only because the queue holds the last reference; the flush
    // below ends the proto's life, and it must not be read afterwards.
    proto->release();
    EXPECT_EQ(proto->ref_count, 1u) << "the queue keeps it";
    gfx_queue_flush(queue);
    EXPECT_EQ(queue->count, 0u);
}

TEST_F(queues, a_queue_grows_by_twice_plus_two_and_keeps_its_storage)
{
    r_proto_t* proto = new_proto(material.get_item());
    std::vector<unsigned> capacities;
    // The same proto goes in seven times: duplicates are kept and each takes a reference, so the
    // count ends at 1 + 7 = 8. The capacity grows when the queue is full, at inserts 1, 3 and 7: 0
    // * 2 + 2 = 2, 2 * 2 + 2 = 6, 6 * 2 + 2 = 14.
    for (int i = 0; i < 7; ++i) {
        gfx_queue_insert(queue, proto);
        capacities.push_back(queue->capacity);
    }
    EXPECT_EQ(capacities, (std::vector<unsigned>{2, 2, 6, 6, 6, 6, 14}));
    EXPECT_EQ(proto->ref_count, 8u);
    EXPECT_EQ(gfx_queue_proto_array(queue), &queue->get_array());
    // Gives back one reference per entry, 8 down to 1, and keeps room for 14 protos, so refilling
    // the queue to that size needs no growth.
    gfx_queue_flush(queue);
    EXPECT_EQ(queue->capacity, 14u);
    EXPECT_EQ(proto->ref_count, 1u);
    proto->release();
}

TEST_F(queues, rendering_runs_each_pass_in_order_and_a_second_render_draws_again)
{
    effect_u* two = make_effect("two", 2);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->passes.count, 2u);
    // The second effect shares the fixture's queue; TearDown() knows nothing of this pointer, so
    // the test clears it itself.
    two->queue = queue;
    write("/m/two.mat", "material : \"two\" { }");
    resource_tie_t<material_u> two_passes = get_material("/m/two.mat");
    r_proto_t* proto = new_proto(two_passes.get_item());
    proto->draw_value = 77;

    // Drops whatever was recorded while the effects and materials were set up; only the calls of
    // the render count.
    clear_calls();
    gfx_queue_render(test_context(), queue);
    EXPECT_TRUE(calls().empty()) << "an empty queue draws nothing";

    gfx_queue_proto(proto);
    std::vector<std::string> expected = ONE_PASS;
    // For two passes the whole list is expected twice, one after the other: each pass sets its own
    // state and draws before the next begins.
    expected.insert(expected.end(), ONE_PASS.begin(), ONE_PASS.end());
    {
        capture_log_t quiet;  // the plain "/fx/base.rs" is no render state to the context
        gfx_queue_render(test_context(), queue);
        EXPECT_EQ(calls(), expected);
        clear_calls();
        // Nothing is queued again in between. Rendering does not consume the queue; only a flush
        // empties it.
        gfx_queue_render(test_context(), queue);
        EXPECT_EQ(calls(), expected);
    }
    EXPECT_EQ(queue->count, 1u) << "rendering keeps the protos";
    EXPECT_EQ(proto->ref_count, 2u);
    const c_item_t* item = two_passes.get_item();
    EXPECT_EQ(item->fix_count, 0u) << "the material's access is given back";
    gfx_queue_flush(queue);
    proto->release();
    // Without this the effect would keep pointing to the queue that TearDown() frees.
    two->queue = nullptr;
}

TEST_F(queues, a_material_that_cannot_be_loaded_is_skipped_and_one_without_effect_draws_nothing)
{
    // Lacks the colon that the good materials have after the first word. The item can still be
    // obtained, but its load fails, which shows only when the render asks for the data.
    write("/m/broken.mat", "material \"qe\" { }");
    c_item_t* broken = host_api::_mm_obtain_resource(1, "/m/broken.mat", &material_u::unit_descriptor, 0);
    ASSERT_NE(broken, nullptr);
    write("/m/picture.bin", std::string(512, 'A'));
    c_item_t* picture = host_api::_mm_obtain_resource(3, "/m/picture.bin", nullptr, 0);
    ASSERT_NE(picture, nullptr);
    capture_log_t quiet;
    // A proper material whose effect stays null: it can be accessed, but there are no passes to
    // run.
    resource_tie_t<material_u> no_effect = create_material("/m/empty.mat");
    r_proto_t* first = new_proto(broken);
    r_proto_t* second = new_proto(no_effect.get_item());
    r_proto_t* third = new_proto(nullptr);
    r_proto_t* fourth = new_proto(picture);
    r_proto_t* drawn = new_proto(material.get_item());
    drawn->draw_value = 77;
    // Inserted directly, because gfx_queue_proto() would refuse the protos without material or
    // effect and the one with the picture. The render has to cope with entries that never passed
    // those checks.
    for (r_proto_t* proto : {first, second, third, fourth, drawn}) gfx_queue_insert(queue, proto);
    clear_calls();
    capture_log_t log;
    // Two renders in a row, so that a message repeated per frame would show. One pass makes 11
    // calls and one proto of five is drawn, which gives 22.
    gfx_queue_render(test_context(), queue);
    gfx_queue_render(test_context(), queue);
    EXPECT_EQ(calls().size(), 2 * ONE_PASS.size()) << "only the last proto has a material with an effect";
    // A failed load must not leave a fix behind, or the item would stay pinned for good.
    EXPECT_EQ(broken->fix_count, 0u);
    EXPECT_FALSE(broken->is_resident());
    const std::vector<std::string> errors = messages(log);
    // Counts this one text only, as the log may hold other messages, such as those about the
    // broken material. Two renders, one report.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "[gfx] The proto's material '/m/picture.bin' is not a material."),
              1)
        << "once in the proto's life";
    gfx_queue_flush(queue);
    for (r_proto_t* proto : {first, second, third, fourth, drawn}) proto->release();
}

TEST_F(queues, the_packet_items_are_fixed_while_a_proto_is_drawn)
{
    write("/p/v0.bin", "vertices");
    write("/p/i.bin", "indices");
    // Loaded beforehand, unlike the index item, so the lock meets one item with data and one it
    // has to load first.
    c_item_t* v0 = obtain_loaded_resource("/p/v0.bin", nullptr, 0);
    // No such file was written. The item exists all the same and can be put in a packet; only its
    // load fails.
    c_item_t* missing = host_api::_mm_obtain_resource(1, "/p/missing.bin", nullptr, 0);
    c_item_t* indices = host_api::_mm_obtain_resource(1, "/p/i.bin", nullptr, 0);  // loaded by the lock
    ASSERT_TRUE(v0 && missing && indices);
    // The test's own references, one per item, keep the three alive whatever the packets do; they
    // are given back on the last line.
    for (c_item_t* item : {v0, missing, indices}) item->add_ref();
    r_packet_t* packets[3];
    c_item_t* items[3] = {v0, missing, indices};
    for (int i = 0; i < 3; ++i) {
        packets[i] = host_api::gfx_alloc_packet();
        // The word carries the item's address as a plain integer, so storing it takes no
        // reference. The lock finds the item to fix through it.
        packets[i]->host_word = reinterpret_cast<uintptr_t>(items[i]);
    }
    r_proto_t* proto = new_proto(material.get_item());
    // The proto adds its own reference to each packet, and the creator's stays with the test until
    // the loop at the end.
    proto->set_vpacket(0, packets[0]);
    proto->set_vpacket(1, packets[1]);
    proto->set_ipacket(packets[2]);

    capture_log_t quiet;
    // Each item that loads is fixed once; the unlock has to pass over the one that failed, or its
    // count of 0 would be lowered below zero.
    shd_lock_proto(proto);
    EXPECT_EQ(v0->fix_count, 1u);
    EXPECT_EQ(missing->fix_count, 0u) << "a packet item that cannot be loaded is left";
    EXPECT_EQ(indices->fix_count, 1u);
    EXPECT_TRUE(indices->is_resident());
    shd_unlock_proto(proto);
    EXPECT_EQ(v0->fix_count, 0u);
    EXPECT_EQ(missing->fix_count, 0u);
    EXPECT_EQ(indices->fix_count, 0u);
    EXPECT_TRUE(v0->flags & C_ITEM_IN_LRU) << "unfixed, it waits in the LRU";

    gfx_queue_insert(queue, proto);
    gfx_queue_render(test_context(), queue);
    // The counts as seen during the draw, in the order vertex 0, vertex 1, index. There is one
    // inner list because one proto was drawn with one pass; 1, 0, 1 shows that the lock spans the
    // draw itself.
    EXPECT_EQ(seen_packet_fixes(), (std::vector<std::vector<int>>{{1, 0, 1}}));
    EXPECT_EQ(v0->fix_count + indices->fix_count, 0u);

    gfx_queue_flush(queue);
    proto->release();
    for (int i = 0; i < 3; ++i) {
        // The word is cleared before the release, so the packet goes back without the address of
        // an item whose reference the test gives up separately.
        packets[i]->host_word = 0;
        packets[i]->release();
    }
    for (c_item_t* item : {v0, missing, indices}) item->release();
}

TEST_F(queues, tables_register_find_and_unregister_queues)
{
    r_queue_t* other = gfx_queue_alloc();
    {
        capture_log_t log;
        // Without a table argument all tables are searched; here there is none.
        EXPECT_EQ(gfx_queue_get("solid"), nullptr);
        EXPECT_EQ(messages(log), std::vector<std::string>{"Missing queue !"}) << "no table exists";
    }
    queue_table_t* table = gfx_table_alloc("scene");
    queue_table_t* ui = gfx_table_alloc("ui");
    ASSERT_TRUE(table && ui);
    EXPECT_EQ(gfx_table_get("scene"), table);
    // Names are compared with regard to case.
    EXPECT_EQ(gfx_table_get("Scene"), nullptr);
    EXPECT_TRUE(gfx_queue_register(table, queue, "solid", 1));
    EXPECT_TRUE(gfx_queue_register(table, other, "alpha", 2));
    // A queue may stand in a table more than once; each registration is an entry of its own, with
    // its own name and value.
    EXPECT_TRUE(gfx_queue_register(table, queue, "again", 3));
    EXPECT_TRUE(gfx_queue_register(ui, other, "ui", 0));
    EXPECT_EQ(gfx_queue_get("alpha", table), other);
    EXPECT_EQ(gfx_queue_get("ui"), other) << "the search goes on through the tables";
    // With a table given, the search stays inside it, although "ui" exists in the other one.
    EXPECT_EQ(gfx_queue_get("ui", table), nullptr);

    // Rendering and clearing go in registration order.
    r_proto_t* proto = new_proto(material.get_item());
    proto->draw_value = 77;
    gfx_queue_insert(queue, proto);
    clear_calls();
    // Runs through solid, alpha and again. The first and the last are the same queue with one
    // proto, alpha is empty: 11 + 0 + 11 = 22 calls.
    gfx_table_render(table, test_context());
    EXPECT_EQ(calls().size(), 2 * ONE_PASS.size()) << "the queue registered twice draws twice";
    // The queue is reached twice here too; the second time it is empty already, so the proto's
    // reference is given back only once.
    gfx_table_clear(table);
    EXPECT_EQ(queue->count, 0u);
    proto->release();

    // Removes by queue and not by name, so solid and again both go. The entry left moves up to
    // index 0 and keeps its name and value.
    EXPECT_TRUE(gfx_queue_unregister(table, queue));
    ASSERT_EQ(table->count, 1u) << "both registrations of the queue go";
    EXPECT_STREQ(table->entries[0]->name, "alpha");
    EXPECT_EQ(table->entries[0]->value, 2);
    EXPECT_TRUE(gfx_queue_unregister(table, other));
    EXPECT_EQ(table->count, 0u);
    EXPECT_EQ(gfx_queue_get("alpha", table), nullptr);

    gfx_table_free(table);
    EXPECT_EQ(gfx_table_get("scene"), nullptr) << "a freed table leaves the list";
    EXPECT_EQ(gfx_table_get("ui"), ui);
    // The table goes before the queue it still lists. Freeing a table does not free its queues, so
    // the other queue is freed separately, exactly once.
    gfx_table_free(ui);
    gfx_queue_free(other);
}

TEST_F(queues, a_fifth_table_and_a_thirty_third_registration_are_refused)
{
    std::vector<queue_table_t*> tables;
    // Fills all four places. The limit can only be tested like this if earlier tests left no table
    // behind, which is why each test frees its own.
    for (const char* name : {"a", "b", "c", "d"}) tables.push_back(gfx_table_alloc(name));
    for (queue_table_t* table : tables) ASSERT_NE(table, nullptr);
    {
        capture_log_t log;
        EXPECT_EQ(gfx_table_alloc("e"), nullptr);
        EXPECT_EQ(messages(log), std::vector<std::string>{"[gfx] The queue table 'e' is refused: 4 tables exist already."});
    }
    // Makes one place free; tables[1] must not be used after this.
    gfx_table_free(tables[1]);
    queue_table_t* again = gfx_table_alloc("e");
    EXPECT_NE(again, nullptr) << "a freed table makes room";
    EXPECT_EQ(gfx_table_get("e"), again);

    // Static and built once, so the c_str() pointers handed to the table stay valid for as long as
    // the table exists, whether or not it copies them.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int i = 0; i < 33; ++i) list.push_back("q" + std::to_string(i));
        return list;
    }();
    // One queue under 32 names is enough, since the limit counts registrations and not different
    // queues.
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(gfx_queue_register(tables[0], queue, names[i].c_str(), i));
    {
        capture_log_t log;
        EXPECT_FALSE(gfx_queue_register(tables[0], queue, names[32].c_str(), 32));
        EXPECT_EQ(messages(log),
                  std::vector<std::string>{"[gfx] The queue 'q32' is refused: the table 'a' holds 32 queues already."});
    }
    EXPECT_EQ(tables[0]->count, 32u);
    // The last name admitted is found, so the refused registration has not overwritten the end of
    // the table.
    EXPECT_EQ(gfx_queue_get("q31"), queue);
    // The table in the place of tables[1] is the later one, "e". All go before TearDown() frees
    // the queue that tables[0] lists 32 times.
    for (queue_table_t* table : {tables[0], tables[2], tables[3], again}) gfx_table_free(table);
    EXPECT_EQ(gfx_table_get("a"), nullptr);
}

TEST(render_paths, descriptions_and_answers_by_path)
{
    // Paths are given as plain numbers so that values outside the known ones can be tried: 0, 23
    // and -1 all get the unknown description and count as fixed in all three respects, the same
    // answers as for GL1X.
    const struct {
        int path;
        const char* description;
        bool vertex, fog, texture;
    } cases[] = {
        {0, "<unknown path>", true, true, true},  {1, "GL1X", true, true, true},
        {2, "GL2X", false, false, false},         {4, "ARB2 (fvp)", true, true, false},
        {8, "NV2X", false, true, false},          {14, "R2XX", false, true, true},
        {20, "D3D8.X (SM10)", false, false, true}, {22, "D3D9.X (SM30)", false, false, true},
        {23, "<unknown path>", true, true, true}, {-1, "<unknown path>", true, true, true},
    };
    for (const auto& c : cases) {
        const gfx_path_t path = gfx_path_t(c.path);
        EXPECT_STREQ(shd_path_description(path), c.description) << c.path;
        EXPECT_EQ(shd_uses_fixed_vertex_processing(path), c.vertex) << c.path;
        EXPECT_EQ(shd_uses_fixed_fog_processing(path), c.fog) << c.path;
        EXPECT_EQ(shd_uses_fixed_path_texture_enables(path), c.texture) << c.path;
    }
}

TEST(shader_options, an_option_is_found_by_name_and_an_unknown_one_is_reported)
{
    // Built from the back, because each option needs the address of the next. The finished chain
    // is lights 4, passes 3, passes 9, and a search stops at the first match, so the 9 is never
    // returned.
    r_shader_option_t second = {"passes", 3, nullptr};
    r_shader_option_t first = {"lights", 4, &second};
    r_shader_option_t shadowed = {"passes", 9, nullptr};
    second.next = &shadowed;
    const r_shader_t shader = {"water", &first};
    capture_log_t log;
    EXPECT_EQ(shd_get_option(&shader, "passes"), 3u) << "the first of that name";
    EXPECT_EQ(shd_get_option(&shader, "lights"), 4u);
    EXPECT_EQ(shd_get_option(nullptr, "lights"), 0u);
    EXPECT_EQ(log.count(), 0u) << "a null shader answers 0 without a word";
    // An unknown name answers 0 as well, so the value alone does not tell it from a null shader or
    // from an option set to 0; only the log does.
    EXPECT_EQ(shd_get_option(&shader, "fog"), 0u);
    EXPECT_TRUE(log.contains("[gfx] unknown shader option 'fog' in shader 'water'", message_t::TYPE_ERROR));
}

}  // namespace
}  // namespace zelvo
