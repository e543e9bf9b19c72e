// The game controller on the game process with video: new and continued games, saved games
// written and read back (whole or not at all), the police file, the save index, the opening
// step, the bug report impulse, the service checks and what the frame draws. A test class
// of the truck's name stands in for the truck; the mission manager is the game's own.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/police/police_ctrl.h"
#include "game/management/resource_server_unit.h"
#include "game/management/save_meta_data.h"
#include "game/management/typed_tree_load.h"
#include "game/tests/game_video_world.h"
#include "game/ui/system/ui_handler_system_bugreport.h"
#include "game/world/environment/environment.h"
#include "game/world/items/item_factory.h"
#include "game/world/items/kdop_item.h"
#include "game/world/points/quest_point_item.h"
#include "host/cmd_registry.h"
#include "host/inp_frontend.h"
#include "zxcore/files/fs.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/file_size_limit.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_declare.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"
#include "zxcore/units/unit_text_save.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Stand-ins of the progress classes (by name) and of the classes a file may hold instead.
class game_actor_u : public unit_t {
    ZX_UNIT(game_actor_u, unit_t);

    // Starts at 0, while the ACTOR text below stores 7, so the value tells a new game from one
    // that was read back.
    float money = 0.0f;
    string_dyn_t truck;
};
// Has no attributes, so a text that sets one on it, such as speed, is a read error. The tests also
// use it as a root that a saved game does not need and as a simple unit to set as the camera.
class traffic_u : public unit_t {
    ZX_UNIT(traffic_u, unit_t);
};

// The attribute names listed here are the keys that appear in the saved text, so "money: 7" in a
// save sets the member money.
ZX_UNIT_DEFINE(game_actor_u, ZX_UNIT_ATTR(money, REAL), ZX_UNIT_ATTR(truck, TEXT));
ZX_UNIT_DEFINE(traffic_u);

const unit_descriptor_t* const stand_ins[] = {&game_actor_u::unit_descriptor, &traffic_u::unit_descriptor};

class game_ctrl_world : public game_video_world {
protected:
    void SetUp() override
    {
        game_video_world::SetUp();
        ASSERT_NE(start_game(), nullptr);
        ASSERT_TRUE(set_video_up());
        game_->reset();
        game_->make_game_controller = game_ctrl_make;
        bank_ = &unit_system_t::get_default()->get_bank();
        // The stand-ins take the truck's and the traffic's class names while the test runs.
        real_actor_ = bank_->get_descriptor(string("game_actor"));
        if (real_actor_) bank_->unregister_class(*real_actor_);
        real_traffic_ = bank_->get_descriptor(string("traffic"));
        if (real_traffic_) bank_->unregister_class(*real_traffic_);
        for (bool (*register_class)(unit_bank_t&) :
             {&game_actor_u::register_class, &traffic_u::register_class})
            ASSERT_TRUE(register_class(*bank_));
        std::string body;
        // The version word and five zero words, 6 * 4 = 24 bytes in all, make a map that loads
        // with nothing in it. The tests reach it as /home/empty, since the folder "Sample Hauler"
        // is seen as /home.
        for (uint32_t word : {MAP_BODY_VERSION, 0u, 0u, 0u, 0u, 0u}) body.append(reinterpret_cast<const char*>(&word), 4);
        documents_.write("Sample Hauler/empty.mbd", body);
    }
    void TearDown() override
    {
        game_->set_controller(nullptr);
        set_current_controller(nullptr);
        unit_system_t::clean_garbage();
        for (const unit_descriptor_t* d : stand_ins) bank_->unregister_class(*d);
        if (real_actor_) bank_->register_class(*real_actor_);
        if (real_traffic_) bank_->register_class(*real_traffic_);
        game_video_world::TearDown();
    }

