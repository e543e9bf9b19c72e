/*
 * Tests how entities expose their members as named text values, and how they handle names, type
 * bits and log messages, with no block or scheduler involved. placed_t builds an entity in a local
 * buffer; the tests write text through the set_value family and check it through get_value or
 * directly in the members. The fixture's heap and log let them count live allocations and
 * messages. Dynamic tables live on the heap, so pre_destructor() has to run before the destructor.
 */
#include "zxshared/entity/entity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "zxcore/testing/capture_log.h"
#include "zxcore/text/c_string.h"
#include "zxshared/entity/member_editors.h"
#include "zxshared/tests/test_heap.h"

namespace zelvo {
namespace {

// An entity with a single value, a fixed table, a string table and a dynamic table.
class valued_entity_t : public entity_t {
    ZX_EVALUES(valued_entity_t);

    int32_t level = 0;
    int32_t items[3] = {};
    uint32_t item_count = 0;
    char labels[2][16] = {};
    uint32_t label_count = 0;
    // Stays null until the table gets its first element. The table functions own the storage,
    // which free_evalue_table() or pre_destructor() releases.
    int32_t* values = nullptr;
    uint32_t value_count = 0;
    uint8_t flag = 0;
    uint8_t switches[4] = {};
    uint32_t switch_count = 0;
    // Its row has the type code EVALUE_TYPE_NOT_COPIED, so copy_from() must leave it alone.
    int32_t hidden = 0;
    // Only the level row refers to this counter, and nothing in the class writes it; a nonzero
    // value comes from setting level through the table.
    uint8_t changes = 0;
};

// Differs from the member's initialiser of 0, so a 3 in level can only have come through the
// table.
const int32_t level_default = 3;

// clang-format off
ZX_EVALUE_TABLE(valued_entity_t, entity_t,
    ZX_EVALUE("level", level, me_int).defaults(&level_default).changes(ZX_EV_AT(changes)),
    ZX_EVALUE_ARRAY("items", items, item_count, me_int),
    ZX_EVALUE_ARRAY("labels", labels, label_count, me_string),
    ZX_EVALUE_DYNAMIC("values", values, value_count, 4, me_int),
    ZX_EVALUE("flag", flag, me_bool),
    ZX_EVALUE_ARRAY("switches", switches, switch_count, me_bool),
    ZX_EVALUE("hidden", hidden, me_int).type_code(EVALUE_TYPE_NOT_COPIED));
// clang-format on

// Entities live in place in memory that their block owns; the tests give them a buffer.
template <class T>
class placed_t {
public:
    // The global placement form is used whatever operator new the class may declare.
    placed_t() : entity(::new (storage) T()) {}
    ~placed_t()
    {
        // Must come first: once the destructor has run, the derived members that hold the tables
        // are gone. A test may already have called it, so a second call has to be harmless.
        entity->pre_destructor();
        entity->~T();
    }
    T* operator->() { return entity; }
    T* get() { return entity; }

private:
    alignas(T) unsigned char storage[sizeof(T)];
    T* entity;
};

// The buffer starts as "untouched", so a get_value() that writes nothing cannot pass for one that
// answers with empty text. The returned length must match the text, without its terminator.
std::string value_text(entity_base_t* e, const char* name, unsigned index = 0)
{
    char buffer[256] = "untouched";
    const unsigned length = e->get_value(name, index, buffer, sizeof buffer);
    EXPECT_EQ(length, std::strlen(buffer));
    return buffer;
}

// These members outlive the locals of a test body, so placed entities free their tables while the
// test heap still exists.
class entity_base : public testing::Test {
protected:
    test_heap_t heap;
    capture_log_t log;
};

TEST_F(entity_base, a_plain_entity_has_rid_then_name)
{
    placed_t<entity_t> e;
    std::vector<std::string> names;
    for (evalue_def_t* row = e->get_evalue_root(); row; row = row->next) names.push_back(row->name);
    EXPECT_EQ(names, (std::vector<std::string>{"rid", "name"}));
    EXPECT_EQ(value_text(e.get(), "rid"), "65535");
    EXPECT_EQ(value_text(e.get(), "name"), "");
    EXPECT_STREQ(e->get_default_name(), "entity");
    EXPECT_EQ(e->server, -1);
    EXPECT_EQ(e->destroy_function, nullptr);
    EXPECT_EQ(e->owner, nullptr);
    EXPECT_EQ(e->get_init_list()->count, 3u);
    EXPECT_EQ(e->get_init_list()->levels[0], -10);

    // A derived class's rows come first, then its bases'.
    placed_t<valued_entity_t> v;
    names.clear();
    for (evalue_def_t* row = v->get_evalue_root(); row; row = row->next) names.push_back(row->name);
    EXPECT_EQ(names, (std::vector<std::string>{"level", "items", "labels", "values", "flag", "switches", "hidden",
                                               "rid", "name"}));
}

TEST_F(entity_base, value_names_are_exact)
{
    placed_t<valued_entity_t> e;
    EXPECT_NE(e->get_evalue_def("level"), nullptr);
    EXPECT_EQ(e->get_evalue_def("Level"), nullptr);
    EXPECT_EQ(e->get_evalue_def("lev"), nullptr);
    EXPECT_EQ(e->get_evalue_def(nullptr), nullptr);
    // After a lookup the row carries the hash of its name, with the flag that marks it as usable.
    evalue_def_t* row = e->get_evalue_def("items");
    EXPECT_TRUE(row->flags & EVALUE_HASH_VALID);
    EXPECT_EQ(row->hash, v_strhash("items"));

    // Unknown names answer with nothing written but the empty text.
    EXPECT_EQ(value_text(e.get(), "missing"), "");
    EXPECT_FALSE(e->set_value("missing", "1"));
    EXPECT_EQ(e->set_value_table("missing", "1"), -1);
    EXPECT_FALSE(e->set_value_size("missing", ev_tabsize_t{2}));
    // A miss is an ordinary answer: none of the calls above, the null name included, may log
    // anything.
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(entity_base, names_keep_63_characters_and_their_hash)
{
    placed_t<entity_t> e;
    const std::string long_name(100, 'n');
    e->set_name(long_name.c_str());
    EXPECT_EQ(std::string(e->name), long_name.substr(0, 63));
    // The hash covers the 63 characters kept, not the 100 passed in, so it agrees with a hash of
    // the stored name.
    EXPECT_EQ(e->name_hash, v_strhash(long_name.substr(0, 63).c_str()));

    // Setting the name as a value must refresh the hash too; writing the text alone would leave
    // the old one behind.
    EXPECT_TRUE(e->set_value("name", "button"));
    EXPECT_STREQ(e->get_name(), "button");
    EXPECT_EQ(e->name_hash, v_strhash("button"));

    // The formatted text has 102 characters, so the cut at 63 drops the "_7" as well.
    e->set_namef("%s_%d", long_name.c_str(), 7);
    EXPECT_EQ(std::string(e->name), long_name.substr(0, 63));
    e->set_namef("item%02d", 3);
    EXPECT_STREQ(e->name, "item03");
    EXPECT_EQ(e->name_hash, v_strhash("item03"));
    // The argument points into the name being replaced, so the text must be formatted before the
    // old name is overwritten.
    e->set_namef("%s", e->name + 4);
    EXPECT_STREQ(e->name, "03");
}

TEST_F(entity_base, user_and_parent_type_bits)
{
    struct case_t {
        uint32_t bits;
        uint32_t mask;
        int mode;
        bool is_match;
    };
    // Mode 0 wants nonzero bits that all lie within the mask: 0x3 fits 0x7, while 0x9 has bit 0x8
    // outside it. Mode 1 wants every mask bit present and refuses an empty mask. Mode 2 needs at
    // least one shared bit, mode 3 none, so 0x6 against 0x1 fails the former and passes the
    // latter. Other modes never match.
    const case_t cases[] = {
        {0, 0xFF, 0, false},  {0x3, 0x7, 0, true},  {0x9, 0x7, 0, false}, {0, 0x0, 1, false},    {0x7, 0x3, 1, true},
        {0x1, 0x3, 1, false}, {0x6, 0x2, 2, true},  {0x6, 0x1, 2, false}, {0, 0xFF, 2, false},   {0, 0xFF, 3, true},
        {0x6, 0x1, 3, true},  {0x6, 0x2, 3, false}, {0x6, 0x6, 4, false}, {0x6, 0x6, -1, false},
    };
    placed_t<entity_t> e;
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bits << " " << c.mask << " mode " << std::dec << c.mode);
        e->user_type_bits = c.bits;
        EXPECT_EQ(e->match_type_user(c.mask, c.mode), c.is_match);
    }
    e->parent_type_bits = 0x10;
    EXPECT_TRUE(e->parent_type(0x10));
    // This is bit 36. Folding the upper 32 bits onto the lower would turn it into 0x10 and match
    // by mistake.
    EXPECT_FALSE(e->parent_type(0x0000001000000000ull));
    EXPECT_FALSE(e->parent_type(0xFFFFFFFF00000000ull));
    EXPECT_TRUE(e->parent_type(0xFFFFFFFF00000010ull));
}

TEST_F(entity_base, set_value_table_answers_the_index)
{
    placed_t<valued_entity_t> e;
    // A single value behaves as a table of one, so success answers index 0.
    EXPECT_EQ(e->set_value_table("level", "12"), 0);
    EXPECT_EQ(e->level, 12);
    EXPECT_EQ(e->changes, 6);
    // Boolean text is case-sensitive: "true" is accepted further down, "True" is not.
    EXPECT_EQ(e->set_value_table("flag", "True"), -1);

    EXPECT_EQ(e->set_value_table("items", "10"), 0);
    EXPECT_EQ(e->set_value_table("items", "11"), 1);
    EXPECT_EQ(e->set_value_table("items", "12"), 2);
    EXPECT_EQ(e->set_value_table("items", "13"), -1);  // the fixed table is full
    EXPECT_EQ(e->item_count, 3u);
    EXPECT_EQ(value_text(e.get(), "items", 2), "12");
    EXPECT_EQ(value_text(e.get(), "items", 3), "");  // past the count

    EXPECT_EQ(e->set_value_table("values", "1"), 0);
    EXPECT_EQ(e->set_value_table("values", "0x10"), 1);
    EXPECT_EQ(e->values[1], 16);

    // Indexed sets stay inside the table.
    EXPECT_TRUE(e->set_value("items", 1, "21"));
    EXPECT_EQ(e->items[1], 21);
    EXPECT_FALSE(e->set_value("items", 3, "1"));
    EXPECT_FALSE(e->set_value("items", -1, "1"));
    EXPECT_FALSE(e->set_value("level", 1, "1"));
}

TEST_F(entity_base, a_rejected_element_is_removed_again)
{
    placed_t<valued_entity_t> e;
    ASSERT_EQ(e->set_value_table("switches", "true"), 0);
    // The refused text must not leave a half-made element: the count stays 1 and the next accepted
    // text gets index 1, not 2.
    EXPECT_EQ(e->set_value_table("switches", "two"), -1);
    EXPECT_EQ(e->switch_count, 1u);
    EXPECT_EQ(value_text(e.get(), "switches", 0), "true");
    EXPECT_EQ(e->set_value_table("switches", "0"), 1);
}

TEST_F(entity_base, set_value_size_and_freeing_tables)
{
    placed_t<valued_entity_t> e;
    EXPECT_TRUE(e->set_value_size("values", ev_tabsize_t{6}));
    EXPECT_EQ(e->value_count, 6u);
    // Storage grows in steps of 4, the number given in the values row: 6 elements take two steps,
    // so 8 integers are allocated.
    EXPECT_EQ(heap.realloc_sizes().back(), 8 * sizeof(int32_t));
    EXPECT_TRUE(e->set_value_size("values", ev_tabsize_t{6}));
    EXPECT_TRUE(e->set_value_size("values", ev_tabsize_t{2}));
    EXPECT_EQ(e->value_count, 2u);
    EXPECT_FALSE(e->set_value_size("items", ev_tabsize_t{4}));  // past the fixed capacity
    EXPECT_EQ(e->item_count, 0u);
    // A single value has no size to set, so even 1 is refused.
    EXPECT_FALSE(e->set_value_size("level", ev_tabsize_t{1}));

    EXPECT_EQ(heap.live_blocks(), 1);
    e->free_evalue_table(e->get_evalue_def("values"));
    EXPECT_EQ(e->values, nullptr);
    EXPECT_EQ(e->value_count, 0u);
    EXPECT_EQ(heap.live_blocks(), 0);

    // pre_destructor releases every table, dynamic storage included.
    ASSERT_EQ(e->set_value_table("values", "1"), 0);
    ASSERT_EQ(e->set_value_table("items", "1"), 0);
    // placed_t calls this again when e goes out of scope, so the tables must be left empty rather
    // than dangling.
    e->pre_destructor();
    EXPECT_EQ(heap.live_blocks(), 0);
    EXPECT_EQ(e->item_count, 0u);
}

TEST_F(entity_base, copy_from_copies_values_and_tables_as_text)
{
    placed_t<valued_entity_t> source;
    source->set_name("source");
    source->rid = 4;
    source->level = 9;
    source->hidden = 5;
    for (const char* t : {"7", "8", "9"}) ASSERT_GE(source->set_value_table("values", t), 0);
    for (const char* t : {"1", "2"}) ASSERT_GE(source->set_value_table("items", t), 0);

    placed_t<valued_entity_t> target;
    // The lengths differ in both directions: values has 1 element against the source's 3 and must
    // grow, while items has 3 against 2 and keeps its last one.
    ASSERT_EQ(target->set_value_table("values", "100"), 0);
    for (const char* t : {"5", "5", "5"}) ASSERT_GE(target->set_value_table("items", t), 0);
    EXPECT_TRUE(target->copy_from(source.get()));

    EXPECT_STREQ(target->name, "source");
    EXPECT_EQ(target->rid, 4);
    EXPECT_EQ(target->level, 9);
    EXPECT_EQ(target->hidden, 0);  // type code 0 is not copied
    ASSERT_EQ(target->value_count, 3u);
    EXPECT_EQ(target->values[0], 7);
    EXPECT_EQ(target->values[1], 8);
    EXPECT_EQ(target->values[2], 9);
    // Elements beyond the source's count stay.
    ASSERT_EQ(target->item_count, 3u);
    EXPECT_EQ(target->items[0], 1);
    EXPECT_EQ(target->items[1], 2);
    EXPECT_EQ(target->items[2], 5);

    // Between classes only the names they share are copied.
    placed_t<entity_t> plain;
    plain->set_name("plain");
    EXPECT_TRUE(target->copy_from(plain.get()));
    EXPECT_STREQ(target->name, "plain");
    EXPECT_EQ(target->level, 9);
}

TEST_F(entity_base, messages_carry_the_name_and_are_logged_as_written)
{
    placed_t<entity_t> e;
    // The name holds a format specifier, which must come out literally; using the prefix as part
    // of the format would consume an argument.
    e->set_name("panel%d");
    e->message("at %d%%", 50);
    // Here the specifier is in the argument, so the finished text must not be formatted a second
    // time.
    e->warning("%s", "100%s done");
    e->error("plain");
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].text, "[panel%d] at 50%");
    EXPECT_EQ(log.entries[0].type, message_t::TYPE_MESSAGE);
    EXPECT_EQ(log.entries[1].text, "[panel%d] 100%s done");
    EXPECT_EQ(log.entries[1].type, message_t::TYPE_WARNING);
    EXPECT_EQ(log.entries[2].type, message_t::TYPE_ERROR);

    const std::string long_text(20000, 'z');
    e->verbose("%s", long_text.c_str());
    // The limit covers the "[panel%d] " prefix and the text together, with one byte left for the
    // terminator.
    EXPECT_EQ(log.entries.back().text.size(), PREFIXED_LOG_SIZE - 1);
}

}  // namespace
}  // namespace zelvo
