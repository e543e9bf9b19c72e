// Test fixture: a class bank with the test classes and one unit system over it, torn down
// after each test (the last system deletes what is left on the garbage list).
#pragma once

#include <gtest/gtest.h>

#include "zxcore/units/tests/test_units.h"
#include "zxcore/units/unit_resource_tie.h"

namespace zelvo {

class unit_world_t : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!unit_resource_tie_t::get_instance()) unit_resource_tie_startup();
        register_test_units(bank);
        system = new unit_system_t(bank);
        ASSERT_NE(system, nullptr);
        ASSERT_TRUE(system->is_usable());
        part_u::deleted = 0;
    }

    void TearDown() override
    {
        unit_system_t::clean_garbage();
        delete system;
    }

    template <class T>
    T* make()
    {
        return static_cast<T*>(system->create_unit(T::unit_descriptor));
    }

    unit_bank_t bank;
    unit_system_t* system = nullptr;
};

}  // namespace zelvo
