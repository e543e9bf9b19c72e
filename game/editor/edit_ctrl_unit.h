// The map editor controller.
//
// edit_ctrl_u is the active controller while a map is edited. The game process makes it
// for the console command "edit" in place of the game or menu controller, starts it, and
// runs its update and render every frame until another controller takes over. It derives
// from the world controller (base_ctrl_unit.h), which owns the loaded world, and adds what
// the editor needs: its two cameras and the current one (edit_cameras.h), an environment
// of its own, the editor HUD window ("/ui/editor/editorhud.esc"), the in-game HUD object
// (for the mini map), one template item per placeable kind, the tool and the kind to
// place, the node selection, the pointer and drag state, the markup buffers of the
// editor's on-screen labels, the map path and the modified flag.
//
// The commands that leave the map (opening another, quitting, the test drive) first ask
// whether to save a modified map; when the save does not succeed they stop, so that no
// change is lost. The console command "g_info" prints the world's item and node counts
// while an editor runs.
//
// Picking, the node and edge editing, the editor's drawing and HUD handler, the map and
// settings files, undo and the clipboard are operations of their own (virtual, below),
// which this class calls at the right moments; where their work is not part of the
// editor yet they do nothing.
//
// Unit class "edit_ctrl" with an empty attribute table.
#pragma once

#include <cstdint>

#include "game/management/base_ctrl_unit.h"
#include "game/render/packets/unit_ref.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/sign_item.h"
#include "zxcore/strings/mstring.h"
#include "zxshared/resource/c_item_ptr.h"

