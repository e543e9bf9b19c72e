/*
 * Shows the measurements of one recorded profiler frame as text rows in three list tables and lets
 * keys browse them. Showing the window pauses the profiler and takes its frame position. Keys then
 * change the frame, table, page offset or selection, and each such change ends in refresh(), which
 * rebuilds the current table from scratch. The tree and zone fills note each row's node or zone in
 * row_objects_, where open_row() finds it, so rows and selection must change together. The totals
 * table alone needs the two pools, which are deleted after the containers that use them are
 * emptied.
 */
#include "game/ui/system/ui_handler_system_profiler.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "game/engine_api.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/components/ui_find_view.h"
#include "zxcore/log/message.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The views of the window.
enum : int {
    VIEW_FRAME_LABEL = 2,
    PANEL_TREE_AND_ZONES = 5,
    LIST_TREE = 10,
    TEXT_TREE_LEVEL = 20,
    TEXT_TREE_TOTAL = 30,
    TEXT_TREE_PATH = 40,
    PANEL_TOTALS = 100,
    LIST_TOTALS = 110,
    TEXT_TOTALS_TOTAL = 130,
    // show_table() hides this panel at each change and does not show it again.
    PANEL_HIDDEN = 200,
    LIST_ZONES = 210,
    TEXT_ZONES_TOTAL = 230,
    TEXT_ZONES_POSITION = 240,
    TEXT_ZONES_HEADING = 250,
};

// The key numbers the view acts on.
enum : uint16_t {
    // These are compared with param->key.code. None of them occurs in row_keys, so a command key
    // is not taken for a row key.
    KEY_T = 20,
    KEY_L = 38,
    KEY_Z = 44,
    KEY_U = 22,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
    KEY_PAGE_UP = 201,
    KEY_PAGE_DOWN = 209,
};

// The keys of rows 0 to 15: 0 to 9, then A to F.
const uint16_t row_keys[UI_PROFILER_PAGE_ROWS] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10, 30, 48, 46, 32, 18, 33};

// Records and sort nodes per block of their pools.
constexpr unsigned POOL_BLOCK = 64;

// The index in row_keys is the row: code 11 gives 0, code 2 gives 1 and code 30 gives 10. Other
// codes give -1, which handle() takes as no row key.
int row_of_key(uint16_t code)
{
    for (unsigned i = 0; i < UI_PROFILER_PAGE_ROWS; ++i)
        if (row_keys[i] == code) return int(i);
    return -1;
}

double ms(uint64_t us)
{
    return double(us) * 0.001;
}

// The frame time in seconds: what the scheduler handed the entity process for this frame.
float frame_time()
{
    return float(engine_api_table.sys_get_lastdelta());
}

// Leaves first, then by total time, larger first; the name keeps equal records in order.
int compare_totals(const void* a, const void* b)
{
    // The sort hands over addresses of list node pointers, so each argument is followed twice: to
    // the node, then to the record in its value.
    const auto* x = static_cast<const ui_profiler_total_t*>((*static_cast<vptrlist_node_t* const*>(a))->value);
    const auto* y = static_cast<const ui_profiler_total_t*>((*static_cast<vptrlist_node_t* const*>(b))->value);
    if (x->is_leaf != y->is_leaf) return x->is_leaf ? -1 : 1;
    if (x->total_time != y->total_time) return x->total_time > y->total_time ? -1 : 1;
    return std::strcmp(x->name ? x->name : "", y->name ? y->name : "");
}

// The row text of snprintf, cut to the row size.
template <class... args_t>
void format_row(char (&row)[UI_PROFILER_ROW_SIZE], const char* format, args_t... args)
{
    // The row is a reference to an array, so sizeof gives its full 512 characters and not the size
    // of a pointer. A longer text is cut and still terminated.
    std::snprintf(row, sizeof row, format, args...);
}

const char* name_of(const char* name)
{
    return name ? name : "";
}

}  // namespace

double ui_profiler_percent(double part, double whole)
{
    // A node without time in the shown frame also comes here with a whole of 0; the test keeps nan
    // and inf out of its row. 2000 of 8000 gives 25.0.
    return whole == 0.0 ? 0.0 : 100.0 * part / whole;
}

