// libFuzzer target of the road item's map record.
//
// The first byte of an input is the node index base (its value modulo 4); the rest is a
// road's record after its type code, as the map loader hands it to the road. The road
// loads in a world controller whose node array has six slots: live nodes in slots 0 and 3,
// a dead node in slot 2, the others empty. Checked on every input:
//   - the load neither crashes, reads outside its input (the sanitizers) nor leaks;
//   - the node array keeps its six slots, and every node the road holds is the live node
//     of a slot;
//   - a road that loads has read exactly its fixed part and its sign and stamp records,
//     and writes a record of the same size back, type code first.
// The road is discarded and the node slots restored after each input.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "game/management/base_ctrl_unit.h"
#include "game/world/items/item_factory.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/sign_item.h"
#include "game/world/roads/stamp_item.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

constexpr unsigned node_slots = 6;
// The road record after its type code, without signs and stamps.
constexpr size_t fixed_bytes = ROAD_RECORD_BYTES - 4;

unit_system_t* units = nullptr;
base_ctrl_u* world = nullptr;

node_item_u* owned_node()
{
    node_item_u* node = node_create();
    node->add_ref();
    node->set_owned(true);
    return node;
}

// Slots 0 and 3 live, 2 dead, 1, 4 and 5 empty.
void reset_slots()
{
    release_owned_units(&world->nodes);
    for (unsigned i = 0; i < node_slots; ++i) {
        node_item_u* node = i == 0 || i == 2 || i == 3 ? owned_node() : nullptr;
        if (i == 2) node->destroy();
        world->nodes.append(node);
    }
}

bool world_start()
{
    fuzz_start();
    static unit_bank_t bank;
    for (bool (*register_class)(unit_bank_t&) :
         {&kdop_item_u::register_class, &node_item_u::register_class, &road_item_u::register_class,
          &sign_item_u::register_class, &stamp_item_u::register_class})
        if (!register_class(bank)) return false;
    units = new unit_system_t(bank);
    if (!units->is_usable()) return false;
    units->set_default();
    world = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(units));
    if (!world) return false;
    world->add_ref();
    reset_slots();
    return true;
}

bool is_slot_node(const node_item_u* node)
{
    for (unsigned i = 0; i < world->nodes.count; ++i)
        if (world->nodes.data[i] == node) return node->is_alive();
    return false;
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!zelvo::world_start()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    if (size < 1 || size > 8192) return 0;
    memory_file_t file;
    file.bytes.assign(data + 1, data + size);
    road_item_u* road = static_cast<road_item_u*>(road_item_u::create_instance(units));
    const bool loaded = road->load(&file, data[0] % 4);
    if (world->nodes.count != node_slots) std::abort();
    for (unsigned i = 0; i < 2; ++i)
        if (road->nodes[i].get_raw() && !is_slot_node(road->nodes[i].get_raw())) std::abort();
    if (loaded) {
        const size_t expected = fixed_bytes + size_t(road->signs.count) * SIGN_RECORD_BYTES +
                                size_t(road->stamps.count) * STAMP_RECORD_BYTES;
        if (file.position != expected) std::abort();
        memory_file_t saved;
        if (!road->save(&saved) || saved.bytes.size() != expected + 4 || saved.bytes[0] != ITEM_TYPE_ROAD)
            std::abort();
    }
    unit_base_t::discard(road);
    unit_system_t::clean_garbage();
    reset_slots();
    return 0;
}
