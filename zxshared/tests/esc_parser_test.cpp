// The ".esc" reader: what a text builds into the two work images, and its messages.
#include "zxshared/entity/esc_parser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "eblock_test_support.h"
#include "zxshared/entity/eblock.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

// A parse into fresh work images and block items; undone (entities destroyed, items
// released) when it goes.
class built_t {
public:
    // Sets up both sides, since a text may fill either. The images are zeroed and the used size
    // starts just past the header, which is where the first entity goes.
    built_t()
    {
        for (esc_side_t* side : {&build.client, &build.server}) {
            side->image = static_cast<uint8_t*>(std::calloc(1, EBLOCK_IMAGE_SIZE));
            side->size = sizeof(eblock_header_t);
            side->block = alloc_eblock_item();
        }
    }
    // The order matters: the entities live inside the images and have to be destroyed before those
    // are freed, and the items below a block are released before the block itself.
    ~built_t()
    {
        // An entity starts at the beginning of its own memory, so it is passed as both arguments.
        for (entity_base_t* entity : build.entities) entity_destroy(entity, entity);
        for (esc_side_t* side : {&build.client, &build.server}) {
            release_below(side->block);
            side->block->release();
            std::free(side->image);
        }
    }

    // The labels of a side's entities in file order, nested ones in parentheses.
    std::string side_text(const esc_side_t& side) const { return text_below(side.block, side.image); }

    // Open to the tests, which hand it to esc_parse and then look at what was built.
    esc_build_t build;

private:
    static void release_below(c_item_t* parent)
    {
        for (c_item_t* child = parent->first_child; child;) {
            // Read before the release, which may free the child and its link with it.
            c_item_t* next = child->next_sibling;
            release_below(child);
            child->release();
            child = next;
        }
    }
    // Items are kept as offsets from their parent's data and listed in reverse file order.
    static std::string text_below(const c_item_t* parent, const uint8_t* parent_data)
    {
        std::string text;
        for (const c_item_t* child = parent->first_child; child; child = child->next_sibling) {
            // The data field holds a distance and no real address. Adding it to the parent's start
            // gives the child's, which then is the base for the next level down.
            const uint8_t* data = parent_data + reinterpret_cast<uintptr_t>(child->data);
            std::string one = reinterpret_cast<const node_t*>(data)->label;
            if (child->first_child) one += "(" + text_below(child, data) + ")";
            // Puts each label in front of the text so far, which undoes the reversed list:
            // children met as c, b come out as "b c".
            text = text.empty() ? one : one + " " + text;
        }
        return text;
    }
};

// One text and what it must give. A null client leaves that side unchecked, for cases whose labels
// are empty or too long to spell out; rid_count is compared only when the text parses.
struct parse_case_t {
    const char* name;
    std::string text;
    bool is_parsed;
    const char* client;  // the client side's entities
    const char* server;
    int rid_count;
    std::vector<std::string> messages;  // each must be logged, in this order
};

std::string node(const char* label, const std::string& values = "", const std::string& children = "")
{
    std::string text = "entity \"test.node\" { evalues { \"label\" : \"" + std::string(label) + "\" " + values + "}";
    if (!children.empty()) text += " entities { " + children + "}";
    return text + "}\n";
}

std::string client(const std::string& entities)
{
    return "estruct { client { entities { " + entities + "} } }\n";
}

// Opens depth entities inside each other and then closes them all. With the block that client()
// adds, nested(31) has 32 entities blocks open at once, which is accepted, and nested(32) has 33,
// which is refused.
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) text += "entity \"test.node\" { evalues { } entities { ";
    for (int i = 0; i < depth; ++i) text += "} }";
    return client(text);
}

// As long as a string may be: 1023 characters pass, and the case that appends one more fails.
const std::string long_label(1023, 'x');