namespace zelvo {
class pml_buffer_t;
class r_queue_t;
class ufs_device_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class edit_camera_u;
class environment_u;
class free_camera_u;
class game_hud_t;
class top_camera_u;

// The editor's tools.
enum edit_tool_t : uint32_t {
    EDIT_TOOL_NONE = 0,
    EDIT_TOOL_NEW_ITEM = 1,
    EDIT_TOOL_MOVE_ITEM = 2,
    EDIT_TOOL_DELETE = 3,
    EDIT_TOOL_ITEM_PROPERTIES = 4,
    EDIT_TOOL_NODE_PROPERTIES = 5,
    EDIT_TOOL_PLACE_START = 6,
    EDIT_TOOL_IMPORT = 7,
    EDIT_TOOL_BRUSH = 8,
    EDIT_TOOL_HEIGHT = 9,
    EDIT_TOOL_ROTATE_X = 10,
    EDIT_TOOL_ROTATE_Y = 11,
    EDIT_TOOL_ROTATE_Z = 12,
    EDIT_TOOL_SIGN_ADD = 13,
};

// How get_item_index and get_node_index answer.
enum edit_index_mode_t : uint32_t {
    EDIT_INDEX_STORED = 0,  // the save index stored in the object
    EDIT_INDEX_EXPORT = 1,  // the position in export_items or export_nodes
    EDIT_INDEX_NONE = 2,    // always none
    EDIT_INDEX_SEARCH = 3,  // the position in the world's item or node array
};

// The segments the editor's pool holds, and the sizes of its markup buffers.
inline constexpr uint32_t EDIT_SEGMENT_POOL = 4000;
inline constexpr int EDIT_ICON_BUFFER_BYTES = 131072;
inline constexpr int EDIT_LABEL_BUFFER_BYTES = 32768;
// The background map's grid: 9 x 9 vertices, two triangles a cell.
inline constexpr unsigned EDIT_BACKGROUND_SIDE = 9;
inline constexpr unsigned EDIT_BACKGROUND_VERTICES = EDIT_BACKGROUND_SIDE * EDIT_BACKGROUND_SIDE;
inline constexpr unsigned EDIT_BACKGROUND_INDICES = (EDIT_BACKGROUND_SIDE - 1) * (EDIT_BACKGROUND_SIDE - 1) * 6;
// The start marker: a box of eight corners and twelve triangles.
inline constexpr unsigned EDIT_MARKER_CORNERS = 8;
inline constexpr unsigned EDIT_MARKER_INDICES = 36;
// The grid step at start, metres.
inline constexpr float EDIT_START_MOVE_STEP = 0.1f;
// The editor's files and windows.
inline constexpr const char* EDIT_BUG_FILE = "/home/bugs.txt";
inline constexpr const char* EDIT_CLIPBOARD_FILE = "/home/~clpbrd.mbd";
inline constexpr const char* EDIT_HUD_NAME = "editorui_hud";
inline constexpr const char* EDIT_HUD_CLASS = "hud";
inline constexpr unsigned EDIT_HUD_FLAGS = 4;
inline constexpr const char* EDIT_HUD_SCRIPT = "/ui/editor/editorhud.esc";
inline constexpr const char* EDIT_MAP_FOLDER = "/map/";
inline constexpr const char* EDIT_SAVE_QUESTION = "Do you want to save current map ?";
inline constexpr const char* EDIT_SETTINGS_FILE = "/home/edit.ini";
// The native folder saved maps go into (its "map" folder), relative to the working
// directory, which is the program's own; mounted writable above everything for a save.
inline constexpr const char* EDIT_NATIVE_BASE = "base";
inline constexpr const char* EDIT_NATIVE_MAP_FOLDER = "base/map";
inline constexpr int32_t EDIT_SAVE_MOUNT_PRIORITY = 999;
// The editor's trailer behind a map body: the tag (no terminator), the top camera's
// position (3 x f32) and zoom (f32).
inline constexpr char EDIT_TRAILER_TAG[] = "3d1t0rh34d3r";
inline constexpr unsigned EDIT_TRAILER_TAG_BYTES = 12;
inline constexpr unsigned EDIT_TRAILER_BYTES = 28;
// The chain number of the first chain of roads a save numbers.
inline constexpr uint32_t EDIT_FIRST_CHAIN_NUMBER = 100000;
// Roads and building rows shorter than this (metres) are removed by the map check.
inline constexpr float EDIT_MIN_EDGE_LENGTH = 2.5f;
// The longest map path the editor takes, and the longest console line it runs.
inline constexpr unsigned EDIT_PATH_MAX = 255;
inline constexpr unsigned EDIT_LINE_MAX = 127;
// The longest bug file the walk reads, bytes.
inline constexpr uint32_t EDIT_BUG_FILE_MAX = 1u << 20;

// The modifier bits of a mouse event, as the input layer sets them.
inline constexpr uint8_t EDIT_MOD_SHIFT = 0x03;
inline constexpr uint8_t EDIT_MOD_ALT = 0x0C;
inline constexpr uint8_t EDIT_MOD_CTRL = 0x30;
// The mouse buttons as the HUD passes them.
inline constexpr uint32_t EDIT_BUTTON_LEFT = 1;
inline constexpr uint32_t EDIT_BUTTON_IGNORED = 2;
inline constexpr uint32_t EDIT_BUTTON_MIDDLE = 4;
// A node is under the pointer within this squared view distance, in front of the camera
// from this depth on.
inline constexpr float EDIT_PICK_RADIUS_SQUARED = 0.001f;
inline constexpr float EDIT_PICK_NEAR = 0.1f;

// One selected node: a counted reference and its mark (1 when added).
struct selection_entry_t {
    node_item_u* node;
    uint8_t mark;
};

// Created by the game process in the default unit system for "edit", made current, then
// started; released through the garbage list when another controller takes over.
class edit_ctrl_u : public base_ctrl_u {
    ZX_UNIT(edit_ctrl_u, base_ctrl_u);

    // The world controller's constructor, the editor's fields at their initial values, the
    // in-game HUD object, the segment pool of EDIT_SEGMENT_POOL; the game process's
    // reflection textures and water reflection off.
    explicit edit_ctrl_u(unit_system_t* system);
    ~edit_ctrl_u() override;

    // The editor's start-up, in its seventeen steps (edit_ctrl_unit.cpp).
    void start() override;
    // The world's update, the current camera's tick, the HUD object's update.
    void update() override;
    // The editor's frame: clear, camera, sun and listener, the scene and the editor lines,
    // the debug boxes when close, the precipitation, the shader library's queues and the
    // debug lines.
    void render() override;

    uint32_t get_item_index(const kdop_item_u* item) const override;
    uint32_t get_node_index(const node_item_u* node) const override;
    // False while the top camera is current; else the world's rule.
    bool is_cut_away(const kdop_item_u* item) const override;
    // The current camera's position and rotation; the top camera answers no rotation.
    vec3_t get_observer_position() const override;
    quat_t get_observer_orientation() const override;

