// The menu-handler base behind test windows: the carousel's slides and wraps, the keys,
// the arrows and the pointer, the alphas, the fades and the handler's life.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/game_classes.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/menus/ui_menu_handler.h"
#include "game/ui/testing/ui_harness.h"
#include "host/inp_frontend.h"
#include "game/engine_api.h"
#include "zxshared/process/vprocess.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/pml/pml_buffer.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// A menu that records what the base tells it.
class test_menu_t : public ui_menu_handler_t {
public:
    // The overrides only append to their vectors and call nothing back, so the order of entries is
    // the order in which the base reported them.
    void item_activated(int id) override { activations.push_back(id); }
    void focus_changed(int old_id, int new_id) override { changes.push_back({old_id, new_id}); }

    std::vector<int> activations;
    std::vector<std::pair<int, int>> changes;
};

// SetUp registers this entry before a test inserts its script; menu_of then expects the window's
// handler to be a test_menu_t.
const entity_reg_t test_menu_class = game_entity_reg_of<test_menu_t>("test.handler.menu");

// Expected lists are written as (changes_t{{100, 120}}): the outer parentheses keep the test macro
// from splitting its arguments at the commas inside the braces.
typedef std::vector<std::pair<int, int>> changes_t;

// The handler's item_ids and item_enabled are plain pointers, so the arrays live at namespace
// scope, where they outlast the window of each test that uses them.
const int32_t THREE_IDS[] = {100, 110, 120};
const bool MIDDLE_DISABLED[] = {true, false, true};
const bool ALL_ENABLED[] = {true, true, true};

// These ids, like the item ids above, have to match the view ids in the window scripts the tests
// insert.
constexpr int STRIP = 200;
constexpr int PREVIOUS = 210;
constexpr int NEXT = 220;
constexpr int BACKGROUND = 90;

class menu : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        // A fatal failure or a skip inside the base SetUp only returns from that function, so it
        // has to be looked for here before the registry is touched.
        if (HasFatalFailure() || IsSkipped()) return;
        entity_register(&test_menu_class);
    }

    // Goes from the window to its handler and casts the held entity; a view that is no window, a
    // window without a handler or a handler of another class gives null. The hold ends on return,
    // so the result is borrowed: tests use it only until they remove the window and fetch it anew
    // after opening another.
    static test_menu_t* menu_of(c_item_t* window)
    {
        ui_window_t* w = as<ui_window_t>(window);
        if (!w || !w->get_handler()) return nullptr;
        ui_hold_t hold(w->get_handler());
        return dynamic_cast<test_menu_t*>(hold.entity());
    }

    // The window of the script with its carousel set up (focus 100, band 150..874), shown
    // and at rest after its fade-in.
    c_item_t* open(const char* script, const bool* enabled = MIDDLE_DISABLED, bool arrows = false)
    {
        c_item_t* window = insert(script);
        if (!window) return nullptr;
        test_menu_t* m = menu_of(window);
        if (!m) {
            ADD_FAILURE() << "no test menu on " << script;
            return nullptr;
        }
        // Set before the window is shown, so that the strip comes to rest with 100 in the middle
        // of the band, at (150 + 874) / 2 = 512.
        m->focused_id = 100;
        // An arrow id of -1 means the menu has no such button; Left and Right then step the
        // carousel directly instead of pressing an arrow.
        m->setup_items(THREE_IDS, enabled, 3, STRIP, arrows ? PREVIOUS : -1, arrows ? NEXT : -1, 150.0f, 874.0f, true);
        show(window);
        // The fade-in lasts 0.2 s, so 0.3 s leaves it finished. Escape is ignored during a
        // fade-in, and half-faded alphas would upset the alpha checks.
        run(0.3);
        // Whatever set-up and showing reported is dropped, so a test's expected lists hold only
        // what its own input caused.
        m->changes.clear();
        m->activations.clear();
        return window;
    }

    // Press and release each get a frame of their own, so the menu sees both edges. A slide
    // started by the press is therefore still under way on return, with its first frames already
    // spent.
    void press(uint16_t code)
    {
        key(code, true);
        step();
        key(code, false);
        step();
    }

    ui_view_t* view_of(c_item_t* window, int id) { return as<ui_view_t>(view(window, id)); }
    float centre_of(c_item_t* window, int id)
    {
        ui_view_t* v = view_of(window, id);
        // A missing view gives a centre far off the screen, so that a position check fails with a
        // message instead of crashing on a null pointer.
        return v ? 0.5f * (v->coords.left + v->coords.right) : -9999.0f;
    }
    float strip_left(c_item_t* window) { return view_of(window, STRIP)->coords.left; }
    // The alpha of a button's laid-out looks (their first item), or -1 without one.
    int alpha_of(c_item_t* window, int id)
    {
        ui_comp_button_t* b = as<ui_comp_button_t>(view(window, id));
        if (!b) return -1;
        pml_buffer_t& look = b->looks[UI_LOOK_NORMAL];
        // The read position is rewound because get() answers for the current one, and drawing or
        // an earlier call may have left it elsewhere.
        look.set_position(0);
        const pml_item_t* item = look.get();
        // The top byte of the colour is its alpha, so 0x7F000000 gives 127.
        return item ? static_cast<int>(item->color >> 24) : -1;
    }
    // Steps until the strip rests; the frames that took.
    int settle(test_menu_t* m, int limit = 120)
    {
        // The limit keeps a slide that does not end from hanging the run; a result equal to the
        // limit can mean that the strip is still moving.
        int frames = 0;
        while (m->moving && frames < limit) {
            step();
            ++frames;
        }
        return frames;
    }
};

