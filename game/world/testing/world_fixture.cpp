/*
 * Builds and takes down the small world the tests run in, and fills it with nodes and items. SetUp
 * makes the test's unit system the default before it registers classes and creates the controller.
 * TearDown releases the controller before the system and then gives the earlier default back.
 * add_node and add_item work on the controller SetUp made.
 */
#include "game/world/testing/world_fixture.h"

#include "game/game_vars.h"
#include "game/management/current_controller.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(test_item_u);

void test_item_u::destroy()
{
    for (unit_ref_t<node_item_u>& node : nodes) node.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void world_test::SetUp()
{
    game_world::SetUp();
    tree_ = std::make_unique<mounted_folder_t>("/");
    previous_ = unit_system_t::get_default();
    system = new unit_system_t(bank);
    ASSERT_TRUE(system->is_usable());
    system->set_default();
    ASSERT_TRUE(kdop_item_u::register_class(bank));
    ASSERT_TRUE(node_item_u::register_class(bank));
    ASSERT_TRUE(test_item_u::register_class(bank));
    g_view_dist.set("1.0");
    world = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(system));
    world->add_ref();
    // Drops what the set-up itself logged, so that a test finds its own lines alone.
    log.clear();
}

void world_test::TearDown()
{
    unit_base_t::release_owned(world);
    // Done while the test's system still exists and is the default.
    unit_system_t::clean_garbage();
    set_current_controller(nullptr);
    delete system;
    if (previous_) previous_->set_default();
    tree_.reset();
    game_world::TearDown();
}

node_item_u* world_test::add_node(const vec3_t& position)
{
    node_item_u* node = static_cast<node_item_u*>(node_item_u::create_instance(system));
    node->position = position;
    // Read before the append, so the index is the node's place: 0 for the first, 1 for the second.
    node->save_index = world->nodes.count;
    node->add_ref();
    node->set_owned(true);
    world->nodes.append(node);
    return node;
}

test_item_u* world_test::add_item(uint32_t type_code, uint32_t node_count, uint32_t flags)
{
    test_item_u* item = static_cast<test_item_u*>(test_item_u::create_instance(system));
    item->type_code = type_code;
    item->node_count = node_count;
    item->item_flags = flags;
    item->save_index = world->items.count;
    item->add_ref();
    item->set_owned(true);
    world->items.append(item);
    return item;
}

}  // namespace zelvo