    // Runs the line over frames until it is done; then the controller it made.
    game_ctrl_u* run(const char* line)
    {
        // Drops the game of an earlier run and cleans up its units before the next one starts.
        // Tests that call this in a loop look units up by name, and would otherwise find those of
        // the case before. The controller returned by the earlier call must not be used after
        // this.
        game_->set_controller(nullptr);
        unit_system_t::clean_garbage();
        game_->reset();
        // A command may need several frames: an answer of 0 or more means it wants to be called
        // again with that answer, a negative one ends the loop. With the first call that makes at
        // most 11 calls, so a command that never finishes fails the check below instead of hanging
        // the test.
        int answer = cmd_run_line(string(line), CMD_FIRST_RUN);
        for (unsigned frame = 0; answer >= 0 && frame < 10; ++frame) {
            unit_system_t::clean_garbage();
            answer = cmd_run_line(string(line), answer);
        }
        unit_system_t::clean_garbage();
        EXPECT_EQ(answer, CMD_DONE) << line;
        // Null when there is no controller or it is of another class, so callers assert the result
        // before they use it.
        return dynamic_cast<game_ctrl_u*>(game_->get_controller());
    }
    // One frame of the controller of dt seconds.
    void frame(game_ctrl_u* game, double dt)
    {
        // Set before the update, which takes no argument and gets the frame time from the game.
        game_->last_delta = dt;
        game->update();
    }
    std::string saved(const std::string& name) const { return documents_.read("Sample Hauler/save/" + name); }
    void write_save(const std::string& name, const std::string& text) const
    {
        documents_.write("Sample Hauler/save/" + name, text);
    }
    static game_actor_u* actor_of(game_ctrl_u* game) { return static_cast<game_actor_u*>(game->game_actor.get()); }
    static mission_manager_u* missions_of(game_ctrl_u* game)
    {
        return dynamic_cast<mission_manager_u*>(game->mission_manager.get());
    }
    // The number of open quests of the game's world: a new game's unfinished quests.
    static unsigned open_quest_count(game_ctrl_u* game)
    {
        // Without a resource server the count is 0. Comparing with this sum keeps the tests
        // independent of how many quests the game's data holds.
        const resource_server_u* server = static_cast<const resource_server_u*>(game->resource_server);
        unsigned count = 0;
        if (server)
            for (const unit_base_t* quest : server->quests) count += static_cast<const quest_data_u*>(quest)->open;
        return count;
    }

    unit_bank_t* bank_ = nullptr;
    const unit_descriptor_t* real_actor_ = nullptr;  // the game's own truck class, set aside
    const unit_descriptor_t* real_traffic_ = nullptr;  // the game's own traffic class, set aside
};

// The unit text without the names the writer gives nameless units (their addresses).
std::string without_nameless_names(const std::string& text)
{
    // Removes one or more groups of a dot and four upper-case hex digits, so "_nameless.00A1.7F3C"
    // becomes "_nameless". Without this two saves of equal games would differ, since the addresses
    // change. A name such as "_nameless.1" stays as it is, having one digit and not four.
    return std::regex_replace(text, std::regex("_nameless(\\.[0-9A-F]{4})+"), "_nameless");
}

// The text of a saved game with the given roots.
std::string save_text(const std::vector<std::string>& roots)
{
    // The roots keep the order in which they are given, which matters where two roots have the
    // same class. No roots give a valid frame with an empty body.
    std::string text = "KviNunit\r\n{\r\n";
    for (const std::string& root : roots) text += root;
    return text + "}\r\n";
}

const std::string ACTOR = "game_actor : _nameless.1 {\r\n money: 7\r\n}\r\n";
const std::string ENVIRONMENT = "environment : _nameless.2 {\r\n game_day_time: 3600\r\n}\r\n";
// An empty quest list, so a game read from this text has 0 unfinished quests whatever number a new
// game would open.
const std::string MISSIONS = "mission_manager : _nameless.3 {\r\n unfinished_quests: 0\r\n}\r\n";
// Has a proper name, unlike the other roots, so that a test can ask find_unit whether the unit is
// still there after loading.
const std::string TRAFFIC = "traffic : extra.traffic {\r\n}\r\n";

using game_start_steps = game_ctrl_world;