TEST_F(menu, right_slides_to_the_next_enabled_item_and_centres_it)
{
    c_item_t* window = open("/ui/carousel.esc");
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    EXPECT_NEAR(centre_of(window, 100), 512.0f, 0.5f) << "the first item rests centred";
    key(UI_KEY_RIGHT, true);
    step();
    // The release is only queued here; the first step of the run below delivers it.
    key(UI_KEY_RIGHT, false);
    EXPECT_TRUE(m->moving);
    EXPECT_FALSE(view_of(window, 100)->active) << "the old item is left at once";
    run(0.4);
    EXPECT_FALSE(m->moving);
    EXPECT_EQ(m->focused_id, 120) << "the disabled 110 is skipped";
    EXPECT_NEAR(centre_of(window, 120), 512.0f, 0.5f);
    EXPECT_TRUE(view_of(window, 120)->active);
    EXPECT_FALSE(view_of(window, 110)->active);
    // Exactly one report for a plain slide: passing over the disabled 110 leaves no entry of its
    // own.
    EXPECT_EQ(m->changes, (changes_t{{100, 120}}));
    remove(window);
}

TEST_F(menu, right_on_the_last_item_slides_out_re_enters_from_the_right_and_focuses_the_first)
{
    c_item_t* window = open("/ui/carousel.esc");
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    // Brings the focus to 120, the last item, and drops the report of that slide, so what follows
    // is the wrap alone.
    press(UI_KEY_RIGHT);
    settle(m);
    m->changes.clear();
    const float rest = strip_left(window);

    key(UI_KEY_RIGHT, true);
    step();
    key(UI_KEY_RIGHT, false);
    // The focus change is reported as soon as the slide out starts, not when the strip has come
    // round.
    EXPECT_EQ(m->changes, (changes_t{{120, 100}}));
    EXPECT_TRUE(m->nav_flags & UI_MENU_WRAPPED_NEXT);
    float lowest = rest;
    bool was_placed_off_right = false;
    for (int frame = 0; frame < 60 && m->moving; ++frame) {
        // Both legs of the wrap happen inside this loop, so the strip's lowest position and the
        // start of the second leg are collected frame by frame; after the loop neither could be
        // seen any more.
        step();
        lowest = std::fmin(lowest, strip_left(window));
        // An exact comparison is enough because the strip is placed at this x, not moved there
        // step by step.
        if (m->move_from_x == 1024.0f) was_placed_off_right = true;
    }
    EXPECT_LT(lowest, rest - 400.0f) << "the strip first slides out to the left";
    EXPECT_TRUE(was_placed_off_right) << "then it enters from x = 1024";
    // A wrap reports twice. The second pair has equal ids because the focus is already on 100 when
    // the strip re-enters.
    EXPECT_EQ(m->changes, (changes_t{{120, 100}, {100, 100}}));
    EXPECT_EQ(m->focused_id, 100);
    EXPECT_NEAR(centre_of(window, 100), 512.0f, 0.5f);
    // The wrap bits belong to one slide; left set, they would mark the next plain step as a wrap
    // too.
    EXPECT_EQ(m->nav_flags & (UI_MENU_WRAPPED_NEXT | UI_MENU_WRAPPED_PREV), 0u);
    remove(window);
}

TEST_F(menu, right_again_while_sliding_to_the_last_item_does_not_wrap)
{
    c_item_t* window = open("/ui/carousel.esc");
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    press(UI_KEY_RIGHT);
    ASSERT_TRUE(m->moving);
    // A press during the slide sets the held bit. With that bit set next_item answers -1 on the
    // last item, as the table test below shows, so holding or repeating Right stops at 120 instead
    // of running round.
    key(UI_KEY_RIGHT, true);
    step();
    EXPECT_TRUE(m->nav_flags & UI_MENU_KEY_HELD);
    key(UI_KEY_RIGHT, false);
    step();
    EXPECT_FALSE(m->nav_flags & UI_MENU_KEY_HELD) << "the release clears the hold";
    settle(m);
    EXPECT_EQ(m->focused_id, 120);
    EXPECT_EQ(m->changes, (changes_t{{100, 120}}));
    remove(window);
}

