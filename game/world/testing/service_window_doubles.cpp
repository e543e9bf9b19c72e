/*
 * Records the life of a test service window and the point it is given in a journal shared by the
 * module. The class is registered under the name "ui.handler.service.truck.stop", so
 * register_classes must run before a window is made with that handler.
 */
#include "game/world/testing/service_window_doubles.h"

#include "game/game_classes.h"
#include "zxshared/entity/entity_reg.h"

namespace zelvo {

namespace {

std::vector<std::string>& journal()
{
    static std::vector<std::string> lines;
    return lines;
}

class stop_window_t : public test_service_window_t {
public:
    stop_window_t() : test_service_window_t("stop") {}
};

const entity_reg_t stop_class = game_entity_reg_of<stop_window_t>("ui.handler.service.truck.stop");

}  // namespace

test_service_window_t::~test_service_window_t()
{
    // Written by the base destructor, so it is the window's last line.
    journal().push_back(note("gone"));
}

void test_service_window_t::set_service_point(services_item_u* to)
{
    point = to;
    journal().push_back(note("point"));
}

void test_service_window_t::on_wshow()
{
    ui_handler_t::on_wshow();
    journal().push_back(note("shown"));
}

void test_service_window_t::on_whide()
{
    journal().push_back(note("hidden"));
    ui_handler_t::on_whide();
}

std::vector<std::string> test_service_window_t::take_journal()
{
    std::vector<std::string> out;
    // Empties the journal, so lines left from an earlier test can be discarded by one call.
    out.swap(journal());
    return out;
}

void test_service_window_t::register_classes()
{
    entity_register(&stop_class);
}

}  // namespace zelvo
