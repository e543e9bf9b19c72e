// The windows of the service points, and the delay services' window.
//
// `ui_service_dialog_t` is the base of a service window's handler: the service point that
// opened the window hands itself over (service_window_link.h) and is asked to finish the
// service when the player is done.
//
// `ui_handler_service_delay_t` ("ui.handler.service.delay", "/ui/service/delay.esc") runs
// a gas station, service station, scales, hotel or custom check: it shows the kind's title
// (view 90) and text (100), plays its sound and fills the bar (frame 110, fill 120, the
// percentage 130) over the kind's seconds; then it hides the bar, shows the result in 100,
// moves the game's clock on by as many minutes as the wait had seconds, and shows and
// focuses OK (200). OK, or Enter once the wait is over, lets the point apply the service;
// without a point they only hide the window. Escape does nothing: a service cannot be
// cancelled. The hotel also moves the clock six hours on when it opens. Any other kind
// waits 0.1 s without a text, a sound or a result of its own. While shown the menus' sound
// tag and the normal pointer are on; hiding gives back the driving game's tag and hides
// the pointer.
#pragma once

#include <cstdint>

#include "game/world/points/service_window_link.h"
#include "zxshared/ui/ui_handler.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class services_item_u;

// The views of "/ui/service/delay.esc".
enum ui_service_delay_view_t : int {
    UI_DELAY_TITLE_VIEW = 90,
    UI_DELAY_TEXT_VIEW = 100,
    UI_DELAY_BAR_VIEW = 110,
    UI_DELAY_FILL_VIEW = 120,
    UI_DELAY_PERCENT_VIEW = 130,
    UI_DELAY_OK_BUTTON = 200,
};
// The wait of a kind without a service of its own.
inline constexpr float UI_DELAY_OTHER_SECONDS = 0.1f;

class ui_service_dialog_t : public ui_handler_t, public service_window_link_t {
public:
    void set_service_point(services_item_u* point) override { service_point = point; }

    services_item_u* service_point = nullptr;  // not referenced: the point closes its window first
};

class ui_handler_service_delay_t : public ui_service_dialog_t {
public:
    // The wait, the bar and at its end the result (see the top of the file).
    void handler() override;
    // OK, and Enter once the wait is over, finish the service; every answer is false.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;
    virtual const char* get_class_name() const { return "ui.handler.service.delay"; }

    // The fill's right edge at fraction of the frame's width from its left edge, and the
    // percentage "<whole percent> %".
    void set_progress(float fraction);

    float remaining_time = 0.0f;  // seconds until the service is done; 0 when done
    float progress_rate = 1.0f;   // 1 / the wait's seconds

private:
    // The point finishes the service (and removes this window); without one the window
    // is hidden.
    void confirm();
    // The wait is over: OK shown and focused, the bar hidden, the result and the clock.
    void finish_wait();
};

}  // namespace zelvo

#pragma GCC visibility pop