ui_handler_system_profiler_t::ui_handler_system_profiler_t()
    : current_node(profiler_tree()), root(profiler_tree()), zones(profiler_zones())
{
    total_pool_ = new bmem_manager_t;
    sort_pool_ = new bmem_manager_t;
    // If a pool is missing only table L suffers, since the tree and the zones are read straight
    // from the profiler's own nodes.
    if (total_pool_) total_pool_->set_pars(sizeof(ui_profiler_total_t), POOL_BLOCK);
    if (sort_pool_) sort_list_.init_mm(POOL_BLOCK, sort_pool_);
    if (!total_pool_ || !sort_pool_) error("[ui] profiler view: no memory for its pools; table L stays empty");
}

ui_handler_system_profiler_t::~ui_handler_system_profiler_t()
{
    release_pools();
}

void ui_handler_system_profiler_t::release_pools()
{
    // The list's nodes and the table's records lie in the pools, so both containers are emptied
    // before the pools go. With the pointers set to null the destructor can run this again after
    // on_wdestroy(), and total_of() and fill_totals() pass over the missing pools.
    sort_list_.remove_all();
    totals_.clear();  // the records lie in the pool
    delete total_pool_;
    delete sort_pool_;
    total_pool_ = nullptr;
    sort_pool_ = nullptr;
    row_objects_.clear();
}

void ui_handler_system_profiler_t::on_wdestroy()
{
    release_pools();
    ui_handler_t::on_wdestroy();
}

void ui_handler_system_profiler_t::on_wcreate()
{
    ui_handler_t::on_wcreate();
    current_node = root = profiler_tree();
    zones = profiler_zones();
    show_table(UI_PROFILER_TREE);
    ui_hold_t hold(window_item());
    if (ui_window_t* window = hold.window()) window->show(false);
}

void ui_handler_system_profiler_t::on_wshow()
{
    ui_handler_t::on_wshow();
    // The pause comes first because refresh() and frames_back() work from the frame position it
    // returns.
    frame_position = profiler_pause();
    is_shown_ = true;
    refresh();
}

void ui_handler_system_profiler_t::on_whide()
{
    ui_handler_t::on_whide();
    is_shown_ = false;
    profiler_unpause();
}

void ui_handler_system_profiler_t::handler()
{
    ui_handler_t::handler();
    if (is_shown_ && is_live()) {
        // With frames of 0.2 s the timer goes from 0.5 to 0.3, 0.1 and -0.1, so the third frame
        // rebuilds the table. It is then set to 0.5 again, so the overshoot is not carried over.
        refresh_timer -= frame_time();
        if (refresh_timer < 0.0f) {
            refresh();
            refresh_timer = UI_PROFILER_REFRESH_TIME;
        }
    }
    // Runs on each call, shown or not. fill_totals() adds steps of its own, so the number is no
    // frame count; it only has to differ from one fill to the next.
    ++stamp;
}

bool ui_handler_system_profiler_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    const bool is_own_key =
        type == UI_ACTION_KEY_PRESSED && param && source && window_item() && source->own_item == window_item();
    if (!is_own_key) return ui_handler_t::handle(source, type, param);
    const uint16_t code = param->key.code;
    const bool is_browsable = current_table != UI_PROFILER_TOTALS;
    switch (code) {
    case KEY_T:
        show_table(UI_PROFILER_TREE);
        return false;
    case KEY_L:
        show_table(UI_PROFILER_TOTALS);
        return false;
    case KEY_Z:
        show_table(UI_PROFILER_ZONES);
        return false;
    case KEY_LEFT:
        step_frame(-1);
        return false;
    case KEY_RIGHT:
        step_frame(1);
        return false;
    case KEY_PAGE_DOWN:
        page(true);
        return false;
    case KEY_PAGE_UP:
        page(false);
        return false;
    case KEY_U:
        if (is_browsable) go_up();
        return false;
    default:
        break;
    }
    const int row = row_of_key(code);
    // In table L a row key has no effect, like U above, but it is still kept from the base
    // handler.
    if (row >= 0) {
        if (is_browsable) open_row(unsigned(row));
        return false;
    }
    return ui_handler_t::handle(source, type, param);
}

unsigned ui_handler_system_profiler_t::frames_back() const
{
    // The ring size is added before the subtraction so that the unsigned difference cannot fall
    // below zero. With position 2, three steps left from frame 2 wrap shown to PROFILER_FRAMES -
    // 1, and the result is 3.
    return (frame_position.position + PROFILER_FRAMES - frame_position.shown % PROFILER_FRAMES) % PROFILER_FRAMES;
}