// The rid count is the highest rid plus one, not the number of rids: 0x10, 3 and 16 give 17, and
// "010" is octal 8 and gives 9. A negative rid or one above 32767 doesn't raise it. Failing cases
// still list the entities that were finished before the error, as in unknown_class, where "a"
// remains. The zero_byte text gives its length of 11, because the string would otherwise end at
// the zero.
const parse_case_t parse_cases[] = {
    {"empty", "", true, "", "", 0, {}},
    {"only_comments", "  # a comment\n\t// another\r\n# last, no line feed", true, "", "", 0, {}},
    {"keywords_in_any_case",
     "EsTrUcT { CLIENT { Entities { ENTITY \"test.node\" { EVALUES { \"label\" : \"a\" } } } } }",
     true,
     "a",
     "",
     0,
     {}},
    {"two_sections_one_client_block", client(node("a")) + client(node("b")), true, "a b", "", 0, {}},
    {"server_only", "estruct { server { entities { " + node("s") + "} } }", true, "", "s", 0, {}},
    {"client_then_server",
     "estruct { client { entities { " + node("c") + "} } server { entities { " + node("s") + "} } }",
     true,
     "c",
     "s",
     0,
     {}},
    {"nesting",
     client(node("a", "", node("b") + node("c", "", node("e"))) + node("d")),
     true,
     "a(b c(e)) d",
     "",
     0,
     {}},
    {"rids_hex_and_decimal",
     client(node("a", "\"rid\" : \"0x10\"") + node("b", "\"rid\" : \"3\"") + node("c", "\"rid\" : \"16\"")),
     true,
     "a b c",
     "",
     17,
     {}},
    {"leading_zero_rid_counts_as_octal", client(node("a", "\"rid\" : \"010\"")), true, "a", "", 9, {}},
    {"negative_and_oversized_rids_do_not_count",
     client(node("a", "\"rid\" : \"-4\"") + node("b", "\"rid\" : \"40000\"")),
     true,
     "a b",
     "",
     0,
     {"[estruct parse] rid '40000' at line 2 lies above 32767: the block's rid count leaves it out"}},
    {"unknown_value_warned_and_skipped",
     client(node("a", "\"nope\" : \"1\"") + node("b")),
     true,
     "a b",
     "",
     0,
     {"trying to set unknown evalue [nope]"}},
    {"comments_after_values_and_lines_counted",
     "estruct { client { entities { entity \"test.node\" { evalues {\n\"label\" : \"a\" # one\n\"fail\" : \"0\" "
     "// two\n} } } } ~ }",
     false,
     "a",
     "",
     0,
     {"unknown token : '~' at line 4", "[estruct parse] syntax error in (anonymous) at line 4 - token [~]"}},
    {"unknown_class",
     client(node("a") + "\n\nentity \"test.none\" { evalues { } }"),
     false,
     "a",
     "",
     0,
     {"trying to create unknown entity [test.none]",
      "[estruct parse] unable to continue in (anonymous) at line 4 - token [{]"}},
    {"stray_word",
     "estruct { client { entities { button } } }",
     false,
     "",
     "",
     0,
     {"unknown token : 'b' at line 1", "[estruct parse] syntax error in (anonymous) at line 1 - token [b]"}},
    {"longest_match_keyword",
     "estruct { client { entities { entityx } } }",
     false,
     "",
     "",
     0,
     {"unknown token : 'x' at line 1", "[estruct parse] syntax error in (anonymous) at line 1 - token [x]"}},
    {"escaped_quote_and_backslash_kept", client(node("a\\\"b\\\\c")), true, "a\"b\\c", "", 0, {}},
    {"pins_ignored",
     "estruct { client { entities { " + node("a") +
         "} pins { connect { \"a\" : \"out\" \"b\" : \"in\" } connect { \"x\" : \"y\" \"z\" : \"w\" } } } }",
     true,
     "a",
     "",
     0,
     {}},
    {"entities_before_evalues",
     client("entity \"test.node\" { entities { } evalues { } }"),
     false,
     "",
     "",
     0,
     {"[estruct parse] syntax error in (anonymous) at line 1 - token [entities]"}},
    {"nothing_begun_names_none",
     "client { }",
     false,
     "",
     "",
     0,
     {"[estruct parse] syntax error in ((none)) at line 1 - token [client]"}},
    {"end_of_text_resets_the_line",
     "estruct {\n client {\n entities {\n",
     false,
     "",
     "",
     0,
     {"[estruct parse] syntax error in (anonymous) at line 1 - token []"}},
    {"end_of_text_inside_a_string",
     "estruct {\n client { entities { entity \"test.no",
     false,
     "",
     "",
     0,
     {"[estruct parse] syntax error in (anonymous) at line 2 - token [test.no]"}},
    {"zero_byte", std::string("estruct {\0}", 11), false, "", "", 0, {"unknown token : '' at line 1"}},
    {"longest_string", client(node(long_label.c_str())), true, nullptr, "", 0, {}},
    {"string_too_long",
     client(node((long_label + "y").c_str())),
     false,
     "",
     "",
     0,
     {"[estruct parse] string too long in (anonymous) at line 1"}},
    {"deepest_nesting", nested(31), true, nullptr, "", 0, {}},
    {"nesting_too_deep",
     nested(32),
     false,
     nullptr,
     "",
     0,
     {"[estruct parse] nesting too deep in (anonymous) at line 1 - token [entities]"}},
    {"block_too_large",
     client("entity \"test.big\" { evalues { } } entity \"test.big\" { evalues { } } entity \"test.big\" { evalues "
            "{ } }"),
     false,
     nullptr,
     "",
     0,
     {"[estruct parse] block too large in (anonymous) at line 1 - token [{]"}},
    {"client_only_class_in_a_server_part",
     "estruct { server { entities { entity \"test.client\" { evalues { } } } } }",
     false,
     "",
     "",
     0,
     {"[estruct parse] unable to create entity in (anonymous) at line 1 - token [{]"}},
};

