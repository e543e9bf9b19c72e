/*
 * Builds a small world in memory in which road signs can be built, drawn and knocked over. SetUp
 * works upwards, each step using the ones before it: the unit system and its classes, an effect
 * with its queue, model files generated from text recipes, named units matching the models'
 * locators, then the world with its physics scene, sign table and ground mesh. Tests create signs
 * through the helpers, render them, look for their protos in the queue and flush it between
 * renders. Units made by the helpers share one list with the locator units, and TearDown discards
 * them before the tree, world and queue they use.
 */
#include "game/world/roads/tests/sign_world.h"

#include <algorithm>

#include "game/engine_api.h"
#include "game/management/resource_server_unit.h"
#include "game/model/model_classes.h"
#include "game/physics/ode_server.h"
#include "game/physics/physics_scene.h"
#include "game/render/kdop/kdop_tree.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "zxshared/render/parameter_packet.h"
#include "game/world/items/hookup_map.h"
#include "game/world/roads/sign_overlay.h"
#include "game/world/roads/stamp_item.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxcore/units/unit_bank.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {

namespace sign_testing {

ZX_UNIT_DEFINE(flare_lamp_u);
ZX_UNIT_DEFINE(flare_blink_u);

// Both flares share this body, and each looks under its own class descriptor. No map or no entry
// gives has_state false; an entry with a null value gives has_state true and a null state. Tests
// need that difference to tell lamps switched off from lamps never given a state.
#define SIGN_TEST_FLARE_STATES(X)                                                   \
    void X::set_states(const hookup_map_t* states)                                 \
    {                                                                               \
        const hookup_map_t::value_t* value = states ? states->find(&unit_descriptor) : nullptr; \
        has_state = value != nullptr;                                               \
        state = value ? *value : nullptr;                                           \
    }

SIGN_TEST_FLARE_STATES(flare_lamp_u)
SIGN_TEST_FLARE_STATES(flare_blink_u)

}  // namespace sign_testing

namespace {

// The output's file name selects which file the recipe yields, so one recipe can give both the
// .pmg and the .pmd of a model. A failure is reported with its reason, but the function still
// returns, as it has a value to give back and cannot use a fatal assertion.
std::string recipe_bytes(const std::string& recipe, const char* output)
{
    model_recipe_t parsed;
    std::string bytes, why;
    EXPECT_TRUE(model_recipe_parse(recipe, "sign", &parsed, &why)) << why;
    EXPECT_TRUE(model_recipe_bytes(parsed, output, &bytes, &why)) << why;
    return bytes;
}

// A model of one box piece with the locators and looks given, all looks drawing with the
// plain material.
std::string model_recipe(const std::string& locators, const std::vector<std::string>& looks)
{
    // Each look adds one line, so {"alpha", "beta"} gives a model with two selectable looks that
    // draw the same. The overlay tests tell looks apart by token, not by material.
    std::string text = "bounds 0 0 0 2\npart main\n" + locators + "piece 0\n  box 1 3 0.2\nend\n";
    for (const std::string& look : looks) text += "look " + look + " /model/sign/plain.mat\n";
    return text + "variant default\n";
}

const char* const BOX_COLLISION = "materials 0\nset\nbox 0 0 0 1.5 0  1 0 0 0  1 3 0.2\n";
// A valid collision file whose set holds no shape, for the sign type that has a collision model
// but nothing to collide with.
const char* const EMPTY_COLLISION = "materials 0\nset\n";

}  // namespace

void sign_world::decal_bounds(const decal_mesh_t& decal, vec3_t* lo, vec3_t* hi)
{
    *lo = vec3_t(1e30f, 1e30f, 1e30f);
    *hi = vec3_t(-1e30f, -1e30f, -1e30f);
    // The bounds start inverted, so the first point replaces both corners. A decal without points
    // leaves them inverted, with lo above hi.
    for (const vec3_t& p : decal.positions) {
        for (unsigned i = 0; i < 3; ++i) {
            (*lo)[i] = std::min((*lo)[i], p[i]);
            (*hi)[i] = std::max((*hi)[i], p[i]);
        }
    }
}

