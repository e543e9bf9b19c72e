/*
 * Checks how entity classes are registered and looked up, and how creating and destroying an
 * entity in the caller's memory takes and returns a lock on the library's guard process. Two fake
 * host functions record what start-up hands them; they have to be installed before
 * zxshared_startup, and the classes are registered after it. The fixture takes the guard from the
 * recorded processes and deletes it itself, as no real scheduler is there to do so. The probe
 * entity writes its life cycle into a shared list, so the tests can compare the order of calls as
 * well as the lock count.
 */
#include "zxshared/entity/entity_reg.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "zxcore/collections/vptrlist.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/console/cvar.h"
#include "zxshared/entity/entity.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/process/vprocess.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {
namespace {

std::vector<std::string> events;

class probe_entity_t : public entity_t {
public:
    probe_entity_t() { events.push_back("constructed"); }
    ~probe_entity_t() override { events.push_back("destroyed"); }
    void post_create() override { events.push_back("post_create"); }
    void pre_destructor() override
    {
        events.push_back("pre_destructor");
        // The base version still runs, so recording the event doesn't replace what the library
        // does at this point.
        entity_t::pre_destructor();
    }
};

// The library keeps the addresses of registered classes and hands them back from lookups, so they
// are constants that live as long as the program.
const entity_reg_t probe_class = entity_reg_of<probe_entity_t>("ui.comp.probe");
const entity_reg_t client_only_class = entity_reg_client_of<probe_entity_t>("ui.comp.client_only");
// Its server factory gives null, which lets a creation fail after the class has been found and its
// server side accepted.
const entity_reg_t failing_class = {"ui.comp.failing",
                                    0,
                                    64,
                                    [](void*) -> entity_base_t* { return nullptr; },
                                    entity_destroy_in_place<probe_entity_t>,
                                    0,
                                    nullptr,
                                    nullptr};

// The scheduler and the variable registry of a stand-in host: the library's start-up adds
// its system process and its variable here.
std::vector<vprocess_t*> added_processes;
// Pointers to the library's own variables, kept only for comparison.
std::vector<cvar_t*> registered_variables;

// Records the process without scheduling it: it never runs, and nobody but the fixture will delete
// it.
vprocess_t* fake_process_add(vprocess_t* p, vprocess_t* parent)
{
    added_processes.push_back(p);
    return parent;
}

void fake_register_variable(cvar_t* variable, bool)
{
    registered_variables.push_back(variable);
}

class entity_reg : public testing::Test {
protected:
    // The lists are globals, so they are emptied first; otherwise the check for exactly one added
    // process would count those of earlier tests.
    void SetUp() override
    {
        events.clear();
        added_processes.clear();
        registered_variables.clear();
        host_api::process_add = &fake_process_add;
        host_api::_cvar_register_variable = &fake_register_variable;
        zxshared_startup();
        // Fatal on failure, because the next line takes the first element.
        ASSERT_EQ(added_processes.size(), 1u);
        guard = added_processes[0];
        entity_register(&probe_class);
        entity_register(&client_only_class);
        entity_register(&failing_class);
    }
    void TearDown() override
    {
        // Shutting down empties the class list, which lets each test register the same classes
        // again.
        zxshared_shutdown();
        EXPECT_EQ(entity_list_structs()->get_count(), 0u);
        // Deleting the guard also makes the library forget it, as the next check shows.
        delete guard;
        EXPECT_EQ(zxshared_system_process(), nullptr);
        host_api::process_add = nullptr;
        host_api::_cvar_register_variable = nullptr;
    }

