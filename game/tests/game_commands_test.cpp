// The game's console commands run through the host's command registry on the game
// process: the controller switch over frames with a test controller and the unit system's
// garbage collection, the map paths, the argument errors, pause and the modes, the
// screenshots over the recording device's frame, the video commands, and the records'
// registration.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_commands.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/management/controller_unit.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/menu_ctrl_unit.h"
#include "game_video_world.h"
#include "host/cmd_registry.h"
#include "host/gfx_front.h"
#include "host/process_list.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/file_size_limit.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_ptr.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_proc.h"

namespace zelvo {

// A controller whose busy count the tests set. It counts its calls and, as the world
// controller does, may make itself the module's current controller until it is destroyed.
class switch_ctrl_u : public controller_u {
    ZX_UNIT(switch_ctrl_u, controller_u);

public:
    // Clears the module's pointer only while it still names this object, so a late destruction
    // cannot wipe out a successor. The switch waits for this pointer to become null, which is why
    // a released controller that was current costs one more frame.
    ~switch_ctrl_u() override
    {
        ++destroyed;
        if (current_controller() == this) set_current_controller(nullptr);
    }
    void start() override {}
    void update() override { ++updates; }
    void render() override { ++renders; }
    void stop() override { ++stops; }

    // Static, because the tests read the counts after the instance is gone. They carry over from
    // one test to the next, so SetUp sets them back to 0.
    static inline unsigned destroyed = 0;  // destructors run
    static inline unsigned stops = 0;      // stop calls of every test controller
    unsigned updates = 0;
    unsigned renders = 0;
};

ZX_UNIT_DEFINE(switch_ctrl_u);

namespace {

class game_commands_world : public game_video_world {
protected:
    // The order matters: the game process must exist before a video mode can be set, and its
    // start-up line and controller factories can only be taken away once it has started. With the
    // factories null, a finished switch leaves the process without a controller, and the tests can
    // look at the switch by itself.
    void SetUp() override
    {
        game_video_world::SetUp();
        switch_ctrl_u::destroyed = 0;
        switch_ctrl_u::stops = 0;
        ASSERT_NE(start_game(), nullptr);
        ASSERT_TRUE(set_video_up());
        game_->reset();  // the first command line waits for the tests that run the frame
        game_->make_game_controller = nullptr;  // the switch alone: "map" makes no game here
        game_->make_menu_controller = nullptr;  // nor "exit" a menu
        game_->make_edit_controller = nullptr;  // nor "edit" an editor
    }
    void TearDown() override
    {
        // The module's pointer lies outside the fixture, so it is cleared here and cannot lead the
        // next test to a controller of this one.
        set_current_controller(nullptr);
        game_video_world::TearDown();
    }