TEST_F(menu, left_on_the_first_item_slides_out_right_and_re_enters_from_minus_the_width)
{
    c_item_t* window = open("/ui/carousel.esc");
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    const float rest = strip_left(window);
    // Placed at minus its own width, the strip has its right edge at x = 0, just outside the left
    // side; this mirrors the entry from 1024 in the other direction.
    const float width = view_of(window, STRIP)->coords.right - view_of(window, STRIP)->coords.left;
    key(UI_KEY_LEFT, true);
    step();
    key(UI_KEY_LEFT, false);
    EXPECT_EQ(m->changes, (changes_t{{100, 120}}));
    float highest = rest;
    bool was_placed_off_left = false;
    for (int frame = 0; frame < 60 && m->moving; ++frame) {
        step();
        highest = std::fmax(highest, strip_left(window));
        if (m->move_from_x == -width) was_placed_off_left = true;
    }
    EXPECT_GT(highest, rest + 400.0f);
    EXPECT_TRUE(was_placed_off_left);
    // 120 is both the last and the nearest enabled item going back, and the second pair again
    // marks the re-entry.
    EXPECT_EQ(m->changes, (changes_t{{100, 120}, {120, 120}}));
    EXPECT_NEAR(centre_of(window, 120), 512.0f, 0.5f);
    remove(window);
}

