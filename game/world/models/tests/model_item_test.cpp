// The model item: its record, distance class, model cycling, turning, copying, its node
// and the item matrices.
#include <cmath>
#include <cstring>

#include "game/management/resource_server_unit.h"
#include "game/world/models/model_segment.h"
#include "game/world/models/tests/model_world.h"
#include "game/world/network/node_item.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/testing/memory_file.h"

namespace zelvo {
namespace {

// Used for values that pass through sine and cosine; values that are only stored, copied or added
// are compared exactly instead.
constexpr float EPS = 1e-4f;

void expect_near(const vec3_t& got, const vec3_t& want)
{
    EXPECT_NEAR(got.x, want.x, EPS);
    EXPECT_NEAR(got.y, want.y, EPS);
    EXPECT_NEAR(got.z, want.z, EPS);
}

// Copies the bytes out because a field's offset need not be aligned for T. There is no bounds
// check, so the size has to be asserted before the first read.
template <class T>
T at(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The caller receives one reference with the owned flag set and must drop it with
// unit_base_t::release_owned. The item is not entered in world->items, unlike one from add_model.
model_item_u* new_model_item()
{
    auto* item = static_cast<model_item_u*>(model_item_u::create_instance(unit_system_t::get_default()));
    item->add_ref();
    item->set_owned(true);
    return item;
}

class model_item : public model_world {
protected:
    void TearDown() override
    {
        // Loose items are not in the world's list, so the fixture releases them itself. This comes
        // before the base teardown because some of them hold nodes of the world.
        for (model_item_u* item : loose_) unit_base_t::release_owned(item);
        model_world::TearDown();
    }
    model_item_u* loose()
    {
        loose_.push_back(new_model_item());
        return loose_.back();
    }
    std::vector<model_item_u*> loose_;
};

TEST_F(model_item, the_record_holds_36_bytes_after_the_common_part_and_loads_back)
{
    // This first node takes index 0, so the item's own node is saved as 1 and cannot be mistaken
    // for a field left at zero.
    add_node(vec3_t(0, 0, 0), vec3_t(1, 0, 0));
    model_item_u* item = add_model(vec3_t(5, 1, 2), 2);
    item->look = 3;
    item->rotation = vec3_t(10, -90, 0.5f);
    item->scale = vec3_t(2, 1, 0.25f);
    memory_file_t out;
    ASSERT_TRUE(item->save(&out));
    memory_file_t common;
    ASSERT_TRUE(item->kdop_item_u::save(&common));
    // Four bytes of item type come first, then the common part. The 36 are three 4-byte integers
    // (model, look, node index) and six floats (rotation, scale): 12 + 24.
    ASSERT_EQ(out.bytes.size(), 4 + common.bytes.size() + 36);
    EXPECT_EQ(at<uint32_t>(out.bytes, 0), uint32_t(ITEM_TYPE_MODEL));
    const size_t base = 4 + common.bytes.size();
    const struct {
        size_t offset;
        float value;
    } floats[] = {{12, 10}, {16, -90}, {20, 0.5f}, {24, 2}, {28, 1}, {32, 0.25f}};
    EXPECT_EQ(at<uint32_t>(out.bytes, base + 0), 2u);
    EXPECT_EQ(at<uint32_t>(out.bytes, base + 4), 3u);
    EXPECT_EQ(at<int32_t>(out.bytes, base + 8), 1) << "the node's save index";
    for (const auto& f : floats) EXPECT_EQ(at<float>(out.bytes, base + f.offset), f.value) << f.offset;

    memory_file_t in;
    // load() expects the type word to be consumed already, so the copy starts at byte 4. Offsets
    // into this buffer are therefore 4 smaller than those into out.bytes.
    in.bytes.assign(out.bytes.begin() + 4, out.bytes.end());
    model_item_u* back = loose();
    ASSERT_TRUE(back->load(&in, 0));
    EXPECT_EQ(back->model, 2u);
    EXPECT_EQ(back->look, 3u);
    EXPECT_EQ(back->get_node(7), item->get_node(0)) << "the node whatever the index";
    EXPECT_EQ(back->rotation, item->rotation);
    EXPECT_EQ(back->scale, item->scale);
    memory_file_t again;
    ASSERT_TRUE(back->save(&again));
    EXPECT_EQ(again.bytes, out.bytes);

    // Node index -1: no node.
    std::vector<uint8_t> none = in.bytes;
    const int32_t minus_one = -1;
    std::memcpy(none.data() + common.bytes.size() + 8, &minus_one, 4);
    memory_file_t without;
    without.bytes = none;
    model_item_u* lone = loose();
    ASSERT_TRUE(lone->load(&without, 0));
    EXPECT_EQ(lone->get_node(0), nullptr);

    // An empty slot gets a new node; an index past the array fails naming it.
    world->nodes.append(nullptr);
    // The map has two nodes, at 0 and 1, and the null appended above makes slot 2 valid but empty.
    // Loading must put a node there, so that a later item naming the same index can share it.
    const int32_t empty_slot = 2;
    std::memcpy(none.data() + common.bytes.size() + 8, &empty_slot, 4);
    memory_file_t into_empty;
    into_empty.bytes = none;
    model_item_u* filling = loose();
    ASSERT_TRUE(filling->load(&into_empty, 0));
    ASSERT_NE(world->nodes.data[2], nullptr);
    EXPECT_EQ(filling->get_node(0), world->nodes.data[2]);
    memory_file_t past;
    past.bytes = in.bytes;
    log.clear();
    // The second argument shifts the stored node index: 1 with a base of 100 lies outside the
    // array of 3, while a base of 0 above left the index as saved.
    EXPECT_FALSE(loose()->load(&past, 100));
    EXPECT_TRUE(log.contains("lies past the 3 nodes of the map"));

    // A record cut inside the last float stores 0 there and answers false; the fields
    // before keep what was read.
    memory_file_t cut;
    // Two of the last float's four bytes remain. The expected 0 shows that the half-read value is
    // not kept, and that the saved 0.25 does not survive either.
    cut.bytes.assign(in.bytes.begin(), in.bytes.end() - 2);
    model_item_u* partial = loose();
    EXPECT_FALSE(partial->load(&cut, 0));
    EXPECT_EQ(partial->scale.z, 0.0f);
    EXPECT_EQ(partial->scale.y, 1.0f);
    EXPECT_EQ(partial->model, 2u);
}

TEST_F(model_item, distance_class_from_the_byte_or_the_list_entry)
{
    // A nonzero byte on the item wins and counts from one, so 3 gives class 2 and 1 gives class 0,
    // even for model 7, which is outside the list. A zero byte defers to the list entry: model 1
    // gives 3, and an index outside the list gives 0.
    data()->models[1].value = 3;
    const struct {
        uint32_t model;
        uint8_t lod_class;
        uint32_t expected;
    } cases[] = {{1, 0, 3}, {1, 3, 2}, {1, 1, 0}, {0, 0, 0}, {7, 0, 0}, {7, 2, 1}};
    for (const auto& c : cases) {
        model_item_u* item = loose();
        item->model = c.model;
        item->lod_class = c.lod_class;
        EXPECT_EQ(item->get_lod_class(), c.expected) << c.model << " " << int(c.lod_class);
    }
    // An index outside the list is reported once for it.
    model_item_u* outside = loose();
    outside->model = 9;
    log.clear();
    outside->get_lod_class();
    outside->get_lod_class();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("model 9 is not in the world's model list of 3 models"));
}

TEST_F(model_item, cycling_over_the_model_list)
{
    // The result tells whether the step wrapped: 2 when going forward from the last entry lands on
    // 0, 0 when going back from the first lands on the last, and 1 for a plain step. An empty list
    // also answers 1 and leaves the index alone.
    const struct {
        uint32_t from;
        bool forward;
        uint32_t model;
        int32_t result;
    } cases[] = {{2, true, 0, 2}, {0, false, 2, 0}, {0, true, 1, 1}, {2, false, 1, 1}, {1, true, 2, 1}};
    for (const auto& c : cases) {
        model_item_u* item = loose();
        item->model = c.from;
        EXPECT_EQ(item->cycle_model(c.forward), c.result) << c.from << " " << c.forward;
        EXPECT_EQ(item->model, c.model);
    }
    // This is the array allocated in model_world::SetUp. The pointer and the count are cleared
    // with it so that nothing later walks or frees it again.
    delete[] data()->models.data;
    data()->models.data = nullptr;
    data()->models.count = 0;
    model_item_u* item = loose();
    item->model = 4;
    EXPECT_EQ(item->cycle_model(true), 1) << "an empty list";
    EXPECT_EQ(item->model, 4u);
}

TEST_F(model_item, turning_copying_and_attaching)
{
    model_item_u* item = add_model(vec3_t(0, 0, 0));
    item->rotation = vec3_t(350, 0, 0);
    // 350 + 10 stays 360 instead of becoming 0, and -5 does not become 355.
    item->rotate_by(vec3_t(10, 0, -5), nullptr);
    EXPECT_EQ(item->rotation, vec3_t(360, 0, -5)) << "added exactly, not wrapped";

    item->model = 1;
    item->look = 2;
    item->scale = vec3_t(2, 3, 4);
    item->item_flags = 0x55;
    item->lod_class = 2;
    model_item_u* copy = add_model(vec3_t(9, 0, 0));
    node_item_u* own = copy->get_node(0);
    copy->copy_properties(item);
    EXPECT_EQ(copy->model, 1u);
    EXPECT_EQ(copy->look, 2u);
    EXPECT_EQ(copy->rotation, item->rotation);
    EXPECT_EQ(copy->scale, vec3_t(2, 3, 4));
    EXPECT_EQ(copy->item_flags, 0x55u);
    EXPECT_EQ(copy->lod_class, 2u);
    EXPECT_EQ(copy->get_node(0), own) << "the node stays";
    // A null source is accepted and changes nothing.
    copy->copy_properties(nullptr);
    EXPECT_EQ(copy->model, 1u);

    node_item_u* node = add_node(vec3_t(1, 2, 3), vec3_t(1, 0, 0));
    model_item_u* fresh = loose();
    // A model item stands on one node: the second argument is ignored, and the first becomes a
    // start node whose forward edge is the item.
    fresh->set_nodes(node, own);
    EXPECT_EQ(fresh->get_node(0), node);
    EXPECT_TRUE(node->node_flags & NODE_FLAG_START);
    EXPECT_EQ(node->forward_edge.get(), fresh);
    EXPECT_EQ(fresh->get_node_count(), 1u);
    EXPECT_STREQ(fresh->get_type_name(), "Model");
}

TEST_F(model_item, matrices_scale_then_turn_then_move_to_the_node)
{
    model_item_u* item = add_model(vec3_t(10, 0, 0));
    item->scale = vec3_t(2, 1, 1);
    item->rotation = vec3_t(0, 90, 0);
    mat4_t point, normal;
    // sqrt(4 + 1 + 1) = 2.449. The length is never below the largest scale component, here 2, so a
    // radius multiplied by it still covers the scaled model, with some slack.
    EXPECT_NEAR(model_item_matrices(&point, &normal, *item), std::sqrt(6.0f), EPS) << "the scale's length";
    vec3_t p(1, 0, 0), n(1, 0, 0), moved, turned;
    _mult_point_matrix_fast(&moved, &p, point, 1, sizeof(vec3_t), sizeof(vec3_t));
    _mult_normal_matrix_fast(&turned, &n, normal, 1, sizeof(vec3_t), sizeof(vec3_t));
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and moved to (10, 0, -2). Turning
    // before scaling would give (10, 0, -1), so this point tells the two orders apart. The normal
    // takes neither scale nor move.
    expect_near(moved, vec3_t(10, 0, -2));
    expect_near(turned, vec3_t(0, 0, -1));
    EXPECT_NEAR(model_item_matrices(&point, nullptr, *item), 2.4494898f, EPS);
}

}  // namespace
}  // namespace zelvo