void ui_handler_system_profiler_t::step_frame(int delta)
{
    // Converting -1 to unsigned wraps, and adding the ring size brings the sum back into range:
    // shown 0 becomes PROFILER_FRAMES - 1. A step right from the last frame gives 0.
    frame_position.shown = (frame_position.shown + PROFILER_FRAMES + unsigned(delta)) % PROFILER_FRAMES;
    refresh();
}

void ui_handler_system_profiler_t::page(bool down)
{
    // Each table has its own offset, so changing tables keeps the page. Paging up stops at 0: an
    // offset of 39 goes to 23, then 7, then 0.
    uint32_t& offset = row_offset[current_table];
    if (down)
        offset += UI_PROFILER_PAGE_ROWS;
    else
        offset = offset <= UI_PROFILER_PAGE_ROWS ? 0 : offset - UI_PROFILER_PAGE_ROWS;
    refresh();
}

void ui_handler_system_profiler_t::go_up()
{
    // The root has no parent, so the tree stops there. Table Z drops the chain before the zone,
    // which leads from callers to chains to zones. The offset returns to 0 because it counted rows
    // of the level just left.
    if (current_table == UI_PROFILER_TREE) {
        if (current_node && current_node->parent) {
            current_node = current_node->parent;
            row_offset[UI_PROFILER_TREE] = 0;
        }
    } else if (selected_chain) {
        selected_chain = nullptr;
        row_offset[UI_PROFILER_ZONES] = 0;
    } else if (selected_zone) {
        selected_zone = nullptr;
        row_offset[UI_PROFILER_ZONES] = 0;
    }
    refresh();
}

void ui_handler_system_profiler_t::open_row(unsigned row)
{
    ui_hold_t hold(window_item());
    ui_window_t* window = hold.window();
    if (!window) return;
    const int id = current_table == UI_PROFILER_TREE ? LIST_TREE : LIST_ZONES;
    ui_hold_t list_hold(ui_find_view(window, id, true));
    ui_view_t* view = list_hold.view();
    // The id alone does not tell what kind of view was found, so the type bit is tested before the
    // cast.
    if (!view || !(view->user_type_bits & UI_TYPE_LIST)) return;
    ui_list_entry_t entry;
    entry.mask = UI_LIST_DATA;
    if (!static_cast<ui_comp_list_t*>(view)->get_item(row, &entry)) return;
    // The list gives back the index that add_row() stored, not the pointer itself; an index past
    // the end opens nothing.
    if (entry.data >= row_objects_.get_count()) return;
    void* object = row_objects_[entry.data];
    if (current_table == UI_PROFILER_TREE) {
        // The stored pointers are untyped, so the casts here rely on the table and selection being
        // those of the last fill: nodes in the tree, zones at the top of table Z, chains in an
        // opened zone. A change without refresh() would make them read the wrong type.
        auto* node = static_cast<profiler_node_t*>(object);
        if (!node->first_child) return;
        current_node = node;
        row_offset[UI_PROFILER_TREE] = 0;
    } else if (!selected_zone) {
        auto* zone = static_cast<profiler_zone_t*>(object);
        if (!zone->first_chain) return;
        selected_zone = zone;
        row_offset[UI_PROFILER_ZONES] = 0;
    } else if (!selected_chain) {
        // No test for an empty chain is needed, because the chain's first node is itself a row.
        selected_chain = static_cast<profiler_node_t*>(object);
        row_offset[UI_PROFILER_ZONES] = 0;
    } else {
        return;
    }
    refresh();
}

void ui_handler_system_profiler_t::show_view(ui_window_t* window, int id, bool on)
{
    ui_hold_t hold(ui_find_view(window, id, true));
    if (ui_view_t* view = hold.view()) view->show(on);
}

void ui_handler_system_profiler_t::show_table(ui_profiler_table_t t)
{
    {
        // The hold ends with this block, before refresh() takes its own. All panels are hidden
        // first so that the old one does not stay beside the new one.
        ui_hold_t hold(window_item());
        if (ui_window_t* window = hold.window()) {
            for (int id : {PANEL_TREE_AND_ZONES, PANEL_TOTALS, PANEL_HIDDEN}) show_view(window, id, false);
            show_view(window, t == UI_PROFILER_TOTALS ? PANEL_TOTALS : PANEL_TREE_AND_ZONES, true);
        }
    }
    current_table = t;
    refresh();
}

void ui_handler_system_profiler_t::set_text(ui_window_t* window, int id, const char* member, const char* text)
{
    ui_hold_t hold(ui_find_view(window, id, true));
    if (entity_t* entity = hold.entity()) entity->set_value(member, text);
}

