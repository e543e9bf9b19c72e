// The bindings stored into definition pools and restored from the system, user and modal
// layers, over small pools.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/inp_bindings.h"
#include "inp_test_util.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"

namespace zelvo {
namespace {

// The system layer shared by several cases: grave is privileged, w carries the id 2, and an entry
// left out means not privileged or id 0.
const char* const SYSTEM =
    "def commands {\n"
    "  def grave { command: \"rec console\" privileged: \"1\" }\n"
    "  def space { command: \"rec system_space\" }\n"
    "}\n"
    "def impulses {\n"
    "  def w { impulse: \"forward\" id: \"2\" }\n"
    "  def a { impulse: \"left\" }\n"
    "}\n";

// Fixture with named impulses, pools built from text, and two readers that turn the bindings and
// the log into text, so a test can compare the whole state at once.
class inp_binding_store : public input_test {
protected:
    void SetUp() override
    {
        input_test::SetUp();
        impulse_names_ = NAMES;
        inp_init_input(NAMES);
        log_.clear();
    }

    // The entry with a null name ends the table. Codes it does not list, such as 7, have no name,
    // which the store test relies on.
    static constexpr inp_impulse_name_t NAMES[] = {{100, "forward"}, {101, "backward"},  {102, "left"},
                                                   {103, "right"},   {125, "handbrake"}, {0, nullptr}};

    // A pool read from the text; null text: no pool.
    def_pool_t* pool(const char* text)
    {
        // A null layer is absent, while empty text gives a pool that exists but holds neither
        // commands nor impulses; the restore cases use both.
        if (!text) return nullptr;
        def_pool_t* made = pools_.emplace_back(new def_pool_t()).get();
        EXPECT_TRUE(made->read_from(text, std::strlen(text), "")) << text;
        return made;
    }

    // Every binding in code order: "<trigger> cmd '<text>' [privileged] imp <impulse> id <id>".
    static std::string bindings()
    {
        std::string all;
        for (unsigned code = 0; code < INP_TRIGGER_COUNT; ++code) {
            const inp_trigger_t* t = _inp_get_trigger_code(code);
            // Unbound triggers are left out, so an empty string means that nothing is bound.
            if (!t->command && !t->impulse) continue;
            std::string line = t->name;
            // A trigger can hold both a command and an impulse but has one id: w with both reads
            // "w cmd 'rec horn' imp forward id 2".
            if (t->command) line += std::string(" cmd '") + t->command + "'" + (t->is_privileged ? " privileged" : "");
            if (t->impulse) line += std::string(" imp ") + t->impulse->name;
            if (t->binding_id) line += " id " + std::to_string(t->binding_id);
            all += (all.empty() ? "" : "; ") + line;
        }
        return all;
    }