TEST_F(menu, next_and_previous_item_steps)
{
    // The window is inserted but neither set up nor shown: the loop writes the handler's fields by
    // hand and calls the step methods directly.
    c_item_t* window = insert("/ui/carousel.esc");
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    ASSERT_NE(m, nullptr);
    struct case_t {
        const char* name;
        std::vector<int32_t> ids;
        std::vector<bool> enabled;
        int id;
        uint32_t flags;
        bool forward;
        int answer;
        uint32_t flags_after;
    };
    // In the flags, 1 is held by key, 2 held by arrow, 4 wrapped forward and 8 wrapped back. Only
    // a step that starts on the end item counts as a wrap: from 3 in {1, 2, 3, 4} with 1 and 3
    // enabled, the search passes 4 and answers 1 with flags 0. An end item with no other enabled
    // one answers itself and sets the wrap bit, while a middle item in that position answers -1.
    const case_t cases[] = {
        {"middle item: the next", {1, 2, 3}, {true, true, true}, 1, 0, true, 2, 0},
        {"middle item: the next enabled", {1, 2, 3}, {true, false, true}, 1, 0, true, 3, 0},
        {"last item wraps to the first enabled", {1, 2, 3}, {false, true, true}, 3, 0, true, 2, 4},
        {"last item held by key", {1, 2, 3}, {true, true, true}, 3, 1, true, -1, 1},
        {"last item held by arrow", {1, 2, 3}, {true, true, true}, 3, 2, true, -1, 2},
        {"one item", {1}, {true}, 1, 0, true, -1, 0},
        {"unknown id", {1, 2, 3}, {true, true, true}, 9, 0, true, -1, 0},
        {"last item, no other enabled", {1, 2, 3}, {false, false, true}, 3, 0, true, 3, 4},
        {"nothing else enabled within a cycle", {1, 2, 3}, {false, true, false}, 2, 0, true, -1, 0},
        {"a middle step passes the end", {1, 2, 3, 4}, {true, false, true, false}, 3, 0, true, 1, 0},
        {"previous: the one before", {1, 2, 3}, {true, false, true}, 3, 0, false, 1, 0},
        {"previous: past the start to the end", {1, 2, 3}, {false, true, true}, 2, 0, false, 3, 0},
        {"previous of the first wraps to the last enabled", {1, 2, 3}, {true, true, false}, 1, 0, false, 2, 8},
        {"previous of the first, none other enabled", {1, 2, 3}, {true, false, false}, 1, 0, false, 1, 8},
        {"previous of the first while held", {1, 2, 3}, {true, true, true}, 1, 1, false, -1, 1},
        {"previous with one item", {1}, {true}, 1, 0, false, -1, 0},
        {"previous: nothing within a cycle", {1, 2, 3}, {false, true, false}, 2, 0, false, -1, 0},
        {"previous: unknown id", {1, 2, 3}, {true, true, true}, 7, 0, false, -1, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // std::vector<bool> packs its values and has no bool array to point at, so they are copied
        // out. Eight places cover the longest case, which has four items.
        bool enabled[8] = {};
        for (size_t i = 0; i < c.enabled.size(); ++i) enabled[i] = c.enabled[i];
        m->item_ids = c.ids.data();
        m->item_enabled = enabled;
        m->item_count = static_cast<uint32_t>(c.ids.size());
        // Written anew for each case, since a wrap in the case before may have set a bit.
        m->nav_flags = c.flags;
        EXPECT_EQ(c.forward ? m->next_item(c.id) : m->prev_item(c.id), c.answer);
        EXPECT_EQ(m->nav_flags, c.flags_after);
    }
    // The enabled array was local to the loop body, so the pointers must be cleared before
    // anything else uses the handler; the cleared state also serves as the case without a list.
    m->item_ids = nullptr;
    m->item_enabled = nullptr;
    m->item_count = 0;
    m->nav_flags = 0;
    EXPECT_EQ(m->next_item(1), -1) << "no item list";
    EXPECT_EQ(m->prev_item(1), -1);
    remove(window);
}

TEST_F(menu, keys_press_the_arrows_which_step_when_they_are_released)
{
    c_item_t* window = open("/ui/carousel_arrows.esc", MIDDLE_DISABLED, true);
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    ui_comp_button_t* previous = as<ui_comp_button_t>(view(window, PREVIOUS));
    ASSERT_NE(previous, nullptr);

    // With arrows present the key does not step by itself. It presses the arrow button, and the
    // step comes from that button's click once it is let go.
    key(UI_KEY_LEFT, true);
    step();
    EXPECT_TRUE(previous->pressed) << "Left shows the previous arrow pressed";
    EXPECT_EQ(previous->choose_look(), UI_LOOK_PRESSED);
    EXPECT_FALSE(m->moving) << "nothing moves before the release";
    EXPECT_TRUE(m->changes.empty());
    key(UI_KEY_LEFT, false);
    run(0.1);
    EXPECT_FALSE(previous->pressed);
    EXPECT_EQ(m->pressed_id, -1);
    EXPECT_TRUE(m->moving) << "the click 0.1 s later starts the slide";
    // Left from the first item wraps, and 120 is the last enabled one.
    EXPECT_EQ(m->changes, (changes_t{{100, 120}}));

    // Left again during the slide holds both bits; the key's release clears the first and
    // the arrow's release the second.
    key(UI_KEY_LEFT, true);
    step();
    // Masked, because this slide is a wrap and its wrap bit may be set as well.
    EXPECT_EQ(m->nav_flags & (UI_MENU_KEY_HELD | UI_MENU_ARROW_HELD), UI_MENU_KEY_HELD | UI_MENU_ARROW_HELD);
    key(UI_KEY_LEFT, false);
    step();
    EXPECT_EQ(m->nav_flags & UI_MENU_KEY_HELD, 0u);
    // The arrow is let go some time after the key, so its bit outlives the key's and needs this
    // extra time to clear.
    run(0.15);
    EXPECT_EQ(m->nav_flags & UI_MENU_ARROW_HELD, 0u);
    settle(m);

    // handle is called directly here because its return value, whether the menu takes the key,
    // cannot be seen through the harness input.
    ui_act_param_t param = {};
    param.key.code = UI_KEY_RIGHT;
    EXPECT_TRUE(m->handle(as<ui_view_t>(window), UI_ACTION_KEY_RELEASED, &param)) << "a release of Right is taken";
    param.key.code = UI_KEY_UP;
    EXPECT_FALSE(m->handle(as<ui_view_t>(window), UI_ACTION_KEY_RELEASED, &param));
    remove(window);
}

TEST_F(menu, enter_and_keypad_enter_activate_the_focused_item)
{
    c_item_t* window = open("/ui/carousel.esc");
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    press(UI_KEY_ENTER);
    press(UI_KEY_PAD_ENTER);
    // Both key codes lead to the same call, and activating leaves the focus where it is, so 100
    // appears twice.
    EXPECT_EQ(m->activations, (std::vector<int>{100, 100}));
    remove(window);
}

TEST_F(menu, a_second_press_releases_and_clicks_the_first_button)
{
    c_item_t* window = open("/ui/carousel_arrows.esc", MIDDLE_DISABLED, true);
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    ui_comp_button_t* previous = as<ui_comp_button_t>(view(window, PREVIOUS));
    ui_comp_button_t* next = as<ui_comp_button_t>(view(window, NEXT));
    m->press_button(PREVIOUS, false);
    EXPECT_TRUE(previous->pressed);
    EXPECT_TRUE(m->changes.empty());
    // Only one button is held at a time, the one in pressed_id. A press on another first finishes
    // the old one with release and click, all inside this call: no frame is stepped in this test.
    m->press_button(NEXT, true);
    EXPECT_FALSE(previous->pressed);
    EXPECT_EQ(m->changes, (changes_t{{100, 120}})) << "the previous arrow's click stepped back";
    EXPECT_TRUE(next->pressed);
    EXPECT_TRUE(next->focused) << "with focus the button takes the keyboard focus";
    EXPECT_EQ(m->pressed_id, NEXT);
    remove(window);
}

TEST_F(menu, without_an_item_list_left_and_right_are_not_taken_and_nothing_moves)
{
    // No setup_items call: the menu is shown as the script made it, with an empty item list.
    c_item_t* window = insert("/ui/carousel.esc");
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    show(window);
    run(0.3);
    const float before = strip_left(window);
    ui_act_param_t param = {};
    for (uint16_t code : {UI_KEY_LEFT, UI_KEY_RIGHT}) {
        param.key.code = code;
        // Refusing the key leaves it free for other use, where a menu with items would take it.
        EXPECT_FALSE(m->handle(as<ui_view_t>(window), UI_ACTION_KEY_PRESSED, &param));
    }
    press(UI_KEY_RIGHT);
    press(UI_KEY_ENTER);
    run(0.4);
    EXPECT_FALSE(m->moving);
    // Exact equality is right, since the strip must not have been touched at all.
    EXPECT_EQ(strip_left(window), before);
    EXPECT_TRUE(m->changes.empty());
    EXPECT_TRUE(m->activations.empty());
    // Selecting by id must also tolerate the missing list, as a caller may do it before set-up.
    m->select_item(100, false);
    EXPECT_FALSE(m->moving);
    remove(window);
}

TEST_F(menu, a_pointer_press_selects_an_enabled_unfocused_item_only)
{
    c_item_t* window = open("/ui/carousel.esc", MIDDLE_DISABLED);
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    // The pointer is moved a frame ahead of the button, so the press is judged at the new
    // position; press and release then get a frame each.
    auto click_at = [&](float x, float y) {
        move_pointer(x, y);
        step();
        pointer_button(0, true);
        step();
        pointer_button(0, false);
        step();
    };
    {
        SCOPED_TRACE("the disabled item");
        click_at(800.0f, 380.0f);  // 110 lies at 712..912
        EXPECT_FALSE(m->moving);
        EXPECT_TRUE(m->changes.empty());
    }
    {
        SCOPED_TRACE("the focused item");
        // 500 lies inside 412..612, where the focused 100 rests.
        click_at(500.0f, 380.0f);
        EXPECT_FALSE(m->moving);
        EXPECT_TRUE(m->changes.empty());
    }
    remove(window);

    window = open("/ui/carousel.esc", ALL_ENABLED);
    ASSERT_NE(window, nullptr);
    // The first window and its menu are gone, so the old pointer must not be used again.
    m = menu_of(window);
    click_at(800.0f, 380.0f);
    EXPECT_EQ(m->changes, (changes_t{{100, 110}})) << "an enabled item is selected";
    settle(m);
    EXPECT_NEAR(centre_of(window, 110), 512.0f, 0.5f);
    remove(window);
}

TEST_F(menu, a_pointer_press_on_an_arrow_moves_nothing_its_click_steps)
{
    c_item_t* window = open("/ui/carousel_arrows.esc", ALL_ENABLED, true);
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    // This point is on the next arrow. The items stand 300 apart, 110 at 712..912 and 120 from
    // 1012, so it falls in the gap between them and cannot select an item instead.
    move_pointer(970.0f, 390.0f);
    step();
    pointer_button(0, true);
    step();
    EXPECT_FALSE(m->moving) << "the press moves nothing";
    EXPECT_TRUE(m->changes.empty());
    pointer_button(0, false);
    step();
    EXPECT_EQ(m->changes, (changes_t{{100, 110}})) << "the arrow's click steps";
    remove(window);
}

TEST_F(menu, item_at_takes_enabled_items_with_inclusive_edges)
{
    c_item_t* window = open("/ui/carousel.esc", MIDDLE_DISABLED);
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    const ui_rect_t r = view_of(window, 100)->coords;  // 412..612 by 334..434
    struct case_t {
        float x, y;
        int id;
    };
    // The corners themselves count as inside and a hundredth beyond an edge does not. Since top +
    // 0.01 and bottom - 0.01 are the misses, top is the larger y: 434 here, with bottom at 334.
    const case_t cases[] = {
        {r.left, r.top, 100},      {r.right, r.bottom, 100},  {r.left, r.bottom, 100},
        {r.right, r.top, 100},     {r.left - 0.01f, 380, -1}, {r.right + 0.01f, 380, -1},
        {500, r.top + 0.01f, -1},  {500, r.bottom - 0.01f, -1},
        {800, 380, -1},  // the disabled 110
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // Starts as the opposite of the expected answer, so the check proves that item_at wrote
        // it; the second-list check below starts from true for the same reason.
        bool first = false;
        EXPECT_EQ(m->item_at(c.x, c.y, &first), c.id);
        if (c.id != -1) {
            EXPECT_TRUE(first);
        }
    }
    // The second list is scanned after the first and answers as the second.
    const int32_t second_ids[] = {110};
    const bool second_enabled[] = {true};
    m->second_list.item_ids = second_ids;
    m->second_list.item_enabled = second_enabled;
    m->second_list.item_count = 1;
    bool first = true;
    EXPECT_EQ(m->item_at(800, 380, &first), 110);
    EXPECT_FALSE(first);
    // A press found there changes nothing.
    ui_act_param_t param = {};
    param.mouse.x = 800;
    param.mouse.y = 380;
    EXPECT_FALSE(m->handle(view_of(window, BACKGROUND), UI_ACTION_MOUSE_PRESSED, &param));
    EXPECT_FALSE(m->moving);
    // The list points at arrays on this test's stack, so it is emptied before the window goes.
    m->second_list = ui_menu_item_list_t();
    remove(window);
}

TEST_F(menu, the_band_alpha_fades_items_crossing_its_edges)
{
    struct case_t {
        const char* name;
        float left, right, factor;
        int alpha;
    };
    // The alpha is 255 times the share of the width inside the band times the factor, cut to a
    // whole number. For 140..240 the band starts at 150, so 90 of 100 units are inside and 229.5
    // becomes 229; half of the width gives 127.5 and so 127.
    const case_t cases[] = {
        {"inside", 300, 500, 1.0f, 255},
        {"inside, half factor", 300, 500, 0.5f, 127},
        {"half outside the left edge", 50, 250, 1.0f, 127},
        {"half outside the right edge", 774, 974, 1.0f, 127},
        {"a tenth outside, truncated", 140, 240, 1.0f, 229},
        {"entirely left", -300, 100, 1.0f, 0},
        {"entirely right", 900, 1100, 1.0f, 0},
        {"edge on the limit", 150, 350, 1.0f, 255},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui_menu_handler_t::band_alpha(c.left, c.right, 150.0f, 874.0f, c.factor), c.alpha);
    }
}

