// A stand-in for the truck stop's window handler: "ui.handler.service.truck.stop" as a
// recording entity class, for the window that a test's own "/ui/service/truck_stop.esc"
// describes (the delay services' and the dealer's windows are the game's own). It notes the
// point it was given and its window's life in one module-wide journal; the test plays the
// handler's end by calling the point's finish_service itself.
#pragma once

#include <string>
#include <vector>

#include "game/world/points/service_window_link.h"
#include "zxshared/ui/ui_handler.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

class test_service_window_t : public ui_handler_t, public service_window_link_t {
public:
    ~test_service_window_t() override;
    void set_service_point(services_item_u* point) override;
    void on_wshow() override;
    void on_whide() override;

    // The lines noted since the last take ("stop point", "stop shown", "stop hidden",
    // "stop gone"), emptied.
    static std::vector<std::string> take_journal();
    // Registers the class (once a program).
    static void register_classes();

    services_item_u* point = nullptr;

protected:
    explicit test_service_window_t(const char* kind) : kind_(kind) {}

private:
    std::string note(const char* what) const { return std::string(kind_) + " " + what; }

    const char* kind_;
};

}  // namespace zelvo

#pragma GCC visibility pop
