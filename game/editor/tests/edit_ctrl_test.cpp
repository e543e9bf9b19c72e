// The editor controller: its start and destroy in order, the tools, place types and
// templates, the index modes and the observer, the camera switch, the bug-report walk,
// "g_info", the go-to operations and the settings services.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "game/editor/dialogs/editor_prompts.h"
#include "game/editor/edit_cameras.h"
#include "game/editor/tests/edit_world.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/resource_server_unit.h"
#include "game/render/packets/global_packets.h"
#include "zxshared/render/parameter_packet.h"
#include "game/world/environment/environment.h"
#include "game/world/items/item_factory.h"
#include "game/world/models/model_item.h"
#include "game/world/points/city_item.h"
#include "zxcore/files/std_mounts.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cmd_record.h"
#include "zxshared/host_api/inp_record.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

using edit_ctrl = edit_world;

// The match is exact and over a static list that keeps growing until a test clears it, so an event
// from an earlier step is found as well.
bool has_event(const std::string& text)
{
    for (const std::string& event : game_proc_world::events)
        if (event == text) return true;
    return false;
}

// An item of the type in the world's item array (owned there); null when none is made.
kdop_item_u* add_item(base_ctrl_u* world, uint32_t type)
{
    // The reference taken below belongs to the world's array. The item has no nodes yet, so a test
    // that needs a position has to link one itself.
    kdop_item_u* item = item_create(type);
    if (!item) return nullptr;
    item->add_ref();
    item->set_owned(true);
    world->items.append(item);
    return item;
}

node_item_u* add_node(base_ctrl_u* world, const vec3_t& position)
{
    unit_ref_t<node_item_u> made;
    world->find_or_create_node(&made, position);
    // The local reference ends with this return. The raw pointer stays usable because the world
    // holds the node, so it must not be used after the node is dropped or the map cleared.
    return made.get();
}

TEST_F(edit_ctrl, start_without_a_map_opens_an_empty_world_from_the_top_camera)
{
    recording_edit_ctrl_u* edit = start_editor();
    ASSERT_NE(edit, nullptr);
    const std::vector<std::string> expected = {"build_protos",    "clear_undo_files",    "create_hud",
                                               "show_tool 0",     "show_place_type 2",    "show_move_step 0.1",
                                               "rebuild_start_marker", "read_settings"};
    // The whole list is compared, so the order counts as well: the undo files are cleared before
    // the HUD is created, the HUD is there before the tool, place type and step are shown, and the
    // settings are read last.
    EXPECT_EQ(take_calls(), expected);
    EXPECT_EQ(edit->items.count, 0u);
    EXPECT_NE(game_process_->mounts.get_slot(STD_MOUNT_SLOT_TEMP), nullptr) << "the temporary tree";
    ASSERT_NE(edit->top_camera, nullptr);
    ASSERT_NE(edit->free_camera, nullptr);
    ASSERT_NE(edit->environment, nullptr);
    // The controller keeps its own camera and the observer's camera apart. Both have to point to
    // the same one after a start.
    EXPECT_EQ(edit->get_camera(), static_cast<edit_camera_u*>(edit->top_camera));
    EXPECT_EQ(edit->active_camera, static_cast<unit_base_t*>(edit->top_camera));
    const vec3_t position = edit->top_camera->placement.position;
    EXPECT_FLOAT_EQ(position.x, 0.0f);
    EXPECT_FLOAT_EQ(position.y, 262.5f);
    EXPECT_FLOAT_EQ(position.z, 0.0f);
    const vec3_t forward = edit->top_camera->placement.rotation.get_cartes();
    EXPECT_NEAR(forward.x, 0.0f, 1e-5f);
    EXPECT_NEAR(forward.y, -1.0f, 1e-5f) << "looking straight down";
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    EXPECT_EQ(edit->tool, uint32_t(EDIT_TOOL_NONE));
    EXPECT_EQ(edit->place_type, 2);
    // The step and its inverse are stored separately and must be changed together: 0.1 and 1 / 0.1
    // = 10.
    EXPECT_FLOAT_EQ(edit->top_camera->move_step, 0.1f);
    EXPECT_FLOAT_EQ(edit->top_camera->move_step_inverse, 10.0f);
    // Minutes since midnight: 8 * 60 = 480. The controller and the environment are asked
    // separately, since each answers for itself.
    EXPECT_EQ(edit->get_day_minutes(), 480u);
    EXPECT_EQ(edit->environment->get_day_minutes(), 480u) << "the environment at 08:00";
    // All four templates hang on one shared node, so moving that node moves each of them.
    for (kdop_item_u* item : {edit->template_buildings, edit->template_model, edit->template_prefab, edit->template_road}) {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->get_node(0), edit->template_node);
    }
    ASSERT_NE(edit->hud_window.get(), nullptr);
    EXPECT_EQ(ui_wget(EDIT_HUD_CLASS, EDIT_HUD_NAME, false), edit->hud_window.get());
    EXPECT_EQ(ui_state().current_pointer, 0) << "pointer slot 0";
    EXPECT_FALSE(engine_api_table.inp_mouse_reports_delta());
    EXPECT_TRUE(has_event("command g_info -1"));
    EXPECT_NE(edit->label_queue, nullptr);
    EXPECT_NE(edit->icon_buffer, nullptr);
    EXPECT_NE(edit->label_buffer, nullptr);
}