TEST_F(game_start_steps, a_game_without_a_readable_save_is_a_new_game_with_each_progress_unit)
{
    struct case_t {
        const char* line;
        bool is_new;
    };
    // Written once for the loop; the second case names another file, which does not exist, and so
    // has to fall back to a new game.
    write_save("good.kvi", save_text({ACTOR, ENVIRONMENT, MISSIONS}));
    const case_t cases[] = {
        {"map /home/empty", true},
        {"map /home/empty /home/save/missing.kvi", true},
        {"map /home/empty /home/save/good.kvi", false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.line);
        // Put up before the command runs, so the check at the end of the case shows that starting
        // the game took it away.
        game_->show_loading_window(true);
        game_ctrl_u* game = run(c.line);
        ASSERT_NE(game, nullptr);
        EXPECT_TRUE(game->is_map_loaded());
        EXPECT_EQ(game->is_new_game, c.is_new);
        ASSERT_NE(game->environment, nullptr);
        EXPECT_TRUE(game->environment->is_alive());
        ASSERT_NE(actor_of(game), nullptr);
        ASSERT_NE(missions_of(game), nullptr);
        EXPECT_EQ(actor_of(game)->money, c.is_new ? 0.0f : 7.0f);
        EXPECT_EQ(missions_of(game)->unfinished_quests.count, c.is_new ? open_quest_count(game) : 0u)
            << "a new game opens its quests, a saved one keeps its list";
        EXPECT_EQ(game->police.get(), nullptr) << "no police file";
        ASSERT_NE(game->bugreport_window.get(), nullptr) << "the bug report window inserted";
        EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, game->bugreport_window.get())) << "hidden";
        EXPECT_EQ(game_->get_loading_window(), nullptr);
        EXPECT_EQ(game_->line_count, 0u);
    }
}

TEST_F(game_start_steps, a_missing_map_also_takes_the_loading_window_away)
{
    capture_log_t log;
    game_->show_loading_window(true);
    game_ctrl_u* game = run("map missing");
    ASSERT_NE(game, nullptr);
    // A bare map name is looked up in /map and given the extension .mbd, as the path in the
    // message shows.
    EXPECT_TRUE(log.contains("Map /map/missing.mbd doesn't exist !", message_t::TYPE_ERROR));
    // The command itself ends as done and leaves a controller behind, but that controller has no
    // environment and asks to exit.
    EXPECT_TRUE(game->is_exit_queued());
    EXPECT_EQ(game->environment, nullptr) << "no game";
    EXPECT_EQ(game_->get_loading_window(), nullptr);
}

using game_saves = game_ctrl_world;

TEST_F(game_saves, a_saved_game_reads_back_with_the_same_stored_attributes)
{
    game_ctrl_u* game = run("map /home/empty");
    ASSERT_NE(game, nullptr);
    // The numbers set here are exact in a float (47000.25 is 188001 / 4, which takes 18 bits), so
    // the comparisons after reading can ask for equality without a tolerance.
    actor_of(game)->money = 1234.5f;
    actor_of(game)->truck = "scania r";
    game->environment->game_day_time = 47000.25f;
    ASSERT_TRUE(game->save_game(string("/home/save/save0.kvi")));
    const std::string first = saved("save0.kvi");
    EXPECT_NE(first.find("game_actor"), std::string::npos);
    EXPECT_LT(first.find("game_actor"), first.find("environment")) << "truck, environment, mission manager";
    EXPECT_LT(first.find("environment"), first.find("mission_manager"));
    // Once the save has succeeded, no temporary file is left beside it.
    EXPECT_FALSE(documents_.exists("Sample Hauler/save/save0.kvi.tmp"));

    // This run drops the first game, so what is checked from here on comes from the file and not
    // from units still in memory.
    game = run("map /home/empty /home/save/save0.kvi");
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->is_new_game);
    EXPECT_EQ(actor_of(game)->money, 1234.5f);
    EXPECT_STREQ(actor_of(game)->truck.c_str(), "scania r");
    EXPECT_EQ(game->environment->game_day_time, 47000.25f);
    ASSERT_NE(missions_of(game), nullptr);
    EXPECT_EQ(missions_of(game)->unfinished_quests.count, open_quest_count(game));
    ASSERT_TRUE(game->save_game(string("/home/save/save1.kvi")));
    // Comparing the whole texts also covers stored attributes that are not checked one by one
    // above.
    EXPECT_EQ(without_nameless_names(saved("save1.kvi")), without_nameless_names(first))
        << "every stored attribute as it was";
}

