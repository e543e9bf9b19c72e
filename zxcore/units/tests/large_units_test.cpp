// Unit graphs of 100,000 units: a unit file with all of them in one namespace, and the
// clone of an owned chain that long. They must finish within the test time limit in the
// sanitizer build (work that grows with the square of the units would not) and without
// exhausting the call stack; nothing here measures time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "zxcore/units/tests/kvi_test_util.h"

namespace zelvo {
namespace {

constexpr unsigned large_count = 100000;

class large_units_t : public unit_world_t {
protected:
    // Loads text as one tree.
    owner_ptr_t<unit_base_t>::ret_t load_tree(const std::string& text)
    {
        kvi_test::text_file_t file(text);
        unit_load_t reader(file, *system);
        return reader.load_tree_generic();
    }

    // A chain of count parts, each owning the next, with weights 0, 1, 2 ...
    part_u* make_chain(unsigned count)
    {
        part_u* head = make<part_u>();
        part_u* at = head;
        for (unsigned i = 1; i < count; ++i) {
            part_u* next = make<part_u>();
            next->weight = float(i);
            next->set_owned(true);
            next->add_ref();
            at->inner = next;
            at = next;
        }
        return head;
    }

    // The length of the owned chain from unit; each part's weight must be its place.
    static unsigned chain_length(const unit_base_t* unit)
    {
        unsigned length = 0;
        for (; unit; unit = static_cast<const part_u*>(unit)->inner) {
            EXPECT_EQ(static_cast<const part_u*>(unit)->weight, float(length));
            if (static_cast<const part_u*>(unit)->weight != float(length)) return 0;
            ++length;
        }
        return length;
    }
};

// Unit i owns unit i + 1 and links unit i + 2: every reference is written before the unit
// it names.
std::string chain_file(unsigned count)
{
    std::string text = "KviNunit\r\n{\r\n";
    text.reserve(size_t(count) * 80);
    char unit[160];
    for (unsigned i = 0; i < count; ++i) {
        char inner[24] = "null", buddy[24] = "null";
        if (i + 1 < count) std::snprintf(inner, sizeof inner, "yard.p%06u", i + 1);
        if (i + 2 < count) std::snprintf(buddy, sizeof buddy, "yard.p%06u", i + 2);
        std::snprintf(unit, sizeof unit, "part : yard.p%06u {\r\n weight: %u\r\n inner: %s\r\n buddy: %s\r\n}\r\n", i,
                      i, inner, buddy);
        text += unit;
    }
    return text + "}\r\n";
}

TEST_F(large_units_t, a_file_of_100000_units_in_one_namespace_loads)
{
    capture_log_t log;
    {
        owner_ptr_t<unit_base_t> root(load_tree(chain_file(large_count)));
        ASSERT_TRUE(root);
        EXPECT_TRUE(log.entries.empty());
        log.entries.clear();
        EXPECT_EQ(chain_length(root.get()), large_count);
        // Names and forward links are bound: spot checks along the chain.
        for (unsigned i : {0u, 1u, 4095u, 50000u, large_count - 3}) {
            char name[24], buddy[24];
            std::snprintf(name, sizeof name, "yard.p%06u", i);
            std::snprintf(buddy, sizeof buddy, "YARD.P%06u", i + 2);
            const part_u* part = static_cast<const part_u*>(unit_system_t::find_unit(name));
            ASSERT_NE(part, nullptr) << name;
            EXPECT_EQ(part->weight, float(i));
            EXPECT_EQ(part->buddy, unit_system_t::find_unit(buddy)) << name;
        }
        EXPECT_EQ(static_cast<const part_u*>(unit_system_t::find_unit("yard.p099999"))->buddy, nullptr);
        // The names are taken: the same file cannot load again beside it.
        EXPECT_FALSE(load_tree(chain_file(3)));
    }
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, int(large_count) + 1);  // with the refused unit of the second load
    EXPECT_TRUE(unit_name_tree_is_empty());
}

TEST_F(large_units_t, an_owned_chain_of_100000_units_clones)
{
    part_u* head = make_chain(large_count);
    unit_base_t* copy = head->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(chain_length(copy), large_count);
    // The copy is a chain of its own.
    const unit_base_t* a = head;
    const unit_base_t* b = copy;
    for (; a && b; a = static_cast<const part_u*>(a)->inner, b = static_cast<const part_u*>(b)->inner) ASSERT_NE(a, b);
    unit_base_t::discard(head);
    unit_base_t::discard(copy);
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, int(2 * large_count));
}

TEST_F(large_units_t, a_failure_deep_in_a_long_chain_fails_the_whole_clone)
{
    // The last unit's tie cannot be cloned under the default handler, far below the depth
    // where clones wait for the outermost one.
    capture_log_t log;
    part_u* head = make_chain(1000);
    part_u* last = head;
    while (last->inner) last = static_cast<part_u*>(last->inner);
    tied_u* tied = make<tied_u>();
    tied->set_owned(true);
    tied->add_ref();
    last->inner = tied;
    EXPECT_EQ(head->clone(), nullptr);
    EXPECT_TRUE(log.contains("[unit] Resource tie is unable to clone itself.", message_t::TYPE_ERROR));
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 1000);  // every half-made clone is collected
    EXPECT_TRUE(head->is_alive() && last->is_alive() && tied->is_alive());
    unit_base_t::discard(head);
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 2000);
}

}  // namespace
}  // namespace zelvo
