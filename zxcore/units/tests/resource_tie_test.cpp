// The resource-tie handler: the refusing default, installation, and how the core routes
// tie attributes to the installed handler.
#include <gtest/gtest.h>

#include <functional>

#include "zxcore/testing/capture_log.h"
#include "zxcore/units/tests/unit_world.h"
#include "zxcore/units/unit_resource_tie.h"

namespace zelvo {
namespace {

// A handler that accepts everything and counts the calls of the core library.
class counting_tie_t : public unit_resource_tie_t {
public:
    // The count sits in a static because the handler object is gone by the time a test reads it.
    ~counting_tie_t() override { ++deleted; }
    // The comma operator counts the call and then yields true. Nothing is copied into the target
    // unit; the true result only lets the core carry on with the clone.
    bool clone_value(const unit_base_t*, const unit_attribute_t*, unit_base_t*) override { return ++clones, true; }
    bool clone_array(const unit_base_t*, const unit_attribute_t*, unit_base_t*) override { return ++clones, true; }
    void destroy_value(unit_base_t*, const unit_attribute_t*) override { ++destroys; }
    void destroy_array(unit_base_t*, const unit_attribute_t*) override { ++destroys; }

    int clones = 0;
    int destroys = 0;
    // Counts deletions over all handlers of this class. SetUp sets it to zero, so a test sees only
    // its own handlers; the default handler is of another class and is not counted.
    static int deleted;
};
int counting_tie_t::deleted = 0;

// Puts the default handler back after each test, whatever the test installed.
class unit_resource_tie_test_t : public ::testing::Test {
protected:
    // Start-up comes first so that each test begins with the refusing default installed, whatever
    // handler came before it.
    void SetUp() override
    {
        unit_resource_tie_startup();
        counting_tie_t::deleted = 0;
    }
    void TearDown() override { unit_resource_tie_startup(); }
};

// Drives the default handler through a table of calls. Each call must give false and log exactly
// one error that contains the listed message.
TEST_F(unit_resource_tie_test_t, every_base_operation_refuses_with_its_message)
{
    unit_resource_tie_t* tie = unit_resource_tie_t::get_instance();
    ASSERT_NE(tie, nullptr);
    unit_system_t* none = nullptr;
    // The unit lives on the stack and has a null unit system. That is enough here, because the
    // refusals do not depend on what the unit holds.
    unit_base_t unit(none);
    // In the order of tied_u's definition, index 0 is before and index 1 is material. The array
    // operations are given this single-value row too, since the default refuses them all the same.
    const unit_attribute_t* row = &tied_u::unit_attributes[1];
    // Starts non-empty so that the check after the loop can tell a cleared text from one that was
    // never touched.
    string_dyn_t text("stale");
    unit_base_t* value = nullptr;
    unsigned size = 0;
    array_dyn_t<unit_base_t*> copy;

    struct case_t {
        const char* message;
        std::function<bool()> call;  // the operation's result (true for the void ones)
    };
    // The destroy and unload operations return nothing, so their lambdas give false themselves to
    // satisfy the shared EXPECT_FALSE; for those rows the logged message is the real check. The
    // load row turns its pointer into a bool, so a null result counts as the refusal.
    const case_t cases[] = {
        {"[unit] Can not support querying names of resources.", [&] { return tie->get_resource_name(&text, &unit); }},
        {"[unit] Can not support resource type checking.", [&] { return tie->check_resource_type(&unit); }},
        {"[unit] Resource tie is unable to destroy itself.", [&] { tie->destroy_value(&unit, row); return false; }},
        {"[unit] Resource tie is unable to destroy itself.", [&] { tie->destroy_array(&unit, row); return false; }},
        {"[unit] Resource tie is unable to clone itself.", [&] { return tie->clone_value(&unit, row, &unit); }},
        {"[unit] Resource tie is unable to clone itself.", [&] { return tie->clone_array(&unit, row, &unit); }},
        {"[unit] Can not load the resource tie.", [&] { return tie->load("stone.mat", &unit, row) != nullptr; }},
        {"[unit] Can not unload the resource tie.", [&] { tie->unload(nullptr, &unit, row); return false; }},
        {"[unit] Can not remove element from array of resource ties.", [&] { return tie->remove_element(&unit, row, 0); }},
        {"[unit] Can not query the size of array of resource ties.", [&] { return tie->get_array_size(&unit, row, &size); }},
        {"[unit] Can not change capacity of array of resource ties.", [&] { return tie->set_array_capacity(&unit, row, 4); }},
        {"[unit] Can not get resource tie attribute value.", [&] { return tie->get_value(&unit, row, &value); }},
        {"[unit] Can not get resource tie attribute value.", [&] { return tie->get_element(&unit, row, 0, &value); }},
        {"[unit] Can not get the resource tie array copy.", [&] { return tie->get_array_copy(&unit, row, &copy); }},
        {"[unit] Can not set the resource tie attribute value.", [&] { return tie->set_value(&unit, row, nullptr); }},
        {"[unit] Can not set the resource tie attribute value.", [&] { return tie->set_element(&unit, row, 0, nullptr); }},
        {"[unit] Can not append the resource tie attribute value.", [&] { return tie->append_value(&unit, row, ~0u, nullptr); }},
        {"[unit] Can not prepend the resource tie attribute value.", [&] { return tie->prepend_value(&unit, row, 0, nullptr); }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.message);
        // Made anew for each case, so the count below covers this one call and not the earlier
        // ones.
        capture_log_t log;
        EXPECT_FALSE(c.call());
        // An ASSERT, because entries[0] is read next and must exist.
        ASSERT_EQ(log.count(), 1u);
        EXPECT_EQ(log.entries[0].type, message_t::TYPE_ERROR);
        // Searches for the message as a part of the text, so anything logged around it does not
        // matter.
        EXPECT_NE(log.entries[0].text.find(c.message), std::string::npos);
    }
    EXPECT_STREQ(text.c_str(), "");  // the name query empties its out text
}

// Null passes without a log entry, while the table above shows that a real unit is refused with an
// error.
TEST_F(unit_resource_tie_test_t, the_base_type_check_accepts_null_only)
{
    capture_log_t log;
    EXPECT_TRUE(unit_resource_tie_t::get_instance()->check_resource_type(nullptr));
    EXPECT_EQ(log.count(), 0u);
}

// Constructing a handler installs it, so second takes over from first. Deleting second does not
// bring first back: the active pointer becomes null and stays null when first goes.
TEST_F(unit_resource_tie_test_t, the_last_handler_made_is_active_and_its_destruction_leaves_none)
{
    unit_resource_tie_t* first = new counting_tie_t;
    unit_resource_tie_t* second = new counting_tie_t;
    EXPECT_EQ(unit_resource_tie_t::get_instance(), second);
    delete second;
    EXPECT_EQ(unit_resource_tie_t::get_instance(), nullptr);
    delete first;
    EXPECT_EQ(unit_resource_tie_t::get_instance(), nullptr);
}

// A handler's destructor clears the active pointer only if it points to that handler. The deletion
// count of 2 is made up of the direct delete of first and the delete of second by
// destroy_instance.
TEST_F(unit_resource_tie_test_t, deleting_a_replaced_handler_leaves_the_active_one_installed)
{
    unit_resource_tie_t* first = new counting_tie_t;
    unit_resource_tie_t* second = new counting_tie_t;
    delete first;
    EXPECT_EQ(unit_resource_tie_t::get_instance(), second);
    unit_resource_tie_t::destroy_instance();
    EXPECT_EQ(counting_tie_t::deleted, 2);
    EXPECT_EQ(unit_resource_tie_t::get_instance(), nullptr);
    unit_resource_tie_t::destroy_instance();  // none installed: nothing
}

// Walks through start-up and shutdown in the orders a program may use. Shutdown may delete only
// the default handler that start-up made, so a handler installed by somebody else survives it.
TEST_F(unit_resource_tie_test_t, start_up_always_leaves_a_handler_and_shutdown_takes_only_its_own)
{
    unit_resource_tie_t* before = unit_resource_tie_t::get_instance();
    unit_resource_tie_startup();  // a repeated start-up
    unit_resource_tie_t* after = unit_resource_tie_t::get_instance();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);