TEST_F(game_saves, another_root_is_destroyed_and_a_later_root_of_a_class_wins)
{
    // Placed last, after ACTOR with its 7. Both roots are of class game_actor, so the 8 read below
    // shows that the later one replaced the earlier.
    const std::string second_actor = "game_actor : _nameless.4 {\r\n money: 8\r\n}\r\n";
    write_save("extra.kvi", save_text({ACTOR, TRAFFIC, ENVIRONMENT, MISSIONS, second_actor}));
    game_ctrl_u* game = run("map /home/empty /home/save/extra.kvi");
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->is_new_game);
    EXPECT_EQ(actor_of(game)->money, 8.0f);
    // The traffic root was read with the rest, but it is none of the three progress units, so it
    // does not stay alive beside the game.
    EXPECT_EQ(unit_system_t::find_unit(string("extra.traffic")), nullptr) << "the traffic root is gone";
}

TEST_F(game_saves, a_save_that_cannot_be_written_keeps_the_previous_save_and_answers_false)
{
    game_ctrl_u* game = run("map /home/empty");
    ASSERT_NE(game, nullptr);
    {
        capture_log_t log;
        EXPECT_FALSE(game->save_game(string("/nofolder/save0.kvi")));
        EXPECT_TRUE(log.contains("Wrong save name /nofolder/save0.kvi !", message_t::TYPE_ERROR));
    }
    // A good save comes first, so that there is something to lose when the next one fails.
    ASSERT_TRUE(game->save_game(string("/home/save/save0.kvi")));
    const std::string before = saved("save0.kvi");
    // Changes the game after the good save; if the failed save had reached the file, its text
    // would no longer equal the one kept in before.
    actor_of(game)->money = 99.0f;
    capture_log_t log;
    {
        // The limit of 20 is far below the size of a save, so the write breaks off partway. It
        // lasts for this block only and is gone before the files are read back. The check that it
        // is set matters, as without a limit the save would succeed.
        test::file_size_limit_t full_disk(20);
        ASSERT_TRUE(full_disk.is_set());
        EXPECT_FALSE(game->save_game(string("/home/save/save0.kvi")));
    }
    EXPECT_TRUE(log.contains("The game could not be saved to /home/save/save0.kvi", message_t::TYPE_ERROR));
    EXPECT_EQ(saved("save0.kvi"), before);
    EXPECT_FALSE(documents_.exists("Sample Hauler/save/save0.kvi.tmp"));
}

TEST_F(game_saves, a_damaged_save_is_refused_and_a_new_game_begins)
{
    struct case_t {
        const char* name;
        std::string text;
        const char* error;
    };
    const case_t cases[] = {
        {"no mission manager", save_text({ACTOR, ENVIRONMENT, TRAFFIC}),
         "The saved game /home/save/bad.kvi holds no mission_manager; a new game begins."},
        {"no truck", save_text({ENVIRONMENT, MISSIONS}),
         "The saved game /home/save/bad.kvi holds no game_actor; a new game begins."},
        {"a read error", save_text({ACTOR, ENVIRONMENT, MISSIONS, "traffic : extra.traffic {\r\n speed: 1\r\n}\r\n"}),
         "The saved game /home/save/bad.kvi could not be read; a new game begins."},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        write_save("bad.kvi", c.text);
        capture_log_t log;
        game_ctrl_u* game = run("map /home/empty /home/save/bad.kvi");
        ASSERT_NE(game, nullptr);
        EXPECT_TRUE(log.contains(c.error, message_t::TYPE_ERROR));
        EXPECT_TRUE(game->is_new_game);
        ASSERT_NE(actor_of(game), nullptr);
        // The first and third texts contain an actor with 7, so 0 shows that no unit of a refused
        // save was carried over into the new game.
        EXPECT_EQ(actor_of(game)->money, 0.0f) << "nothing of the refused save";
        ASSERT_NE(missions_of(game), nullptr);
        EXPECT_EQ(missions_of(game)->unfinished_quests.count, open_quest_count(game));
        // Holds for the cases with a traffic root too: the units already read from a refused save
        // are destroyed.
        EXPECT_EQ(unit_system_t::find_unit(string("extra.traffic")), nullptr);
    }
}