    // Inserts the editor HUD window, takes its handler and shows it.
    virtual void create_hud();
    // day_hour x 60 + day_minute.
    virtual uint32_t get_day_minutes() const { return day_hour * 60 + day_minute; }

    // --- tools, kinds and templates --------------------------------------------------
    // The tool, shown on the HUD; tool 8 opens the Select Stamp dialog. An edge under
    // construction ends: its first node goes when no live item of a type other than 0
    // hangs on it.
    void set_tool(uint32_t new_tool);
    // Ends an edge under construction and sets the kind to place, shown on the HUD.
    void set_place_type(int32_t type);
    // The template of a kind: 1 buildings, 2 road, 3 prefab, 4 model; null for others.
    kdop_item_u* template_for(int32_t type) const;
    // Opens the property dialog of the template of place_type: bit 31 of its state word
    // cleared; a road with masked gets exactly bit 31 (a copy mask without properties).
    virtual void edit_template(bool masked);
    // With tool 1, the template of place_type steps to its next (or previous) model.
    void cycle_template_model(bool forward);
    // The grid step (metres) into the top camera and onto the HUD.
    void set_move_step(float step);

    // --- cameras -------------------------------------------------------------------
    // 1: the top camera with the editor's bindings, no fog, the pointer and absolute mouse
    // positions; 2: the free camera with its bindings, fog, the default view, no pointer
    // and mouse deltas; other kinds keep the camera. Every kind makes the current camera
    // the observer camera.
    void switch_camera(uint32_t kind);
    edit_camera_u* get_camera() const { return camera; }

    // --- leaving the map -------------------------------------------------------------
    // The save question for a modified map. True when the map may be left: not modified,
    // answered No, or saved. False when the save did not succeed.
    bool ask_save_first();
    // The save question, then the map of path (none: the open chooser, "/map/<name>").
    // False when the map may not be left, the chooser was cancelled, the path does not
    // fit (logged) or the map did not open.
    virtual bool ask_save_and_open(const char* path);
    // The save question, then "quit".
    virtual void quit_editor();
    // With a map path: the save question, then "preview <name>" with the map's name (its
    // path's last part without extension) as one argument.
    virtual void preview_map();

    // --- services -------------------------------------------------------------------
    // The current camera moves to the next report of the bug file (lines " text ; [date]
    // ;x;y;z") and the HUD shows its text; after the last it starts again at the first.
    // Nothing when the file cannot be read or holds no such line.
    void go_to_next_bug();
    // The current camera to the node, to node 0 of the item, or to node 0 of every city
    // item of the resource server's city entry index; nothing for an index at or past the
    // count, or without a camera.
    void go_to_node(uint32_t index);
    void go_to_item(uint32_t index);
    void go_to_city(uint32_t index);
    // The editor dialogs Find, Editor Settings and Select Stamp (given stamp_choice); each
    // answers the run's result, -1 while its dialog is not bound.
    int32_t open_find_dialog();
    virtual int32_t open_settings_dialog();
    int32_t open_stamp_dialog();
    // The settings dialog's services.
    uint32_t get_picker_colour() const { return picker_colour; }
    void set_picker_colour(uint32_t colour) { picker_colour = colour; }
    // The environment at day_hour with its fog reset.
    void apply_day_time();
    void read_sun_file();
    bool write_sun_file();
    uint32_t get_hour_diffuse(unsigned hour) const;
    void set_hour_diffuse(unsigned hour, uint32_t colour);
    uint32_t get_hour_ambient(unsigned hour) const;
    void set_hour_ambient(unsigned hour, uint32_t colour);
    // The HUD's mini map shown or hidden by show_minimap.
    void apply_minimap();
    // Every item of the segment pool refreshed; the map modified.
    void refresh_segment_items();

