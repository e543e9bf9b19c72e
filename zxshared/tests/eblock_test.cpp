// Structure resources loaded from a mounted archive through the memory manager, and the
// blocks an entity process clones from them: initialisation, teardown and moving.
#include "zxshared/entity/eblock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eblock_test_support.h"
#include "host/mm_api.h"
#include "host/mm_manager.h"
#include "zxshared/cipher/cipher.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

// Written as describe prints it, the client side is a(b c(e)) d, with s alone on the server side.
// The odd spellings of rid are deliberate: the table is sized by one way of reading numbers and
// filled by another.
const char TREE_ESC[] =
    "// a client tree and one server entity\n"
    "estruct {\n"
    "  client {\n"
    "    entities {\n"
    "      entity \"test.node\" { evalues { \"label\" : \"a\" \"rid\" : \"2\" \"items\" : \"7\" \"items\" : \"8\" }\n"
    "        entities {\n"
    "          entity \"test.node\" { evalues { \"label\" : \"b\" } }\n"
    "          entity \"test.node\" { evalues { \"label\" : \"c\" }\n"
    "            entities { entity \"test.node\" { evalues { \"label\" : \"e\" \"rid\" : \"010\" } } } }\n"
    "        }\n"
    "      }\n"
    "      entity \"test.node\" { evalues { \"label\" : \"d\" \"rid\" : \"0x1\" } }\n"
    "    }\n"
    "  }\n"
    "  server { entities { entity \"test.node\" { evalues { \"label\" : \"s\" } } } }\n"
    "}\n";

const char SERVER_ONLY_ESC[] =
    "estruct { server { entities { entity \"test.node\" { evalues { \"label\" : \"s\" } } } } }";

// Entity f fails its initialisation at level 0, between one entity that has already passed that
// level and one that has not reached it.
const char FAILING_ESC[] =
    "estruct { client { entities {\n"
    "  entity \"test.node\" { evalues { \"label\" : \"a\" } }\n"
    "  entity \"test.node\" { evalues { \"label\" : \"f\" \"name\" : \"f\" \"fail\" : \"1\" } }\n"
    "  entity \"test.node\" { evalues { \"label\" : \"g\" } }\n"
    "} } }";

// The unknown class comes second, so one entity already exists when the parse fails.
const char BROKEN_ESC[] =
    "estruct { client { entities {\n"
    "  entity \"test.node\" { evalues { \"label\" : \"a\" } }\n"
    "  entity \"test.nothing\" { evalues { } }\n"
    "} } }";

// Creation of "test.flaky" can be switched to fail after the file has been loaded, which lets the
// template succeed and a clone fail.
const char FLAKY_ESC[] =
    "estruct { client { entities {\n"
    "  entity \"test.node\" { evalues { \"label\" : \"a\" } entities {\n"
    "    entity \"test.node\" { evalues { \"label\" : \"b\" } } } }\n"
    "  entity \"test.flaky\" { evalues { \"label\" : \"x\" } }\n"
    "  entity \"test.node\" { evalues { \"label\" : \"c\" } }\n"
    "} } }";

// The enciphered form of a text, with a fixed key byte.
std::string enciphered(const char* text)
{
    // malloc may answer null for size 0, so at least one byte is requested.
    static void* (*const heap_alloc)(size_t) = [](size_t size) { return std::malloc(size ? size : 1); };
    cipher_key_t key;
    key.kind = CIPHER_KIND_XOR;
    key.key = 0x6b;
    // cipher_buf takes its buffer from the host's heap function, which is replaced just for this
    // call. The result is copied into a string before the buffer is freed with the matching free.
    void* (*const saved)(size_t) = host_api::mem_sys_alloc;
    host_api::mem_sys_alloc = heap_alloc;
    cipher_buf_t* buffer = cipher_buf(text, std::strlen(text), &key);
    const std::string bytes(reinterpret_cast<const char*>(buffer->bytes()), buffer->size);
    std::free(buffer);
    host_api::mem_sys_alloc = saved;
    return bytes;
}

class eblocks : public eblock_test {
protected:
    void SetUp() override
    {
        eblock_test::SetUp();
        start({{"ui/tree.esc", TREE_ESC},
               {"ui/coded_tree.esc", enciphered(TREE_ESC)},
               {"ui/server_only.esc", SERVER_ONLY_ESC},
               {"ui/failing.esc", FAILING_ESC},
               {"ui/broken.esc", BROKEN_ESC},
               {"ui/flaky.esc", FLAKY_ESC}});
    }
    void TearDown() override
    {
        // The references go back before the base fixture is torn down.
        for (c_item_t* structure : held_) structure->release();
        eblock_test::TearDown();
    }