TEST_F(game_saves, the_police_file_gives_police_only_of_its_class)
{
    // Mounted for the length of this test, so the police file is found here and disappears again
    // with the folder.
    mounted_folder_t police_folder("/unit/police");
    struct case_t {
        const char* name;
        const char* text;  // null: no file
        bool has_police;
        const char* error;
    };
    const case_t cases[] = {
        {"missing", nullptr, false, nullptr},
        {"a traffic root", "KviNunit\r\n{\r\ntraffic : police.main {\r\n}\r\n}\r\n", false,
         "[unit] The unit 'police.main' in file '"},

        {"the police class", "KviNunit\r\n{\r\npolice_ctrl : police.main {\r\n}\r\n}\r\n", true, nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the file of the case before. In the first case there is none, and the failed
        // removal does no harm.
        std::remove((police_folder.path() + "/police.kvi").c_str());
        if (c.text) police_folder.write("police.kvi", c.text);
        capture_log_t log;
        game_ctrl_u* game = run("map /home/empty");
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->police.get() != nullptr, c.has_police);
        if (c.error) {
            EXPECT_TRUE(log.contains(c.error, message_t::TYPE_ERROR));
            EXPECT_TRUE(log.contains("police.kvi' has type 'traffic', but the code expected 'police_ctrl' type.",
                                     message_t::TYPE_ERROR));
        } else {
            // A missing police file is no error: like a file of the right class, it leaves no unit
            // message.
            EXPECT_FALSE(log.contains("[unit]"));
        }
        // The game's frame runs the police: their offences decay.
        if (c.has_police) {
            police_ctrl_u* police = game->get_police();
            ASSERT_NE(police, nullptr);
            // One frame of 9 seconds brings the offence of 20 down to 15. The check allows a small
            // tolerance because the decay is computed in floats.
            police->add_offence(POLICE_CRASH, 20.0f);
            frame(game, 9.0);
            EXPECT_NEAR(police->total, 15.0f, 1e-3f);
        }
    }
}

using game_save_index = game_ctrl_world;

