// Window layers: the layer list and its texts as views move between layers, come and go.
#include <gtest/gtest.h>

#include "ui_world.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

// one and two share the square from 50 to 100, while three stands apart from both. The hit test
// and the moves up and down below depend on this.
const char LAYERS_ESC[] =
    "estruct { client { entities {\n"
    "  entity \"test.window\" { evalues { \"name\" : \"w\" \"coords\" : \"0 0 1024 768\" }\n"
    "    entities {\n"
    "      entity \"test.view\" { evalues { \"name\" : \"one\" \"layer\" : \"1\" \"coords\" : \"0 0 100 100\" } }\n"
    "      entity \"test.view\" { evalues { \"name\" : \"two\" \"layer\" : \"2\" \"coords\" : \"50 50 150 150\" } }\n"
    "      entity \"test.view\" { evalues { \"name\" : \"three\" \"layer\" : \"3\" \"coords\" : \"500 500 600 600\" } }\n"
    "    } }\n"
    "} } }";

// Opens a window with three views on layers 1, 2 and 3 and compares two lists that the window
// keeps in step: the layer list with its views in drawing order, and the layer texts, one for each
// layer that has a view. A text's is_stale says that the next draw has to compile it again; the
// tests set or count that flag to see which layers a change touches.
class ui_layers : public ui_world {
protected:
    void SetUp() override
    {
        ui_world::SetUp();
        open_world({{"ui/layers.esc", LAYERS_ESC}});
        block = open("/ui/layers.esc");
        ASSERT_NE(block, nullptr);
        // Both are kept: the item for calls that take an item, and the window object for its
        // methods.
        window_item = block->first_child;
        window = as<ui_window_t>(window_item);
        ASSERT_TRUE(window->create_handler("test.handler"));
        as<entity_base_t>(window->get_handler())->set_name("h");
        window->show(true);
        take_log();
    }
    // The names of the layer list's views, in its order.
    std::vector<std::string> order() const
    {
        std::vector<std::string> names;
        // The values of this list are items, which lead to the view; those of the text list are
        // ui_layer_text_t themselves.
        for (const vptrlist_node_t* node = window->get_layer_list().get_head(); node; node = node->next)
            names.push_back(as<entity_base_t>(static_cast<c_item_t*>(node->value))->get_name());
        return names;
    }
    // The layers that have texts, and which of them are stale.
    std::vector<int> layers() const
    {
        std::vector<int> numbers;
        for (const vptrlist_node_t* node = window->get_layer_texts().get_head(); node; node = node->next)
            numbers.push_back(static_cast<ui_layer_text_t*>(node->value)->layer);
        return numbers;
    }
    // Clears the flags without drawing, so that a later count shows only what the test's own step
    // marked.
    void mark_all_fresh()
    {
        for (const vptrlist_node_t* node = window->get_layer_texts().get_head(); node; node = node->next)
            static_cast<ui_layer_text_t*>(node->value)->is_stale = 0;
    }
    unsigned stale_count() const
    {
        unsigned count = 0;
        // Adding up the flags gives the number of stale texts, as a set flag is 1.
        for (const vptrlist_node_t* node = window->get_layer_texts().get_head(); node; node = node->next)
            count += static_cast<ui_layer_text_t*>(node->value)->is_stale;
        return count;
    }
    // A new view of the test class at layer with coords, inserted into the window.
    c_item_t* insert(const char* name, int layer, const char* coords)
    {
        c_item_t* item = ui_spawn_ci("test.view");
        EXPECT_NE(item, nullptr);
        // The expectation above does not end the function, and an ASSERT cannot be used in one
        // that returns a value, so null has to leave here.
        if (!item) return nullptr;
        EXPECT_TRUE(ui_init_ci(item));
        ui_view_t* view = as(item);
        view->set_name(name);
        // Layer and coordinates are set before the insertion, so that the window files the view
        // under its final layer at once.
        view->set_value("layer", std::to_string(layer).c_str());
        view->set_value("coords", coords);
        window->insert_view(item, nullptr);
        return item;
    }