TEST_F(edit_ctrl, start_with_a_map_path_opens_it_through_the_save_question)
{
    // The path has to be set before the start, which reads it. The short name "town" becomes
    // "/map/town.mbd".
    game_process_->set_map_path(string("town"), string::EMPTY);
    ASSERT_NE(start_editor(), nullptr);
    const std::vector<std::string> calls = take_calls();
    // The map is opened after the HUD is up and before the start marker is rebuilt, so the marker
    // is made with the opened map in place.
    const std::vector<std::string> expected = {"build_protos",
                                               "clear_undo_files",
                                               "create_hud",
                                               "show_tool 0",
                                               "show_place_type 2",
                                               "show_move_step 0.1",
                                               "ask_save_and_open /map/town.mbd",
                                               "open_map /map/town.mbd",
                                               "rebuild_start_marker",
                                               "read_settings"};
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(dialogs.boxes.empty()) << "an unmodified map asks nothing";
    EXPECT_STREQ(editor->map_path.c_str(), "/map/town.mbd");
}

TEST_F(edit_ctrl, destroy_writes_the_settings_before_the_undo_files_go_and_leaves_nothing_registered)
{
    ASSERT_NE(start_editor(), nullptr);
    c_item_t* hud = editor->hud_window.get();
    ASSERT_NE(hud, nullptr);
    // The calls and events of the start are dropped here, so that the lists below hold only what
    // the destruction does.
    take_calls();
    game_proc_world::events.clear();
    release_editor();
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"write_settings", "clear_undo_files"}));
    EXPECT_TRUE(has_event("uncommand g_info"));
    // The command must go with the editor, as a handler left in the console would work on a
    // controller that no longer exists.
    EXPECT_EQ(engine_api_table.cmd_get(string("g_info")), nullptr);
    EXPECT_EQ(game_process_->mounts.get_slot(STD_MOUNT_SLOT_TEMP), nullptr);
    EXPECT_EQ(ui_wget(EDIT_HUD_CLASS, EDIT_HUD_NAME, false), nullptr);
}