void sign_world::SetUp()
{
    render_world::SetUp();
    engine_api_bind(os_library_open_program());
    // The default unit system does not exist before this call; everything below that creates or
    // registers units depends on it.
    ASSERT_TRUE(common_create_usystem());
    unit_system_t* system = unit_system_t::get_default();
    ASSERT_NE(system, nullptr);
    unit_bank_t& bank = system->get_bank();
    // Registered before any unit is created, since the locator units further down are created by
    // class name.
    for (bool (*register_class)(unit_bank_t&) :
         {&sign_item_u::register_class, &sign_overlay_u::register_class,
          &stamp_item_u::register_class, &sign_testing::flare_lamp_u::register_class,
          &sign_testing::flare_blink_u::register_class})
        ASSERT_TRUE(register_class(bank));
    ASSERT_TRUE(models_register_classes());
    // The decals' protos draw with the global packets.
    ASSERT_TRUE(parameter_packet_register_classes(bank));
    // The packet classes must be known before the global packets are created from them.
    ASSERT_TRUE(vek4_packet_classes_register(bank));
    ASSERT_TRUE(create_global_packets());

    effect_u* effect = make_effect("signfx", 1);
    ASSERT_NE(effect, nullptr);
    queue = gfx_queue_alloc();
    // Everything drawn with signfx goes to this queue, which is how queued() can see it. Both
    // materials written below use the effect, so model and decal end up in the same queue.
    effect->queue = queue;
    write("/model/sign/plain.mat", "material : \"signfx\" { }");
    write("/material/decal/glow.mat", "material : \"signfx\" { }");
    // The names double as paths below /model/sign/. The locators in the first two models bear the
    // names of units created further down; the overlay models have none and differ only in their
    // looks.
    const std::vector<std::pair<std::string, std::string>> models = {
        {"plain", model_recipe("locator sg_lamp 0 3 0\nlocator sg_blink 0 3 0.1\n", {"default"})},
        {"boards", model_recipe("locator ov_city 0 2 0\nlocator ov_arrow 0 1 0 rotation 0 0 1 0\n", {"default"})},
        {"overlay/city", model_recipe("", {"alpha", "beta"})},
        {"overlay/road", model_recipe("", {"r1"})},
        {"overlay/dir", model_recipe("", {"north", "east", "south", "west"})},
        {"overlay/arrow", model_recipe("", {"left", "right", "straight"})},
    };
    for (const auto& [name, recipe] : models) {
        write("/model/sign/" + name + ".pmg", recipe_bytes(recipe, (name + ".pmg").c_str()));
        write("/model/sign/" + name + ".pmd", recipe_bytes(recipe, (name + ".pmd").c_str()));
    }
    write("/model/sign/sign.pmc", recipe_bytes(BOX_COLLISION, "sign.pmc"));
    write("/model/sign/none.pmc", recipe_bytes(EMPTY_COLLISION, "none.pmc"));

    // The class is read off the locator's name: a leading o means an overlay, otherwise the fourth
    // letter decides, l in sg_lamp for the steady flare and b in sg_blink for the blinking one.
    // The unit's name must equal the locator's name for the two to be matched.
    for (const char* name : {"sg_lamp", "sg_blink", "ov_city", "ov_arrow"}) {
        const string class_name(name[0] == 'o' ? "sign_overlay" : name[3] == 'l' ? "flare_lamp" : "flare_blink");
        auto* unit = static_cast<unit_t*>(unit_system_t::create_unit(system, class_name));
        ASSERT_NE(unit, nullptr) << name;
        ASSERT_TRUE(unit->set_name(string(name)));
        units_.push_back(unit);
    }
    auto* arrow = static_cast<sign_overlay_u*>(unit_system_t::find_unit(string("ov_arrow")));
    // Set before a test can build a sign with the boards model: its arrow locator shows the arrow
    // of board 1, while ov_city keeps the default type and board.
    arrow->model_type = SIGN_OVERLAY_ARROW;
    arrow->board_index = 1;

    world = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(system));
    // This reference is the one TearDown gives back with release_owned.
    world->add_ref();
    world->physics_server = new ode_physics_server_t();
    scene = world->physics_server->create_scene(1.0f);
    world->physics_scene = scene;
    ASSERT_NE(scene, nullptr);
    auto* server = static_cast<resource_server_u*>(resource_server_u::create_instance(system));
    server->add_ref();
    server->set_owned(true);
    world->resource_server = server;
    server->signs.data = new sign_def_t[SIGN_RECORD_COUNT];
    server->signs.count = SIGN_RECORD_COUNT;
    // The files must have been written by now, because the model, the collision and the material
    // are obtained from them here.
    model_desc_u* plain = model_desc_obtain(string("/model/sign/plain.pmd"));
    model_coll_u* box = model_coll_obtain(string("/model/sign/sign.pmc"));
    material_tie_t glow = get_material(string("/material/decal/glow.mat"));
    ASSERT_TRUE(plain && box && glow);
    // All records start out alike, with plain model, box collision, lamps and decal. The lines
    // after the loop change only what sets a special type apart, so they must come after it or be
    // overwritten.
    for (int32_t i = 0; i < int32_t(SIGN_RECORD_COUNT); ++i) {
        sign_def_t& record = server->signs[i];
        record.model.set(plain);
        record.collision.set(box);
        record.flag_b = true;
        record.decal = glow;
        // The three sizes differ from one another, so mixing up two axes would change the bounds
        // of the decal.
        record.size[0] = 3;
        record.size[1] = 2;
        record.size[2] = 1;
        record.offset[0] = 1;
        record.offset[2] = 2;
    }
    server->signs[SIGN_DYNAMIC].flag_a = true;
    sign_def_t& boards = server->signs[SIGN_BOARDS_MODEL];
    boards.model.set(model_desc_obtain(string("/model/sign/boards.pmd")));
    // The boards type has no collision, lamps or decal, leaving only the model and its overlays to
    // look at.
    boards.collision.reset();
    boards.flag_b = false;
    boards.decal.reset();
    server->signs[SIGN_NO_SHAPES].collision.set(model_coll_obtain(string("/model/sign/none.pmc")));
    server->signs[SIGN_NO_LAMPS].flag_b = false;

    tree = new kdop_tree_t();
    // 21 by 41 points, 10 apart, span x from -60 to 140 and z from -360 to 40. That covers the
    // straight edge from 0 to 100 as well as signs drawn 310 away. The 861 points fit 16-bit
    // indices.
    constexpr unsigned COLUMNS = 20, ROWS = 40;
    for (unsigned r = 0; r <= ROWS; ++r)
        for (unsigned c = 0; c <= COLUMNS; ++c) ground_.emplace_back(-60.0f + 10.0f * c, 0.0f, -360.0f + 10.0f * r);
    for (unsigned r = 0; r < ROWS; ++r) {
        for (unsigned c = 0; c < COLUMNS; ++c) {
            // Two triangles per cell, both wound to face up. The first cell has v = 0 and below =
            // 21, giving 0, 21, 1 and 1, 21, 22.
            const uint16_t v = uint16_t(r * (COLUMNS + 1) + c), below = uint16_t(v + COLUMNS + 1);
            for (uint16_t k : {v, below, uint16_t(v + 1), uint16_t(v + 1), below, uint16_t(below + 1)})
                ground_indices_.push_back(k);
        }
    }
    // The arrays are members and TearDown clears them only after deleting the tree, so the
    // pointers passed here stay valid as long as the tree lives.
    ASSERT_TRUE(tree->add_mesh(uint32_t(ground_.size()), ground_.data(), uint32_t(ground_indices_.size()),
                               ground_indices_.data()));
    gfx_view_reset();
    gfx_camera_reset();
    // Drops what the setup itself logged, so a test sees only its own entries.
    log.clear();
}