    c_item_t* block = nullptr;
    c_item_t* window_item = nullptr;
    ui_window_t* window = nullptr;
};

TEST_F(ui_layers, the_list_orders_views_by_layer_with_one_stale_text_a_layer)
{
    EXPECT_EQ(order(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(layers(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(stale_count(), 3u);
    // The text's first node is the first view of its layer in the layer list.
    EXPECT_EQ(window->layer_text(2, false)->first_node->value, find(block, "two"));
    EXPECT_EQ(window->layer_text(5, false), nullptr);
    // A view in the layer list carries exactly one lock; removing it from the window gives the
    // lock back.
    for (const char* name : {"one", "two", "three"}) EXPECT_EQ(find(block, name)->lock_count, 1u) << name;
}

TEST_F(ui_layers, a_change_to_the_current_layer_marks_nothing)
{
    mark_all_fresh();
    window->layer_change(find(block, "two"), 2);
    EXPECT_EQ(stale_count(), 0u);
    // Passing the window's own item is allowed and does nothing.
    window->layer_change(window_item, 5);
    EXPECT_EQ(stale_count(), 0u) << "the window itself has no layer to change";
    window->layer_change(find(block, "two"), 3);
    // two joins layer 3 in front of three, so the order stays the same although its layer changed.
    EXPECT_EQ(order(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(layers(), (std::vector<int>{1, 3})) << "layer 2 lost its last view";
    EXPECT_EQ(as(find(block, "two"))->layer, 3);
}

TEST_F(ui_layers, a_view_inserted_on_a_busy_layer_comes_first_and_is_hit_after_the_others)
{
    c_item_t* fresh = insert("fresh", 1, "0 0 100 100");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(order(), (std::vector<std::string>{"fresh", "one", "two", "three"}));
    EXPECT_EQ(window->layer_text(1, false)->first_node->value, fresh);
    // Both fresh and one cover (10, 10). The hit test starts from the end of the list, where the
    // views drawn last are, so one takes the mouse and fresh beneath it is not told.
    ui_event_t event = mouse(10, 10);
    window->handle_event(&event);
    EXPECT_EQ(window->get_mouse_grab(), find(block, "one"));
    const std::vector<std::string> log = take_log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "h fresh 16"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "h one 16"), 1);
    window->kill_view(fresh);
    EXPECT_EQ(order(), (std::vector<std::string>{"one", "two", "three"}));
    // The item is still there to be asked, but the window no longer locks it.
    EXPECT_EQ(fresh->lock_count, 0u);
}

TEST_F(ui_layers, a_new_layer_starts_stale_and_its_last_view_going_discards_it)
{
    // With the old texts fresh, a stale flag on layer 7 can only come from the layer being new.
    mark_all_fresh();
    c_item_t* seventh = insert("seventh", 7, "700 0 800 100");
    ASSERT_NE(seventh, nullptr);
    // The pointer is good only while layer 7 has a view; the first kill_view below discards the
    // text, so it is not used after that.
    ui_layer_text_t* text = window->layer_text(7, false);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->is_stale);
    EXPECT_TRUE(text->is_in_use);
    EXPECT_EQ(layers(), (std::vector<int>{1, 2, 3, 7}));
    window->kill_view(seventh);
    window->kill_view(find(block, "three"));
    EXPECT_EQ(layers(), (std::vector<int>{1, 2}));
    EXPECT_EQ(order(), (std::vector<std::string>{"one", "two"}));
}

// A move looks for the nearest view in that direction that overlaps, and goes to the next layer
// text beyond that view's layer. Where no text lies beyond, the new layer is one past the view's
// own.
TEST_F(ui_layers, up_and_down_move_past_the_first_overlapping_view)
{
    EXPECT_FALSE(window->layer_up(find(block, "three"))) << "nothing overlaps it";
    EXPECT_TRUE(window->layer_up(window_item));
    // two overlaps one from layer 2, and the next text above is layer 3, so one goes there, in
    // front of three.
    EXPECT_TRUE(window->layer_up(find(block, "one")));
    EXPECT_EQ(as(find(block, "one"))->layer, 3) << "the layer text above the overlapping view's";
    EXPECT_EQ(order(), (std::vector<std::string>{"two", "one", "three"}));
    // Below one lies two on layer 2. No text is lower, so one gets 2 - 1 = 1.
    EXPECT_TRUE(window->layer_down(find(block, "one")));
    EXPECT_EQ(as(find(block, "one"))->layer, 1) << "no text below layer 2: one less than it";
    EXPECT_FALSE(window->layer_down(find(block, "one"))) << "nothing lies below";
    EXPECT_TRUE(window->layer_down(find(block, "two")));
    // Now one on layer 1 is the lowest that overlaps, so two gets 1 - 1 = 0.
    EXPECT_EQ(as(find(block, "two"))->layer, 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"two", "one", "three"}));
    EXPECT_EQ(layers(), (std::vector<int>{0, 1, 3}));
}

TEST_F(ui_layers, drawing_compiles_each_stale_layer_once_and_draws_layer_by_layer)
{
    // A precache entry means that a view was asked for its text because its layer was stale. Each
    // layer is compiled just before its own view is drawn, not all of them in advance.
    const std::vector<std::string> first = {"h pre_wdraw",  "one precache", "one draw",  "two precache",
                                            "two draw",     "three precache", "three draw", "h post_wdraw"};
    // With null the window draws into its own render queue.
    window->draw(nullptr);
    EXPECT_EQ(take_log(), first);
    EXPECT_EQ(stale_count(), 0u);
    EXPECT_EQ(last_draw_queue, window->get_render_queue()) << "the views draw into the window's queue";

    const std::vector<std::string> again = {"h pre_wdraw", "one draw", "two draw", "three draw", "h post_wdraw"};
    window->draw(nullptr);
    EXPECT_EQ(take_log(), again) << "nothing changed: no text is compiled again";

    // A moved view makes its layer's text stale, and only that one is compiled again.
    as(find(block, "two"))->move_to(60, 60);
    // Only "two precache" comes back; the texts of layers 1 and 3 are used as they are.
    window->draw(nullptr);
    const std::vector<std::string> moved = {"h pre_wdraw",  "one draw",   "two precache",
                                            "two draw",     "three draw", "h post_wdraw"};
    EXPECT_EQ(take_log(), moved);

    // Into a queue of the caller's; a recache compiles every layer again.
    r_queue_t* queue = gfx_queue_alloc();
    ASSERT_NE(queue, nullptr);
    // The recache marks the three texts at once, so the draw gives the same entries as the first
    // one.
    window->notify(UI_NOTIFY_RECACHE);
    EXPECT_EQ(stale_count(), 3u);
    window->draw(queue);
    EXPECT_EQ(take_log(), first);
    EXPECT_EQ(last_draw_queue, queue);
    gfx_queue_flush(queue);
    // The queue belongs to the test, which allocated it, so the window does not free it.
    gfx_queue_free(queue);
}

TEST_F(ui_layers, a_view_without_text_or_geometry_is_left_out_of_the_drawing)
{
    // The two bits act apart: two has geometry only and is drawn but not precached, while three
    // has text only and is precached but not drawn.
    as(find(block, "two"))->draw_bits = UI_DRAW_GEOMETRY;
    as(find(block, "three"))->draw_bits = UI_DRAW_TEXT;
    window->draw(nullptr);
    const std::vector<std::string> drawn = {"h pre_wdraw", "one precache", "one draw", "two draw",
                                            "three precache", "h post_wdraw"};
    EXPECT_EQ(take_log(), drawn);
    mark_all_fresh();
    // The same kind of move made layer 2 stale in the test before; here two has no text to
    // compile, so the flag stays clear.
    as(find(block, "two"))->move_to(0, 0);
    EXPECT_EQ(stale_count(), 0u) << "a view without text leaves its layer's text alone";
}

}  // namespace
}  // namespace zelvo
