// The profiler view: the core profiler's measurements of one recorded frame as text tables.
//
// A developer window ("ui.handler.system.profiler") that shows one of the last
// PROFILER_FRAMES frames of the hierarchical profiler (zxcore/timing/profiler.h) in one of
// three tables, each a list of rows whose fields are joined by "|" (a look template splits
// them into columns):
//   T  the call tree: the children of the current node, 16 rows a page, with the LEVEL line
//      of the current node and the path from the root;
//   L  the zone totals: every name summed over the whole tree, leaves first, then by total
//      time, larger first, 16 rows a page;
//   Z  the zone browser: every zone, then the call chains of an opened zone, then the
//      callers of an opened chain.
// Every table has a TOTAL line. Times are shown in milliseconds, percentages of the profiled
// time P, the frame's calls C or the frame's elapsed time E, all with one decimal; a ratio
// over 0 (an empty frame) shows 0.0.
//
// While the window is shown the profiler is paused. Keys sent to the window: T, L and Z
// choose the table, Left and Right step through the frame ring, Page Up and Page Down page
// the table, U goes up and 0 ... 9, A ... F open row 0 to 15 of the page (both in T and Z
// only). A handled key still answers false. While the live frame is shown the table is
// built again every 0.5 s; an older frame only on keys.
//
// The views of the window, by id: 2 the frame label ("\gLIVE!" or "\g-<frames back>"),
// panels 5 (tables T and Z), 100 (table L) and 200 (hidden at every change of table), lists
// 10, 110 and 210 with the rows of T, L and Z, common texts 20 (LEVEL), 30, 130 and 230
// (TOTAL), texts 40 (T's path), 240 (Z's position) and 250 (Z's heading). A view that is
// missing is skipped.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/bmem_manager.h"
#include "zxcore/collections/vptrhash.h"
#include "zxcore/collections/vptrlist.h"
#include "zxcore/timing/profiler.h"
#include "zxshared/ui/ui_handler.h"

namespace zelvo {
class ui_hold_t;
class ui_window_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ui_comp_list_t;

// The tables of the view.
enum ui_profiler_table_t : uint32_t {
    UI_PROFILER_TREE = 0,
    UI_PROFILER_TOTALS = 1,
    UI_PROFILER_ZONES = 2,
};

// Rows on a page of tables T and L and of table Z's chains and callers.
inline constexpr unsigned UI_PROFILER_PAGE_ROWS = 16;
// Characters of one formatted row, terminator included.
inline constexpr unsigned UI_PROFILER_ROW_SIZE = 512;
// Seconds between two rebuilds of the live frame's table.
inline constexpr float UI_PROFILER_REFRESH_TIME = 0.5f;

// The sums of one name over the tree (table L).
struct ui_profiler_total_t {
    uint32_t stamp = 0;  // the handler's stamp when the record was last cleared
    const char* name = nullptr;
    uint64_t self_time = 0;   // µs
    uint64_t total_time = 0;  // µs
    uint32_t calls = 0;
    bool is_leaf = false;  // the first node of the name met after clearing had no child
};

class ui_handler_system_profiler_t : public ui_handler_t {
public:
    // The root and the zones of the running profiler, table T, both pools made.
    ui_handler_system_profiler_t();
    ~ui_handler_system_profiler_t() override;

    // Counts the frame; while shown and live rebuilds the table every 0.5 s of the entity
    // process's frame time.
    void handler() override;
    // Keys of the window itself (see the top of this file); the rest to ui_handler_t.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The profiler's root and zones taken, table T shown, the window hidden.
    void on_wcreate() override;
    // The sort list emptied and both pools deleted.
    void on_wdestroy() override;
    // Pauses the profiler, takes its frame position and rebuilds the table.
    void on_wshow() override;
    // Lets the profiler run on.
    void on_whide() override;

    // Shows table t (panels and table), then rebuilds.
    void show_table(ui_profiler_table_t t);
    // Sets the frame label and rebuilds the current table.
    void refresh();
    // The frames between the paused frame and the shown one, 0..PROFILER_FRAMES-1.
    unsigned frames_back() const;
    bool is_live() const { return frames_back() == 0; }

    float refresh_timer = 0.0f;  // seconds
    profiler_node_t* current_node = nullptr;
    profiler_node_t* root = nullptr;
    profiler_zone_t* zones = nullptr;
    profiler_zone_t* selected_zone = nullptr;
    profiler_node_t* selected_chain = nullptr;
    profiler_frame_iterator_t frame_position;
    uint32_t current_table = UI_PROFILER_TREE;
    uint32_t stamp = 0;
    uint32_t row_offset[3] = {0, 0, 0};  // by table

    // What the pools hold now (for the lifecycle's checks): records of table L, and the
    // sort list's nodes (empty after every fill).
    unsigned total_count() const { return totals_.get_count(); }
    unsigned sort_count() const { return sort_list_.get_count(); }
    bool has_pools() const { return total_pool_ != nullptr && sort_pool_ != nullptr; }

private:
    // The common values of the shown frame.
    struct frame_values_t {
        unsigned f;
        uint64_t p;  // µs of all profiled code
        unsigned c;  // calls of the whole tree
        uint64_t e;  // µs of the frame
    };
    frame_values_t frame_values() const;
    void fill_tree(ui_window_t* window, const frame_values_t& v);
    void fill_totals(ui_window_t* window, const frame_values_t& v);
    void fill_zones(ui_window_t* window, const frame_values_t& v);
    void accumulate(const profiler_node_t* node, unsigned f);
    ui_profiler_total_t* total_of(const char* name);
    // Empties the held list (null when the view is no list) and the table of its rows'
    // objects.
    ui_comp_list_t* begin_rows(const ui_hold_t& hold);
    void release_pools();
    void add_row(ui_comp_list_t* list, const char* text, void* object);
    void open_row(unsigned row);
    void go_up();
    void step_frame(int delta);
    void page(bool down);
    void set_text(ui_window_t* window, int id, const char* member, const char* text);
    void set_total_line(ui_window_t* window, int id, const frame_values_t& v);
    void show_view(ui_window_t* window, int id, bool on);

    bmem_manager_t* total_pool_ = nullptr;  // the records of totals_
    bmem_manager_t* sort_pool_ = nullptr;   // the nodes of sort_list_
    vptrhash_t totals_;                     // name pointer -> ui_profiler_total_t
    vptrlist_t sort_list_;
    array_dyn_t<void*> row_objects_;  // the node or zone of each row of the current table
    bool is_shown_ = false;
};

// The ratio 100 x part / whole, 0 when whole is 0.
double ui_profiler_percent(double part, double whole);

}  // namespace zelvo

#pragma GCC visibility pop