void sign_world::TearDown()
{
    // The queue holds pointers to protos, so it is emptied before the signs that own or use them
    // are discarded.
    flush();
    for (unit_base_t* unit : units_) unit_base_t::discard(unit);
    units_.clear();
    delete tree;
    tree = nullptr;
    destroy_global_packets();
    ground_.clear();
    ground_indices_.clear();
    unit_base_t::release_owned(world);
    // Runs after the world has been released and before the queue and the unit system go, while
    // units can still be cleaned up.
    unit_system_t::clean_garbage();
    gfx_queue_free(queue);
    common_destroy_usystem();
    render_world::TearDown();
}

sign_item_u* sign_world::new_sign(uint32_t model_index)
{
    auto* sign = static_cast<sign_item_u*>(unit_system_t::create_unit(unit_system_t::get_default(),
                                                                      sign_item_u::unit_descriptor));
    // Only the table index is set; the sign has no model, decal or actor until the test calls
    // build. The fixture discards it, so the test must not.
    sign->model_index = model_index;
    units_.push_back(sign);
    return sign;
}

unit_t* sign_world::named(const char* name)
{
    auto* unit = static_cast<unit_t*>(unit_t::create_instance(unit_system_t::get_default()));
    EXPECT_TRUE(unit->set_name(string(name)));
    units_.push_back(unit);
    return unit;
}

void sign_world::build_on_straight_edge(sign_item_u* sign, kdop_tree_t* with_tree)
{
    // Handles of a third of the length make x equal to 100 times the position, so a sign at
    // position 0.5 stands level with x = 50.
    const vec3_t handle(100.0f / 3.0f, 0, 0);
    sign->build(vec3_t(0, 0, 0), handle, vec3_t(100, 0, 0), handle, with_tree, 0);
}

std::vector<r_proto_t*> sign_world::queued() const
{
    const array_dyn_t<r_proto_t*>* protos = gfx_queue_proto_array(queue);
    // A copy, so the list stays usable after the queue is flushed.
    return std::vector<r_proto_t*>(protos->data, protos->data + protos->count);
}

bool sign_world::is_queued(r_proto_t* proto) const
{
    const std::vector<r_proto_t*> all = queued();
    // A null proto answers false, so a part without one counts as not drawn.
    return proto && std::find(all.begin(), all.end(), proto) != all.end();
}

void sign_world::flush()
{
    gfx_queue_flush(queue);
}

}  // namespace zelvo