TEST_F(menu, the_focused_item_pulses_and_the_others_take_their_band_alpha)
{
    c_item_t* window = open("/ui/carousel.esc", ALL_ENABLED);
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    step();
    EXPECT_NEAR(alpha_of(window, 100), static_cast<int>(m->pulse * 255.0f), 1);
    // The sine of 3.1 is about 0.04, below the floor of a tenth, so the floor decides: 0.1 * 255 =
    // 25.5, which is cut to 25.
    m->pulse_phase = 3.1f;
    // A frame of no length recomputes the pulse without moving the phase on.
    step(0.0);
    EXPECT_FLOAT_EQ(m->pulse, 0.1f);
    EXPECT_NEAR(alpha_of(window, 100), 25, 1) << "the pulse never goes below a tenth";

    press(UI_KEY_RIGHT);
    while (m->moving) step();
    // 1.57 is just short of half pi, where a sine peaks. It is read straight after the slide's
    // last frame, before another step can advance it.
    EXPECT_FLOAT_EQ(m->pulse_phase, 1.57f) << "a slide ends at full strength";
    // 110 rests at 412..612; 100 at 112..312 and 120 at 712..912 cross the band's edges by
    // 38 of their 200 units.
    EXPECT_NEAR(alpha_of(window, 100), 206, 1);
    EXPECT_NEAR(alpha_of(window, 120), 206, 1);
    remove(window);
}