ui_handler_system_profiler_t::frame_values_t ui_handler_system_profiler_t::frame_values() const
{
    frame_values_t v = {frame_position.shown % PROFILER_FRAMES, 0, 0, 0};
    if (!root) return v;
    v.p = root->child_time[v.f];
    v.c = root->tree_calls(v.f);
    // The live frame's time is asked of the profiler; for an older frame it is the total the root
    // recorded.
    v.e = is_live() ? profiler_elapsed_time() : root->total_time[v.f];
    return v;
}

void ui_handler_system_profiler_t::set_total_line(ui_window_t* window, int id, const frame_values_t& v)
{
    // A frame cut at the pause may have recorded more profiled time than elapsed time.
    const uint64_t idle = v.e > v.p ? v.e - v.p : 0;
    char row[UI_PROFILER_ROW_SIZE];
    // With 4000 µs profiled in a frame of 10000 the row reads TOTAL|4.0|40.0|6.0|60.0.
    format_row(row, "TOTAL|%.1f|%.1f|%.1f|%.1f", ms(v.p), ui_profiler_percent(double(v.p), double(v.e)), ms(idle),
               ui_profiler_percent(double(idle), double(v.e)));
    set_text(window, id, "value", row);
}

void ui_handler_system_profiler_t::refresh()
{
    ui_hold_t hold(window_item());
    ui_window_t* window = hold.window();
    if (!window) return;
    char label[32];
    if (is_live())
        std::snprintf(label, sizeof label, "\\gLIVE!");
    else
        std::snprintf(label, sizeof label, "\\g%d", -int(frames_back()));
    set_text(window, VIEW_FRAME_LABEL, "text", label);
    const frame_values_t v = frame_values();
    switch (current_table) {
    case UI_PROFILER_TREE:
        fill_tree(window, v);
        break;
    case UI_PROFILER_TOTALS:
        fill_totals(window, v);
        break;
    default:
        fill_zones(window, v);
        break;
    }
}

ui_comp_list_t* ui_handler_system_profiler_t::begin_rows(const ui_hold_t& hold)
{
    // Cleared before the view is checked, so that a missing list leaves no old objects for a row
    // key to open.
    row_objects_.clear();
    ui_view_t* view = hold.view();
    if (!view || !(view->user_type_bits & UI_TYPE_LIST)) return nullptr;
    auto* list = static_cast<ui_comp_list_t*>(view);
    list->clear_items();
    return list;
}

void ui_handler_system_profiler_t::add_row(ui_comp_list_t* list, const char* text, void* object)
{
    if (!list) return;
    ui_list_entry_t entry;
    entry.pml = text;
    entry.text = text;
    entry.active = true;
    entry.mask = UI_LIST_PML | UI_LIST_TEXT | UI_LIST_ACTIVE;
    if (object) {
        // The count before the append is the place the object will get. Rows of table L pass null
        // and carry no data.
        entry.data = row_objects_.get_count();
        entry.mask |= UI_LIST_DATA;
        row_objects_.append(object);
    }
    list->insert_item(entry, list->entry_count());
}