TEST_F(game_save_index, rows_keep_their_order_and_the_map_base_name_and_read_back_equal)
{
    struct row_t {
        const char* save_name;
        const char* file_name;
        const char* time;
        const char* map_path;
        const char* map_name;
    };
    // The map name is the path without its folders and its last extension: "/map/europe.mbd" gives
    // "europe", "small.map.mbd" gives "small.map", and a bare "europe" stays as it is. The third
    // row also shows that an empty time is kept.
    const row_t rows[] = {
        {"first", "save0.kvi", "12:00", "/map/europe.mbd", "europe"},
        {"second trip", "save1.kvi", "13:30", "europe", "europe"},
        {"third", "save2.kvi", "", "/home/maps/small.map.mbd", "small.map"},
    };
    unit_system_t* system = unit_system_t::get_default();
    auto* table = static_cast<save_meta_data_table_u*>(system->create_unit(save_meta_data_table_u::unit_descriptor));
    ASSERT_NE(table, nullptr);
    // Owns the table from here on, so an ASSERT that leaves the test early still lets go of it.
    owner_ptr_t<unit_base_t> held(table);
    for (const row_t& r : rows)
        ASSERT_TRUE(table->add(string(r.save_name), string(r.file_name), string(r.time), string(r.map_path)));
    ASSERT_EQ(table->meta_data_table.count, 3u);
    for (unsigned i = 0; i < 3; ++i) {
        const auto* row = static_cast<const save_meta_data_u*>(table->meta_data_table[i]);
        EXPECT_STREQ(row->save_name.c_str(), rows[i].save_name);
        EXPECT_STREQ(row->file_name.c_str(), rows[i].file_name);
        EXPECT_STREQ(row->time.c_str(), rows[i].time);
        EXPECT_STREQ(row->map_name.c_str(), rows[i].map_name);
    }

    // Written to the index file and read back, and an empty table likewise.
    auto write_and_read = [&](unit_base_t* unit) -> std::string {
        file_t* file = fs_create(string(SAVE_INDEX_PATH), FS_TYPE_TREE);
        // EXPECT with a return of its own, because ASSERT returns no value and cannot be used in a
        // lambda that answers a string.
        EXPECT_NE(file, nullptr);
        if (!file) return "";
        {
            // The writer works on the open file, so this block ends it before the file is closed
            // and deleted. The reader below is kept in a block for the same reason.
            unit_save_t writer(*file, UNIT_TRAVERSE_OWNED_ANY);
            writer.add(unit);
            EXPECT_TRUE(writer.save(UNIT_PAYLOAD_TEXT));
            writer.reset();
        }
        file->close();
        delete file;
        const std::string text = documents_.read("Sample Hauler/save/~index~");
        file = fs_open(string(SAVE_INDEX_PATH), FS_TYPE_TREE);
        owner_ptr_t<unit_base_t> back;
        {
            unit_load_t reader(*file, *system);
            back = unit_load_typed_tree(reader, "save_meta_data_table");
        }
        file->close();
        delete file;
        // Null when the file gave no table; the empty text returned then ends the comparison
        // early.
        EXPECT_TRUE(back);
        if (!back) return "";
        // Written again, the copy gives the same text.
        file = fs_create(string(SAVE_INDEX_PATH), FS_TYPE_TREE);
        {
            unit_save_t writer(*file, UNIT_TRAVERSE_OWNED_ANY);
            writer.add(back.get());
            EXPECT_TRUE(writer.save(UNIT_PAYLOAD_TEXT));
            writer.reset();
        }
        file->close();
        delete file;
        // Writing what was read must give the same text, which compares all that is stored,
        // including the order of the rows. The addresses in nameless names differ between the
        // table and its copy, so they are removed first.
        EXPECT_EQ(without_nameless_names(documents_.read("Sample Hauler/save/~index~")), without_nameless_names(text));
        return text;
    };
    const std::string text = write_and_read(table);
    EXPECT_NE(text.find("second trip"), std::string::npos);
    auto* empty = system->create_unit(save_meta_data_table_u::unit_descriptor);
    owner_ptr_t<unit_base_t> held_empty(empty);
    // The result is not needed: the checks inside already fail when an empty table cannot be read
    // back or gives another text.
    write_and_read(empty);
    EXPECT_EQ(static_cast<save_meta_data_table_u*>(empty)->meta_data_table.count, 0u);
}

using game_frames = game_ctrl_world;

TEST_F(game_frames, the_opening_step_runs_once_past_its_delay_for_a_new_game_only)
{
    write_save("good.kvi", save_text({ACTOR, ENVIRONMENT, MISSIONS}));
    const char* const warning_text = "The quest quest.game_start is missing or has no initial chat";
    struct case_t {
        const char* line;
        bool has_quest;  // a "quest.game_start" without an initial chat
        int warned_frame;  // the frame (of 0.04 s) that warns; -1: none
    };
    // Frames of 0.04 s add up to 0.04, 0.08 and 0.12, so frame 2 is the first past the delay of
    // 0.1 s. A missing quest and a quest without an initial chat give the same warning; a saved
    // game gives none.
    const case_t cases[] = {
        {"map /home/empty", false, 2},
        {"map /home/empty", true, 2},
        {"map /home/empty /home/save/good.kvi", false, -1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.line);
        game_ctrl_u* game = run(c.line);
        ASSERT_NE(game, nullptr);
        // Declared inside the loop, so the quest and its name are let go of before the next case,
        // which may need the name to be missing.
        owner_ptr_t<unit_base_t> quest;
        if (c.has_quest) {
            quest = unit_system_t::get_default()->create_unit(quest_data_u::unit_descriptor);
            ASSERT_TRUE(static_cast<unit_t*>(quest.get())->set_name(string("quest.game_start")));
        }
        capture_log_t log;
        for (int f = 0; f < 5; ++f) {
            frame(game, 0.04);
            // The log is kept over all five frames, so once the warning is there it is found in
            // every later frame too. That is why the test is f >= warned_frame; the count after
            // the loop shows it came once.
            EXPECT_EQ(log.contains(warning_text, message_t::TYPE_WARNING), c.warned_frame >= 0 && f >= c.warned_frame)
                << "frame " << f;
        }
        EXPECT_EQ(log.count(message_t::TYPE_WARNING), c.warned_frame >= 0 ? 1u : 0u) << "once";
        EXPECT_FALSE(game->is_opening_pending);
        EXPECT_FALSE(game->is_opening_conversation);
    }
}