    // A test controller made current in the game process, and in the module too when
    // is_world_controller.
    switch_ctrl_u* make_controller(bool is_world_controller = true)
    {
        // The pointer handed back is a plain one: the game process holds the controller, and once
        // a switch has released it the next collection destroys it. A test that wants to read it
        // after that must take a reference of its own.
        auto* controller = static_cast<switch_ctrl_u*>(switch_ctrl_u::create_instance(unit_system_t::get_default()));
        game_->set_controller(controller);
        if (is_world_controller) set_current_controller(controller);
        return controller;
    }
    // One run of the line at the step through the host, as a frame of queue 1 runs it,
    // followed by the frame's end: the garbage collection.
    static int run(const char* line, int step = CMD_FIRST_RUN)
    {
        // The answer is the step for the next run of the same line when it is 0 or more; CMD_DONE
        // and CMD_FAILED are negative and end it. The collection comes after the line, so a
        // controller released by this run is still there while the line finishes its step.
        const int answer = cmd_run_line(string(line), step);
        unit_system_t::clean_garbage();
        return answer;
    }
    // Runs the line over frames until it is done or failed; its answers.
    static std::vector<int> run_over_frames(const char* line, unsigned frame_limit = 10)
    {
        // The first run starts at CMD_FIRST_RUN and each later one gets the answer before it as
        // its step. With an idle world controller this gives {1, CMD_DONE}. The frame limit turns
        // a line that never ends into a wrong list of answers instead of a hanging test.
        std::vector<int> answers = {run(line)};
        while (answers.back() >= 0 && answers.size() < frame_limit) answers.push_back(run(line, answers.back()));
        return answers;
    }
    std::string map_path() const { return game_->get_map_path().c_str(); }
    std::string map_argument() const { return game_->get_map_argument().c_str(); }
};

using game_switch = game_commands_world;

TEST_F(game_switch, stops_once_waits_while_busy_releases_and_waits_for_the_collection)
{
    struct case_t {
        const char* name;
        bool has_controller;
        bool is_world_controller;    // sets the module's current controller
        std::vector<uint32_t> busy;  // the busy count before each frame while it lives
        std::vector<int> answers;
    };
    // Traced for busy 2, 1, 0: frames 0 and 1 answer 1 because the controller is busy. Frame 2
    // releases it, but the module's pointer is still set until the collection after the line, so
    // the answer is 1 again, and frame 3 is done. When the module's pointer was not set there is
    // nothing left to wait for in frame 2, and the line is done one frame earlier.
    const case_t cases[] = {
        {"no controller", false, false, {}, {CMD_DONE}},
        {"idle world controller", true, true, {0}, {1, CMD_DONE}},
        {"busy 2, 1, 0", true, true, {2, 1, 0}, {1, 1, 1, CMD_DONE}},
        {"busy 2, 1, 0, not in the module's pointer", true, false, {2, 1, 0}, {1, 1, CMD_DONE}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the mode back to the editor's before each row, since the row before ended in
        // GAME_MODE_GAME. The loop below can then tell whether "map" changed the mode too early.
        ASSERT_EQ(run_over_frames("edit"), std::vector<int>{CMD_DONE});  // no controller, mode 3
        switch_ctrl_u::destroyed = 0;
        switch_ctrl_u::stops = 0;
        switch_ctrl_u* controller = c.has_controller ? make_controller(c.is_world_controller) : nullptr;
        std::vector<int> answers;
        int step = CMD_FIRST_RUN;
        for (unsigned frame = 0; frame < 10; ++frame) {
            // After the collection has destroyed the controller the pointer dangles, so the busy
            // count may be written only while the destructor has not run.
            const bool is_alive = controller && switch_ctrl_u::destroyed == 0;
            if (is_alive && frame < c.busy.size()) controller->busy_count = c.busy[frame];
            step = run("map europe", step);
            answers.push_back(step);
            // The loop is left before the check of the mode, because the run that ends the line
            // has already set the new mode.
            if (step < 0) break;
            EXPECT_EQ(game_->get_game_mode(), GAME_MODE_EDITOR) << "the command's own steps wait, frame " << frame;
        }
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(game_->get_game_mode(), GAME_MODE_GAME);
        EXPECT_EQ(map_path(), "/map/europe.mbd");
        EXPECT_EQ(game_->get_controller(), nullptr);
        EXPECT_EQ(current_controller(), nullptr);
        if (c.has_controller) {
            EXPECT_EQ(switch_ctrl_u::stops, 1u) << "stop once";
            EXPECT_EQ(switch_ctrl_u::destroyed, 1u) << "released to the garbage collection";
        }
    }
}

TEST_F(game_switch, a_controller_that_is_busy_stays_current_and_is_still_updated_and_drawn)
{
    switch_ctrl_u* controller = make_controller();
    // This reference keeps the memory readable after the game process has let go of the
    // controller, so is_alive can be asked below. It is paired with the release_link further down;
    // without that the destructor would not run and the line would go on waiting.
    controller->add_ref();  // the test's own look at it while it is busy
    controller->busy_count = 1;
    ASSERT_TRUE(engine_api_table._cmd_execute(string("map europe"), CMD_NO_QUEUE));
    for (unsigned frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        // The real frame is used here instead of run, since the test is about what else happens in
        // it: the controller is updated and drawn, then the queue runs the waiting line. The line
        // stops the controller in the first frame only, so stops stays at 1 over all three.
        game_->handler();
        unit_system_t::clean_garbage();
        EXPECT_EQ(switch_ctrl_u::stops, 1u);
        EXPECT_EQ(controller->updates, frame);
        EXPECT_EQ(controller->renders, frame);
        EXPECT_EQ(game_->get_controller(), controller);
        EXPECT_EQ(game_->line_count, 1u) << "the line waits in queue 1";
    }
    controller->busy_count = 0;
    game_->handler();  // updated and drawn a last time, then released by the line
    EXPECT_EQ(controller->updates, 4u);
    EXPECT_EQ(game_->get_controller(), nullptr);
    // Released by the game but still referenced by the test: the object counts as dead, though its
    // memory is there to be read.
    EXPECT_FALSE(controller->is_alive());
    // Drops the last reference, so the collection can run the destructor, which clears the
    // module's pointer. Only then can the next frame carry the line past its wait and set the new
    // mode.
    unit_base_t::release_link(controller);
    unit_system_t::clean_garbage();
    EXPECT_EQ(current_controller(), nullptr);
    game_->handler();
    EXPECT_EQ(game_->line_count, 0u);
    EXPECT_EQ(game_->get_game_mode(), GAME_MODE_GAME);
}

TEST_F(game_switch, quit_stops_waits_while_busy_and_then_ends_every_process)
{
    switch_ctrl_u* controller = make_controller();
    controller->busy_count = 1;
    // Forgets what start-up recorded, so that the comparisons below see just what "quit" asks of
    // the host.
    events.clear();
    EXPECT_EQ(run("quit"), 1);
    EXPECT_EQ(run("quit", 1), 1);
    EXPECT_TRUE(events.empty());
    controller->busy_count = 0;
    // "quit" is done in the very run that finds the controller idle. Unlike the other switches it
    // does not release the controller, so there is no collection to wait for, and the controller
    // is still in place afterwards.
    EXPECT_EQ(run("quit", 1), CMD_DONE);
    EXPECT_EQ(events, std::vector<std::string>{"terminate"});
    EXPECT_EQ(switch_ctrl_u::stops, 1u);
    EXPECT_EQ(game_->get_controller(), controller) << "the shutdown releases it";
}

using game_map = game_commands_world;

// A bare name gets the /map/ folder in front and .mbd behind; a name with a folder keeps it and
// has its extension replaced, so /map/test/x.dat becomes /map/test/x.mbd. An empty name gives an
// empty path, with neither folder nor extension. The second argument is set anew by each "map", to
// nothing when it is left out.
TEST_F(game_map, sets_the_map_path_and_the_second_argument_from_its_arguments)
{
    struct case_t {
        const char* line;
        const char* path;
        const char* argument;
    };
    // In this order: each row after the one before.
    const case_t cases[] = {
        {"map europe", "/map/europe.mbd", ""},
        {"map europe /home/save/save3.kvi", "/map/europe.mbd", "/home/save/save3.kvi"},
        {"map /map/test/x.dat", "/map/test/x.mbd", ""},  // the argument of the row before is gone
        {"map /map/test/y /home/save/save1.kvi", "/map/test/y.mbd", "/home/save/save1.kvi"},
        {"map \"\"", "", ""},
        {"preview town", "/map/town.mbd", ""},
        {"edit x", "/map/x.mbd", ""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.line);
        // No controller is current in this test, so there is nothing to stop and each line is done
        // in its first run.
        EXPECT_EQ(run_over_frames(c.line), std::vector<int>{CMD_DONE});
        EXPECT_EQ(map_path(), c.path);
        EXPECT_EQ(map_argument(), c.argument);
    }
}

TEST_F(game_map, edit_alone_empties_the_path_and_keeps_the_argument)
{
    ASSERT_EQ(run_over_frames("map europe /home/save/save3.kvi"), std::vector<int>{CMD_DONE});
    EXPECT_EQ(run_over_frames("edit"), std::vector<int>{CMD_DONE});
    EXPECT_EQ(map_path(), "");
    EXPECT_EQ(map_argument(), "/home/save/save3.kvi");
    // With two arguments "edit" behaves as if it had none: neither "a" nor "b" becomes the path.
    EXPECT_EQ(run_over_frames("edit a b"), std::vector<int>{CMD_DONE});
    EXPECT_EQ(map_path(), "") << "only one argument names a map";
}

TEST_F(game_map, wrong_arguments_are_reported_with_the_answers_of_their_commands)
{
    struct case_t {
        const char* line;
        int answer;
        const char* error;  // null: none
    };
    // The answers differ by command: "map" and "preview" report the error and are done, the others
    // fail. "map" takes an optional second argument, "preview" does not. "g_mode" wants exactly
    // four, and five are refused with the same text as three. "cheat" fails without logging an
    // error, with or without an argument.
    const case_t cases[] = {
        {"map", CMD_DONE, "[game] Unexpected parameter count. Usage map map_name"},
        {"preview", CMD_DONE, "[game] Unexpected parameter count. Usage map map_name"},
        {"preview a b", CMD_DONE, "[game] Unexpected parameter count. Usage map map_name"},
        {"g_mode gl gl 800x600x32", CMD_FAILED, "[game] Unable to change mode - not enough params."},
        {"g_mode fake dev 800x600x32 0 1", CMD_FAILED, "[game] Unable to change mode - not enough params."},
        {"g_path", CMD_FAILED, "[game] Unable to change path - not enough parameters - usage: g_path path"},
        {"g_path 3 5", CMD_FAILED, "[game] Unable to change path - not enough parameters - usage: g_path path"},
        {"cheat", CMD_FAILED, nullptr},
        {"cheat money", CMD_FAILED, nullptr},
    };
    // One controller serves all the rows. That it is still current, alive and not stopped after
    // each of them shows that the arguments are checked before the switch begins.
    switch_ctrl_u* controller = make_controller();
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.line);
        capture_log_t log;
        EXPECT_EQ(run(c.line), c.answer);
        // Counting the errors, not just looking for the text, also catches a second error or an
        // unexpected one from the rows that should log none.
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_TRUE(log.contains(c.error, message_t::TYPE_ERROR));
        }
        EXPECT_EQ(game_->get_controller(), controller) << "the controller still runs";
        EXPECT_TRUE(controller->is_alive());
        EXPECT_EQ(switch_ctrl_u::stops, 0u);
        EXPECT_EQ(game_->get_game_mode(), GAME_MODE_NONE);
    }
}