// Shows a window in its frame, after the input process has queued the frame's key codes
// and before the UI reads them, as a game process that opens a menu on a key does.
class show_process_t : public vprocess_t {
public:
    show_process_t() : vprocess_t(0) { set_name("test_show"); }
    void handler() override
    {
        if (window) ui_wshow(window, 0);
        // Cleared so that the window is shown once; in later frames the process does nothing.
        window = nullptr;
    }
    c_item_t* window = nullptr;
};

TEST_F(menu, showing_empties_the_key_code_queue_and_fades_in)
{
    c_item_t* window = open("/ui/carousel.esc");
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    press(UI_KEY_ENTER);
    // Shows that Enter does reach this menu, so that the empty list after the second showing means
    // something.
    ASSERT_EQ(m->activations, (std::vector<int>{100})) << "a key reaches the shown menu";
    ui_whide(window);
    step();
    m->activations.clear();

    show_process_t* shower = new show_process_t();
    engine_api_table.process_add(shower, nullptr);
    shower->window = window;
    // The key is queued before the frame in which the process shows the window. Showing empties
    // the queue, so the menu never receives the Enter that opened it.
    key(UI_KEY_ENTER, true);
    step(0.1);
    key(UI_KEY_ENTER, false);
    EXPECT_TRUE(as<ui_window_t>(window)->shown);
    EXPECT_TRUE(m->activations.empty()) << "the key pressed before the menu appeared is not delivered";
    EXPECT_EQ(m->fade_state, UI_MENU_FADE_IN);
    EXPECT_EQ(ui_menu_handler_t::current, m);
    // 0.1 s of the 0.2 s fade gives a factor of 0.5, and 127.5 is cut to 127.
    EXPECT_EQ(alpha_of(window, BACKGROUND), 127) << "half way through the fade-in";
    step(0.1);
    // The extra 0.05 s takes the total clearly past 0.2 s, so the end does not hang on rounding.
    step(0.05);
    EXPECT_EQ(m->fade_state, UI_MENU_FADE_NONE);
    EXPECT_EQ(alpha_of(window, BACKGROUND), 255);
    shower->shutdown(false);
    remove(window);
}

