// The service windows' side of a service point.
//
// A service point opens its service in the window "/ui/service/delay.esc" (fuel, repair,
// scales, hotel, customs), "truck_stop.esc" or "truck_dealer.esc"; their handlers
// ("ui.handler.service.delay", "ui.handler.service.truck.stop",
// "ui.handler.service.truck.dealer") derive from this interface besides their handler
// base, so that the point can hand itself over without knowing the window classes. The
// handler calls the point's finish_service when the service is over (the dealer first
// calls services_item_u::swap_player_truck with the chosen truck).
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class services_item_u;

class service_window_link_t {
public:
    virtual ~service_window_link_t() = default;
    // The point whose service the window runs (not referenced: the point closes its window
    // before it goes).
    virtual void set_service_point(services_item_u* point) = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