// The base fixture has to be set up first; it supplies the log and the guard that the tests look
// at.
class esc_parser : public eblock_test {
protected:
    void SetUp() override
    {
        eblock_test::SetUp();
        start({});
    }
};

TEST_F(esc_parser, texts_build_their_blocks_or_fail_with_their_messages)
{
    for (const parse_case_t& c : parse_cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Taken before the inner scope and compared after it, when built_t has destroyed the
        // entities. A lock lost by a successful or a failed parse shows up under that case's name.
        const int locks_before = guard->lock_count;
        {
            // New for each case, so that one text's entities can't show up in the result of the
            // next.
            built_t built;
            // Passed with its length, so a zero byte reaches the parser as part of the text.
            EXPECT_EQ(esc_parse(c.text.data(), c.text.size(), built.build), c.is_parsed);
            if (c.client) {
                EXPECT_EQ(built.side_text(built.build.client), c.client);
            }
            EXPECT_EQ(built.side_text(built.build.server), c.server);
            if (c.is_parsed) {
                // With no rid counted max_rid is -1, which makes the count 0.
                EXPECT_EQ(built.build.max_rid + 1, c.rid_count);
            }
            // Moves only forward through the log, so the messages must come in the listed order,
            // while other lines may stand between them.
            size_t from = 0;
            for (const std::string& expected : c.messages) {
                while (from < log.entries.size() && log.entries[from].text.find(expected) == std::string::npos) ++from;
                EXPECT_LT(from, log.entries.size()) << "missing: " << expected;
            }
            // A case that lists no messages must log no error at all; one that does may log more
            // than it lists.
            if (c.messages.empty()) {
                EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
            }
        }
        EXPECT_EQ(guard->lock_count, locks_before);
    }
}

TEST_F(esc_parser, entities_sit_back_to_back_after_the_header_with_offsets_from_their_parent)
{
    built_t built;
    const std::string text = client(node("a", "", node("b") + node("c")) + node("d"));
    ASSERT_TRUE(esc_parse(text.data(), text.size(), built.build));
    const uintptr_t header = sizeof(eblock_header_t);
    const uintptr_t size = node_class.client_size;
    // Entities follow each other without padding, so a size that is a multiple of 8 keeps every
    // one of them aligned when the first is.
    EXPECT_EQ(size % 8, 0u);
    EXPECT_EQ(built.build.client.size, header + 4 * size);
    // Children are listed last first, so the block's first child is "d", and "a" comes after it.
    const c_item_t* d = built.build.client.block->first_child;
    const c_item_t* a = d->next_sibling;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a->data), header);
    // Memory follows the order of the text, with children right behind their parent: a, b, c, d.
    // That puts three entities before "d".
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d->data), header + 3 * size);
    const c_item_t* c = a->first_child;
    const c_item_t* b = c->next_sibling;
    // Counted from the start of "a" and not from the image: "b" begins one entity further on and
    // "c" two.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b->data), size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c->data), 2 * size);
    for (const c_item_t* item : {a, b, c, d}) {
        EXPECT_EQ(item->size, size);
        EXPECT_EQ(item->entity_class, &node_class);
        EXPECT_TRUE(item->flags & C_ITEM_SHARED_COUNTERS);
    }
    // "a" is the first entity and so sits directly behind the header.
    const node_t* entity = reinterpret_cast<const node_t*>(built.build.client.image + header);
    EXPECT_EQ(entity->own_item, a);
    EXPECT_EQ(entity->server, 0);
}

TEST_F(esc_parser, values_fill_single_values_and_tables)
{
    built_t built;
    // The key "items" appears twice on purpose: each use adds an element to the table, whereas
    // "fail" sets a single value.
    const std::string text = client(node("a", "\"items\" : \"4\" \"items\" : \"0x10\" \"fail\" : \"true\""));
    ASSERT_TRUE(esc_parse(text.data(), text.size(), built.build));
    const node_t* entity = reinterpret_cast<const node_t*>(built.build.client.image + sizeof(eblock_header_t));
    EXPECT_EQ(entity->item_count, 2u);
    EXPECT_EQ(entity->items[0], 4);
    // The second element is read as hexadecimal, 0x10 being 16, just as rids are.
    EXPECT_EQ(entity->items[1], 16);
    EXPECT_EQ(entity->fail, 1);
}

}  // namespace
}  // namespace zelvo