TEST_F(edit_ctrl, set_tool_shows_it_asks_for_the_stamp_with_the_brush_and_ends_an_edge)
{
    ASSERT_NE(start_editor(), nullptr);
    dialogs.runs.clear();
    EXPECT_EQ(editor->open_stamp_dialog(), dialogs.end_result) << "the started editor binds the stamp dialog";
    EXPECT_EQ(dialogs.runs, std::vector<int>{107});
    // A lambda passed as a plain function pointer cannot capture, so the argument goes out through
    // a static. It is set to null again in the next statement because a static keeps its value
    // when the test is repeated in one process.
    static void* stamp_argument = nullptr;
    stamp_argument = nullptr;
    // The factory returns null, so no dialog comes up. The tool change still has to complete.
    ASSERT_TRUE(editor_dialog_bind(EDITOR_DIALOG_SELECT_STAMP, [](void* argument) -> editor_dialog_t* {
        stamp_argument = argument;
        return nullptr;
    }));
    take_calls();
    editor->set_tool(EDIT_TOOL_BRUSH);
    // The factory is unbound right after its one use, so that the later tool changes do not reach
    // it.
    editor_dialog_bind(EDITOR_DIALOG_SELECT_STAMP, nullptr);
    EXPECT_EQ(editor->tool, uint32_t(EDIT_TOOL_BRUSH));
    EXPECT_EQ(take_calls(), std::vector<std::string>{"show_tool 8"});
    EXPECT_EQ(stamp_argument, static_cast<void*>(editor->stamp_choice)) << "the stamp dialog was asked for";

    struct case_t {
        const char* name;
        bool has_item;
        unsigned nodes_after;
    };
    const case_t cases[] = {{"a first node without items goes", false, 0}, {"one with an item stays", true, 1}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        editor->clear_map();
        node_item_u* first = add_node(editor, vec3_t(10, 0, 10));
        ASSERT_NE(first, nullptr);
        kdop_item_u* road = c.has_item ? add_item(editor, ITEM_TYPE_ROAD) : nullptr;
        if (c.has_item) {
            ASSERT_NE(road, nullptr);
            // Only the node's side of the link is set; the road does not know this node. That is
            // enough for the node to count as used.
            first->forward_edge.set(road);
        }
        // This is the state in the middle of laying an edge: a first node is held, the state is 1
        // and a quad was found. Changing the tool has to undo all three.
        editor->edge_start.set(first);
        editor->edge_state = 1;
        editor->quad_found = true;
        editor->set_tool(EDIT_TOOL_MOVE_ITEM);
        EXPECT_EQ(editor->nodes.count, c.nodes_after);
        EXPECT_EQ(editor->edge_start.get(), nullptr);
        EXPECT_EQ(editor->edge_state, 0u);
        EXPECT_FALSE(editor->quad_found);
        // The link was made by hand and is taken away by hand, before the node and the road are
        // dropped.
        if (c.has_item) first->forward_edge.reset();
    }
    // This time an edge is under way with no start node held, so set_place_type has to end it
    // without relying on one.
    editor->edge_state = 1;
    take_calls();
    editor->set_place_type(3);
    EXPECT_EQ(editor->edge_state, 0u);
    EXPECT_EQ(editor->place_type, 3);
    EXPECT_EQ(take_calls(), std::vector<std::string>{"show_place_type 3"});
}

