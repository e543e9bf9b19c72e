// Trigger and impulse lookups, the binding functions and the console commands of the
// bindings, and imp_alias.
#include "host/inp_bindings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "inp_test_util.h"

namespace zelvo {
namespace {

// Every test starts with three named impulses, 5, 7 and 254, the last of them the highest code an
// impulse can have; the tests count on the other impulses having no name.
class inp_bindings : public input_test {
protected:
    void SetUp() override
    {
        input_test::SetUp();
        const inp_impulse_name_t names[] = {{5, "accel"}, {7, "brake"}, {254, "last"}, {0, nullptr}};
        inp_init_input(names);
        log_.clear();
    }
};

TEST_F(inp_bindings, triggers_are_found_by_their_names_ignoring_case)
{
    // Q and F10 are written in capitals, so the lookup must ignore case to find them.
    const struct {
        const char* name;
        unsigned code;
    } names[] = {
        {"reserved", 0},   {"esc", 1},       {"key0", 11},          {"Q", 16},
        {"enter", 28},     {"lctrl", 29},    {"bslash", 43},        {"nummultiply", 55},
        {"F10", 68},       {"pause", 69},    {"scrollock", 70},     {"numperiod", 83},
        {"prtscr", 84},    {"x55", 85},      {"x56", 86},           {"f11", 87},
        {"f12", 88},       {"x59", 89},      {"numenter", 156},     {"rctrl", 157},
        {"numslash", 181}, {"ralt", 184},    {"numlock", 197},      {"home", 199},
        {"uarrow", 200},   {"pgup", 201},    {"larrow", 203},       {"rarrow", 205},
        {"end", 207},      {"darrow", 208},  {"pgdn", 209},         {"ins", 210},
        {"del", 211},      {"win1", 218},    {"win3", 220},         {"xff", 255},
        {"cursorx", 256},  {"cursory", 257}, {"mouseleft", 258},    {"mousedown", 261},
        {"mouse1", 262},   {"mouse8", 269},  {"mousewheelup", 270}, {"mousewheeldown", 271},
        {"js_b1", 280},    {"js_b13", 292},  {"js_left", 293},      {"js_down", 296},
        {"js2_b1", 300},   {"js2_b13", 312}, {"js2_left", 313},     {"js2_down", 316},
        {"js1", 323},      {"js10", 332},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        const inp_trigger_t* found = _inp_get_trigger_name(n.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->code, n.code);
        // Both lookups must lead to the same record, not to two with equal content, since a
        // binding is kept in the record.
        EXPECT_EQ(_inp_get_trigger_code(n.code), found);
    }
    // An empty name finds nothing, although the unnamed triggers below have exactly that name.
    EXPECT_EQ(_inp_get_trigger_name(""), nullptr);
    EXPECT_EQ(_inp_get_trigger_name(nullptr), nullptr);
    EXPECT_EQ(_inp_get_trigger_name("x100"), nullptr);
    // 333 is one past js10, the last trigger. The codes in the gaps, such as 272 and 279, still
    // have a record, with an empty name.
    EXPECT_EQ(_inp_get_trigger_code(333), nullptr);
    for (unsigned code : {272u, 279u, 297u, 299u, 317u, 322u}) EXPECT_STREQ(_inp_get_trigger_code(code)->name, "");

    // Every key has a name of its own.
    std::set<std::string> seen;
    for (unsigned code = 0; code < INP_TRIGGER_COUNT; ++code) {
        const char* name = _inp_get_trigger_code(code)->name;
        // From 272 on a code may be a gap; below it, each one must have a name.
        if (code < 272) {
            EXPECT_NE(name[0], '\0') << code;
        }
        if (name[0]) {
            // insert answers false for a name already seen; of two triggers with the same name, a
            // lookup by name could reach only one.
            EXPECT_TRUE(seen.insert(name).second) << name;
        }
    }
}

TEST_F(inp_bindings, impulses_are_named_by_the_application_and_found_ignoring_case)
{
    EXPECT_EQ(_inp_get_impulse_name("ACCEL"), _inp_get_impulse_code(5));
    EXPECT_EQ(_inp_get_impulse_name("last"), _inp_get_impulse_code(254));
    EXPECT_EQ(_inp_get_impulse_name(nullptr), nullptr);
    EXPECT_EQ(_inp_get_impulse_name(""), nullptr);
    EXPECT_EQ(_inp_get_impulse_code(255), nullptr);
    // A name keeps its first 15 characters, and a null name clears it, which leaves the empty
    // string and not a null pointer.
    _inp_name_impulse(_inp_get_impulse_code(3), "a_name_longer_than_fifteen");
    EXPECT_STREQ(_inp_get_impulse_code(3)->name, "a_name_longer_t");
    _inp_name_impulse(_inp_get_impulse_code(3), nullptr);
    EXPECT_STREQ(_inp_get_impulse_code(3)->name, "");

    // A new table clears the names it does not give; a code outside the table is refused.
    const inp_impulse_name_t names[] = {{7, "stop"}, {255, "beyond"}, {0, nullptr}};
    inp_init_input(names);
    // The new table leaves out 5, so accel is gone, while 7 changes from brake to stop.
    EXPECT_EQ(_inp_get_impulse_name("accel"), nullptr);
    EXPECT_STREQ(_inp_get_impulse_code(7)->name, "stop");
    EXPECT_TRUE(log_.contains("[inp] impulse 'beyond' has the code 255, outside 0 to 254", message_t::TYPE_ERROR));
}

TEST_F(inp_bindings, commands_are_copied_replaced_found_and_unbound_ignoring_case)
{
    // An array that can be changed after the binding: the command must still read echo one, so the
    // trigger has its own copy.
    char text[] = "echo one";
    _inp_bind_command(&trigger("f1"), text, true, 4);
    text[0] = 'X';
    EXPECT_STREQ(trigger("f1").command, "echo one");
    EXPECT_TRUE(trigger("f1").is_privileged);
    EXPECT_EQ(trigger("f1").binding_id, 4);
    _inp_bind_command(&trigger("f3"), "ECHO ONE", false, 0);
    // An empty command leaves the trigger unbound, with a null command.
    _inp_bind_command(&trigger("f2"), "", false, 2);
    EXPECT_EQ(trigger("f2").command, nullptr);

    // The search begins after the trigger given, or at the first one for null, and goes in code
    // order. Passing each answer back in walks through the triggers with that command: f1, then
    // f3, then null. js10 has the last code, so nothing follows it.
    EXPECT_EQ(_inp_search_trigger_command("echo one", nullptr), &trigger("f1"));
    EXPECT_EQ(_inp_search_trigger_command("echo one", &trigger("f1")), &trigger("f3"));
    EXPECT_EQ(_inp_search_trigger_command("echo one", &trigger("f3")), nullptr);
    EXPECT_EQ(_inp_search_trigger_command("echo one", &trigger("js10")), nullptr);
    EXPECT_EQ(_inp_search_trigger_command(nullptr, nullptr), nullptr);

    // Clears f1 and f3 in one call; for f1 the privilege and the id go too.
    inp_unbind_command("Echo One");
    EXPECT_EQ(trigger("f1").command, nullptr);
    EXPECT_FALSE(trigger("f1").is_privileged);
    EXPECT_EQ(trigger("f1").binding_id, 0);
    EXPECT_EQ(trigger("f3").command, nullptr);
}

TEST_F(inp_bindings, impulse_bindings_are_found_after_a_trigger_and_unbound_by_id)
{
    inp_impulse_t* accel = _inp_get_impulse_name("accel");
    // One impulse on three triggers, with the id 1 used twice, so that one call below removes two
    // bindings and leaves the third.
    _inp_bind_impulse(&trigger("w"), accel, 1);
    _inp_bind_impulse(&trigger("uarrow"), accel, 2);
    _inp_bind_impulse(&trigger("js_up"), accel, 1);
    EXPECT_EQ(_inp_search_trigger_impulse(accel, nullptr), &trigger("w"));
    EXPECT_EQ(_inp_search_trigger_impulse(accel, &trigger("w")), &trigger("uarrow"));
    EXPECT_EQ(_inp_search_trigger_impulse(accel, &trigger("uarrow")), &trigger("js_up"));
    EXPECT_EQ(_inp_search_trigger_impulse(accel, &trigger("js_up")), nullptr);
    EXPECT_EQ(_inp_search_trigger_impulse(nullptr, nullptr), nullptr);

    _inp_unbind_impulse(0);
    EXPECT_EQ(trigger("w").impulse, accel);
    // Removes the impulse from w and js_up; uarrow with the id 2 keeps its impulse and its id.
    _inp_unbind_impulse(1);
    EXPECT_EQ(trigger("w").impulse, nullptr);
    EXPECT_EQ(trigger("js_up").impulse, nullptr);
    EXPECT_EQ(trigger("uarrow").impulse, accel);
    EXPECT_EQ(trigger("uarrow").binding_id, 2);
}

// Bindings belong to the records of the trigger and impulse tables, so a pointer to anything else
// must be refused and leave the bindings as they were. Each of the four calls logs one error: two
// commands, one impulse and one search.
TEST_F(inp_bindings, a_pointer_that_is_no_record_is_refused)
{
    inp_trigger_t stray = {};
    _inp_bind_command(&stray, "echo", false, 0);
    _inp_bind_command(nullptr, "echo", false, 0);
    // Here the trigger is real and only the impulse is not one of the table.
    _inp_bind_impulse(&trigger("f1"), reinterpret_cast<inp_impulse_t*>(&stray), 0);
    EXPECT_EQ(_inp_search_trigger_command("echo", &stray), nullptr);
    EXPECT_EQ(stray.command, nullptr);
    EXPECT_EQ(trigger("f1").impulse, nullptr);
    EXPECT_EQ(log_.count(message_t::TYPE_ERROR), 4u);
}

TEST_F(inp_bindings, console_commands_bind_by_name_and_say_what_is_wrong)
{
    // The lines run in order and add to one state, which is checked after the loop: f2 is bound
    // and then unbound, and f1 ends up with both an impulse and a command, which do not displace
    // each other.
    const struct {
        const char* line;
        const char* message;  // the error, or null
    } lines[] = {
        {"bind_imp f1", "bind_imp: Bad args. Usage: bind_imp trigger_name impulse_name"},
        {"bind_imp f1 nosuch", "bind_imp: Unknown impulse 'nosuch'"},
        {"bind_imp nokey accel", "bind_imp: Unknown trigger 'nokey'"},
        {"bind_imp F1 ACCEL", nullptr},
        {"bind_imp f2 brake", nullptr},
        {"unbind_imp", "unbind_imp: Bad args. Usage: unbind_imp trigger_name"},
        {"unbind_imp nokey", "unbind_imp: Unknown trigger 'nokey'"},
        {"unbind_imp f2", nullptr},
        {"bind_cmd f1", "bind_cmd: Bad args. Usage: bind_cmd trigger_name command [privileged]"},
        {"bind_cmd nokey echo", "bind_cmd: Unknown trigger 'nokey'"},
        {"bind_cmd f1 \"echo hi\" 1", nullptr},
        {"bind_cmd f3 quit 0", nullptr},
        {"bind_cmd f4 quit x", nullptr},
        {"bind_cmd f5 quit", nullptr},
        {"unbind_cmd", "unbind_cmd: Bad args. Usage: unbind_cmd trigger_name"},
        {"unbind_cmd nokey", "unbind_cmd: Unknown trigger 'nokey'"},
        {"unbind_cmd f5", nullptr},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.line);
        log_.clear();
        run(l.line);
        EXPECT_EQ(log_.count(message_t::TYPE_ERROR), l.message ? 1u : 0u);
        if (l.message) {
            EXPECT_TRUE(log_.contains(l.message, message_t::TYPE_ERROR));
        }
    }
    EXPECT_EQ(trigger("f1").impulse, _inp_get_impulse_name("accel"));
    EXPECT_EQ(trigger("f2").impulse, nullptr);
    EXPECT_STREQ(trigger("f1").command, "echo hi");
    EXPECT_TRUE(trigger("f1").is_privileged);
    EXPECT_STREQ(trigger("f3").command, "quit");
    // The 1 given for f1 makes its command privileged; 0 for f3 and x for f4 do not.
    EXPECT_FALSE(trigger("f3").is_privileged);
    EXPECT_FALSE(trigger("f4").is_privileged);
    EXPECT_EQ(trigger("f5").command, nullptr);
}

TEST_F(inp_bindings, imp_alias_names_impulses_0_to_254_and_warns_of_a_rename)
{
    // The lines for impulse 3 build on each other. It starts without a name, so steer brings no
    // warning; STEER equals it apart from case, so it is quiet too, but its spelling is stored,
    // and the next warning quotes STEER.
    const struct {
        const char* line;
        const char* error;
        const char* warning;
    } lines[] = {
        {"imp_alias 3", "imp_alias: Bad args. Usage: imp_alias number name", nullptr},
        {"imp_alias 3 steer", nullptr, nullptr},
        {"imp_alias 3 STEER", nullptr, nullptr},  // the same name
        {"imp_alias 3 turn", nullptr, "imp_alias: Detected an attempt to rename impulse 'STEER' to 'turn'"},
        {"imp_alias 255 beyond", "imp_alias: Unknown impulse", nullptr},
        {"imp_alias -1 before", "imp_alias: Unknown impulse", nullptr},
        {"imp_alias 4x bad", "imp_alias: Unknown impulse", nullptr},
        {"imp_alias 254 last_one", nullptr, "imp_alias: Detected an attempt to rename impulse 'last' to 'last_one'"},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.line);
        log_.clear();
        run(l.line);
        EXPECT_EQ(log_.count(message_t::TYPE_ERROR), l.error ? 1u : 0u);
        if (l.error) {
            EXPECT_TRUE(log_.contains(l.error, message_t::TYPE_ERROR));
        }
        EXPECT_EQ(log_.count(message_t::TYPE_WARNING), l.warning ? 1u : 0u);
        if (l.warning) {
            EXPECT_TRUE(log_.contains(l.warning, message_t::TYPE_WARNING));
        }
    }
    // A rename is warned about but carried out: impulses 3 and 254 have the new names at the end.
    EXPECT_STREQ(_inp_get_impulse_code(3)->name, "turn");
    EXPECT_STREQ(_inp_get_impulse_code(254)->name, "last_one");
    EXPECT_EQ(_inp_get_impulse_name("before"), nullptr);
}

}  // namespace
}  // namespace zelvo