using game_modes = game_commands_world;

TEST_F(game_modes, each_switch_sets_its_mode)
{
    const struct {
        const char* line;
        game_mode_t mode;
    } cases[] = {{"exit", GAME_MODE_MENU},
                 {"edit", GAME_MODE_EDITOR},
                 {"map europe", GAME_MODE_GAME},
                 {"preview europe", GAME_MODE_TEST_DRIVE},
                 {"edit europe", GAME_MODE_EDITOR}};
    EXPECT_EQ(game_->get_game_mode(), GAME_MODE_NONE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row needs a new controller, because the switch of the row before has released its
        // own. With it the line takes two runs: one to stop and release, one to set the mode after
        // the collection.
        make_controller();
        EXPECT_EQ(run_over_frames(c.line), (std::vector<int>{1, CMD_DONE}));
        EXPECT_EQ(game_->get_game_mode(), c.mode);
    }
}

TEST_F(game_modes, pause_toggles_and_map_and_exit_clear_it)
{
    EXPECT_FALSE(game_->is_update_paused());
    EXPECT_EQ(run("pause"), CMD_DONE);
    EXPECT_TRUE(game_->is_update_paused());
    EXPECT_EQ(run("pause"), CMD_DONE);
    EXPECT_FALSE(game_->is_update_paused()) << "twice restores it";
    for (const char* line : {"map europe", "exit"}) {
        SCOPED_TRACE(line);
        game_->set_update_paused(true);
        EXPECT_EQ(run_over_frames(line), std::vector<int>{CMD_DONE});
        EXPECT_FALSE(game_->is_update_paused());
    }
    // The same start as in the loop above, but the other outcome: "edit" changes the mode without
    // touching the pause.
    game_->set_update_paused(true);
    EXPECT_EQ(run_over_frames("edit"), std::vector<int>{CMD_DONE});
    EXPECT_TRUE(game_->is_update_paused()) << "the editor keeps it";
}

