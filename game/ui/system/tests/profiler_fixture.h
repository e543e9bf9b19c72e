// The profiler view's tests' world: the game's profiler window over a profiler of the test's
// own, fed by a test clock so that every node's times and calls are known.
//
// The recorded tree, in frame 2 (frames 0 and 1 made the nodes in this order; frame 3 is
// live). The game's own sample "shaderlib_update", which its guard process records every
// frame, was made first and is the root's last child, with nothing in frame 2:
//
//   PROFILED_CODE  900 µs, 1 call        zones: "?" (A2, A, B, shaderlib_update),
//                                         "physics" (A1), "work" (W)
//     A      600 µs, self 100, 1 call
//       A1   300 µs, self 200, 2 calls   (zone "physics")
//         W  100 µs, 2 calls             (zone "work")
//       A2   200 µs, self 140, 1 call
//         W   60 µs, 1 call              (zone "work", the chain's first node)
//     B      100 µs, 1 call
//     shaderlib_update  0 µs, 0 calls
//
// So P = 700, C = 9 and E = 900 in frame 2.
#pragma once

#include <string>
#include <vector>

#include "game/ui/system/ui_handler_system_profiler.h"
#include "game/ui/testing/ui_harness.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

// The frame of the tree and the frame being recorded after it.
inline constexpr unsigned PROFILER_KNOWN_FRAME = 2;
inline constexpr unsigned PROFILER_LIVE_FRAME = 3;

// Gives the test a fresh profiler over the test clock (1 MHz, so cycles are microseconds);
// the caller then runs one frame (the game's own samples make their nodes) and records the
// tree with profiler_record_known_frames. profiler_test_end gives the library a fresh
// profiler over the real counter again.
void profiler_test_begin();
void profiler_record_known_frames();
void profiler_test_end();
// Moves the test clock on by us microseconds.
void profiler_spend(uint64_t us);
// The profiler window of the sample data, inserted hidden as the game inserts it.
c_item_t* profiler_window_insert();

class profiler_view_world : public ui_harness {
protected:
    void SetUp() override;
    void TearDown() override;

    // Inserts the game's profiler window (hidden), then shows it at once.
    void open_window();
    ui_handler_system_profiler_t* view_handler() const;
    // A key press and release sent to the window, one frame each.
    void press(uint16_t code);
    // The texts of list id's entries.
    std::vector<std::string> rows(int id) const;
    std::string text(int id) const;   // a text view's text
    std::string value(int id) const;  // a common text's value
    bool is_shown(int id) const;

    c_item_t* window_ = nullptr;
    profiler_node_t* root_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