    // The loaded structure of that file, held until the test ends; null when it fails.
    c_item_t* structure(const char* name)
    {
        c_item_t* item = host_api::_mm_obtain_resource(7, name, nullptr, 0);
        // Only a structure that loaded is recorded, so TearDown never releases a null item.
        if (item) held_.push_back(item);
        return item;
    }
    static entity_struct_image_t* image_of(c_item_t* structure)
    {
        return static_cast<entity_struct_image_t*>(structure->data);
    }
    // A client clone of the file's structure, initialised.
    c_item_t* live_block(const char* name)
    {
        // The second argument chooses the side: 0 clones the client block and 1 the server block.
        c_item_t* block = process->clone_eblock(structure(name), 0);
        EXPECT_NE(block, nullptr);
        // A failed clone is reported above, and initialisation is skipped rather than run on a
        // null block.
        if (block) {
            EXPECT_TRUE(process->init_eblock(block));
        }
        return block;
    }

    std::vector<c_item_t*> held_;
};

// Lists the expected events level by level: labels a and b with "init" and levels -10 and 0 give
// "a.init -10", "b.init -10", "a.init 0", "b.init 0". The labels must come in the order in which
// the entities are visited.
std::vector<std::string> levels_for(const std::vector<std::string>& labels, const char* what,
                                    std::initializer_list<int> levels)
{
    std::vector<std::string> result;
    for (int level : levels) {
        for (const std::string& label : labels) result.push_back(label + "." + what + " " + std::to_string(level));
    }
    return result;
}

std::vector<std::string> with_suffix(const std::vector<std::string>& all, const std::string& suffix)
{
    std::vector<std::string> result;
    for (const std::string& event : all) {
        // The length is compared first, because the subtraction would wrap for an event shorter
        // than the suffix.
        if (event.size() >= suffix.size() && event.compare(event.size() - suffix.size(), suffix.size(), suffix) == 0)
            result.push_back(event);
    }
    return result;
}

TEST_F(eblocks, a_loaded_structure_holds_its_templates_at_the_parsers_offsets)
{
    c_item_t* item = structure("/ui/tree.esc");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->unit->get_descriptor(), &entity_struct_u::unit_descriptor);
    EXPECT_EQ(item->kind, C_ITEM_KIND_ENTITY_STRUCTURE);
    EXPECT_TRUE(item->flags & C_ITEM_NO_LRU);
    c_item_t* client = image_of(item)->client_block;
    ASSERT_NE(client, nullptr);
    ASSERT_NE(image_of(item)->server_block, nullptr);
    // A template lists its entities in reverse file order.
    EXPECT_EQ(describe(client), "d a(c(e) b)");
    EXPECT_EQ(describe(image_of(item)->server_block), "s");
    const size_t size = node_class.client_size;
    const eblock_header_t* header = eblock_header_of(client);
    // One header is followed by the five client entities, all of the same class and size.
    EXPECT_EQ(header->size, sizeof(eblock_header_t) + 5 * size);
    EXPECT_EQ(client->size, header->size);
    // The highest rid counted is "010" read as octal 8, so the table needs entries 0 to 8. The
    // server side gets the same count, although its only entity names no rid.
    EXPECT_EQ(header->rid_count, 9u);
    EXPECT_EQ(eblock_header_of(image_of(item)->server_block)->rid_count, 9u);
    // The data lies in the order in which the parser met the entities, whatever the order of the
    // item lists. Entity e is at index 3, so its data starts three node sizes behind the header.
    const char order[] = "abced";
    for (const c_item_t* a = client->first_child; a; a = a->next_sibling) {
        std::vector<const c_item_t*> items = {a};
        // The vector grows while it is walked, so the loop uses an index; push_back could
        // invalidate an iterator. Each entity adds its children, which covers the whole subtree.
        for (size_t i = 0; i < items.size(); ++i) {
            for (const c_item_t* child = items[i]->first_child; child; child = child->next_sibling)
                items.push_back(child);
        }
        for (const c_item_t* entity : items) {
            SCOPED_TRACE(node_of(entity)->label);
            EXPECT_TRUE(entity->is_resident());
            const size_t at = std::string(order).find(node_of(entity)->label[0]);
            EXPECT_EQ(static_cast<uint8_t*>(entity->data),
                      static_cast<uint8_t*>(client->data) + sizeof(eblock_header_t) + at * size);
            EXPECT_EQ(node_of(entity)->own_item, entity);
        }
    }
    // The 6 are the templates, five client and one server; one more lock is held while the
    // structure is loaded.
    EXPECT_EQ(guard->lock_count, guard_locks + 1 + 6);
}