TEST_F(game_modes, exit_from_a_test_drive_opens_the_editor_on_its_map)
{
    struct case_t {
        const char* preview;
        const char* line;  // the line exit executes
        const char* path;  // the map path once that line has run
    };
    // The line is built from text, so the map's name must survive being parsed again. A blank puts
    // it in quotes to stay one argument, and a $ gets a backslash in front; the path after the
    // second parse holds the plain "a$b" again.
    const case_t cases[] = {
        {"preview town", "execute -1 edit town", "/map/town.mbd"},
        {"preview /map/test/hill.dat", "execute -1 edit hill", "/map/hill.mbd"},
        {"preview \"my town\"", "execute -1 edit \"my town\"", "/map/my town.mbd"},
        {"preview 'a$b'", "execute -1 edit \"a\\$b\"", "/map/a$b.mbd"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.preview);
        ASSERT_EQ(run_over_frames(c.preview), std::vector<int>{CMD_DONE});
        ASSERT_EQ(game_->get_game_mode(), GAME_MODE_TEST_DRIVE);
        game_->set_update_paused(true);
        // "preview" may have left events behind; only those of "exit" are compared.
        events.clear();
        EXPECT_EQ(run("exit"), CMD_DONE);
        EXPECT_FALSE(game_->is_update_paused());
        EXPECT_EQ(events, std::vector<std::string>{c.line});
        EXPECT_EQ(game_->get_game_mode(), GAME_MODE_TEST_DRIVE) << "the editor's line is still to run";
        ASSERT_EQ(game_->line_count, 1u) << "it waits in queue 1";
        // Runs the waiting line without a whole frame. Until then the mode is still the test
        // drive's, since "exit" itself only hands the line to the queue.
        engine_api_table.cmd_process_queue(GAME_QUEUE_ID);
        EXPECT_EQ(game_->get_game_mode(), GAME_MODE_EDITOR);
        EXPECT_EQ(map_path(), c.path);
    }
}

// The pixels of a PNG file that holds one IDAT chunk sequence of 8-bit RGB rows with
// filter 0, read with zlib; empty when it is not such a file.
std::vector<uint8_t> png_rgb_pixels(const std::string& file, uint32_t* width, uint32_t* height)
{
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(file[at])) << 24 | uint32_t(uint8_t(file[at + 1])) << 16 |
               uint32_t(uint8_t(file[at + 2])) << 8 | uint8_t(file[at + 3]);
    };
    if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {};
    std::string stream;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so it takes 12
    // bytes more than its length says. The condition keeps those 12 bytes inside the file.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = be32(at);
        // Compared by subtraction: the loop's condition guarantees that it cannot go below zero,
        // whereas adding a huge length to at could overflow a narrow size_t.
        if (file.size() - at - 12 < length) return {};
        const std::string type = file.substr(at + 4, 4);
        if (type == "IHDR") {
            *width = be32(at + 8);
            *height = be32(at + 12);
            // The chunk's data starts at + 8 with two 4-byte sizes, which puts the bit depth at +
            // 16 and the colour type at + 17. Other formats are refused, because the row size
            // below counts 3 bytes for a pixel.
            if (file[at + 16] != 8 || file[at + 17] != 2) return {};
        }
        // The IDAT chunks together hold one zlib stream that may be cut anywhere, so they are
        // joined before unpacking.
        if (type == "IDAT") stream += file.substr(at + 8, length);
        at += 12 + length;
    }
    // Each row starts with a filter byte in front of its pixels. For 4 x 2 pixels a row is 4 * 3 +
    // 1 = 13 bytes and the buffer 26. Without an IHDR chunk the sizes are whatever the caller put
    // in, so the caller starts them at 0.
    const size_t row = size_t(*width) * 3 + 1;
    std::vector<uint8_t> rows(row * *height);
    uLongf size = rows.size();
    // size goes in as the room in the buffer and comes back as the bytes written. Comparing it
    // afterwards refuses a stream that is valid but too short for the picture.
    if (uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(stream.data()), stream.size()) != Z_OK ||
        size != rows.size())
        return {};
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < *height; ++y) {
        // With another filter the bytes would be differences to their neighbours and not colours.
        if (rows[y * row] != 0) return {};
        pixels.insert(pixels.end(), rows.begin() + y * row + 1, rows.begin() + (y + 1) * row);
    }
    return pixels;
}