    vprocess_t* guard = nullptr;
    capture_log_t log;
    // Raw memory, aligned for the probe, in which the entities are built. It holds one at a time,
    // so an entity must be destroyed before the next is created here.
    alignas(probe_entity_t) unsigned char place[sizeof(probe_entity_t)];
};

TEST_F(entity_reg, start_up_adds_the_guard_and_the_profile_variable)
{
    EXPECT_EQ(zxshared_system_process(), guard);
    EXPECT_STREQ(guard->get_name(), "__dl_guard");
    EXPECT_EQ(guard->priority, 1000);
    EXPECT_EQ(guard->lock_count, 0);
    ASSERT_EQ(registered_variables.size(), 1u);
    EXPECT_STREQ(registered_variables[0]->name, "p_profile_handlers");
    EXPECT_STREQ(registered_variables[0]->default_text, "0");
    EXPECT_EQ(registered_variables[0], &zxshared_profile_handlers_variable());
}

TEST_F(entity_reg, classes_are_found_by_their_exact_name_in_order)
{
    EXPECT_EQ(entity_get_struct("ui.comp.probe"), &probe_class);
    EXPECT_EQ(entity_get_struct("Ui.comp.probe"), nullptr);
    EXPECT_EQ(entity_get_struct("ui.comp"), nullptr);
    EXPECT_EQ(entity_get_struct(nullptr), nullptr);
    // A duplicate is listed; lookups find the first.
    const entity_reg_t duplicate = entity_reg_of<entity_t>("ui.comp.probe");
    entity_register(&duplicate);
    // The three classes from SetUp and the duplicate.
    EXPECT_EQ(entity_list_structs()->get_count(), 4u);
    EXPECT_EQ(entity_get_struct("ui.comp.probe"), &probe_class);
    EXPECT_EQ(entity_list_structs()->get_tail()->value, &duplicate);
}

TEST_F(entity_reg, an_entity_holds_the_guard_from_creation_to_destruction)
{
    entity_base_t* e = entity_create("ui.comp.probe", true, place);
    // The entity begins exactly at the address it was given, so the same pointer serves as entity
    // and as memory.
    ASSERT_EQ(static_cast<void*>(e), static_cast<void*>(place));
    EXPECT_EQ(guard->lock_count, 1);
    // Creation notes the destroy function of the side it built, so entity_destroy doesn't have to
    // be told the class or the side.
    EXPECT_EQ(e->destroy_function, probe_class.server_destroy);
    EXPECT_EQ(events, (std::vector<std::string>{"constructed", "post_create"}));
    entity_destroy(e, place);
    EXPECT_EQ(guard->lock_count, 0);
    // Both hooks run while the object is complete: post_create after the constructor,
    // pre_destructor before the destructor.
    EXPECT_EQ(events, (std::vector<std::string>{"constructed", "post_create", "pre_destructor", "destroyed"}));

    // The client side of a class that has only one.
    e = entity_create(&client_only_class, false, place);
    ASSERT_NE(e, nullptr);
    entity_destroy(e, place);
    EXPECT_EQ(guard->lock_count, 0);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

TEST_F(entity_reg, a_failed_creation_gives_the_lock_back)
{
    struct case_t {
        const char* name;
        bool server;
        const char* message;
    };
    // The cases fail at different stages: no such class, a name that differs only in case, a class
    // without the wanted side, and a factory that gives null.
    const case_t cases[] = {
        {"ui.comp.missing", true, "[entity_reg] can't create entity - class 'ui.comp.missing' not found!"},
        {"UI.COMP.PROBE", false, "[entity_reg] can't create entity - class 'UI.COMP.PROBE' not found!"},
        {"ui.comp.client_only", true,
         "[entity_reg] can't create entity - class 'ui.comp.client_only' has no server side!"},
        {"ui.comp.failing", true,
         "[entity_reg] can't create entity - the server factory of class 'ui.comp.failing' failed!"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(entity_create(c.name, c.server, place), nullptr);
        // Checked after each case, so a lock that one failure left behind can't be hidden by the
        // next.
        EXPECT_EQ(guard->lock_count, 0);
        EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR));
    }
    EXPECT_EQ(entity_create(&probe_class, true, nullptr), nullptr);
    EXPECT_EQ(guard->lock_count, 0);

    // An entity that entity_create did not make holds no lock and is not destroyed here.
    probe_entity_t* stray = ::new (place) probe_entity_t();
    log.clear();
    entity_destroy(stray, place);
    EXPECT_EQ(guard->lock_count, 0);
    EXPECT_TRUE(
        log.contains("[entity_reg] entity '' was not made by entity_create - not destroyed!", message_t::TYPE_ERROR));
    // entity_destroy refused the object, so it is still alive and the test has to run its
    // destructor.
    stray->~probe_entity_t();
}

}  // namespace
}  // namespace zelvo
