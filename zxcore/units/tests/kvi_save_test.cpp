// The unit writer: traversal modes, the nameless-reference check, save hooks and failed
// writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zxcore/units/tests/kvi_test_util.h"
#include "zxcore/units/unit_declare.h"

namespace zelvo {

// A unit whose save hooks record their order and fail on request.
class save_hooked_u : public unit_t {
    ZX_UNIT(save_hooked_u, unit_t);

    // The trace entry is made before fail_pre is looked at, so a unit that refuses still shows as
    // "preN". The short circuit then skips the base hook.
    bool _call_pre_save() override
    {
        trace += "pre" + std::to_string(id) + " ";
        return !fail_pre && unit_t::_call_pre_save();
    }
    bool _call_post_save() override
    {
        trace += "post" + std::to_string(id) + " ";
        return unit_t::_call_post_save();
    }

    int32_t id = 0;
    bool fail_pre = false;
    int32_t kind = 1;

    // Shared by the whole class, so that the order of hooks across several units can be read from
    // one string.
    static std::string trace;
};
std::string save_hooked_u::trace;

// Symbols that look like numbers must be quoted to read back as symbols.
static const unit_enum_entry_t kind_by_value[] = {{1, "12"}, {2, "ok"}};
// Both tables hold the entries in the same order because here the order by value (1, 2) is also
// the order by name ("12" sorts before "ok"). A new entry must keep each table in its own order.
static const unit_enum_entry_t kind_by_name[] = {{1, "12"}, {2, "ok"}};
static const unit_attr_t<UNIT_ATTR_ENUM> kind_domain = {0, 2, kind_by_value, kind_by_name};

// Only id and kind become attributes; fail_pre stays a plain member that steers the hook.
ZX_UNIT_DEFINE(save_hooked_u, ZX_UNIT_ATTR(id, INT), ZX_UNIT_ATTR(kind, ENUM, &kind_domain));

namespace {

using kvi_test::errors;
using kvi_test::kvi_world_t;
using kvi_test::text_file_t;

class kvi_save_t : public kvi_world_t {
protected:
    // The trace is static and outlives a test, so it is emptied here, or entries of an earlier
    // test would show up in the next comparison.
    void SetUp() override
    {
        kvi_world_t::SetUp();
        save_hooked_u::register_class(bank);
        save_hooked_u::trace.clear();
    }

    // Callers hand the result straight to set_value, so name must be an attribute that the class
    // really has.
    const unit_attribute_t* row(const unit_descriptor_t& d, const char* name)
    {
        return unit_system_t::get_attribute_descriptor(&d, name);
    }

    // Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
    // returns one. The caller must take ownership of the part.
    part_u* named_part(const char* name)
    {
        part_u* p = make<part_u>();
        EXPECT_TRUE(p->set_name(name));
        return p;
    }
};

TEST_F(kvi_save_t, links_to_nameless_units_need_a_mode_that_follows_links)
{
    part_u* a = named_part("a");
    owner_ptr_t<unit_base_t> keep_a(a);
    part_u* loose = make<part_u>();
    owner_ptr_t<unit_base_t> keep_loose(loose);
    // The buddy attribute is a link, not ownership: loose keeps its own owner pointer, and
    // UNIT_TRAVERSE_OWNED does not reach it through a.
    ASSERT_TRUE(a->set_value(row(part_u::unit_descriptor, "buddy"), static_cast<unit_base_t*>(loose)));

    {
        capture_log_t log;
        // Starts as the opposite of the expected result, so a save that never stored its outcome
        // would be noticed.
        bool ok = true;
        const std::string text = save({a}, UNIT_TRAVERSE_OWNED, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(text.empty());  // nothing written, no hook run
        EXPECT_EQ(errors(log), (std::vector<std::string>{
                                   "[unit] Attempt to serialise nameless unit - attribute 'buddy' of unit 'a'"}));
    }
    bool ok = false;
    const std::string text = save({a}, UNIT_TRAVERSE_OWNED_LINKED, &ok);
    EXPECT_TRUE(ok);
    // No name was ever set on loose, yet it has one after the save. The test asks for that name
    // instead of spelling it out, then looks for it in the text.
    string_dyn_t name;
    ASSERT_TRUE(loose->get_name(&name));
    EXPECT_NE(text.find(std::string("part : ") + name.c_str() + " {"), std::string::npos);
    EXPECT_FALSE(a->is_visited());  // the writer was reset when it went
}

TEST_F(kvi_save_t, owned_units_of_another_system_are_followed_only_in_the_any_modes)
{
    // Both systems share one bank, so part_u's descriptor can create units in either.
    unit_system_t* other = new unit_system_t(bank);
    {
        // The inner scope ends the writer, the file and the owner of a before the second system is
        // taken down.
        part_u* a = named_part("a");
        owner_ptr_t<unit_base_t> keep(a);
        part_u* foreign = static_cast<part_u*>(other->create_unit(part_u::unit_descriptor));
        ASSERT_TRUE(foreign->set_name("foreign"));
        ASSERT_TRUE(a->set_value(row(part_u::unit_descriptor, "inner"), static_cast<unit_base_t*>(foreign)));

        text_file_t file;
        unit_save_t writer(file, UNIT_TRAVERSE_OWNED);
        writer.add(a);
        writer.add(a);  // listed once
        EXPECT_EQ(writer.get_count(), 1u);
        // Drops the list and the visited marks. Without it the next add would do nothing, since a
        // was already visited in the narrower mode.
        writer.reset();
        writer.add(a, UNIT_TRAVERSE_OWNED_ANY);
        EXPECT_EQ(writer.get_count(), 2u);
        EXPECT_EQ(writer.get_unit(1), foreign);
        ASSERT_TRUE(writer.save(UNIT_PAYLOAD_TEXT));
        EXPECT_NE(file.text().find("part : foreign {"), std::string::npos);
    }
    // Units released at the end of the scope may still wait for destruction, and foreign belongs
    // to other, so the garbage is cleared before that system is deleted.
    unit_system_t::clean_garbage();
    delete other;
}

TEST_F(kvi_save_t, a_failing_pre_save_hook_unwinds_the_hooks_before_it)
{
    save_hooked_u* units[3];
    owner_ptr_t<unit_base_t> keep[3];
    for (int i = 0; i < 3; ++i) {
        units[i] = static_cast<save_hooked_u*>(make<save_hooked_u>());
        units[i]->id = i + 1;
        ASSERT_TRUE(units[i]->set_name(("h" + std::to_string(i + 1)).c_str()));
        keep[i] = units[i];
    }
    // The last of three fails, so two hooks have already succeeded and must be undone.
    units[2]->fail_pre = true;
    capture_log_t log;
    bool ok = true;
    const std::string text = save({units[0], units[1], units[2]}, UNIT_TRAVERSE_NONE, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(text.empty());
    // The refusing unit gets its post hook as well, and the post hooks run in reverse order: 3, 2,
    // 1.
    EXPECT_EQ(save_hooked_u::trace, "pre1 pre2 pre3 post3 post2 post1 ");
    EXPECT_TRUE(log.contains("[unit] The unit 'h3' (of type 'save_hooked') failed to prepare itself for saving."));
}

TEST_F(kvi_save_t, a_failed_write_is_reported_and_the_hooks_recover)
{
    save_hooked_u* u = static_cast<save_hooked_u*>(make<save_hooked_u>());
    owner_ptr_t<unit_base_t> keep(u);
    ASSERT_TRUE(u->set_name("h"));
    // A limit of 0 stops the first write, the others stop a later one. Each must stay below the
    // length of the full text, or the save would succeed.
    for (size_t limit : {size_t(0), size_t(12), size_t(30)}) {
        SCOPED_TRACE(limit);
        save_hooked_u::trace.clear();
        text_file_t file;
        file.write_limit = limit;
        unit_save_t writer(file, UNIT_TRAVERSE_NONE);
        writer.add(u);
        capture_log_t log;
        EXPECT_FALSE(writer.save(UNIT_PAYLOAD_TEXT));
        EXPECT_EQ(errors(log), (std::vector<std::string>{"[unit] Error while writing units to file 'memory.kvi'"}));
        // The id keeps its default of 0. One pre and one post entry show that the post hook runs
        // once even when the write fails.
        EXPECT_EQ(save_hooked_u::trace, "pre0 post0 ");
    }
    text_file_t file;
    unit_save_t writer(file, UNIT_TRAVERSE_NONE);
    writer.add(u);
    capture_log_t log;
    // This file has no limit set, so the failure comes from the format value, yet it is reported
    // like a failed write.
    EXPECT_FALSE(writer.save(static_cast<unit_payload_format_t>(1)));
    EXPECT_TRUE(log.contains("[unit] Error while writing units to file 'memory.kvi'"));
    writer.add(u, static_cast<unit_traversal_mode_t>(9));  // already visited: nothing
    writer.reset();
    writer.add(u, static_cast<unit_traversal_mode_t>(9));
    EXPECT_TRUE(log.contains("unit_save_t::add(): Unknown unit traversal mode."));
    // An unknown mode is logged, but the unit passed to add is still listed.
    EXPECT_EQ(writer.get_count(), 1u);
}

// The traversal keeps its own stack: a long chain of owned units is listed in order.
TEST_F(kvi_save_t, a_long_chain_of_owned_units_is_listed_depth_first)
{
    const unsigned n = 30000;
    std::vector<part_u*> chain;
    for (unsigned i = 0; i < n; ++i) chain.push_back(make<part_u>());
    const unit_attribute_t* inner = row(part_u::unit_descriptor, "inner");
    const unit_attribute_t* buddy = row(part_u::unit_descriptor, "buddy");
    owner_ptr_t<unit_base_t> root(chain[0]);
    for (unsigned i = 0; i + 1 < n; ++i) ASSERT_TRUE(chain[i]->set_value(inner, static_cast<unit_base_t*>(chain[i + 1])));
    // The last unit is now reachable both by this link and through the chain. It must be listed
    // once and at the end: following the link first would put it at index 1 instead of 29999.
    ASSERT_TRUE(chain[0]->set_value(buddy, static_cast<unit_base_t*>(chain[n - 1])));
    {
        text_file_t file;
        unit_save_t writer(file, UNIT_TRAVERSE_OWNED_LINKED);
        writer.add(chain[0]);
        ASSERT_EQ(writer.get_count(), n);
        for (unsigned i : {0u, 1u, n / 2, n - 1}) EXPECT_EQ(writer.get_unit(i), chain[i]);
        EXPECT_TRUE(writer.save(UNIT_PAYLOAD_TEXT));
    }
    // Taken apart from the end, so that destroying the root does not recurse down the chain.
    for (unsigned i = n - 1; i-- > 0;) ASSERT_TRUE(chain[i]->set_value(inner, static_cast<unit_base_t*>(nullptr)));
}

TEST_F(kvi_save_t, symbols_that_look_like_numbers_are_quoted_and_read_back)
{
    save_hooked_u* u = static_cast<save_hooked_u*>(make<save_hooked_u>());
    ASSERT_TRUE(u->set_name("k"));
    u->kind = 1;
    const std::string text = save({u});
    // Value 1 has the symbol "12". Without quotes the reader would take it for the number 12,
    // which is no value of this enumeration.
    EXPECT_NE(text.find(" kind: \"12\"\r\n"), std::string::npos) << text;
    // The first unit named "k" is gone before the text that defines "k" is loaded into the same
    // system.
    unit_base_t::discard(u);
    unit_system_t::clean_garbage();
    owner_ptr_t<unit_base_t> back(load_tree(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<save_hooked_u*>(back.get())->kind, 1);
}

}  // namespace
}  // namespace zelvo