TEST_F(eblocks, an_enciphered_structure_file_holds_the_same_templates)
{
    c_item_t* item = structure("/ui/coded_tree.esc");
    ASSERT_NE(item, nullptr);
    // The text is the same as in tree.esc, so equal descriptions show that the bytes were
    // deciphered before they were parsed.
    EXPECT_EQ(describe(image_of(item)->client_block), "d a(c(e) b)");
    EXPECT_EQ(describe(image_of(item)->server_block), "s");
}

TEST_F(eblocks, a_client_clone_lists_file_order_and_initialises_level_by_level)
{
    c_item_t* source = structure("/ui/tree.esc");
    ASSERT_NE(source, nullptr);
    events.clear();
    c_item_t* block = process->clone_eblock(source, 0);
    ASSERT_NE(block, nullptr);
    // The clone reverses the template's reversed lists once more, so d a(c(e) b) becomes a(b c(e))
    // d, the order of the file.
    EXPECT_EQ(describe(block), "a(b c(e)) d");
    const node_t* a = node_of(block->first_child);
    // The key "items" appears twice in the file, and each appearance adds an element instead of
    // replacing the last.
    EXPECT_EQ(a->item_count, 2u);
    EXPECT_EQ(a->items[1], 8);
    EXPECT_EQ(a->owner, process);
    EXPECT_EQ(a->server, 0);
    const eblock_header_t* header = eblock_header_of(block);
    EXPECT_EQ(header->structure, source);
    EXPECT_EQ(header->has_both_sides, 1);
    EXPECT_EQ(header->all_ones, 0xFFFF);
    // A clone is larger than its template by a table of nine item pointers, one for each rid from
    // 0 to 8.
    EXPECT_EQ(block->size, header->size + 9 * sizeof(c_item_t*));
    EXPECT_TRUE(block->is_locked());

    ASSERT_TRUE(process->init_eblock(block));
    // All five entities finish level -10 before the first one starts level 0, so an entity can
    // rely on the earlier levels of the whole block. Within a level, a parent comes before its
    // children.
    EXPECT_EQ(events, levels_for({"a", "b", "c", "e", "d"}, "init", {-10, 0, 10}));
    EXPECT_EQ(process->get_awake().get_count(), 5u);
    c_item_t* d = block->first_child->next_sibling;
    for (uint32_t rid = 0; rid < header->rid_count; ++rid) {
        SCOPED_TRACE(rid);
        // Entry 2 is a and entry 0 is d. Entry 8, for which "010" made room, stays null because
        // that entity stored 10.
        EXPECT_EQ(header->rid_table[rid], rid == 2 ? block->first_child : rid == 0 ? d : nullptr);
    }
    // The rid editor reads decimal digits only: "0x1" stores rid 0 (while it counts as 1).
    EXPECT_EQ(node_of(d)->rid, 0);
    // "010" stores 10, which is beyond the table of 9: it is not stored.
    EXPECT_EQ(node_of(block->first_child->first_child->next_sibling->first_child)->rid, 10);
}

TEST_F(eblocks, destroying_a_block_tears_it_down_before_the_frame_ends)
{
    c_item_t* block = live_block("/ui/tree.esc");
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(process->destroy_eblock(block));
    // destroy_eblock only puts the block among the dying ones; the destroy levels run in the next
    // frame.
    EXPECT_EQ(process->get_dying_blocks().get_count(), 1u);
    const std::vector<std::string> torn = frame();
    EXPECT_EQ(with_suffix(torn, " -10").size(), 5u);
    std::vector<std::string> destroy_levels;
    // The frame may record other events too, so the destroy calls are picked out before their
    // order is compared.
    for (const std::string& event : torn) {
        if (event.find(".destroy ") != std::string::npos) destroy_levels.push_back(event);
    }
    EXPECT_EQ(destroy_levels, levels_for({"a", "b", "c", "e", "d"}, "destroy", {-10, 0, 10}));
    EXPECT_EQ(process->get_live_blocks().get_count(), 0u);
    EXPECT_EQ(process->get_awake().get_count(), 0u);
    std::vector<std::string> later;
    // The entities themselves may go in this frame or a later one, so several more are run and
    // both lists are joined and sorted.
    for (int i = 0; i < 5; ++i) {
        const std::vector<std::string> more = frame();
        later.insert(later.end(), more.begin(), more.end());
    }
    std::vector<std::string> destroyed = with_suffix(torn, ".destroyed");
    const std::vector<std::string> destroyed_later = with_suffix(later, ".destroyed");
    destroyed.insert(destroyed.end(), destroyed_later.begin(), destroyed_later.end());
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed,
              (std::vector<std::string>{"a.destroyed", "b.destroyed", "c.destroyed", "d.destroyed", "e.destroyed"}));
    EXPECT_EQ(process->get_dying().get_count(), 0u);
    // Only the locks of the loaded structure and its six templates are left, so the clone has
    // given back its own.
    EXPECT_EQ(guard->lock_count, guard_locks + 1 + 6);
}

