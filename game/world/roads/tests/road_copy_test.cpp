// Copying a road's properties: from a masked template by its copy mask and changed groups,
// and from another road whole.
#include "game/world/roads/road_flags.h"
#include "game/world/roads/sign_item.h"
#include "game/world/roads/stamp_item.h"
#include "game/world/roads/tests/road_world.h"

namespace zelvo {
namespace {

// Checks which fields copy_properties moves from one road to another. A source whose item_state
// carries ITEM_STATE_MASKED acts as a template: the other bits of item_state pick fields and
// changed_groups picks groups of flags. Without that mark the source is copied whole, apart from
// its id. The tests fill a source with distinct values, copy it, and compare snapshots taken by
// fields_of. An expected snapshot starts from a new road or from the source and is then changed
// where the case says so, so a field copied by mistake fails just as a missing one does.
class road_copy : public road_world {
protected:
    road_item_u* new_road() { return add_road(); }

    // Every field distinct from a new road's and from each other.
    road_item_u* distinct_source()
    {
        road_item_u* source = add_road();
        source->road_type = 11;
        source->road_shader = 12;
        // The values are positional and follow the order of the members of road_side_t, so a
        // member inserted there shifts those after it. The right side holds 21 to 32 and the left
        // 41 to 52, which exposes a mix-up of sides as well as of fields.
        source->sides[0] = road_side_t{21, 22, 23, 24, 25, 26, 27, 28, 29.0f, 30, 31, 32};
        source->sides[1] = road_side_t{41, 42, 43, 44, 45, 46, 47, 48, 49.0f, 50, 51, 52};
        source->center_shader = 13;
        source->length = 14.0f;
        // Sets the bits of both the flag groups (0x90FFF) and the check boxes (0x0F762000), so a
        // check box that is wrongly copied shows up in the target.
        source->item_flags = 0x0FFF3FFF;
        source->lod_class = 5;
        source->road_id = 16;
        return source;
    }
};

// The state of a road as one comparable record.
struct road_fields_t {
    // Signs and stamps are not part of the record; the tests that concern them look at the lists
    // directly.
    uint32_t road_type, road_shader;
    road_side_t right, left;
    uint16_t center_shader;
    float length;
    uint32_t flags, lod_class, road_id;
};

road_fields_t fields_of(const road_item_u& road)
{
    // Positional too: the order here must match the members of road_fields_t.
    return road_fields_t{road.road_type, road.road_shader,        road.sides[0], road.sides[1],
                         road.center_shader, road.length, road.item_flags, road.lod_class,
                         road.road_id};
}

bool same_side(const road_side_t& a, const road_side_t& b)
{
    // Compares member by member, so a member added to road_side_t has to be added here or its
    // copying goes unchecked. The exact comparison of the float is fine because a copy does no
    // arithmetic.
    return a.railing == b.railing && a.railing_offset == b.railing_offset && a.model == b.model &&
           a.model_offset == b.model_offset && a.model_distance == b.model_distance &&
           a.terrain_shader == b.terrain_shader && a.quad_count == b.quad_count &&
           a.terrain_profile == b.terrain_profile && a.profile_coef == b.profile_coef &&
           a.vegetation == b.vegetation && a.sidewalk == b.sidewalk && a.height_offset == b.height_offset;
}

// Uses EXPECT throughout, so one run reports all the fields that differ; the caller's SCOPED_TRACE
// names the case.
void expect_same(const road_fields_t& actual, const road_fields_t& expected)
{
    EXPECT_EQ(actual.road_type, expected.road_type);
    EXPECT_EQ(actual.road_shader, expected.road_shader);
    EXPECT_TRUE(same_side(actual.right, expected.right)) << "right side";
    EXPECT_TRUE(same_side(actual.left, expected.left)) << "left side";
    EXPECT_EQ(actual.center_shader, expected.center_shader);
    EXPECT_EQ(actual.length, expected.length);
    EXPECT_EQ(actual.flags, expected.flags);
    EXPECT_EQ(actual.lod_class, expected.lod_class);
    EXPECT_EQ(actual.road_id, expected.road_id);
}

// Field bits run in member order: 0 and 1 for the road, twelve for the right side from bit 2,
// twelve for the left from bit 14. The left profile coefficient, the ninth member, is thus 14 + 8
// = 22, and the right height offset, the twelfth, is 2 + 11 = 13.
TEST_F(road_copy, a_template_copies_the_fields_of_its_mask_and_its_changed_groups)
{
    road_item_u* source = distinct_source();
    const road_fields_t fresh = fields_of(*new_road());
    const struct {
        const char* what;
        uint32_t mask;  // bit 31 added
        // A group counts when its bits are all set. 0x10004 holds one bit of 0x90000 and one of
        // 0xC, so it completes neither and no flag is copied.
        uint32_t changed_groups;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*expect)(road_fields_t* expected, const road_item_u& source);
    } cases[] = {
        {"nothing marked", 0, 0, [](road_fields_t*, const road_item_u&) {}},
        {"bit 13: the right height offset", 1u << 13, 0,
         [](road_fields_t* e, const road_item_u& s) { e->right.height_offset = s.sides[0].height_offset; }},
        {"bit 0: the road type", 1u << 0, 0,
         [](road_fields_t* e, const road_item_u& s) { e->road_type = s.road_type; }},
        {"bit 1: the road shader", 1u << 1, 0,
         [](road_fields_t* e, const road_item_u& s) { e->road_shader = s.road_shader; }},
        {"bits 2-13: the right side whole", 0x3FFCu, 0,
         [](road_fields_t* e, const road_item_u& s) { e->right = s.sides[0]; }},
        {"bits 14-25: the left side whole", 0x3FFC000u, 0,
         [](road_fields_t* e, const road_item_u& s) { e->left = s.sides[1]; }},
        {"bit 4: the right model", 1u << 4, 0,
         [](road_fields_t* e, const road_item_u& s) { e->right.model = s.sides[0].model; }},
        {"bit 22: the left profile coefficient", 1u << 22, 0,
         [](road_fields_t* e, const road_item_u& s) { e->left.profile_coef = s.sides[1].profile_coef; }},
        {"bit 26: the centre shader", 1u << 26, 0,
         [](road_fields_t* e, const road_item_u& s) { e->center_shader = s.center_shader; }},
        {"bit 27: the lod class", 1u << 27, 0,
         [](road_fields_t* e, const road_item_u& s) { e->lod_class = s.lod_class; }},
        {"the road kind group", 0, 0x90000,
         [](road_fields_t* e, const road_item_u& s) { e->flags = s.item_flags & 0x90000; }},
        {"the right noise power group", 0, 0xC,
         [](road_fields_t* e, const road_item_u& s) { e->flags = s.item_flags & 0xC; }},
        {"half a group is no group", 0, 0x10004, [](road_fields_t*, const road_item_u&) {}},
        {"every group", 0, 0x90FFF,
         [](road_fields_t* e, const road_item_u& s) { e->flags = s.item_flags & 0x90FFF; }},
        {"check boxes are never groups", 0, 0x0F762000, [](road_fields_t*, const road_item_u&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The mark is bit 31, so the value is put together unsigned and then cast to the signed
        // item_state.
        source->item_state = int32_t(ITEM_STATE_MASKED | c.mask);
        source->changed_groups = c.changed_groups;
        // A new target for each case, as fields copied by an earlier case would otherwise remain
        // in it.
        road_item_u* copy = new_road();
        copy->copy_properties(source);
        road_fields_t expected = fresh;
        // The group cases assign flags outright instead of merging them, which relies on a new
        // road having no flags set.
        c.expect(&expected, *source);
        expect_same(fields_of(*copy), expected);
    }
}

TEST_F(road_copy, a_template_keeps_the_targets_check_boxes_and_other_flags)
{
    road_item_u* source = distinct_source();
    source->item_state = int32_t(ITEM_STATE_MASKED);
    source->changed_groups = 0x90FFF;
    road_item_u* copy = new_road();
    // The source has its check boxes set, so this leaves the target with none of them: the
    // opposite of the source, and a copied box would show.
    copy->item_flags = ROAD_CHECK_BOXES & ~source->item_flags;
    copy->item_flags |= ROAD_IN_CITY_AREA;
    const uint32_t kept = copy->item_flags;
    copy->copy_properties(source);
    // Outside 0x90FFF the target's bits survive; inside it the source's bits replace them.
    EXPECT_EQ(copy->item_flags & ~0x90FFFu, kept & ~0x90FFFu);
    EXPECT_EQ(copy->item_flags & 0x90FFFu, source->item_flags & 0x90FFFu);
    EXPECT_EQ(ROAD_CHECK_BOXES, 0x0F762000u);
}

TEST_F(road_copy, another_road_copies_everything_but_the_id_with_fresh_signs_and_stamps)
{
    road_item_u* source = distinct_source();
    add_signs_and_stamps(source, 2, 1);
    road_item_u* copy = new_road();
    // Counts that differ from the source's tell replacing from appending: the copy must end with 2
    // signs and 1 stamp, not 3 and 4.
    add_signs_and_stamps(copy, 1, 3);  // dropped by the copy
    copy->copy_properties(source);
    road_fields_t expected = fields_of(*source);
    // The source's id 16 must not be duplicated, so the copy stays at ROAD_NO_ID.
    expected.road_id = ROAD_NO_ID;
    expect_same(fields_of(*copy), expected);

    // Fatal, because the loop below indexes the lists.
    ASSERT_EQ(copy->signs.count, 2u);
    ASSERT_EQ(copy->stamps.count, 1u);
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(copy->signs[i], source->signs[i]);
        EXPECT_TRUE(copy->signs[i]->is_owned());
        EXPECT_EQ(copy->signs[i]->model_index, source->signs[i]->model_index);
        EXPECT_EQ(copy->signs[i]->position, source->signs[i]->position);
        EXPECT_EQ(copy->signs[i]->board_bits, source->signs[i]->board_bits);
    }
    EXPECT_NE(copy->stamps[0], source->stamps[0]);
    EXPECT_EQ(copy->stamps[0]->column, source->stamps[0]->column);
    // Writing to the copies and reading the sources shows that the two roads share no sign or
    // stamp object.
    copy->signs[0]->model_index = 99;
    copy->stamps[0]->row = 99;
    EXPECT_EQ(source->signs[0]->model_index, 10u);
    EXPECT_EQ(source->stamps[0]->row, 0u);

    // Clearing the target's lists before reading the source would lose the signs here, since both
    // are the same road.
    copy->copy_properties(copy);
    EXPECT_EQ(copy->signs.count, 2u) << "a road copied onto itself keeps its signs";
}

TEST_F(road_copy, a_template_copies_no_signs_or_stamps)
{
    road_item_u* source = distinct_source();
    add_signs_and_stamps(source, 2, 2);
    // Sets the template mark and the rest of the mask bits, and even then the lists stay as they
    // were: the target keeps its own sign and gains no stamp.
    source->item_state = int32_t(0xFFFFFFFFu);
    road_item_u* copy = new_road();
    add_signs_and_stamps(copy, 1, 0);
    copy->copy_properties(source);
    EXPECT_EQ(copy->signs.count, 1u);
    EXPECT_EQ(copy->stamps.count, 0u);
}

TEST_F(road_copy, null_and_items_of_other_classes_copy_nothing)
{
    road_item_u* copy = new_road();
    const road_fields_t fresh = fields_of(*copy);
    copy->copy_properties(nullptr);
    expect_same(fields_of(*copy), fresh);
    // Carries the road's type number but is of another class, so the copy has to go by the class
    // and not by the number.
    test_item_u* other = add_item(ITEM_TYPE_ROAD, 2, 0xFFFF);
    copy->copy_properties(other);
    expect_same(fields_of(*copy), fresh);
}

}  // namespace
}  // namespace zelvo
