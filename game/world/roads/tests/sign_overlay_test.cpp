// Sign overlays: the overlay model and look each board shows, and where the overlay's
// object hangs.
#include "game/model/model_desc.h"
#include "game/world/items/hookup_map.h"
#include "game/world/roads/sign_overlay.h"
#include "game/world/roads/tests/sign_world.h"
#include "zxcore/text/name_token.h"

namespace zelvo {
namespace {

// Overlays are made and attached by hand here, without building a sign, so each case controls the
// type, the board and the state map that attach receives. The fixture owns every overlay and the
// single parent object.
class sign_overlay : public sign_world {
protected:
    sign_overlay_u* new_overlay(uint32_t model_type, uint32_t board_index)
    {
        // Created in the default unit system that sign_world::SetUp made; the test must not
        // discard the result, since TearDown does.
        auto* overlay = static_cast<sign_overlay_u*>(
            unit_system_t::create_unit(unit_system_t::get_default(), sign_overlay_u::unit_descriptor));
        overlay->model_type = model_type;
        overlay->board_index = board_index;
        overlays_.push_back(overlay);
        return overlay;
    }
    void TearDown() override
    {
        // Overlays go before the parent whose placement node they hang from, and both go before
        // the base class destroys the unit system.
        for (sign_overlay_u* overlay : overlays_) unit_base_t::discard(overlay);
        if (parent_) unit_base_t::discard(parent_);
        sign_world::TearDown();
    }
    // A model object to hang overlays on.
    model_object_u* parent()
    {
        // Made on first use and shared by all overlays of a test. The plain model has no ov_
        // locators, so it brings no overlays of its own.
        if (!parent_) parent_ = model_desc_obtain(string("/model/sign/plain.pmd"))->create_object(0, 0, nullptr, false);
        return parent_;
    }

private:
    std::vector<sign_overlay_u*> overlays_;
    model_object_u* parent_ = nullptr;
};

uint64_t token_of(const char* text)
{
    // A text that cannot be a token fails the test and yields 0, the value a record uses for an
    // empty slot.
    uint64_t token = 0;
    EXPECT_TRUE(string_to_token(&token, string(text)));
    return token;
}

TEST_F(sign_overlay, each_type_picks_the_look_named_by_its_board)
{
    sign_item_u* sign = new_sign();
    sign->board_cities_1[1].set(named("city.alpha"));
    sign->board_cities_2[1].set(named("city.beta"));
    sign->board_roads[2].set(named("road.r1"));
    // This unit exists, so the slot is filled, but the city overlay model has only the looks alpha
    // and beta. The case on board 0 therefore fails at the look and not at the reference.
    sign->board_cities_1[0].set(named("city.gamma"));
    // Arrows take two bits per board from bit 0, directions four bits per board from bit 8. Left
    // is 1 and south is 3, so the value is 1 << 2 | 3 << 8 = 0x304: board 1 has an arrow, board 0
    // a direction, and the other fields read as none.
    sign->board_bits = SIGN_ARROW_LEFT << 2 | SIGN_DIRECTION_SOUTH << 8;
    const struct {
        const char* what;
        // Boards run from 0 to 2, so the case with index 3 is one past the end and must give no
        // object.
        uint32_t model_type, board_index;
        const char* model;  // null: no object
        const char* look;
    } cases[] = {
        {"city line 1", SIGN_OVERLAY_CITY_1, 1, "/model/sign/overlay/city.pmd", "alpha"},
        {"city line 2", SIGN_OVERLAY_CITY_2, 1, "/model/sign/overlay/city.pmd", "beta"},
        {"road", SIGN_OVERLAY_ROAD, 2, "/model/sign/overlay/road.pmd", "r1"},
        {"direction 3", SIGN_OVERLAY_DIRECTION, 0, "/model/sign/overlay/dir.pmd", "south"},
        {"arrow 1", SIGN_OVERLAY_ARROW, 1, "/model/sign/overlay/arrow.pmd", "left"},
        {"arrow 0", SIGN_OVERLAY_ARROW, 0, nullptr, nullptr},
        {"direction 0", SIGN_OVERLAY_DIRECTION, 2, nullptr, nullptr},
        {"an empty board slot", SIGN_OVERLAY_ROAD, 0, nullptr, nullptr},
        {"a look the model lacks", SIGN_OVERLAY_CITY_1, 0, nullptr, nullptr},
        {"type 5", 5, 0, nullptr, nullptr},
        {"board index 3", SIGN_OVERLAY_CITY_1, 3, nullptr, nullptr},
    };
    hookup_map_t states;
    // The sign reaches its overlays as the value stored under the overlay class's descriptor, the
    // same lookup by class that the test flares use for their lamp state.
    states.insert(&sign_overlay_u::unit_descriptor, sign);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sign_overlay_u* overlay = new_overlay(c.model_type, c.board_index);
        overlay->attach(parent(), placement_t(), &states);
        model_object_u* object = overlay->get_object();
        // Asserted, since the checks below dereference the object; a case that expects none ends
        // at the next line.
        ASSERT_EQ(object != nullptr, c.model != nullptr);
        if (!object) continue;
        EXPECT_EQ(object->get_desc(), model_desc_obtain(string(c.model)));
        // The look is the token of the unit's name without its prefix: city.alpha selects alpha.
        EXPECT_EQ(object->look, token_of(c.look));
        EXPECT_NE(object->get_packets(), nullptr) << "its own packet array";
    }
}

TEST_F(sign_overlay, the_object_hangs_at_the_relative_placement_and_needs_the_sign)
{
    sign_item_u* sign = new_sign();
    // Unshifted, so the arrow belongs to board 0, the board the overlays below are created with.
    sign->board_bits = SIGN_ARROW_STRAIGHT;
    const placement_t at(vec3_t(0.5f, 2, -1), quat_t(0.7071068f, 0, 0.7071068f, 0));
    const struct {
        const char* what;
        // maps_overlay is kept apart from has_map to cover a map that exists but holds nothing for
        // the overlay class; attach must treat it like no map.
        bool has_map, maps_overlay;
        bool object;
    } cases[] = {
        {"the sign in the map", true, true, true},
        {"no map", false, false, false},
        {"no value for the overlay class", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hookup_map_t states;
        if (c.maps_overlay) states.insert(&sign_overlay_u::unit_descriptor, sign);
        sign_overlay_u* overlay = new_overlay(SIGN_OVERLAY_ARROW, 0);
        overlay->attach(parent(), at, c.has_map ? &states : nullptr);
        // Checked before the object, because the overlay's own node is linked and placed even when
        // no sign is found; only the model object is missing then.
        EXPECT_EQ(overlay->get_placement_node()->get_parent(), parent()->get_placement_node());
        EXPECT_EQ(overlay->get_placement_node()->get_relative().position, at.position);
        ASSERT_EQ(overlay->get_object() != nullptr, c.object);
        if (!overlay->get_object()) continue;
        matrix_node_t& node = overlay->get_object()->get_node();
        // The object's node hangs directly from the parent, beside the overlay's node and not
        // below it, so the relative placement must be applied to it as well and takes effect once.
        EXPECT_EQ(node.get_parent(), parent()->get_placement_node());
        EXPECT_EQ(node.get_relative().position, at.position);
        EXPECT_EQ(node.get_relative().rotation, at.rotation);
    }
}

}  // namespace
}  // namespace zelvo