TEST_F(menu, escape_in_a_submenu_fades_it_out_and_shows_its_parent)
{
    c_item_t* main_window = open("/ui/carousel.esc");
    ASSERT_NE(main_window, nullptr);
    test_menu_t* main_menu = menu_of(main_window);
    c_item_t* sub_window = insert("/ui/submenu.esc", "sub");
    ASSERT_NE(sub_window, nullptr);
    test_menu_t* sub_menu = menu_of(sub_window);
    // Linking writes the parent into the submenu's handler; Escape later takes its fade target
    // from there.
    main_menu->link_submenu(sub_window);
    EXPECT_EQ(sub_menu->parent_window, main_window);
    ui_whide(main_window);
    show(sub_window);
    EXPECT_EQ(ui_menu_handler_t::current, sub_menu);
    EXPECT_EQ(ui_menu_handler_t::current_parent, main_window);

    {
        SCOPED_TRACE("Escape during the fade-in is ignored");
        key(UI_KEY_ESCAPE, true);
        step(0.05);
        key(UI_KEY_ESCAPE, false);
        EXPECT_EQ(sub_menu->fade_state, UI_MENU_FADE_IN);
        // Lets the fade-in end. Had the Escape been kept for later, the submenu would be on its
        // way out by now.
        run(0.3);
        EXPECT_TRUE(as<ui_window_t>(sub_window)->shown);
    }

    key(UI_KEY_ESCAPE, true);
    // A frame of no length takes the key and starts the fade-out without using any of its time, so
    // the next 0.1 s is exactly half.
    step(0.0);
    key(UI_KEY_ESCAPE, false);
    EXPECT_EQ(sub_menu->fade_state, UI_MENU_FADE_OUT);
    EXPECT_EQ(sub_menu->fade_target, main_window);
    step(0.1);
    EXPECT_EQ(alpha_of(sub_window, BACKGROUND), 127) << "half way through the fade-out";
    // Brings the fade to 0.21 s, past its end. The frame that finishes it only sets fade_out_done;
    // hiding and showing follow in the next one.
    step(0.11);
    EXPECT_TRUE(sub_menu->fade_out_done);
    EXPECT_TRUE(as<ui_window_t>(sub_window)->shown) << "the swap waits for the next frame";
    step();
    EXPECT_FALSE(as<ui_window_t>(sub_window)->shown);
    EXPECT_TRUE(as<ui_window_t>(main_window)->shown);
    EXPECT_EQ(sub_menu->fade_target, nullptr);
    EXPECT_EQ(ui_menu_handler_t::current, main_menu);
    EXPECT_EQ(ui_menu_handler_t::current_parent, nullptr);

    {
        SCOPED_TRACE("Escape without a parent does nothing");
        // The parent's own fade-in has to finish first, or Escape would be ignored for that reason
        // and the check would prove nothing.
        run(0.3);
        key(UI_KEY_ESCAPE, true);
        step();
        key(UI_KEY_ESCAPE, false);
        // Long enough for a fade-out and its swap to have run, had one been started.
        run(0.4);
        EXPECT_EQ(main_menu->fade_state, UI_MENU_FADE_NONE);
        EXPECT_TRUE(as<ui_window_t>(main_window)->shown);
    }
    remove(sub_window);
    remove(main_window);
}