TEST_F(eblocks, a_failing_init_runs_every_destroy_level_and_answers_false)
{
    c_item_t* source = structure("/ui/failing.esc");
    ASSERT_NE(source, nullptr);
    c_item_t* block = process->clone_eblock(source, 0);
    ASSERT_NE(block, nullptr);
    events.clear();
    EXPECT_FALSE(process->init_eblock(block));
    EXPECT_TRUE(log.contains("entity f returned error code -1", message_t::TYPE_ERROR));
    // The trace has level -10 for a, f and g, then level 0 for a and f, where f fails. Entity g
    // never sees level 0, and yet all three go through every destroy level.
    std::vector<std::string> expected = levels_for({"a", "f", "g"}, "init", {-10});
    expected.push_back("a.init 0");
    expected.push_back("f.init 0");
    const std::vector<std::string> destroys = levels_for({"a", "f", "g"}, "destroy", {-10, 0, 10});
    expected.insert(expected.end(), destroys.begin(), destroys.end());
    // Only the beginning is compared, since further events may follow the teardown. The smaller of
    // the two sizes keeps the range valid when too few events were recorded.
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + std::min(events.size(), expected.size())),
              expected);
    EXPECT_EQ(process->get_live_blocks().get_count(), 0u);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(process->get_dying().get_count(), 0u);
    // The failed clone holds nothing any more: three templates and the structure's own lock
    // remain.
    EXPECT_EQ(guard->lock_count, guard_locks + 1 + 3);
}

TEST_F(eblocks, a_client_clone_of_a_server_only_structure_is_null)
{
    c_item_t* source = structure("/ui/server_only.esc");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(image_of(source)->client_block, nullptr);
    // The structure itself loaded, but it has no client block to copy, so the clone is null while
    // the server side below still works.
    EXPECT_EQ(process->clone_eblock(source, 0), nullptr);
    c_item_t* block = process->clone_eblock(source, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(eblock_header_of(block)->has_both_sides, 0);
    EXPECT_EQ(node_of(block->first_child)->server, 1);
    EXPECT_TRUE(process->init_eblock(block));
}

TEST_F(eblocks, defragmenting_moves_a_live_block_and_tells_each_entity_once_children_first)
{
    c_item_t* source = structure("/ui/tree.esc");
    ASSERT_NE(source, nullptr);
    // Two clones side by side; the first one goes, leaving a hole in front of the second.
    mm_manager_t& manager = *mm_get_active();
    c_item_t* front = live_block("/ui/tree.esc");
    c_item_t* block = live_block("/ui/tree.esc");
    ASSERT_NE(front, nullptr);
    ASSERT_NE(block, nullptr);
    void* before = block->data;
    // The test proves something only if the two blocks are neighbours, so this is checked before
    // the first is destroyed.
    ASSERT_EQ(mm_block_t::of_data(front->data)->next, mm_block_t::of_data(before));
    process->destroy_eblock(front);
    // The memory is not free straight after destroy_eblock; the teardown needs frames to run
    // before the hole appears.
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_FALSE(mm_block_t::of_data(before)->prev->is_used());
    // What the console command "mm_defrag" does.
    events.clear();
    manager.mem_free_all(-1, nullptr);
    manager.remove_unreferenced(-1, nullptr);
    // The largest possible size sets no practical limit on how much may be moved.
    manager.compact(SIZE_MAX);
    ASSERT_NE(block->data, before);
    // The old address is used for arithmetic only and must not be read, because the data has left
    // it.
    const int delta = static_cast<int>(static_cast<uint8_t*>(block->data) - static_cast<uint8_t*>(before));
    const std::string moved = " " + std::to_string(delta);
    // Each entity hears of the move once, with the distance in bytes. Children come before their
    // parent: b, then e before c, then a, and d last.
    EXPECT_EQ(events, (std::vector<std::string>{"b.mem_move" + moved, "e.mem_move" + moved, "c.mem_move" + moved,
                                                "a.mem_move" + moved, "d.mem_move" + moved}));
    EXPECT_EQ(describe(block), "a(b c(e)) d");
    for (const vptrlist_node_t* node = process->get_awake().get_head(); node; node = node->next) {
        const c_item_t* item = static_cast<const c_item_t*>(node->value);
        // The item's data address must have moved along with the block, so it has to lie within
        // the block's new bounds.
        EXPECT_GE(item->data, block->data);
        EXPECT_LT(item->data, static_cast<void*>(static_cast<uint8_t*>(block->data) + block->size));
        EXPECT_EQ(node_of(item)->own_item, item);
    }
    char text[16];
    node_t* a = node_of(block->first_child);
    a->get_value("items", 0, text, sizeof text);
    EXPECT_STREQ(text, "7");
    // The table holds item pointers and not data addresses, so entry 2 is still right after the
    // move.
    EXPECT_EQ(eblock_header_of(block)->rid_table[2], block->first_child);
    // The templates stayed: the structure still clones.
    c_item_t* again = process->clone_eblock(source, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(describe(again), "a(b c(e)) d");
    EXPECT_TRUE(process->init_eblock(again));
}

TEST_F(eblocks, unloading_destroys_each_template_once_and_the_purge_keeps_what_is_referenced)
{
    // This structure is obtained directly and not through structure(), because the test releases
    // it itself and TearDown would release it a second time.
    c_item_t* tree = host_api::_mm_obtain_resource(7, "/ui/tree.esc", nullptr, 0);
    ASSERT_NE(tree, nullptr);
    c_item_t* kept = structure("/ui/server_only.esc");
    ASSERT_NE(kept, nullptr);
    tree->release();
    events.clear();
    entity_loader_purge();
    std::vector<std::string> destroyed = events;
    // The list has one "s.destroyed", from the tree's server side. The structure still referenced
    // has an entity of the same label, so a second one would show that it was unloaded as well.
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a.destroyed", "b.destroyed", "c.destroyed", "d.destroyed",
                                                   "e.destroyed", "s.destroyed"}));
    events.clear();
    // A second purge finds nothing left to destroy, which shows that no template is destroyed
    // twice.
    entity_loader_purge();
    EXPECT_TRUE(events.empty());
    mm_manager_t& manager = *mm_get_active();
    EXPECT_EQ(manager.find("/ui/tree.esc"), nullptr);
    EXPECT_EQ(manager.find("/ui/server_only.esc"), kept);
    EXPECT_TRUE(kept->is_resident());
    // What remains belongs to the structure still held: its own lock and its single template.
    EXPECT_EQ(guard->lock_count, guard_locks + 1 + 1);
}

