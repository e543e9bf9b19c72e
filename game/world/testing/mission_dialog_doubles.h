// Stand-ins for the mission dialogs: recording entity classes "test.handler.mission.plain",
// ".question" and ".select", for the windows that a test's own "/ui/mission/plain.esc",
// "question.esc" and "select.esc" describe with them. Each handler notes what the mission
// item gave it and its window's life in one module-wide journal, and clears the item's
// in_chat when its window is hidden, as the real dialogs do.
#pragma once

#include <string>
#include <vector>

#include "game/world/points/mission_dialog_link.h"
#include "zxshared/ui/ui_handler.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

class test_mission_dialog_t : public ui_handler_t, public mission_dialog_link_t {
public:
    ~test_mission_dialog_t() override;
    void set_data(mission_item_u* item) override;
    void set_special(bool is_special) override;
    void on_wshow() override;
    void on_whide() override;

    // The lines noted by every handler since the last take ("plain data", "question
    // special 1", "plain shown", "plain hidden", "plain gone"), emptied.
    static std::vector<std::string> take_journal();
    // Registers the three classes (once a program).
    static void register_classes();

    mission_item_u* item = nullptr;
    bool is_special = false;

protected:
    explicit test_mission_dialog_t(const char* kind) : kind_(kind) {}

private:
    std::string note(const char* what) const { return std::string(kind_) + " " + what; }

    const char* kind_;
};

}  // namespace zelvo

#pragma GCC visibility pop