TEST_F(game_frames, the_opening_conversation_runs_on_a_point_of_its_own_until_it_is_over)
{
    game_ctrl_u* game = run("map /home/empty");
    ASSERT_NE(game, nullptr);
    unit_system_t* units = unit_system_t::get_default();
    owner_ptr_t<unit_base_t> chat(units->create_unit(chat_data_u::unit_descriptor));
    owner_ptr_t<unit_base_t> quest(units->create_unit(quest_data_u::unit_descriptor));
    ASSERT_TRUE(static_cast<unit_t*>(quest.get())->set_name(string("quest.game_start")));
    // Gives the quest the initial chat that the case above lacks, so the opening step starts a
    // conversation instead of warning.
    static_cast<quest_data_u*>(quest.get())->initial_chat.append(chat.get());
    // Taken before the conversation starts, to show later that the point was not added to the
    // map's items.
    const unsigned items = game->items.count;

    frame(game, 0.04);
    frame(game, 0.04);
    EXPECT_EQ(game->opening_point.get(), nullptr) << "not before 0.1 s";
    frame(game, 0.04);
    ASSERT_TRUE(game->is_opening_conversation);
    auto* point = dynamic_cast<quest_point_item_u*>(game->opening_point.get());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(game->items.count, items) << "the point is the controller's own, not the map's";
    EXPECT_EQ(point->get_quest(), quest.get());
    EXPECT_EQ(point->chat.get(), chat.get());
    EXPECT_STREQ(point->face_text.c_str(), GAME_START_AVATAR);
    EXPECT_TRUE(point->skip_mission_camera);
    EXPECT_TRUE(point->is_chat_open());

    frame(game, 0.04);
    EXPECT_NE(game->opening_point.get(), nullptr) << "kept while the conversation runs";
    // Ends the conversation by hand. The next frame notices it and lets go of the point, so the
    // pointer must not be used after that.
    point->in_chat = false;
    frame(game, 0.04);
    EXPECT_EQ(game->opening_point.get(), nullptr);
    EXPECT_FALSE(game->is_opening_conversation);
    // Empties the list while chat and quest are both still alive; the two owners let go of them
    // when the test ends.
    static_cast<quest_data_u*>(quest.get())->initial_chat.clear();
}

TEST_F(game_frames, each_frame_advances_the_environment_by_the_frame_time)
{
    game_ctrl_u* game = run("map /home/empty");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->environment, nullptr);
    const float before = game->environment->game_day_time;
    // The clock runs 60 times as fast as the frame time: 0.5 s moves it on by 30 s.
    frame(game, 0.5);
    EXPECT_FLOAT_EQ(game->environment->game_day_time, before + 30.0f) << "a game second is a minute of the clock";
}

TEST_F(game_frames, the_bug_report_impulse_shows_its_window_centred_only_with_a_camera)
{
    game_ctrl_u* game = run("map /home/empty");
    ASSERT_NE(game, nullptr);
    c_item_t* window = game->bugreport_window.get();
    ASSERT_NE(window, nullptr);
    ui_handler_system_bugreport_t* report = nullptr;
    {
        // The holds are needed just to reach the handler. The bare pointer report is used after
        // them, while the game still has the window.
        ui_hold_t held(window);
        ui_hold_t handler(held.window() ? held.window()->get_handler() : nullptr);
        report = dynamic_cast<ui_handler_system_bugreport_t*>(handler.handler());
    }
    ASSERT_NE(report, nullptr);
    // A known position put in beforehand, so the comparison at the end shows that the frame
    // replaced it.
    report->set_position(vec3_t(7.0f, 7.0f, 7.0f));
    inp_impulse_t* impulse = _inp_get_impulse_code(GAME_IMPULSE_BUGREPORT);
    ASSERT_NE(impulse, nullptr);

    // First an impulse without a camera. It is used up although no window opens, so it cannot open
    // one later when a camera appears.
    impulse->is_activated = true;
    frame(game, 0.01);
    EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, window)) << "no camera";
    EXPECT_FALSE(impulse->is_activated) << "used up all the same";

    unit_base_t* camera = unit_system_t::get_default()->create_unit(traffic_u::unit_descriptor);
    camera->add_ref();
    game->active_camera = camera;
    // The reverse case: there is a camera now, but the impulse was spent in the frame before.
    frame(game, 0.01);
    EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, window)) << "no impulse";
    impulse->is_activated = true;
    frame(game, 0.01);
    EXPECT_TRUE(ui_proc_t::has(ui_proc()->visible, window));
    const vec3_t camera_position = game->get_camera_placement().position;
    EXPECT_EQ(report->position.x, camera_position.x) << "the report holds the camera's position";
    EXPECT_EQ(report->position.y, camera_position.y);
    EXPECT_EQ(report->position.z, camera_position.z);
}

