// The recording fake of a drawable.
//
// fake_drawable_t records its updates (fake_call.h) and the targets they named, in order.
// fake_device_t::drawable_create makes them on its current context.
#pragma once

#include <vector>

#include "rendbase/r_drawable.h"
#include "rendbase/testing/fake_call.h"

namespace zelvo {

class fake_drawable_t : public r_drawable_t {
public:
    fake_drawable_t(r_context_t* context, c_item_t* item) : r_drawable_t(context, item) {}

    void begin_update(int target) override
    {
        calls.add("begin_update").values = {double(target)};
        begun_targets.push_back(target);
    }
    void end_update(int target) override
    {
        calls.add("end_update").values = {double(target)};
        ended_targets.push_back(target);
    }

    fake_call_log_t calls;
    std::vector<int> begun_targets;
    std::vector<int> ended_targets;
};

}  // namespace zelvo