    std::vector<std::string> messages(message_t::type_t type) const
    {
        std::vector<std::string> texts;
        for (const capture_log_t::entry_t& e : log_.entries) {
            if (e.type == type) texts.push_back(e.text);
        }
        return texts;
    }

private:
    std::vector<std::unique_ptr<def_pool_t>> pools_;
};

TEST_F(inp_binding_store, store_writes_privileged_and_id_only_when_set)
{
    _inp_bind_command(&trigger("f1"), "rec one", true, 3);
    _inp_bind_command(&trigger("f2"), "rec two", false, 0);
    _inp_bind_impulse(&trigger("w"), _inp_get_impulse_name("forward"), 2);
    _inp_bind_impulse(&trigger("s"), _inp_get_impulse_name("backward"), 0);
    _inp_bind_impulse(&trigger("x"), _inp_get_impulse_code(7), 0);                 // an impulse without a name
    _inp_bind_impulse(_inp_get_trigger_code(275), _inp_get_impulse_code(100), 0);  // a trigger without one
    // The pool starts with an object of its own, to show that storing replaces the content and
    // does not add to it.
    def_pool_t* stored = pool("def old { }");

    ASSERT_TRUE(inp_store_bindings(stored));
    EXPECT_EQ(stored->find("old"), nullptr);
    const struct {
        const char* object;
        std::vector<std::pair<const char*, const char*>> entries;
    } objects[] = {
        {"commands.f1", {{"command", "rec one"}, {"privileged", "true"}, {"id", "3"}}},
        {"commands.f2", {{"command", "rec two"}}},
        {"impulses.w", {{"impulse", "forward"}, {"id", "2"}}},
        {"impulses.s", {{"impulse", "backward"}}},
    };
    for (const auto& o : objects) {
        SCOPED_TRACE(o.object);
        const def_obj_t* object = stored->find(o.object);
        ASSERT_NE(object, nullptr);
        // The count rules out extra entries: f2 has one entry, so neither privileged nor id was
        // written as false or 0.
        EXPECT_EQ(object->get_entry_count(), o.entries.size());
        for (const auto& [key, value] : o.entries) EXPECT_STREQ(object->get_value(key), value) << key;
    }
    // Two each: the bindings of x and of the nameless trigger 275 are missing. Only the nameless
    // impulse is warned about; the nameless trigger is passed over without a warning.
    EXPECT_EQ(stored->find("commands")->get_children()->get_object_count(), 2u);
    EXPECT_EQ(stored->find("impulses")->get_children()->get_object_count(), 2u);
    EXPECT_EQ(messages(message_t::TYPE_WARNING),
              std::vector<std::string>{"[inp] the impulse 7 bound to 'x' has no name and is not stored"});

    log_.clear();
    EXPECT_FALSE(inp_store_bindings(nullptr));
    EXPECT_EQ(messages(message_t::TYPE_ERROR), std::vector<std::string>{"[inp] inp_store_bindings: no pool"});
}

// One restore: the lines set up the bindings, the three texts make the layers, and the rest is
// what must be true afterwards. A null text means the layer is absent.
struct restore_case_t {
    const char* what;
    std::vector<const char*> lines;  // console lines that bind before the restore
    const char* system;
    const char* user;
    const char* modal;
    bool is_restored;
    std::string bindings;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
};

// What the two console lines of several cases bind. A restore that fails must leave exactly this.
const char* const BOUND_BEFORE = "key1 cmd 'rec stale'; d imp right";
// SYSTEM as bindings() writes it: sorted by trigger code, so w (17) and a (30) come before space
// (57), whatever the order in the pool.
const std::string FROM_SYSTEM =
    "w imp forward id 2; a imp left; grave cmd 'rec console' privileged; space cmd 'rec system_space'";

// A user or modal layer without both commands and impulses is dropped as a whole, and so is a user
// layer with an unknown trigger or impulse name; the restore still succeeds. A system layer with
// an unknown trigger or without impulses makes the restore return false, with the old bindings
// kept. Among the layers that count, the last one to name a binding wins: with space in all three,
// the modal command is bound.
TEST_F(inp_binding_store, restore_lets_the_last_layer_that_names_a_binding_decide)
{
    const restore_case_t cases[] = {
        {"a user binding replaces the system's; what no layer names goes",
         {"bind_cmd key1 \"rec stale\"", "bind_imp d right"},
         SYSTEM,
         "def commands { def space { command: \"rec user_space\" } } def impulses { def d { impulse: \"right\" } }",
         nullptr,
         true,
         "w imp forward id 2; a imp left; d imp right; grave cmd 'rec console' privileged; space cmd 'rec user_space'",
         {},
         {}},
        {"the modal layer decides over the user's",
         {},
         SYSTEM,
         "def commands { def space { command: \"rec user_space\" } } def impulses { }",
         "def commands { def space { command: \"rec modal_space\" privileged: \"1\" } } def impulses { def a { "
         "impulse: \"right\" id: \"4\" } }",
         true,
         "w imp forward id 2; a imp right id 4; grave cmd 'rec console' privileged; space cmd 'rec modal_space' "
         "privileged",
         {},
         {}},
        {"a user layer with an unknown trigger is ignored as a whole",
         {},
         SYSTEM,
         "def commands { def space { command: \"rec user_space\" } def nokey { command: \"rec x\" } } def impulses { }",
         nullptr,
         true,
         FROM_SYSTEM,
         {"[inp] Unknown trigger name 'nokey'"},
         {}},
        {"a user layer with an unknown impulse is ignored as a whole",
         {},
         SYSTEM,
         "def commands { } def impulses { def s { impulse: \"nosuch\" } def d { impulse: \"right\" } }",
         nullptr,
         true,
         FROM_SYSTEM,
         {"[inp] Unknown impulse name 'nosuch'"},
         {}},
        {"a layer without impulses is malformed even with valid commands",
         {},
         SYSTEM,
         "def commands { def space { command: \"rec user_space\" } }",
         "def impulses { def d { impulse: \"right\" } }",
         true,
         FROM_SYSTEM,
         {},
         {}},
        {"an empty user layer leaves the system's",
         {"bind_cmd key1 \"rec stale\""},
         SYSTEM,
         "",
         nullptr,
         true,
         FROM_SYSTEM,
         {},
         {}},
        {"a system layer with an unknown trigger fails and changes nothing",
         {"bind_cmd key1 \"rec stale\"", "bind_imp d right"},
         "def commands { def nokey { command: \"rec x\" } } def impulses { def w { impulse: \"forward\" } }",
         nullptr,
         nullptr,
         false,
         BOUND_BEFORE,
         {"[inp] Unknown trigger name 'nokey'"},
         {"[inp] Malformed system trigger bindings compiled in the application!"}},
        {"a system layer without impulses fails",
         {"bind_cmd key1 \"rec stale\"", "bind_imp d right"},
         "def commands { def space { command: \"rec system_space\" } }",
         nullptr,
         nullptr,
         false,
         BOUND_BEFORE,
         {},
         {"[inp] Malformed system trigger bindings compiled in the application!"}},
        {"objects without a command or an impulse are passed over",
         {},
         "def commands { def f1 { id: \"3\" } } def impulses { def f2 { impulse: \"\" } }",
         nullptr,
         nullptr,
         true,
         "",
         {},
         {}},
        {"no layer at all removes every binding",
         {"bind_cmd key1 \"rec stale\"", "bind_imp d right"},
         nullptr,
         nullptr,
         nullptr,
         true,
         "",
         {},
         {}},
    };
    for (const restore_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        inp_register();  // no bindings
        // Set before the lines run, as bind_imp looks up the impulse by its name.
        inp_init_input(NAMES);
        for (const char* line : c.lines) run(line);
        def_pool_t* system = pool(c.system);
        def_pool_t* user = pool(c.user);
        def_pool_t* modal = pool(c.modal);
        log_.clear();
        EXPECT_EQ(_inp_restore_bindings(system, user, modal), c.is_restored);
        EXPECT_EQ(bindings(), c.bindings);
        EXPECT_EQ(messages(message_t::TYPE_WARNING), c.warnings);
        EXPECT_EQ(messages(message_t::TYPE_ERROR), c.errors);
    }
}

TEST_F(inp_binding_store, a_binding_restored_as_it_is_leaves_a_held_key_feeding_its_impulse)
{
    start_device();
    ASSERT_TRUE(_inp_restore_bindings(pool(SYSTEM), nullptr, nullptr));
    frame({inp_test_key(true, 17), inp_test_key(true, 30)});  // w and a held
    EXPECT_FLOAT_EQ(inp_impulse_value(100), 1.0f);
    EXPECT_FLOAT_EQ(inp_impulse_value(102), 1.0f);

    // The user layer binds a anew and names w as it is.
    ASSERT_TRUE(_inp_restore_bindings(
        pool(SYSTEM),
        pool("def commands { } def impulses { def a { impulse: \"right\" } def w { impulse: \"forward\" id: \"2\" } }"),
        nullptr));
    // The trigger w gets the same impulse and id as before, so it does not count as bound anew; a
    // changes from left to right and does.
    EXPECT_FALSE(trigger("w").is_rebound);
    EXPECT_TRUE(trigger("a").is_rebound);
    // No key event here: both keys are still down from the first frame, so forward stays at 1 and
    // right stays at 0.
    frame();
    EXPECT_FLOAT_EQ(inp_impulse_value(100), 1.0f);
    EXPECT_FLOAT_EQ(inp_impulse_value(103), 0.0f);  // a feeds nothing until it is let go
    // Letting a go ends the hold from before the restore, and the next press feeds right.
    frame({inp_test_key(false, 30)});
    frame({inp_test_key(true, 30)});
    EXPECT_FLOAT_EQ(inp_impulse_value(103), 1.0f);
}

TEST_F(inp_binding_store, an_impulse_bound_anew_loses_its_activation)
{
    start_device();
    _inp_bind_impulse(&trigger("s"), _inp_get_impulse_name("backward"), 0);
    // Pressed and let go within one frame: s is up again, yet the activation of backward is still
    // set.
    frame({inp_test_key(true, 31), inp_test_key(false, 31)});
    ASSERT_TRUE(_inp_get_impulse_name("backward")->is_activated);
    // The pool moves backward from s to x; an activation that stayed would be reported though it
    // came from the old binding.
    ASSERT_TRUE(_inp_restore_bindings(pool("def commands { } def impulses { def x { impulse: \"backward\" } }"),
                                      nullptr, nullptr));
    EXPECT_FALSE(inp_impulse_is_activated(101));
}

TEST_F(inp_binding_store, storing_and_restoring_the_same_pool_changes_nothing)
{
    start_device();
    run("bind_cmd grave \"rec console\" 1");
    run("bind_cmd f10 screenshot");
    run("bind_imp space handbrake");
    _inp_bind_impulse(&trigger("w"), _inp_get_impulse_name("forward"), 2);
    _inp_bind_command(&trigger("w"), "rec horn", false, 2);
    frame({inp_test_key(true, 17), inp_test_key(true, 57)});  // w and space held
    const std::string before = bindings();
    def_pool_t* stored = pool("");
    ASSERT_TRUE(inp_store_bindings(stored));
    EXPECT_TRUE(_inp_restore_bindings(stored, nullptr, nullptr));
    EXPECT_EQ(bindings(), before);
    // Both keys are held during the restore, so a binding treated as new without need would show
    // up here as rebound.
    EXPECT_FALSE(trigger("w").is_rebound);
    EXPECT_FALSE(trigger("space").is_rebound);
    EXPECT_TRUE(messages(message_t::TYPE_ERROR).empty());
}

TEST_F(inp_binding_store, unbinding_ignores_case_but_a_restore_compares_commands_exactly)
{
    start_device();
    run("bind_cmd f1 \"Rec X\"");
    run("bind_cmd f2 \"Rec X\"");
    inp_unbind_command("rec x");
    EXPECT_EQ(bindings(), "");

    run("bind_cmd f1 \"Rec X\"");
    frame({inp_test_key(true, 59)});
    // The new text differs from the bound one only in case. The comparison is exact, so the
    // binding is replaced and f1, held since the frame before, is marked as rebound.
    EXPECT_TRUE(_inp_restore_bindings(pool("def commands { def f1 { command: \"rec x\" } } def impulses { }"), nullptr,
                                      nullptr));
    EXPECT_EQ(bindings(), "f1 cmd 'rec x'");
    EXPECT_TRUE(trigger("f1").is_rebound);
}

TEST_F(inp_binding_store, bindings_read_back_from_the_file_they_were_written_to)
{
    mounted_folder_t home("/home");
    run("bind_cmd pause pause 1");
    run("bind_cmd f10 screenshot");
    _inp_bind_impulse(&trigger("uarrow"), _inp_get_impulse_name("forward"), 1);
    const std::string before = bindings();
    def_pool_t* stored = pool("");
    ASSERT_TRUE(inp_store_bindings(stored));
    ASSERT_TRUE(stored->write_to_file("/home/controls.def"));
    const std::string text = home.read("controls.def");
    EXPECT_NE(text.find("privileged"), std::string::npos) << text;
    // First and last occurrence are the same, so the word appears once: pause is privileged, and
    // nothing is written for f10.
    EXPECT_EQ(text.find("privileged"), text.rfind("privileged")) << text;

    // Clears the bindings, so what is compared at the end can come only from the file.
    inp_register();
    inp_init_input(NAMES);
    def_pool_t* read = pool("");
    ASSERT_TRUE(read->read_from_file("/home/controls.def"));
    EXPECT_TRUE(_inp_restore_bindings(read, nullptr, nullptr));
    EXPECT_EQ(bindings(), before);
}

}  // namespace
}  // namespace zelvo
