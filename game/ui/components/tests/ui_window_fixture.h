// The fixture of the component tests that work on one window: the window of a ".esc"
// script inserted, shown and run for one frame before each test, and removed after it (a
// test that removes it itself sets window_ to null). The test-only classes the script names
// are registered before it is inserted.
#pragma once

#include "game/ui/testing/ui_harness.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/resource/c_item.h"

// The fixture holds the module's hidden types.
#pragma GCC visibility push(hidden)

namespace zelvo {

class ui_window_fixture : public ui_harness {
protected:
    explicit ui_window_fixture(const char* script) : script_(script) {}

    void SetUp() override
    {
        ui_harness::SetUp();
        register_classes();
        window_ = insert(script_);
        ASSERT_NE(window_, nullptr);
        show(window_);
        step();
    }
    void TearDown() override
    {
        if (window_) remove(window_);
        ui_harness::TearDown();
    }
    // Registers the test-only classes the script names (register_once each).
    virtual void register_classes() {}
    // Registers the class unless one of its name is known already.
    static void register_once(const entity_reg_t& record)
    {
        if (!entity_get_struct(record.name)) entity_register(&record);
    }

    c_item_t* window_ = nullptr;

private:
    const char* script_;
};

}  // namespace zelvo

#pragma GCC visibility pop