    // --- operations of the editor's other parts ------------------------------------------
    // Picking and the mouse (edit_picking.cpp). Pointer positions are view coordinates
    // (edit_cameras.h); buttons 1 left, 2 (ignored), 4 middle; flags EDIT_MOD_*.
    // A pointer movement: the node or sign under the pointer (top camera only), the ground
    // point under it written to out_point unsnapped and into cursor_point snapped to the
    // hovered node, then the view drag, or the tool's drag, the hover text and the band.
    virtual void on_pointer_move(vec3_t* out_point, float x, float y);
    // A press and a release, dispatched by tool; a press on empty ground starts a band.
    virtual void on_mouse_down(uint32_t button, uint8_t flags);
    virtual void on_mouse_up(uint32_t button);
    // The move tool's press on the grabbed node: the pointer onto the node, then the node
    // added (Ctrl), split and selected alone (Shift) or selected alone.
    virtual void grab(uint8_t flags);
    // The first node (array order) or sign (segment order, list order) under the pointer,
    // except exclude; null with a camera without a screen matrix. pick_sign writes the
    // sign's road.
    node_item_u* pick_node(float x, float y, const node_item_u* exclude) const;
    sign_item_u* pick_sign(float x, float y, const sign_item_u* exclude, kdop_item_u** road) const;
    // The selection: a node is in it at most once; its forward item is told while it is.
    void select_node(node_item_u* node);
    void deselect_node(node_item_u* node);
    void clear_selection();
    bool is_selected(const node_item_u* node) const;
    // With the band active: every node inside the band's x and z ranges (ends included) is
    // added, but for a lone corner node.
    void update_band();
    // The side-strip quad of a live road under cursor_point: quad_found, quad_corners,
    // quad_segment (row), quad_strip (column + 1, negative on the left side), quad_road.
    void pick_road_quad();
    // The height of the node of the pool's items nearest to (x, z) on the ground; 0 without.
    float nearest_node_height(float x, float z) const;
    // The status text of the hovered node's item once, and " " when the node is left.
    void update_hover_info();
    // Node and edge editing (edit_network.cpp).
    // The edge rules: no edge begins at a node with both links alive or at node 0 of any
    // item, none ends at node 1 of a road; each refusal is told in a verbose message.
    bool can_begin_edge(const node_item_u* node) const;
    bool can_end_edge(const node_item_u* node) const;
    // The place tool's press at cursor_point: roads and building rows are laid in chains
    // from click to click, prefabs begin at a node, other kinds get a node of their own.
    // The map is modified every time.
    virtual void place();
    // A new item of type from a to b (b null for one-node items) with the type's template
    // properties; a refreshed around, the trees rebuilt, only a selected. The item's
    // index, or -1 with nothing made for a == b, a prefab at a node that begins an item or
    // a type code without a class.
    int32_t create_item_between(node_item_u* a, node_item_u* b, int32_t type);
    // The delete tool: the item that begins at the grabbed node goes with its lone nodes.
    virtual void delete_edge();
    // The Delete key: every item beginning at a selected node goes with its lone nodes.
    virtual void delete_selected_items();
    // One item out of the world with the nodes it leaves without items; a node 0 holding
    // a prefab on its backward link is kept and turned, the prefab its forward item. The
    // callers rebuild the item trees.
    void delete_item(kdop_item_u* item);
    // The item out of the active markers, the cut planes in view and the item array.
    void remove_item(kdop_item_u* item);
    // A node leaves the selection before it leaves the world.
    void remove_node(unit_base_t* node) override;
    // The property tools on the grabbed node: its forward item's dialog (tool 4), which
    // may store the item as its kind's template, or with Ctrl the template applied through
    // its copy mask; a run that changed the item, even cancelled, refreshes around the
    // node and modifies the map. The grabbed sign's road is refreshed; the HUD's maps are
    // rebuilt after every call.
    virtual void open_properties(uint8_t flags, bool of_node);
    // The free camera's up and down keys: the selection by 0.1 m; the arrow keys: the
    // selection by whole move steps in x and z. Prefab groups move once, held together.
    virtual void raise_selection(bool up);
    virtual void step_selection(int dx, int dz);
    // The drags of the move, height and rotation tools (axis 0 x, 1 y, 2 z) with the
    // pointer's view y, and the move tool's sign drag along its road.
    virtual void drag_selection();
    virtual void drag_sign();
    virtual void drag_height(float y);
    virtual void drag_rotation(uint32_t axis, float y);
    // The node with its group dy higher, the network refreshed; the new height, which
    // becomes node_height.
    float raise_node(node_item_u* node, float dy);
    // The move tool's split (Shift): a node with both links alive gives its backward item
    // a node of its own at the same place.
    virtual void split_node(node_item_u* node);
    // A node's direction from the prefab on its forward, then its backward link.
    void align_to_prefabs(node_item_u* node);
    // A node dropped by the move tool merges with the first other node within sqrt(0.1) m
    // in the ground plane, unless that is the other end of one of its items.
    virtual void merge_dropped_node(node_item_u* node);
    node_item_u* find_twin_node(const node_item_u* node) const;
    // Joins two nodes: false, both kept, when they cannot be joined.
    bool merge_nodes(node_item_u* a, node_item_u* b);
    // The source's item onto the target, the source removed; false, both kept, when the
    // source holds only a backward item and the target has no forward item to keep it by.
    bool absorb_node(node_item_u* source, node_item_u* target);
    // One of the two is a building row's corner node: the other takes its place.
    bool attach_corner_node(node_item_u* a, node_item_u* b);
    // The brush on the found quad: a stamp of stamp_choice added, or (remove) taken away;
    // a sign added in the middle of the grabbed node's road (none on a terrain road).
    virtual void stamp_quad(bool remove);
    virtual void add_sign();
    // Around a change: the items within three links marked, the forward item refreshed,
    // then the directions of the marked roads' and rows' nodes smoothed.
    void refresh_around_node(node_item_u* node);
    void mark_items_near(node_item_u* node, int depth, bool skip_points);
    void smooth_marked();
    // Marks the node and every node a chain of prefabs holds rigidly to it (and building
    // row partners), then moves the marked nodes and clears their selection marks.
    void mark_prefab_group(node_item_u* node);
    void move_marked_nodes(const vec3_t& delta);
    // The selection mark of the node's building row partner is cleared.
    void unmark_partner(node_item_u* node);
    // Every selection mark set to 1.
    void mark_selection();
    // The editor's drawing (edit_protos.cpp, edit_drawing.cpp, edit_icons.cpp).
    // The start marker's and the background map's protos, each made once; a proto that
    // cannot be made is logged and not drawn.
    virtual void build_protos();
    // start_marker_corners from the world's start position: a 2 m box standing on it.
    virtual void rebuild_start_marker();
    // The editor's part of the render: the background when shown, the visibility pass,
    // node crosses and segment walls, the icons, the quad and its stamps, the preview or
    // the edge line, the start marker, the band.
    virtual void draw_scene();
    // The icons and city labels of one frame into icon_buffer and label_buffer.
    virtual void draw_icons(float zoom);
    // The icons (and, with the top camera, the labels) drawn through label_queue in the
    // UI context; called while the HUD draws.
    virtual void flush_labels();
    // With the top camera: one box around the camera and its view down to at least 600 m
    // for all view volumes; with the free camera the world's own.
    void update_view_volumes() override;
    bool kdop_outside_view(const kdop_t& hull, uint32_t lod_class) const override;
    // Whether the top camera is the current one.
    bool is_top_view() const;
    // What the HUD handler shows (nothing without one).
    virtual void show_tool(uint32_t tool);
    virtual void show_place_type(int32_t type);
    virtual void show_move_step(float step);
    virtual void set_status_text(const char* text);
    // Map files (edit_map_files.cpp). open_map: the selection cleared, the world emptied,
    // then the map body of the tree path read with the editor's trailer behind it, when
    // there is one: the current camera takes its zoom and position, the start marker is
    // rebuilt. False, logged ("Error loading map %s"), map_path empty and the world empty,
    // when the file does not open or its body does not load. The undo history and
    // map_modified stay as they were.
    virtual bool open_map(const char* path);
    // Saves the world as "/map/<name>" into the native "base" folder (name null: the
    // loaded map's name, else the save chooser's): empty worlds are refused, the lanes
    // checked, the roads numbered, the city areas marked, the map checked and the
    // no-traffic nodes marked; the old file is kept as ".bak". The body and the trailer go
    // to a temporary file that replaces the map only when every write succeeded. True
    // when saved: map_path set, map_modified cleared. flag is not used.
    virtual bool save_map_file(const char* name, bool flag);
    // The native "base" folder mounted writable above every other device, its map folder
    // made first; null when that fails. The caller unmounts it.
    static ufs_device_t* mount_maps_writable();
    // A modified map is offered for saving (a failed save stops here); then the world,
    // the selection, the undo history, the edge under construction, the markup and
    // map_path are emptied and the camera and the start position go to the origin (the
    // start marker rebuilt).
    virtual void new_map();
    // The trailer appended to the map body: the tag, the top camera's position and zoom.
    bool write_trailer(file_t* file) const;
    // Removes what a save must not write, in three passes (a removed element's successor
    // takes its place, so none is skipped): building rows and roads shorter than 2.5 m,
    // items that a node of theirs does not link back to (its nodes drop their links to
    // it first), and nodes orphaned or wrongly linked; then the item trees are rebuilt.
    // Every removal is logged.
    void check_map();
    // Node flag NODE_FLAG_IN_CITY on every node inside the rectangle of a city item that
    // has a city; ROAD_IN_CITY_AREA and PREFAB_FLAG_IN_CITY on the roads and prefabs with
    // such a node. Earlier marks are cleared; other items are not touched.
    void mark_city_areas();
    // The checks before a save (edit_save_checks.cpp). Roads whose neighbour across node 0
    // or node 1 has another lane count are logged with a warning box each; roads without
    // a known look are not compared. Every road gets the number of its chain of roads
    // joined end to start, from EDIT_FIRST_CHAIN_NUMBER in item order. Both nodes of every
    // road without traffic get NODE_FLAG_NO_TRAFFIC, every other node loses it.
    void check_road_lanes();
    void number_road_chains();
    void mark_no_traffic_nodes();
    // The editor's settings file EDIT_SETTINGS_FILE (edit_ctrl_settings.cpp; its layout in
    // edit_settings.h): the templates, the tool, the kind to place, the stamp, the node
    // height, the time of day and the display settings. Read at start: a missing file or
    // one of another layout changes nothing; a stored tool or kind that the editor does
    // not have keeps its value; a template with a wrong type code or a broken record is
    // made afresh and ends the read. Written at destroy through a temporary file: a failed
    // write keeps the old file and is logged with its name.
    virtual void read_settings();
    virtual void write_settings();
    // The undo history (edit_undo.cpp): one step file "/temp/~undo_tmp~.<n>" per change
    // that can be taken back, written before the change (kinds in edit_undo.h); undo_depth
    // files are on the stack. push_undo writes step undo_depth and raises the depth; a step
    // that cannot be written whole is removed, logged and shown, and the history is
    // cleared, so that undo never steps over a change it did not record. push_undo_deleted
    // writes the deleted-items step for the given items. False when the step failed.
    bool push_undo(uint32_t kind);
    bool push_undo_deleted(const kdop_item_u* const* doomed, unsigned count);
    // Every step file in "/temp" removed; the depth 0.
    virtual void clear_undo_files();
    // Takes back the newest step: nothing with an empty history; else the selection is
    // cleared, the step's record applied (a missing file applies nothing), the item trees
    // rebuilt and the map modified.
    virtual void undo();
    // The quarter turn of the selection about the centre of its box (a step first); false,
    // nothing written, with fewer than two nodes selected.
    virtual bool turn_selection();
    // The world's item or node of a serial, or null.
    kdop_item_u* find_item_by_serial(uint32_t serial) const;
    node_item_u* find_node_by_serial(uint32_t serial) const;
    // The clipboard, import and export (edit_clipboard.cpp). export_selection writes the
    // items that begin at selected nodes, with copies of their nodes, as a map body
    // centred on the origin in x and z; false when a write failed (logged).
    bool export_selection(file_t* file);
    // Ctrl+C: the export into EDIT_CLIPBOARD_FILE; Ctrl+E: into "/map/<name>" of the save
    // chooser, in the native map folder. Both write through a temporary file that takes
    // the old file's place only when whole; nothing without a selection; every failure
    // logged with the file's name.
    virtual void copy_selection();
    virtual void export_selection_as();
    // Ctrl+V: the next left press pastes (pointer slot 1 shown).
    virtual void begin_paste();
    // A press in paste mode: the clipboard loaded at cursor_point on the ground, the
    // world's start position kept; the import tool's press: the open chooser's map loaded
    // at the point on the ground. A file that does not open or load leaves the world as it
    // was, logged.
    virtual void paste();
    virtual void import_map_at(const vec3_t& point);
    // F7: check_map, then every item refreshed in array order between the two log
    // messages; the map modified.
    virtual void refresh_map();