TEST_F(edit_ctrl, templates_by_kind_and_their_editing)
{
    ASSERT_NE(start_editor(), nullptr);
    // Place types 1 to 4 each have a template. The values 5 and 0 stand for the types without one
    // and must give null, not a neighbour's template.
    const std::pair<int32_t, kdop_item_u*> kinds[] = {{1, editor->template_buildings}, {2, editor->template_road},
                                                      {3, editor->template_prefab},    {4, editor->template_model},
                                                      {5, nullptr},                    {0, nullptr}};
    for (const auto& [type, item] : kinds) {
        SCOPED_TRACE(type);
        EXPECT_EQ(editor->template_for(type), item);
    }

    struct case_t {
        int32_t place_type;
        bool masked;
        uint32_t before;
        uint32_t after;
    };
    // Bit 31 marks the copy mask. A masked road edit clears the low bits and keeps the mark
    // (0x80000007 to 0x80000000), an unmasked one does the reverse (to 0x00000007). A building
    // edit drops the mark even when masked is asked for.
    const case_t cases[] = {
        {2, true, 0x80000007u, 0x80000000u},   // a road copy mask without properties
        {2, false, 0x80000007u, 0x00000007u},
        {1, true, 0x80000005u, 0x00000005u},   // other kinds only lose bit 31
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.place_type);
        editor->place_type = c.place_type;
        kdop_item_u* item = editor->template_for(c.place_type);
        ASSERT_NE(item, nullptr);
        item->item_state = int32_t(c.before);
        editor->edit_template(c.masked);
        // The state is stored signed, so it is cast back before the comparison; with bit 31 set it
        // would otherwise be a negative number.
        EXPECT_EQ(uint32_t(item->item_state), c.after);
    }

    // The model steps only with the place tool; the expected step is a fresh model's.
    auto* model = static_cast<model_item_u*>(editor->template_model);
    // The probe goes through the same step from model 0, so the expected value follows the loaded
    // models instead of being written down here.
    model_item_u* probe = static_cast<model_item_u*>(item_create(ITEM_TYPE_MODEL));
    ASSERT_NE(probe, nullptr);
    probe->add_ref();
    probe->model = 0;
    probe->cycle_model(true);
    const uint32_t stepped = probe->model;
    // The probe was never put into the world, so the reference taken above has to be given back
    // here.
    unit_base_t::release_owned(probe);
    editor->place_type = ITEM_TYPE_MODEL;
    model->model = 0;
    editor->tool = EDIT_TOOL_NONE;
    editor->cycle_template_model(true);
    EXPECT_EQ(model->model, 0u);
    // The tool is the only thing changed since the call that did nothing, so the step below is due
    // to it.
    editor->tool = EDIT_TOOL_NEW_ITEM;
    editor->cycle_template_model(true);
    EXPECT_EQ(model->model, stepped);
}

TEST_F(edit_ctrl, index_modes_answer_for_items_and_nodes_in_and_out_of_the_world)
{
    ASSERT_NE(start_editor(), nullptr);
    kdop_item_u* inside = add_item(editor, ITEM_TYPE_ROAD);
    kdop_item_u* outside = add_item(editor, ITEM_TYPE_ROAD);
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(outside, nullptr);
    // The second item moves from the world into the export copies.
    editor->items.resize(1);
    // The pointer moves from one array to the other together with the reference that add_item
    // took, so no second one is added.
    editor->export_items.append(outside);
    // The saved indices 5, 7 and 9 differ from the array positions, which are all 0, so an answer
    // shows where it was read from.
    inside->save_index = 5;
    outside->save_index = 7;
    node_item_u* node = add_node(editor, vec3_t(1, 0, 1));
    ASSERT_NE(node, nullptr);
    node->save_index = 9;
    constexpr uint32_t NONE = WORLD_INDEX_NONE;
    struct case_t {
        uint32_t mode;
        uint32_t inside, outside, null, node;
    };
    // The stored mode returns save_index, wherever the item is. The export mode looks only in the
    // export copies, where the outside item is at 0, and the search mode only in the world. The
    // unknown mode 7 answers like the mode without indices.
    const case_t cases[] = {
        {EDIT_INDEX_STORED, 5, 7, NONE, 9},
        {EDIT_INDEX_EXPORT, NONE, 0, NONE, NONE},
        {EDIT_INDEX_NONE, NONE, NONE, NONE, NONE},
        {EDIT_INDEX_SEARCH, 0, NONE, NONE, 0},
        {7, NONE, NONE, NONE, NONE},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.mode);
        editor->index_mode = c.mode;
        EXPECT_EQ(editor->get_item_index(inside), c.inside);
        EXPECT_EQ(editor->get_item_index(outside), c.outside);
        EXPECT_EQ(editor->get_item_index(nullptr), c.null);
        EXPECT_EQ(editor->get_node_index(node), c.node);
        EXPECT_EQ(editor->get_node_index(nullptr), NONE);
    }
}