TEST_F(eblocks, a_failed_parse_destroys_what_it_made_and_gives_every_lock_back)
{
    EXPECT_EQ(structure("/ui/broken.esc"), nullptr);
    EXPECT_TRUE(log.contains("trying to create unknown entity [test.nothing]", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[entity_loader] parse error in '/ui/broken.esc'", message_t::TYPE_ERROR));
    // Entity a was made before the unknown class was met, so the failed parse has to destroy it
    // again.
    EXPECT_EQ(events, std::vector<std::string>{"a.destroyed"});
    EXPECT_EQ(guard->lock_count, guard_locks);
    // The failed resource must not stay in the manager under its name, where a later request could
    // find it.
    EXPECT_EQ(mm_get_active()->find("/ui/broken.esc"), nullptr);
}

TEST_F(eblocks, a_clone_whose_factory_fails_is_torn_down_and_null)
{
    c_item_t* source = structure("/ui/flaky.esc");
    ASSERT_NE(source, nullptr);
    // Locks and items are counted with the template already loaded, so any difference afterwards
    // comes from the failed clone.
    const int locks = guard->lock_count;
    const unsigned items = mm_get_active()->get_item_count();
    // The switch is a global, so it is turned off again below before the clone is retried.
    flaky_is_failing = true;
    events.clear();
    EXPECT_EQ(process->clone_eblock(source, 0), nullptr);
    EXPECT_TRUE(
        log.contains("[entities] [eblock] unable to create an entity of class 'test.flaky'", message_t::TYPE_ERROR));
    // The template lists its entities in reverse file order, so "c" was made before "x" failed.
    EXPECT_EQ(events, std::vector<std::string>{"c.destroyed"});
    EXPECT_EQ(guard->lock_count, locks);
    EXPECT_EQ(mm_get_active()->get_item_count(), items);
    // The one reference is the test's own; the failed clone has not kept another to its source.
    EXPECT_EQ(source->ref_count, 1u);
    flaky_is_failing = false;
    // The same template clones correctly now, so the failure did not damage it.
    c_item_t* block = process->clone_eblock(source, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(describe(block), "a(b) x c");
    EXPECT_TRUE(process->init_eblock(block));
}

}  // namespace
}  // namespace zelvo
