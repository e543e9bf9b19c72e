// A window's layer texts through the real markup: views' laid-out text compiled into their
// layer's text with the test font, and copied into the caller's queue at every draw.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/gfx_front.h"
#include "host/process_list.h"
#include "platform/os/os_library.h"
#include "rendbase/rend_entry.h"
#include "rendbase/rend_proc.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/entity/entity_proc.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/pml/pml_buffer.h"
#include "zxshared/pml/pml_layout.h"
#include "zxshared/pml/tests/pml_world.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Counts the calls of text_view_t::pml_precache(), which shows whether a draw compiled the texts
// again or reused them.
int precaches = 0;

// A view that shows a laid-out text of its own.
class text_view_t : public ui_view_t {
public:
    ~text_view_t() override { delete text; }
    void pml_precache() override
    {
        // Counted before the checks below, so a call counts even when there is no layer text to
        // add to.
        ++precaches;
        // The hold lasts until the method returns, so the window pointer taken from it is used
        // only while it exists.
        ui_hold_t window(get_window_item());
        ui_window_t* w = window.window();
        if (w && w->get_current_layer_text() && text) w->get_current_layer_text()->precache(text, 0, 0);
    }
    pml_buffer_t* text = nullptr;  // heap: the entity moves byte by byte
};

const entity_reg_t text_class = entity_reg_of<text_view_t>("test.text");
const entity_reg_t window_class = entity_reg_of<ui_window_t>("test.window");

// Does no work of its own in a frame, so the views are drawn only when a test calls draw().
class quiet_proc_t : public entity_proc_t {
public:
    quiet_proc_t() : entity_proc_t(-1000) { set_name("__ui_proc"); }
    void handler() override {}
};

class ui_text : public pml_world_test {
protected:
    void SetUp() override
    {
        start_pml();
        // SDL reads this variable when its video starts, so it must be set before the devices are
        // initialised. The dummy driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        gfx_shared_init(os_library_open_program());
        gfx_register();
        gfx_init_devices();
        ASSERT_NE(rend_proc_get(), nullptr);
        entity_register(&text_class);
        entity_register(&window_class);
        process = new quiet_proc_t();
        process_add(process, nullptr);
        // Drops whatever an earlier test left in the shared state before this test's process is
        // set.
        ui_state() = ui_state_t();
        ui_set_process(process);
        pml_set_bounds(1024, 768, ui_rect_t{0, 1024, 768, 0}, false);
        queue = gfx_queue_alloc();
        precaches = 0;
    }
    void TearDown() override
    {
        gfx_queue_flush(queue);
        gfx_queue_free(queue);
        // The test has only killed its window; these frames let the process release it while the
        // graphics devices still exist.
        for (int i = 0; i < 3; ++i) process_frame();
        ui_state() = ui_state_t();
        gfx_shutdown_devices();
        gfx_unregister();
        pml_world_test::TearDown();
    }
    // A text view on layer at the laid-out text, inserted into the window.
    c_item_t* add_text(ui_window_t* window, const char* markup, int layer)
    {
        c_item_t* item = ui_spawn_ci("test.text");
        EXPECT_NE(item, nullptr);
        if (!item) return nullptr;
        ui_init_ci(item);
        // The item's data is untyped, so it is cast to entity_base_t first and only then down to
        // the view; a direct cast would skip any address adjustment between the two classes.
        text_view_t* view = static_cast<text_view_t*>(static_cast<entity_base_t*>(item->data));
        view->layer = layer;
        // The markup is laid out first and the result then fetched into a buffer the view owns and
        // deletes. Layer and text are both in place before the view is inserted.
        pml_render(markup);
        view->text = new pml_buffer_t();
        pml_buffer_get(view->text, false);
        window->insert_view(item, nullptr);
        return item;
    }
    unsigned queued() { return gfx_queue_proto_array(queue)->get_count(); }

    quiet_proc_t* process = nullptr;
    r_queue_t* queue = nullptr;
};

TEST_F(ui_text, each_layer_text_is_compiled_once_and_copied_at_every_draw)
{
    c_item_t* window_item = ui_spawn_ci("test.window");
    ASSERT_NE(window_item, nullptr);
    ASSERT_TRUE(ui_init_ci(window_item));
    ui_window_t* window = static_cast<ui_window_t*>(static_cast<entity_base_t*>(window_item->data));
    ASSERT_NE(add_text(window, "AB", 1), nullptr);
    ASSERT_NE(add_text(window, "D", 2), nullptr);
    window->show(true);

    window->draw(queue);
    // One call for each of the two views, which sit on different layers and so fill two layer
    // texts.
    EXPECT_EQ(precaches, 2);
    const unsigned first = queued();
    EXPECT_EQ(first, 2u) << "one proto of the test font's material a layer";
    ui_layer_text_t* text = window->layer_text(1, false);
    ASSERT_NE(text, nullptr);
    // The compiled text keeps a queue of its own, apart from the caller's. Flushing the caller's
    // queue below therefore leaves it intact for the next draw.
    EXPECT_EQ(gfx_queue_proto_array(text->text.get_queue())->get_count(), 1u);
    gfx_queue_flush(queue);

    window->draw(queue);
    EXPECT_EQ(precaches, 2) << "nothing changed: nothing compiled again";
    EXPECT_EQ(queued(), first);
    gfx_queue_flush(queue);

    // Clipped away by the window's coords, the text gives no protos.
    window->coords = {2000, 3000, 3000, 2000};
    // Makes the next draw compile again: both views are asked once more, so precaches goes from 2
    // to 4 even though no proto results. The new rectangle starts at 2000, past the 1024 by 768
    // bounds given in SetUp().
    window->notify(UI_NOTIFY_RECACHE);
    window->draw(queue);
    EXPECT_EQ(precaches, 4);
    EXPECT_EQ(queued(), 0u);

    ui_kill_ci(window_item);
}

}  // namespace
}  // namespace zelvo