class game_screenshot : public game_commands_world {
protected:
    void SetUp() override
    {
        game_commands_world::SetUp();
        context()->window_width = 4;  // the recording device's frame is 4 x 2
        context()->window_height = 2;
        // Numbers 0 and 2 are taken, which leaves a gap at 1. This tells the lowest free number
        // apart from one after the highest.
        documents_.write("Sample Hauler/screenshot/trekla_00000.png", "taken");
        documents_.write("Sample Hauler/screenshot/trekla_00002.png", "taken");
    }
    bool exists(const char* name) const { return documents_.exists(std::string("Sample Hauler/screenshot/") + name); }
};

TEST_F(game_screenshot, the_next_frame_is_written_under_the_lowest_free_number)
{
    // The command only leaves a request; the picture is taken and written by the frame that
    // handler runs below.
    EXPECT_EQ(run("screenshot"), CMD_DONE);
    EXPECT_FALSE(exists("trekla_00001.png")) << "taken at the end of the next frame";
    capture_log_t log;
    game_->handler();
    EXPECT_TRUE(log.contains("screen shot: /home/screenshot/trekla_00001.png", message_t::TYPE_MESSAGE));
    ASSERT_TRUE(exists("trekla_00001.png"));
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> pixels =
        png_rgb_pixels(documents_.read("Sample Hauler/screenshot/trekla_00001.png"), &width, &height);
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 2u);
    std::vector<uint8_t> frame;
    // Built in the order of the decoded pixels: rows from the top, pixels from the left, then red,
    // green and blue.
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 4; ++x)
            for (unsigned c = 0; c < 3; ++c) frame.push_back(fake_image_byte(x, y, c));
    EXPECT_EQ(pixels, frame);
    EXPECT_EQ(documents_.read("Sample Hauler/screenshot/trekla_00002.png"), "taken");

    // Now 0, 1 and 2 are taken, so the next free number is 3.
    EXPECT_EQ(run("screenshot"), CMD_DONE);
    game_->handler();
    EXPECT_TRUE(exists("trekla_00003.png"));
}

TEST_F(game_screenshot, a_file_that_cannot_be_written_is_reported_and_removed)
{
    EXPECT_EQ(run("screenshot"), CMD_DONE);
    capture_log_t log;
    {
        // 20 bytes are fewer than the signature and header of a PNG, 8 + 25 = 33, so the write
        // must break off with a part of the file on the disk. The block ends the limit before the
        // second attempt below.
        test::file_size_limit_t full_disk(20);
        ASSERT_TRUE(full_disk.is_set());
        game_->handler();
    }
    EXPECT_TRUE(
        log.contains("screen shot: /home/screenshot/trekla_00001.png could not be written", message_t::TYPE_ERROR));
    // The error text begins with the text of the success message, so the two are told apart by the
    // message type.
    EXPECT_FALSE(log.contains("screen shot: /home/screenshot/trekla_00001.png", message_t::TYPE_MESSAGE));
    EXPECT_FALSE(exists("trekla_00001.png")) << "its number stays free";
    EXPECT_EQ(run("screenshot"), CMD_DONE);
    game_->handler();
    EXPECT_TRUE(exists("trekla_00001.png"));
}

TEST_F(game_screenshot, a_request_the_host_cannot_take_fails)
{
    // No frame runs between the requests, so none of them is served and the host's places fill up.
    // The one after GFX_CAPTURE_MAX is refused, and the command passes that on as its failure.
    for (unsigned i = 0; i < GFX_CAPTURE_MAX; ++i) EXPECT_EQ(run("screenshot"), CMD_DONE);
    capture_log_t log;
    EXPECT_EQ(run("screenshot"), CMD_FAILED);
    EXPECT_TRUE(log.contains("[gfx] screen capture", message_t::TYPE_ERROR));
}

using game_video_commands = game_commands_world;

TEST_F(game_video_commands, g_mode_changes_the_mode_and_answers_whether_it_did)
{
    EXPECT_EQ(run("g_mode fake dev 800x600x32 0"), CMD_DONE);
    EXPECT_EQ(game_->mode.width, 800u);
    EXPECT_EQ(game_->mode.height, 600u);
    EXPECT_FALSE(game_->mode.full_screen);
    capture_log_t log;
    EXPECT_EQ(run("g_mode nodrv dev 640x480x16 0"), CMD_FAILED);
    // The tab between "switch" and "video" belongs to the message and must stay for the text to
    // match.
    EXPECT_TRUE(log.contains("[game] Failed to switch\tvideo mode.", message_t::TYPE_ERROR));
    EXPECT_EQ(game_->mode.width, 800u) << "the previous mode again";
}

TEST_F(game_video_commands, g_path_sets_r_path_and_chooses_the_path_again)
{
    EXPECT_EQ(run("g_path 3"), CMD_DONE);
    EXPECT_STREQ(r_path.get_string(), "3");
    EXPECT_EQ(game_->render_path, GFX_PATH_ARB);
    EXPECT_EQ(run("g_path 12"), CMD_DONE);
    // r_path keeps the value that was asked for, while render_path holds the path really in use.
    // The two part company when the device lacks the path: 12 is stored, and drawing stays on
    // GFX_PATH_ARB.
    EXPECT_STREQ(r_path.get_string(), "12");
    EXPECT_EQ(game_->render_path, GFX_PATH_ARB) << "a path the device lacks";
}

