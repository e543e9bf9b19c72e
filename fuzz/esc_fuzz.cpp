// libFuzzer target of the entity structure reader (".esc"), parse only.
//
// Each input is parsed into two work images with a registry of a few test classes (a
// node with a string, a table and a flag, a client-only class, a class of 300,000 bytes).
// The items come from a small item server of this program instead of the host's memory
// manager. Its seeds (fuzz/corpus/esc/) are texts of the reader's test table. Checked on
// every input:
//   - the scanner and parser neither crash nor leak (the sanitizers);
//   - every entity lies inside its side's image, after the header, within the size the
//     parse reached, which never exceeds the image;
//   - once the entities are destroyed and the items released, no item is left.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_host_memory.h"
#include "zxcore/log/message.h"
#include "zxcore/system/dispatch.h"
#include "zxshared/entity/eblock.h"
#include "zxshared/entity/entity.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/entity/esc_parser.h"
#include "zxshared/entity/member_editors.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

class fuzz_node_t : public entity_t {
    ZX_EVALUES(fuzz_node_t);

    char label[32] = {};
    int32_t items[4] = {};
    uint32_t item_count = 0;
    uint8_t flag = 0;
};

// clang-format off
ZX_EVALUE_TABLE(fuzz_node_t, entity_t,
    ZX_EVALUE("label", label, me_string),
    ZX_EVALUE_ARRAY("items", items, item_count, me_int),
    ZX_EVALUE("flag", flag, me_bool));
// clang-format on

class fuzz_big_t : public fuzz_node_t {
public:
    char padding[300000] = {};
};

const entity_reg_t node_class = entity_reg_of<fuzz_node_t>("test.node");
const entity_reg_t big_class = entity_reg_of<fuzz_big_t>("test.big");
const entity_reg_t client_class = entity_reg_client_of<fuzz_node_t>("test.client");

int live_items = 0;

// An item of the small server below: anonymous, destroyed with its last reference.
class fuzz_item_t : public c_item_t {
public:
    explicit fuzz_item_t(c_item_server_t* server) : c_item_t(server) { ++live_items; }
    ~fuzz_item_t() override { --live_items; }
    void lru_enter() override {}
    void lru_leave() override {}
    void lru_touch() override {}
    void destroy() override
    {
        if (parent) server->remove_child(parent, this);
        delete this;
    }
};

class fuzz_server_t : public c_item_server_t {
public:
    void* allocate_item_data(c_item_t*, size_t) override { return nullptr; }
    void free_item_data(c_item_t*) override {}
    void add_child(c_item_t* parent, c_item_t* child) override
    {
        parent->add_ref();
        child->parent = parent;
        child->next_sibling = parent->first_child;
        if (parent->first_child) parent->first_child->prev_sibling = child;
        parent->first_child = child;
    }
    void remove_child(c_item_t* parent, c_item_t* child) override
    {
        if (child->prev_sibling)
            child->prev_sibling->next_sibling = child->next_sibling;
        else
            parent->first_child = child->next_sibling;
        if (child->next_sibling) child->next_sibling->prev_sibling = child->prev_sibling;
        child->parent = child->prev_sibling = child->next_sibling = nullptr;
        parent->release();
    }
};

fuzz_server_t server;

c_item_t* obtain_item(unsigned, const string&, const unit_descriptor_t*, unsigned flags)
{
    c_item_t* item = new fuzz_item_t(&server);
    item->flags = flags | C_ITEM_DESTROY_UNREFERENCED | C_ITEM_UNSHARED;
    return item;
}

uint8_t* images[2];

// Every entity below parent lies after the header and inside the side's used size.
void check_below(const c_item_t* parent, uintptr_t parent_offset, uint32_t side_size)
{
    for (const c_item_t* child = parent->first_child; child; child = child->next_sibling) {
        const uintptr_t offset = parent_offset + reinterpret_cast<uintptr_t>(child->data);
        if (offset < sizeof(eblock_header_t) || offset + child->size > side_size) std::abort();
        check_below(child, offset, side_size);
    }
}

void release_below(c_item_t* parent)
{
    for (c_item_t* child = parent->first_child; child;) {
        c_item_t* next = child->next_sibling;
        release_below(child);
        child->release();
        child = next;
    }
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace zelvo;
    fuzz_start();
    fuzz_bind_host_memory();
    host_api::_mm_obtain_resource = &obtain_item;
    entity_reg_init();
    entity_register(&node_class);
    entity_register(&big_class);
    entity_register(&client_class);
    for (uint8_t*& image : images) image = static_cast<uint8_t*>(std::calloc(1, EBLOCK_IMAGE_SIZE));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    esc_build_t build;
    esc_side_t* sides[2] = {&build.client, &build.server};
    for (int i = 0; i < 2; ++i) {
        sides[i]->image = images[i];
        sides[i]->size = sizeof(eblock_header_t);
        sides[i]->block = alloc_eblock_item();
    }
    const bool is_parsed = esc_parse(reinterpret_cast<const char*>(data), size, build);
    for (esc_side_t* side : sides) {
        if (side->size > EBLOCK_IMAGE_SIZE) std::abort();
        check_below(side->block, 0, side->size);
    }
    if (is_parsed && build.max_rid > INT16_MAX) std::abort();
    for (entity_base_t* entity : build.entities) entity_destroy(entity, entity);
    for (esc_side_t* side : sides) {
        release_below(side->block);
        side->block->release();
    }
    if (live_items != 0) std::abort();
    return 0;
}