void ui_handler_system_profiler_t::fill_tree(ui_window_t* window, const frame_values_t& v)
{
    ui_hold_t list_hold(ui_find_view(window, LIST_TREE, true));
    ui_comp_list_t* list = begin_rows(list_hold);
    profiler_node_t* node = current_node ? current_node : root;
    if (!node) return;
    const unsigned f = v.f;
    // The whole that the children's shares and the LEVEL line are measured against. For the root
    // of the live frame it is the elapsed time, otherwise the node's recorded total.
    const uint64_t x = node == root && is_live() ? v.e : node->total_time[f];
    const unsigned offset = row_offset[UI_PROFILER_TREE];
    char row[UI_PROFILER_ROW_SIZE];
    unsigned index = 0;
    unsigned shown = 0;
    for (profiler_node_t* child = node->first_child; child && shown < UI_PROFILER_PAGE_ROWS;
         child = child->next_sibling, ++index) {
        // index counts all children and shown only those on this page, so a row's first field is
        // the key that opens it: at offset 16, child 18 is row 2.
        if (index < offset) continue;
        const uint64_t a = child->total_time[f];
        const uint64_t s = child->self_time(f);
        format_row(row, "%x|%c%s|%.1f|%.1f|%.1f|%.1f|%.1f|%u|%.1f", shown, child->first_child ? '+' : ' ',
                   name_of(child->name), ui_profiler_percent(double(a), double(x)), ms(s),
                   ui_profiler_percent(double(s), double(v.p)), ms(a), ui_profiler_percent(double(a), double(v.p)),
                   child->calls[f], ui_profiler_percent(double(child->calls[f]), double(v.c)));
        add_row(list, row, child);
        ++shown;
    }
    set_total_line(window, TEXT_TREE_TOTAL, v);
    const uint64_t k = node->child_time[f];
    // The time spent outside the children, held at 0 when they recorded more than the node. With x
    // 8000 and k 6000 the row reads LEVEL|6.0|75.0|2.0|25.0.
    const uint64_t rest = x > k ? x - k : 0;
    format_row(row, "LEVEL|%.1f|%.1f|%.1f|%.1f", ms(k), ui_profiler_percent(double(k), double(x)), ms(rest),
               ui_profiler_percent(double(rest), double(x)));
    set_text(window, TEXT_TREE_LEVEL, "value", row);
    // The path reads from the root down, each name followed by "/".
    char path[UI_PROFILER_ROW_SIZE] = "";
    char next[UI_PROFILER_ROW_SIZE];
    // Each pass puts a parent's name in front: "draw/" becomes "frame/draw/". The second buffer is
    // needed because snprintf must not write to the text it is reading. A path that is too long
    // loses its end.
    for (const profiler_node_t* n = node; n; n = n->parent) {
        format_row(next, "%s/%s", name_of(n->name), path);
        std::memcpy(path, next, sizeof path);
    }
    set_text(window, TEXT_TREE_PATH, "text", path);
}

ui_profiler_total_t* ui_handler_system_profiler_t::total_of(const char* name)
{
    if (!total_pool_) return nullptr;
    // The key is the bytes of the pointer, not the text, so equal names at two addresses get two
    // records.
    auto* total = static_cast<ui_profiler_total_t*>(totals_.find(&name, sizeof name));
    if (total) return total;
    void* memory = total_pool_->alloc();
    if (!memory) return nullptr;
    total = ::new (memory) ui_profiler_total_t;
    total->name = name;
    total->stamp = stamp - 1;  // cleared at its first use
    if (!totals_.put(&name, sizeof name, total)) {
        // Without this the record would stay taken in the pool with nothing pointing to it.
        total_pool_->free(memory);
        return nullptr;
    }
    return total;
}

void ui_handler_system_profiler_t::accumulate(const profiler_node_t* node, unsigned f)
{
    // The loop walks siblings and the recursion goes down, so the stack depth follows the depth of
    // the tree. A node that gets no record is passed over, but its children still count.
    for (; node; node = node->next_sibling) {
        if (ui_profiler_total_t* total = total_of(node->name)) {
            // The first node of a name in this fill clears the old sums and later ones add to
            // them: self times of 300 and 200 µs give 500.
            if (total->stamp != stamp) {
                total->stamp = stamp;
                total->self_time = 0;
                total->total_time = 0;
                total->calls = 0;
                total->is_leaf = node->first_child == nullptr;
            }
            total->self_time += node->self_time(f);
            total->total_time += node->total_time[f];
            total->calls += node->calls[f];
        }
        accumulate(node->first_child, f);
    }
}

void ui_handler_system_profiler_t::fill_totals(ui_window_t* window, const frame_values_t& v)
{
    ui_hold_t list_hold(ui_find_view(window, LIST_TOTALS, true));
    ui_comp_list_t* list = begin_rows(list_hold);
    if (root && total_pool_ && sort_pool_) {
        // A new stamp, so that a second fill in one frame does not add to the first.
        ++stamp;
        accumulate(root->first_child, v.f);
        // totals_ also keeps names met only in earlier fills. Their stamp is old, and so are their
        // sums, so they are left out.
        for (vdatalist_node_t* e = totals_.get_first_entry(); e; e = e->next) {
            auto* total = static_cast<ui_profiler_total_t*>(vptrhash_t::entry2ptr(e));
            if (total->stamp == stamp) sort_list_.append(total);
        }
        sort_list_.sort(compare_totals);
        const unsigned count = sort_list_.get_count();
        uint32_t& offset = row_offset[UI_PROFILER_TOTALS];
        // Paging past the end lands on the last record: 40 records and offset 48 give 39. An empty
        // list is excluded because count - 1 would wrap.
        if (count > 0 && offset >= count) offset = count - 1;
        char row[UI_PROFILER_ROW_SIZE];
        unsigned index = 0;
        unsigned shown = 0;
        for (vptrlist_node_t* n = sort_list_.get_head(); n && shown < UI_PROFILER_PAGE_ROWS; n = n->next, ++index) {
            if (index < offset) continue;
            const auto* total = static_cast<const ui_profiler_total_t*>(n->value);
            format_row(row, "%d|%c%s|%.1f|%.1f|%.1f|%.1f|%u|%.1f", int(index), total->is_leaf ? ' ' : '+',
                       name_of(total->name), ms(total->self_time),
                       ui_profiler_percent(double(total->self_time), double(v.p)), ms(total->total_time),
                       ui_profiler_percent(double(total->total_time), double(v.p)), total->calls,
                       ui_profiler_percent(double(total->calls), double(v.c)));
            add_row(list, row, nullptr);
            ++shown;
        }
        // Records left in the list would appear twice at the next fill.
        sort_list_.remove_all();
    }
    set_total_line(window, TEXT_TOTALS_TOTAL, v);
}

