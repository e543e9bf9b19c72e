// The packet tests' world: the game's table bound to this program's exports (the host's
// graphics forwarders), the shared library's unit system as the default one with the
// game's packet classes registered, the global packets created, and a recording fake
// context on a fake device. Every test ends with the globals destroyed and the garbage
// emptied.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "host/tests/console_test_util.h"
#include "rendbase/testing/fake_context.h"
#include "rendbase/testing/fake_device.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class packet_world : public console_test {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::vector<float> floats(const vec3_t& v) { return {v.x, v.y, v.z}; }
    static std::vector<float> floats(const vec4_t& v) { return {v.x, v.y, v.z, v.w}; }
    static std::vector<float> floats(const mat4_t& m) { return std::vector<float>(m.m, m.m + 16); }
    static mat4_t identity();

    fake_device_t device_{"dev"};
    fake_context_t context_{&device_};
};

// Element-wise comparison within 1e-5.
::testing::AssertionResult near_all(const std::vector<float>& actual, const std::vector<float>& expected);

}  // namespace zelvo

#pragma GCC visibility pop