TEST_F(edit_ctrl, the_observer_and_the_cut_away_rule_follow_the_current_camera)
{
    ASSERT_NE(start_editor(), nullptr);
    // The free camera is placed while the top camera is current. The switch further down must take
    // over this placement and not reset it.
    editor->free_camera->placement = placement_t(vec3_t(3, 4, 5), camera_turn_y(30.0f));
    kdop_item_u* plane = add_item(editor, ITEM_TYPE_CUT_PLANE);
    ASSERT_NE(plane, nullptr);
    editor->cut_planes_in_view.append(plane);
    // An item without nodes is cut away as soon as a cut plane is in view.
    unit_base_t* bare = unit_system_t::get_default()->create_unit(kdop_item_u::unit_descriptor);
    ASSERT_NE(bare, nullptr);
    bare->add_ref();
    const auto* item = static_cast<kdop_item_u*>(bare);

    EXPECT_FALSE(editor->is_cut_away(item)) << "never with the top camera";
    const vec3_t top = editor->get_observer_position();
    EXPECT_FLOAT_EQ(top.y, 262.5f);
    // The top camera reports the zero quaternion to observers, although its own placement is
    // turned to look down.
    EXPECT_EQ(editor->get_observer_orientation(), quat_t::zero);

    editor->switch_camera(EDIT_CAMERA_FREE);
    EXPECT_TRUE(editor->is_cut_away(item));
    const vec3_t free = editor->get_observer_position();
    EXPECT_FLOAT_EQ(free.x, 3.0f);
    EXPECT_FLOAT_EQ(free.z, 5.0f);
    EXPECT_EQ(editor->get_observer_orientation(), camera_turn_y(30.0f));
    editor->cut_planes_in_view.resize(0);
    unit_base_t::release_owned(bare);
}

