// The controller base: its abstract operations report and do nothing, its busy count starts
// at 0 and is not cloned.
#include <gtest/gtest.h>

#include "game/management/controller_unit.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

// Each test gets a unit system of its own over a bank of its own, both made in SetUp, so no test
// sees another's units or classes. The system is deleted in TearDown, before the member bank_
// goes, so the bank outlives the system that was built on it.
class controller_unit : public testing::Test {
protected:
    void SetUp() override
    {
        system_ = new unit_system_t(bank_);
        ASSERT_TRUE(system_->is_usable());
    }
    void TearDown() override
    {
        // Runs before the delete, so that units the test has let go of are cleaned up while their
        // system still exists.
        unit_system_t::clean_garbage();
        delete system_;
    }

    controller_u* create()
    {
        // Calls the class's create function directly instead of looking the name up, so it works
        // although the bank has no "controller". The reference added here belongs to the test,
        // which gives it back with release_owned.
        controller_u* controller = static_cast<controller_u*>(controller_u::create_instance(system_));
        controller->add_ref();
        return controller;
    }

    unit_bank_t bank_;
    unit_system_t* system_ = nullptr;
};

TEST_F(controller_unit, is_the_class_controller_with_a_create_function_and_no_attributes)
{
    EXPECT_STREQ(controller_u::unit_descriptor.name->c_str(), "controller");
    EXPECT_NE(controller_u::unit_descriptor.create_instance, nullptr);
    EXPECT_EQ(controller_u::unit_descriptor.parent, &unit_t::unit_descriptor);
    EXPECT_EQ(controller_u::unit_attributes[0].type, UNIT_ATTR_END);
    EXPECT_EQ(bank_.get_descriptor(string("controller")), nullptr) << "not registered";
}

TEST_F(controller_unit, abstract_operations_report_pure_method_and_change_nothing)
{
    controller_u* controller = create();
    // A count other than the initial 0, so an operation that reset it would be noticed.
    controller->busy_count = 1;
    const struct {
        const char* name;
        void (controller_u::*operation)();
    } cases[] = {{"start", &controller_u::start}, {"update", &controller_u::update}, {"render", &controller_u::render}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each operation, so the size of 1 counts the message of that one call.
        capture_log_t log;
        (controller->*c.operation)();
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].type, message_t::TYPE_ERROR);
        EXPECT_NE(log.entries[0].text.find("Pure method called!"), std::string::npos) << log.entries[0].text;
        EXPECT_NE(log.entries[0].text.find("controller_unit.cpp:"), std::string::npos) << log.entries[0].text;
        EXPECT_TRUE(controller->is_alive());
        EXPECT_EQ(controller->busy_count, 1u);
    }
    capture_log_t log;
    controller->prepare_frame();
    controller->stop();
    EXPECT_EQ(log.entries.size(), 0u) << "prepare_frame and stop do nothing";
    unit_base_t::release_owned(controller);
}

TEST_F(controller_unit, busy_count_is_zero_after_construction_and_in_a_clone)
{
    controller_u* controller = create();
    EXPECT_EQ(controller->busy_count, 0u);
    // Differs from the 0 expected in the clone: a copied count would read 2.
    controller->busy_count = 2;
    unit_base_t* copy = controller->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_descriptor(), &controller_u::unit_descriptor);
    EXPECT_EQ(static_cast<controller_u*>(copy)->busy_count, 0u);
    EXPECT_EQ(controller->busy_count, 2u);
    unit_base_t::discard(copy);
    unit_base_t::release_owned(controller);
}

}  // namespace
}  // namespace zelvo