    // Takes over as the active handler while the default from the repeated start-up is still there
    // for shutdown to remove.
    counting_tie_t* real = new counting_tie_t;
    unit_resource_tie_shutdown();
    EXPECT_EQ(unit_resource_tie_t::get_instance(), real);
    EXPECT_EQ(counting_tie_t::deleted, 0);
    // Shutdown left this handler alone, so the test that made it must delete it.
    delete real;

    unit_resource_tie_startup();
    unit_resource_tie_shutdown();
    EXPECT_EQ(unit_resource_tie_t::get_instance(), nullptr);
    unit_resource_tie_shutdown();  // twice: nothing

    // The default deleted through destroy_instance is not deleted again at shutdown.
    unit_resource_tie_startup();
    // Removes the default behind shutdown's back; the shutdown that follows must notice this and
    // not delete it a second time.
    unit_resource_tie_t::destroy_instance();
    EXPECT_EQ(unit_resource_tie_t::get_instance(), nullptr);
    unit_resource_tie_shutdown();
}

class unit_tie_routing_t : public unit_world_t {};

// Cloning and deleting a unit must pass its resource-tie rows to the handler, while plain rows
// such as before are copied by the core itself.
TEST_F(unit_tie_routing_t, clone_and_destroy_of_tie_rows_go_to_the_installed_handler)
{
    counting_tie_t* handler = new counting_tie_t;
    tied_u* tied = make<tied_u>();
    tied->before = 5;
    unit_base_t* copy = tied->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<tied_u*>(copy)->before, 5.0f);
    // One call for material and one for textures; the array row is handed over once as a whole,
    // even though it is empty.
    EXPECT_EQ(handler->clones, 2);
    unit_base_t::discard(copy);
    unit_base_t::discard(tied);
    // Two tie rows in each of two units, the copy and the original, give 2 x 2 = 4. The handler
    // must stay alive until both units are discarded.
    EXPECT_EQ(handler->destroys, 4);
    delete handler;
    // Deleting the active handler leaves none installed, so the default is put back for the tests
    // that follow.
    unit_resource_tie_startup();
}

// With no handler the core must check for null before it forwards a tie row. The whole clone then
// fails with null and an error, rather than giving a copy that lacks its ties.
TEST_F(unit_tie_routing_t, without_any_handler_ties_are_refused_not_called)
{
    unit_resource_tie_shutdown();
    ASSERT_EQ(unit_resource_tie_t::get_instance(), nullptr);
    capture_log_t log;
    tied_u* tied = make<tied_u>();
    EXPECT_EQ(tied->clone(), nullptr);
    EXPECT_TRUE(log.contains("[unit] No resource tie handler is installed.", message_t::TYPE_ERROR));
    // The unit is discarded while there is still no handler, so destroying its tie rows has to
    // cope with that as well.
    unit_base_t::discard(tied);
    unit_resource_tie_startup();
}

}  // namespace
}  // namespace zelvo
