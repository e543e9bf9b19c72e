// The physics tests' world: the host's command registry and the game's table bound to this
// program's exports, a captured log, a clean world matrix stack, and a recording line sink
// with every point moved by the world matrix current at the call.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/physics/physics_debug_lines.h"
#include "host/tests/console_test_util.h"
#include "zxcore/testing/capture_log.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

class recording_sink_t : public physics_line_sink_t {
public:
    struct record_t {
        std::vector<vec3_t> points;  // moved by the world matrix
        uint32_t colour;
        bool is_strip;
    };

    void line(const vec3_t& a, const vec3_t& b, uint32_t colour) override;
    void strip(const vec3_t* points, unsigned count, uint32_t colour) override;

    std::vector<record_t> records;
};

class physics_test : public console_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The number of logged errors that contain text.
    size_t errors_with(const std::string& text) const;

    capture_log_t log;
    recording_sink_t sink;
};

// |a - b| within tolerance.
::testing::AssertionResult near_vec(const vec3_t& a, const vec3_t& b, float tolerance);

}  // namespace zelvo

#pragma GCC visibility pop