TEST_F(edit_ctrl, switch_camera_sets_fog_pointer_and_mouse_for_each_kind)
{
    ASSERT_NE(start_editor(), nullptr);
    environment_u* environment = current_environment();
    ASSERT_EQ(environment, editor->environment);
    struct case_t {
        uint32_t kind;
        edit_camera_u* camera;  // filled below
        int pointer;
        bool is_delta;
    };
    // The order of the rows matters: a row with EDIT_CAMERA_NONE expects the camera that the row
    // before it chose.
    case_t cases[] = {
        {EDIT_CAMERA_FREE, editor->free_camera, -1, true},
        {EDIT_CAMERA_NONE, editor->free_camera, -1, true},  // keeps the camera
        {EDIT_CAMERA_TOP, editor->top_camera, 0, false},
        {EDIT_CAMERA_NONE, editor->top_camera, 0, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        // The current camera is taken away before each switch, so the rows that keep their camera
        // also prove that the switch makes it current again.
        camera_set_current(editor, nullptr);
        editor->switch_camera(c.kind);
        EXPECT_EQ(editor->get_camera(), c.camera);
        EXPECT_EQ(editor->active_camera, static_cast<unit_base_t*>(c.camera)) << "the observer camera";
        EXPECT_EQ(ui_state().current_pointer, c.pointer);
        EXPECT_EQ(engine_api_table.inp_mouse_reports_delta(), c.is_delta);
    }
    // The fog follows the kinds that change the camera: on for the free camera, off for the top.
    editor->switch_camera(EDIT_CAMERA_FREE);
    ASSERT_NE(pp_global_fog.get(), nullptr);
    // The value is copied before the next switch, because both cameras write to the same global
    // packet.
    const float free_fog = pp_global_fog->fog_data.w;
    editor->switch_camera(EDIT_CAMERA_TOP);
    EXPECT_NE(free_fog, 0.0f);
    EXPECT_EQ(pp_global_fog->fog_data.w, 0.0f);
}

TEST_F(edit_ctrl, the_bug_walk_visits_each_report_and_wraps)
{
    ASSERT_NE(start_editor(), nullptr);
    {
        // The inner block closes the file, so its text is on disk before the walk reads it.
        std::ofstream file(home() + "/bugs.txt");
        // A report has exactly five fields: the status, a date and then x, y and z. The lines with
        // two and with six fields are passed over. The spaces around the status are trimmed, and
        // the carriage return on the last line must not spoil its z.
        file << " first ; [2026-01-01] ;10;0;20\n"
             << "a line of two; fields\n"
             << " second ; [2026-01-02] ;-5.5;3;7\n"
             << "six;fields;1;2;3;4\n"
             << " third ; [2026-01-03] ;100;0;-100\r\n";
    }
    take_calls();
    struct step_t {
        const char* status;
        float x, z;
    };
    // Three reports and four steps: the last step shows the return to the first report.
    const step_t steps[] = {{"first", 10, 20}, {"second", -5.5f, 7}, {"third", 100, -100}, {"first", 10, 20}};
    for (const step_t& s : steps) {
        SCOPED_TRACE(s.status);
        editor->go_to_next_bug();
        EXPECT_EQ(take_calls(), std::vector<std::string>{std::string("status ") + s.status});
        EXPECT_FLOAT_EQ(editor->get_camera()->placement.position.x, s.x);
        EXPECT_FLOAT_EQ(editor->get_camera()->placement.position.z, s.z);
    }
    // A counter beyond the reports (another file) starts again at the first.
    editor->bug_line = 17;
    // The counter starts at 0 and is taken modulo the number of reports: 17 % 3 = 2, which is the
    // third.
    editor->go_to_next_bug();
    EXPECT_EQ(take_calls(), std::vector<std::string>{"status third"}) << "17 wraps to the third of three";

    // A null text leaves the file missing. The other text has a line with too few fields and a
    // line with five empty ones, and neither counts as a report.
    const std::pair<const char*, const char*> silent[] = {{"missing", nullptr}, {"no reports", "a;b\n;;;;\n"}};
    for (const auto& [name, text] : silent) {
        SCOPED_TRACE(name);
        std::remove((home() + "/bugs.txt").c_str());
        if (text) std::ofstream(home() + "/bugs.txt") << text;
        // The camera is put at a known place, so that a jump made without a report would show in
        // x.
        editor->get_camera()->set_position(vec3_t(1, 0, 2));
        editor->go_to_next_bug();
        EXPECT_TRUE(take_calls().empty());
        EXPECT_FLOAT_EQ(editor->get_camera()->placement.position.x, 1.0f);
    }
}

TEST_F(edit_ctrl, a_map_that_cannot_be_opened_leaves_an_empty_world_without_a_path)
{
    ASSERT_NE(start_editor(), nullptr);
    recording_edit_ctrl_u::real_files = true;
    ASSERT_NE(add_item(editor, ITEM_TYPE_ROAD), nullptr);
    add_node(editor, vec3_t(1, 0, 2));
    // The world gets an item, a node and a path first, so that the failed opening has something to
    // clear away.
    editor->map_path.assign(string("/map/town.mbd"));
    take_log();
    EXPECT_FALSE(editor->open_map("/map/no_such_map.mbd"));
    EXPECT_TRUE(logged(take_log(), "Error loading map /map/no_such_map.mbd"));
    EXPECT_EQ(editor->items.count, 0u) << "the world is emptied before the file is opened";
    EXPECT_EQ(editor->nodes.count, 0u);
    EXPECT_TRUE(editor->map_path.is_empty());
}

TEST_F(edit_ctrl, g_info_prints_the_counts_and_go_to_moves_the_camera_within_range)
{
    ASSERT_NE(start_editor(), nullptr);
    ASSERT_NE(add_item(editor, ITEM_TYPE_ROAD), nullptr);
    auto* city = static_cast<city_item_u*>(add_item(editor, ITEM_TYPE_CITY));
    ASSERT_NE(city, nullptr);
    add_node(editor, vec3_t(1, 0, 2));
    add_node(editor, vec3_t(30, 0, 40));
    node_item_u* city_node = add_node(editor, vec3_t(-50, 0, 60));
    // The city item's node is set by hand and is what go_to_item and go_to_city find below. The
    // road has no node at all, which makes it the item that cannot be gone to.
    city->node.set(city_node);
    cmd_record_t* record = engine_api_table.cmd_get(string("g_info"));
    ASSERT_NE(record, nullptr);
    take_log();
    cmd_call_t call;
    call.record = record;
    // The handler is called through its console record, the way a typed command would reach it.
    EXPECT_EQ(record->handler(&call), CMD_DONE);
    const std::vector<std::string> log = take_log();
    EXPECT_TRUE(logged(log, "Item count : 2"));
    EXPECT_TRUE(logged(log, "Node count : 3"));

    edit_camera_u* camera = editor->get_camera();
    struct case_t {
        const char* name;
        bool is_node;  // go_to_node, else go_to_item
        uint32_t index;
        float x, z;
    };
    // The rows build on each other: a refused move leaves the camera where the row before put it.
    // Node 3 of 3 therefore still expects (30, 40) from node 1, and the last two rows expect (1,
    // 2) from node 0.
    const case_t cases[] = {
        {"node 1", true, 1, 30, 40},
        {"node 3 is past the count", true, 3, 30, 40},
        {"item 1, the city's node", false, 1, -50, 60},
        {"node 0", true, 0, 1, 2},
        {"item 0 has no node 0", false, 0, 1, 2},
        {"item 2 is past the count", false, 2, 1, 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.is_node) {
            editor->go_to_node(c.index);
        } else {
            editor->go_to_item(c.index);
        }
        EXPECT_FLOAT_EQ(camera->placement.position.x, c.x);
        EXPECT_FLOAT_EQ(camera->placement.position.z, c.z);
    }
    // The city of the server's first entry.
    const auto* server = dynamic_cast<const resource_server_u*>(editor->resource_server);
    ASSERT_NE(server, nullptr);
    ASSERT_GT(server->cities.count, 0u) << "the sample world has a city";
    // The item is tied to the server's first city, so that going to city 0 has an item in the
    // world to find.
    city->city.set(static_cast<unit_t*>(server->cities.data[0]));
    // The count itself is the first index out of range. The camera is still at x 1 from the last
    // row above.
    editor->go_to_city(server->cities.count);
    EXPECT_FLOAT_EQ(camera->placement.position.x, 1.0f) << "past the count";
    editor->go_to_city(0);
    // The camera goes to the node of the item tied to that city, at (-50, 60).
    EXPECT_FLOAT_EQ(camera->placement.position.x, -50.0f);
    EXPECT_FLOAT_EQ(camera->placement.position.z, 60.0f);
}

TEST_F(edit_ctrl, the_settings_services_reach_the_environment)
{
    ASSERT_NE(start_editor(), nullptr);
    editor->day_hour = 14;
    editor->apply_day_time();
    // The hour is turned into minutes: 14 * 60 = 840.
    EXPECT_EQ(editor->environment->get_day_minutes(), 840u);
    // The diffuse and the ambient colour use different hours and values, so that a mix-up of the
    // two tables would show.
    editor->set_hour_diffuse(5, 0x00102030u);
    editor->set_hour_ambient(6, 0x00405060u);
    EXPECT_EQ(editor->get_hour_diffuse(5), 0x00102030u);
    // The colour is read from the environment too, which proves that the controller passes it on
    // and does not just keep a copy.
    EXPECT_EQ(editor->environment->get_hour_diffuse(5), 0x00102030u);
    EXPECT_EQ(editor->get_hour_ambient(6), 0x00405060u);
    editor->set_picker_colour(0xFF112233u);
    EXPECT_EQ(editor->get_picker_colour(), 0xFF112233u);
}

}  // namespace
}  // namespace zelvo