TEST_F(game_frames, service_checks_are_kept_once_in_order_and_the_camera_placement_is_zero_without_a_camera)
{
    game_ctrl_u* game = run("map /home/empty");
    ASSERT_NE(game, nullptr);
    kdop_item_u* points[3];
    for (kdop_item_u*& point : points) {
        point = item_create(7);
        ASSERT_NE(point, nullptr);
        // The test's own reference, which keeps the points alive after the controller has let go
        // of them and makes the count 1 at the start.
        point->add_ref();
    }
    game->add_service_check(points[0]);
    game->add_service_check(points[1]);
    game->add_service_check(points[0]);
    game->add_service_check(points[2]);
    ASSERT_EQ(game->get_service_check_count(), 3u) << "added twice, kept once";
    // One reference is the test's and one the controller's; the second add of the same point took
    // no further reference.
    EXPECT_EQ(points[0]->get_ref_count(), 2u);
    game->remove_service_check(points[0]);
    // Removing a point that is not in the list changes nothing. If it released a reference again,
    // the count checked below would be 0 and not 1.
    game->remove_service_check(points[0]);  // no longer there
    ASSERT_EQ(game->get_service_check_count(), 2u);
    EXPECT_EQ(game->get_service_check(0), points[1]) << "the order of the rest is kept";
    EXPECT_EQ(game->get_service_check(1), points[2]);
    EXPECT_EQ(points[0]->get_ref_count(), 1u);
    game_->set_controller(nullptr);  // the controller lets go of its checks
    for (kdop_item_u* point : points) {
        // Back to the test's own reference, both for the point removed by hand and for the two the
        // controller still had.
        EXPECT_EQ(point->get_ref_count(), 1u);
        point->destroy();
        point->release_ref();
    }

    // A new game is needed, as the one before was dropped with its controller. It has had no
    // camera set.
    game = run("map /home/empty");
    ASSERT_NE(game, nullptr);
    const placement_t placement = game->get_camera_placement();
    const float components[7] = {placement.position.x, placement.position.y, placement.position.z, placement.rotation.w,
                                 placement.rotation.x, placement.rotation.y, placement.rotation.z};
    // All seven numbers are 0, the w of the rotation too, so the result is not the identity
    // rotation, whose w is 1.
    for (float component : components) EXPECT_EQ(component, 0.0f);
}

TEST_F(game_frames, the_frame_clears_and_draws_only_with_a_live_environment)
{
    capture_log_t log;
    // The missing map leaves a controller without an environment, the state in which render must
    // make no calls.
    game_ctrl_u* missing = run("map missing");
    ASSERT_NE(missing, nullptr);
    // Forgets the calls recorded so far, so that what is counted afterwards comes from render
    // alone. The second half does the same after its map has loaded.
    context()->calls.clear();
    missing->render();
    EXPECT_TRUE(context()->calls.calls.empty()) << "nothing is drawn without a game";

    game_ctrl_u* game = run("map /home/empty");
    ASSERT_NE(game, nullptr);
    context()->calls.clear();
    game->render();
    EXPECT_EQ(context()->calls.count("clear_color"), 1u);
    EXPECT_EQ(context()->calls.count("clear"), 1u);
    const fake_call_t* clear = context()->calls.last("clear");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->to_string(), "clear(1, 1, 1)");
}

}  // namespace
}  // namespace zelvo
