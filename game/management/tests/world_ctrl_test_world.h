// The world controller tests' world: the host's registries and the game's table bound to
// this program's exports, a unit system of the tests' own as the default one, a captured
// log, "g_view_dist" at "1.0" and "g_colbox" at "0", and a unit class that records when
// each of its units is destroyed and what the world held at that moment.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/management/base_ctrl_unit.h"
#include "host/tests/console_test_util.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

// A unit that, when destroyed, appends its label to the record and, when a controller is
// being watched, what of it was still held.
class record_u : public unit_t {
    ZX_UNIT(record_u, unit_t);

    std::string label;

    // The destroyed labels in order; the watched controller's state at each destruction.
    static std::vector<std::string> destroyed;
    static std::vector<std::string> states;
    static base_ctrl_u* watched;
};

class world_ctrl_test : public console_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new controller held by the test (one reference).
    base_ctrl_u* create();
    // Releases it (destroy, reference dropped) and lets the garbage collection delete it.
    void release(base_ctrl_u* controller);
    // A new recorder of the label, owned (one reference, the owned flag).
    record_u* record(const char* label);

    capture_log_t log;
    unit_bank_t bank;
    unit_system_t* system = nullptr;

private:
    unit_system_t* previous_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