    // --- state ---------------------------------------------------------------------
    unit_ref_t<node_item_u> edge_start;      // first node of an edge under construction
    unit_ref_t<node_item_u> grabbed_node;    // taken by the last left press
    unit_ref_t<node_item_u> hovered_node;    // under the pointer
    unit_ref_t<sign_item_u> hovered_sign;    // under the pointer when no node is
    unit_ref_t<kdop_item_u> hovered_sign_road;
    unit_ref_t<sign_item_u> grabbed_sign;
    unit_ref_t<kdop_item_u> grabbed_sign_road;
    game_hud_t* hud = nullptr;               // owned: the in-game HUD object (the mini map)
    int32_t place_type = 2;                  // the item type the place tool makes (2: road)
    array_dyn_t<selection_entry_t> selection;
    float drag_ref_y = 0.0f;
    // Owned: the templates of the kinds buildings, model, prefab and road, and their node.
    kdop_item_u* template_buildings = nullptr;
    kdop_item_u* template_model = nullptr;
    kdop_item_u* template_prefab = nullptr;
    kdop_item_u* template_road = nullptr;
    node_item_u* template_node = nullptr;
    bool paste_mode = false;                 // the next left press pastes
    uint32_t index_mode = EDIT_INDEX_SEARCH;
    owned_units_t export_items;              // copies made by an export
    owned_units_t export_nodes;
    uint32_t undo_depth = 0;
    bool undo_armed = true;
    bool show_minimap = false;
    uint32_t bug_line = 0;                   // the next report of the bug walk, among the reports
    string_dyn_t bug_file;
    bool map_modified = false;
    top_camera_u* top_camera = nullptr;      // owned
    free_camera_u* free_camera = nullptr;    // owned
    environment_u* environment = nullptr;    // owned
    edit_camera_u* camera = nullptr;         // counted: top_camera or free_camera
    uint32_t tool = EDIT_TOOL_NONE;
    uint32_t edge_state = 0;                 // 1: edge_start chosen
    vec3_t last_drag_point;
    vec3_t cursor_point;
    bool view_drag = false;                  // the view is dragged with the middle button
    vec3_t press_camera_position;
    float press_pointer[2] = {0.0f, 0.0f};
    uint32_t day_hour = 8;
    uint32_t day_minute = 0;
    vec3_t start_marker_corners[EDIT_MARKER_CORNERS];
    // The background map's 9 x 9 grid and its triangles, which its proto's packets read.
    vec3_t background_vertices[EDIT_BACKGROUND_VERTICES];
    float background_uv[EDIT_BACKGROUND_VERTICES][2];
    uint16_t background_indices[EDIT_BACKGROUND_INDICES];
    r_proto_t* start_marker_proto = nullptr;  // counted; made by build_protos
    r_proto_t* background_proto = nullptr;    // counted; made by build_protos
    bool show_background = false;
    uint32_t picker_colour = 0;              // 0xAABBGGRR
    c_item_ptr_t hud_window;
    c_item_ptr_t hud_handler;
    r_queue_t* label_queue = nullptr;        // owned
    bool hover_info_shown = false;
    string_dyn_t map_path;                   // the loaded map in the tree; empty for none
    pml_buffer_t* icon_buffer = nullptr;     // owned
    pml_buffer_t* label_buffer = nullptr;    // owned
    bool icon_overflow[4] = {};              // whether the icons of nodes, points, cut planes, signs overflowed last frame
    float node_height = 0.0f;
    float spare_setting = 0.0f;
    vec3_t quad_corners[4];
    bool quad_found = false;
    int32_t quad_segment = 0;
    int32_t quad_strip = 0;
    unit_ref_t<kdop_item_u> quad_road;
    uint32_t stamp_choice[2] = {0, 0};       // stamp template index, stamp shader index
    bool band_active = false;
    vec3_t band_anchor;

private:
    // The destroy steps (edit_ctrl_unit.cpp), run once.
    void release_editor();
    // Makes the templates and their node, replacing earlier ones.
    void create_templates();
    void release_templates();
    void release_cameras();
    bool is_released_ = false;
};

// A new editor controller in system, or null.
controller_u* edit_ctrl_make(unit_system_t* system);

}  // namespace zelvo

#pragma GCC visibility pop