TEST_F(game_video_commands, g_ui_recache_and_the_mode_and_path_changes_recache_the_windows_of_the_running_ui)
{
    // Start-up has started the UI process, so the recache finds it: no "not started" line.
    ASSERT_NE(ui_proc(), nullptr);
    const struct {
        const char* line;
        int answer;
    } cases[] = {
        {"g_ui_recache", CMD_DONE},
        {"g_path 5", CMD_DONE},
        {"g_mode fake dev 800x600x32 0", CMD_DONE},
        {"g_mode nodrv dev 640x480x16 0", CMD_FAILED},  // the previous mode is set again
        {"g_path", CMD_FAILED},
        {"g_mode fake dev", CMD_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new capture for each row, so a message is charged to the line that caused it.
        capture_log_t log;
        EXPECT_EQ(run(c.line), c.answer);
        EXPECT_FALSE(log.contains("[ui] ui_recache: the UI is not started"));
    }
}

using game_command_records = game_commands_world;

TEST_F(game_command_records, are_registered_in_queue_1_in_their_order_and_reach_their_operations)
{
    // Both tables follow the order of game_commands and must change along with it. Other tests
    // here rely on the same order by index: 1 is "map" and 5 is "pause".
    const char* const names[GAME_COMMAND_COUNT] = {"quit",   "map",          "preview",    "exit",
                                                   "edit",   "pause",        "screenshot", "g_mode",
                                                   "g_path", "g_ui_recache", "cheat",      "profiler"};
    int (game_proc_t::*const operations[GAME_COMMAND_COUNT])(cmd_call_t*) = {
        &game_proc_t::cmd_quit,         &game_proc_t::cmd_map,    &game_proc_t::cmd_preview,
        &game_proc_t::cmd_exit,         &game_proc_t::cmd_edit,   &game_proc_t::cmd_pause,
        &game_proc_t::cmd_screenshot,   &game_proc_t::cmd_g_mode, &game_proc_t::cmd_g_path,
        &game_proc_t::cmd_g_ui_recache, &game_proc_t::cmd_cheat,  &game_proc_t::cmd_profiler};
    // The host lists the newest first.
    std::vector<std::string> registered;
    // The handler picks out the game's records among those of other modules. Inserting at the
    // front turns the newest-first list back into the order of registration.
    for (cmd_record_t* r = cmd_registry().get_list(); r; r = r->next)
        if (r->handler == &game_cmd_dispatch) registered.insert(registered.begin(), r->name);
    EXPECT_EQ(registered, std::vector<std::string>(std::begin(names), std::end(names)));
    for (unsigned i = 0; i < GAME_COMMAND_COUNT; ++i) {
        SCOPED_TRACE(names[i]);
        game_cmd_record_t& record = game_commands[i];
        EXPECT_STREQ(record.name, names[i]);
        EXPECT_EQ(cmd_registry().find(names[i]), &record);
        EXPECT_EQ(record.queue, GAME_QUEUE_ID);
        EXPECT_EQ(record.handler, &game_cmd_dispatch);
        EXPECT_TRUE(record.operation == operations[i]);
    }
    // A line executed at once waits in queue 1 and runs in the frame.
    game_->set_update_paused(false);
    // CMD_NO_QUEUE asks for the line to run at once, but the record belongs to queue 1, so the
    // line is only stored there; the pause changes when the frame runs the queue.
    ASSERT_TRUE(engine_api_table._cmd_execute(string("pause"), CMD_NO_QUEUE));
    EXPECT_FALSE(game_->is_update_paused());
    EXPECT_EQ(game_->line_count, 1u);
    game_->handler();
    EXPECT_TRUE(game_->is_update_paused());

    // The shutdown comes last, because it takes away the records that the checks above look up.
    run_to_the_end();
    for (const char* name : names) EXPECT_EQ(cmd_registry().find(name), nullptr) << name;
}

// Another module's "quit", registered before the game starts: the host keeps it, and the
// game's shutdown leaves it registered.
TEST_F(game_proc_world, another_modules_quit_is_kept_and_stays_after_the_games_shutdown)
{
    // Static, since the registry holds the address of the record itself, as the lookups below
    // show, and the record must outlive its stay there.
    static cmd_record_t other_quit = {"quit", [](cmd_call_t*) { return CMD_DONE; }};
    ASSERT_EQ(cmd_registry().find("quit"), nullptr);
    ASSERT_TRUE(cmd_registry().add(&other_quit, CMD_NO_QUEUE, nullptr));
    capture_log_t log;
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(cmd_registry().find("quit"), &other_quit);
    EXPECT_TRUE(log.contains("the command registry refused 'quit'"));
    // The refusal of "quit" does not stop the registration: "map", the command after it, is in
    // place.
    EXPECT_EQ(cmd_registry().find("map"), &game_commands[1]);
    run_to_the_end();
    EXPECT_EQ(cmd_registry().find("quit"), &other_quit);
    EXPECT_EQ(cmd_registry().find("map"), nullptr);
    // The registry is not part of the fixture, so a record left in it would make the "quit" of the
    // next game be refused as well.
    cmd_registry().remove("quit");
}

// The first command line of start-up runs in the first frame, also when no video mode
// could be set (the frame then draws nothing).
class game_first_line : public game_proc_world {
protected:
    // lines: what waits in queue 1 after the frame.
    void expect_first_frame(game_mode_t mode, const char* map_path, unsigned lines = 0)
    {
        game_proc_t* game = start();
        ASSERT_NE(game, nullptr);
        // No video mode has been set in this fixture, so the frame below runs without a context.
        // The mode is still GAME_MODE_NONE, which shows that start-up itself has not run the line
        // yet.
        EXPECT_EQ(game->context, nullptr);
        EXPECT_EQ(game->get_game_mode(), GAME_MODE_NONE);
        game->handler();
        EXPECT_EQ(game->line_count, lines);
        EXPECT_EQ(game->get_game_mode(), mode);
        EXPECT_STREQ(game->get_map_path().c_str(), map_path);
    }
};

TEST_F(game_first_line, exit_opens_the_menu_in_the_first_frame)
{
    expect_first_frame(GAME_MODE_MENU, "");
    const menu_ctrl_u* menu = dynamic_cast<const menu_ctrl_u*>(game_proc()->get_controller());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(current_controller(), menu);
    EXPECT_TRUE(menu->is_first_start) << "the first controller since start-up plays the splash";
    EXPECT_EQ(menu->splash_state, MENU_SPLASH_FADE_IN);
    // A later "exit" opens the menu without the splash.
    engine_api_table._cmd_execute(string("exit"), GAME_QUEUE_ID);
    // The old menu must be stopped, released and collected before a new one can be made, so "exit"
    // takes several frames. The bound of 10 ends the loop if the line never leaves the queue.
    for (int i = 0; i < 10 && game_proc()->line_count > 0; ++i) {
        game_proc()->handler();
        unit_system_t::clean_garbage();  // the switch waits for the old controller to go
    }
    menu = dynamic_cast<const menu_ctrl_u*>(game_proc()->get_controller());
    ASSERT_NE(menu, nullptr);
    // The cast has to be repeated above because this is a new object; the first menu is gone.
    EXPECT_FALSE(menu->is_first_start);
    EXPECT_EQ(menu->splash_state, MENU_SPLASH_DONE);
    EXPECT_TRUE(menu->is_scene_ready);
}

TEST_F(game_first_line, map_from_the_command_line_starts_the_game_in_the_first_frame)
{
    // Must come before the start inside expect_first_frame, since the first line is chosen from
    // the arguments. Without them it is "exit", as in the test before.
    set_command_line({"-map", "europe"});
    // The map does not exist: the game queues "exit" for the next frame.
    expect_first_frame(GAME_MODE_GAME, "/map/europe.mbd", 1);
}

TEST(game_cmd_dispatch_alone, without_a_game_process_fails)
{
    // No fixture here, so nothing starts a game; the check makes sure that no earlier test has
    // left a process behind.
    ASSERT_EQ(game_proc(), nullptr);
    cmd_call_t call;
    call.record = &game_commands[5];
    EXPECT_EQ(game_cmd_dispatch(&call), CMD_FAILED);
}

// "map" with the real game controller: the map read from the mounted tree, a map that is
// missing or does not load sending the player back through "exit".
class game_start : public game_commands_world {
protected:
    void SetUp() override
    {
        game_commands_world::SetUp();
        // Only the factory for games is put back. The ones for the menu and the editor stay null,
        // so an "exit" that ran would make no menu.
        game_->make_game_controller = game_ctrl_make;
    }
    void TearDown() override
    {
        // The controller is released and collected while the game process still exists, before the
        // base fixture takes it down.
        game_->set_controller(nullptr);
        unit_system_t::clean_garbage();
        game_commands_world::TearDown();
    }
    // Gives null when there is no controller or it is of another class, so the tests assert it
    // before use.
    game_ctrl_u* game() const { return dynamic_cast<game_ctrl_u*>(game_->get_controller()); }
    // A map body: version, node and item counts, the start position.
    static std::string map_body(uint32_t version)
    {
        std::string body;
        // Six 32-bit words, 24 bytes: the version, two counts of 0 and three zeros for the
        // position, in the byte order of the machine.
        for (uint32_t word : {version, 0u, 0u, 0u, 0u, 0u}) body.append(reinterpret_cast<const char*>(&word), 4);
        return body;
    }
};

TEST_F(game_start, map_reads_the_map_or_logs_its_error_and_queues_exit)
{
    documents_.write("Sample Hauler/empty.mbd", map_body(MAP_BODY_VERSION));
    // The file exists and differs from the good one just by its version, so the row that uses it
    // reaches the loader's error and not the one for a missing file.
    documents_.write("Sample Hauler/old.mbd", map_body(MAP_BODY_VERSION - 1));
    struct case_t {
        const char* line;
        const char* error;  // null: the map loads
    };
    const case_t cases[] = {
        {"map missing", "Map /map/missing.mbd doesn't exist !"},
        {"map /home/old", "Error loading map /home/old.mbd"},
        {"map /home/empty", nullptr},
        {"preview /home/empty", nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.line);
        // Undoes the row before: without a controller the next line is done in one run, and the
        // reset empties the queue of an "exit" that would spoil the count below.
        game_->set_controller(nullptr);
        unit_system_t::clean_garbage();
        game_->reset();
        capture_log_t log;
        // A map that cannot be loaded does not make the line fail. The command is done, and the
        // new controller reports the error and queues the way back.
        ASSERT_EQ(run_over_frames(c.line), std::vector<int>{CMD_DONE});
        ASSERT_NE(game(), nullptr);
        EXPECT_EQ(current_controller(), game());
        EXPECT_EQ(game()->segment_pool_capacity, GAME_SEGMENT_POOL);
        EXPECT_EQ(game()->query_budget, GAME_QUERY_BUDGET_MS);
        EXPECT_EQ(game()->is_map_loaded(), c.error == nullptr);
        EXPECT_EQ(game()->is_exit_queued(), c.error != nullptr);
        EXPECT_EQ(game_->line_count, c.error ? 1u : 0u) << "\"exit\" waits in queue 1";
        if (c.error) {
            EXPECT_TRUE(log.contains(c.error, message_t::TYPE_ERROR));
        } else {
            EXPECT_TRUE(log.contains("Map successfully loaded ...."));
        }
    }
}

TEST_F(game_start, a_game_holds_the_bug_report_window_hidden_from_its_start_to_its_end)
{
    ASSERT_EQ(run_over_frames("map missing"), std::vector<int>{CMD_DONE});
    ASSERT_NE(game(), nullptr);
    EXPECT_EQ(game()->bugreport_window.get(), nullptr) << "no game, no window";
    game_->set_controller(nullptr);
    unit_system_t::clean_garbage();

    documents_.write("Sample Hauler/empty.mbd", map_body(MAP_BODY_VERSION));
    ASSERT_EQ(run_over_frames("map /home/empty"), std::vector<int>{CMD_DONE});
    ASSERT_NE(game(), nullptr);
    // Taken before the game ends, so the item can still be read after its window has been removed.
    c_item_ptr_t window(game()->bugreport_window.get());  // keeps the item readable here
    ASSERT_TRUE(window.get());
    EXPECT_EQ(ui_wget(GAME_BUGREPORT_CLASS, GAME_BUGREPORT_NAME, false), window.get());
    EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, window.get())) << "hidden until its impulse";

    game_->set_controller(nullptr);
    unit_system_t::clean_garbage();
    EXPECT_EQ(ui_wget(GAME_BUGREPORT_CLASS, GAME_BUGREPORT_NAME, false), nullptr) << "removed with the game";
    // The frames give the UI time to let go of the removed window. The test's own pointer still
    // holds the item here, so it is evidently not counted in lock_count.
    for (int i = 0; i < 3; ++i) process_frame();
    EXPECT_EQ(window->lock_count, 0u) << "nothing holds it any more";
}