void ui_handler_system_profiler_t::fill_zones(ui_window_t* window, const frame_values_t& v)
{
    ui_hold_t list_hold(ui_find_view(window, LIST_ZONES, true));
    ui_comp_list_t* list = begin_rows(list_hold);
    const unsigned f = v.f;
    const unsigned offset = row_offset[UI_PROFILER_ZONES];
    char row[UI_PROFILER_ROW_SIZE];
    char position[UI_PROFILER_ROW_SIZE] = "";
    const char* heading;
    unsigned shown = 0;
    if (!selected_zone) {
        heading = "(ZONES)";
        // This level ignores the page offset and lists every zone, though only the first sixteen
        // rows have a key.
        for (profiler_zone_t* zone = zones; zone; zone = zone->next, ++shown) {
            const uint64_t self = zone->self_time(f);
            const unsigned calls = zone->subtree_calls(f);
            // The dashes keep the nine fields of a tree row, so the columns stay in place at all
            // three levels.
            format_row(row, "%x|%c%s|-|%.1f|%.1f|-|-|%u|%.1f", shown, zone->first_chain ? '+' : ' ',
                       name_of(zone->name), ms(self), ui_profiler_percent(double(self), double(v.p)), calls,
                       ui_profiler_percent(double(calls), double(v.c)));
            add_row(list, row, zone);
        }
    } else if (!selected_chain) {
        heading = "(CHAINS)";
        format_row(position, "%s", name_of(selected_zone->name));
        unsigned index = 0;
        for (profiler_node_t* chain = selected_zone->first_chain; chain && shown < UI_PROFILER_PAGE_ROWS;
             chain = chain->next_chain, ++index) {
            if (index < offset) continue;
            const uint64_t self = chain->chain_self_time(f);
            const uint64_t total = chain->chain_total_time(f);
            const unsigned calls = chain->chain_calls(f);
            format_row(row, "%x|+%s|-|%.1f|%.1f|%.1f|%.1f|%u|%.1f", shown, name_of(chain->name), ms(self),
                       ui_profiler_percent(double(self), double(v.p)), ms(total),
                       ui_profiler_percent(double(total), double(v.p)), calls,
                       ui_profiler_percent(double(calls), double(v.c)));
            add_row(list, row, chain);
            ++shown;
        }
    } else {
        heading = "(CALLERS)";
        format_row(position, "%s/%s", name_of(selected_zone->name), name_of(selected_chain->name));
        // A caller's share is measured against the whole chain: 3000 of 12000 µs shows 25.0.
        const uint64_t chain_total = selected_chain->chain_total_time(f);
        unsigned index = 0;
        for (profiler_node_t* node = selected_chain; node && shown < UI_PROFILER_PAGE_ROWS;
             node = node->next_in_chain, ++index) {
            if (index < offset) continue;
            format_row(row, "%x| %s|%.1f|-|-|-|-|%u|%.1f", shown, node->parent ? name_of(node->parent->name) : "",
                       ui_profiler_percent(double(node->total_time[f]), double(chain_total)), node->calls[f],
                       ui_profiler_percent(double(node->calls[f]), double(v.c)));
            add_row(list, row, node);
            ++shown;
        }
    }
    set_total_line(window, TEXT_ZONES_TOTAL, v);
    set_text(window, TEXT_ZONES_POSITION, "text", position);
    set_text(window, TEXT_ZONES_HEADING, "text", heading);
}

}  // namespace zelvo