TEST_F(menu, destroying_resets_the_lists_and_keeps_band_bits_press_and_fade)
{
    c_item_t* window = open("/ui/carousel_arrows.esc", MIDDLE_DISABLED, true);
    ASSERT_NE(window, nullptr);
    test_menu_t* m = menu_of(window);
    // The next lines leave a press, a held key, a fade and a slide all under way, to show which of
    // them the destroy call resets.
    m->press_button(PREVIOUS, false);
    m->nav_flags = UI_MENU_KEY_HELD;
    m->fade_out_to(window);
    m->moving = true;
    m->move_time = 0.2f;
    // Called directly while the window still exists, so the handler's fields can be read
    // afterwards.
    m->on_wdestroy();
    EXPECT_EQ(m->item_ids, nullptr);
    EXPECT_EQ(m->item_enabled, nullptr);
    EXPECT_EQ(m->item_count, 0u);
    EXPECT_EQ(m->focused_id, -1);
    EXPECT_EQ(m->strip_id, -1);
    EXPECT_EQ(m->prev_id, -1);
    EXPECT_EQ(m->next_id, -1);
    EXPECT_TRUE(m->wrap);
    EXPECT_FALSE(m->moving);
    EXPECT_EQ(m->move_time, 0.0f);
    EXPECT_EQ(m->band_min_x, 150.0f);
    EXPECT_EQ(m->band_max_x, 874.0f);
    EXPECT_EQ(m->nav_flags, UI_MENU_KEY_HELD);
    EXPECT_EQ(m->pressed_id, PREVIOUS);
    EXPECT_EQ(m->fade_state, UI_MENU_FADE_OUT);
    EXPECT_EQ(m->fade_target, window);
    // The destroy call leaves the press and the fade as they are, so they are put to rest by hand
    // before the real removal.
    m->pressed_id = -1;
    m->fade_state = UI_MENU_FADE_NONE;
    m->fade_target = nullptr;
    remove(window);
}

TEST_F(menu, removing_the_shown_menus_windows_clears_current_and_its_parent)
{
    c_item_t* main_window = open("/ui/carousel.esc");
    ASSERT_NE(main_window, nullptr);
    c_item_t* sub_window = insert("/ui/submenu.esc", "sub");
    ASSERT_NE(sub_window, nullptr);
    menu_of(main_window)->link_submenu(sub_window);
    show(sub_window);
    ASSERT_EQ(ui_menu_handler_t::current, menu_of(sub_window));
    ASSERT_EQ(ui_menu_handler_t::current_parent, main_window);
    // The parent goes first, while the submenu is still current: only current_parent may be
    // cleared by this, and current follows when the submenu's own window is removed.
    remove(main_window);
    EXPECT_EQ(ui_menu_handler_t::current_parent, nullptr) << "the parent's window is gone";
    EXPECT_NE(ui_menu_handler_t::current, nullptr);
    remove(sub_window);
    EXPECT_EQ(ui_menu_handler_t::current, nullptr);
}

// The carousel as the "gl" driver draws it.
class menu_screen : public ui_screen_harness {
protected:
    void SetUp() override
    {
        ui_screen_harness::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        entity_register(&test_menu_class);
    }
};

TEST_F(menu_screen, five_items_with_arrows_at_rest_match_their_reference)
{
    // Static for the same reason as the shared arrays: the handler refers to its lists by pointer.
    static const int32_t ids[] = {100, 110, 120, 130, 140};
    static const bool enabled[] = {true, true, true, true, true};
    c_item_t* window = insert("/ui/carousel_five.esc");
    ASSERT_NE(window, nullptr);
    test_menu_t* m = nullptr;
    {
        // The other fixture's menu_of is out of reach here, so the lookup is repeated; the braces
        // end the hold before the window is used further.
        ui_hold_t hold(as<ui_window_t>(window)->get_handler());
        m = dynamic_cast<test_menu_t*>(hold.entity());
    }
    ASSERT_NE(m, nullptr);
    // The middle one of five, so that the strip shows a neighbour cut off at each side.
    m->focused_id = 120;
    m->setup_items(ids, enabled, 5, STRIP, PREVIOUS, NEXT, 150.0f, 874.0f, true);
    show(window);
    // The focused item pulses, so the length of this run can affect the picture and should be
    // changed only together with the reference.
    run(0.3);
    ASSERT_EQ(m->fade_state, UI_MENU_FADE_NONE);
    ASSERT_FALSE(m->moving);
    // 110 lies at 50..250 and 130 at 774..974: half of each outside the band.
    ASSERT_EQ(as<ui_view_t>(view(window, 110))->coords.left, 50.0f);
    // Each neighbour has 100 of its 200 units inside 150..874, which by the band rule gives alpha
    // 127. Checking the layout first tells a misplaced strip from a drawing difference.
    ASSERT_EQ(as<ui_view_t>(view(window, 130))->coords.right, 974.0f);
    expect_screenshot("menu_carousel");
    remove(window);
}

}  // namespace
}  // namespace zelvo