TEST_F(game_start, game_over_queues_exit_once_and_stops_the_game)
{
    documents_.write("Sample Hauler/empty.mbd", map_body(MAP_BODY_VERSION));
    ASSERT_EQ(run_over_frames("map /home/empty"), std::vector<int>{CMD_DONE});
    ASSERT_NE(game(), nullptr);
    game()->update();
    EXPECT_EQ(game_->line_count, 0u) << "a game goes on";
    game()->is_game_over = true;
    // The second update finds "exit" already queued and must not add another, or the line count
    // would be 2.
    game()->update();
    game()->update();
    EXPECT_TRUE(game()->is_exit_queued());
    EXPECT_EQ(game_->line_count, 1u) << "one \"exit\"";
}

TEST_F(game_start, the_surroundings_of_the_truck_fill_every_view_volume)
{
    documents_.write("Sample Hauler/empty.mbd", map_body(MAP_BODY_VERSION));
    ASSERT_EQ(run_over_frames("map /home/empty"), std::vector<int>{CMD_DONE});
    ASSERT_NE(game(), nullptr);
    // A value other than 0, so that the reset below can be seen.
    game()->query_time = 7.0f;
    game()->take_in_surroundings(vec3_t(100, 0, 50));
    EXPECT_EQ(game()->query_time, 0.0f);
    // For the truck at (100, 0, 50) the first three axes are 100, 0 and 50 with margins of 10, 30
    // and 10. The centres of the last two, 75 and 25, are half the sum and half the difference of
    // 100 and 50, again with 10 to either side: 65 to 85 and 15 to 35.
    const float lo[KDOP_AXES] = {90, -30, 40, 65, 15};
    const float hi[KDOP_AXES] = {110, 30, 60, 85, 35};
    for (const auto& set : game()->view_volumes) {
        for (const kdop_t& volume : set) {
            for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
                EXPECT_FLOAT_EQ(volume.min[axis], lo[axis]) << axis;
                EXPECT_FLOAT_EQ(volume.max[axis], hi[axis]) << axis;
            }
        }
    }
}

}  // namespace
}  // namespace zelvo
