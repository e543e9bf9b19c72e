// The property dialogs of the point items: service points ("Misc Item Properties"),
// mission points, cities, areas without weather, movers and quest points.
//
// The lists of cities, companies and quests show the definitions' names translated; the
// entry chosen is stored as the item's reference when one is selected. The mover's and the
// quest point's node buttons ("Append node", "Remove last node") change the item at once,
// as does the quest point's quest choice, so they hold also when the dialog is cancelled;
// the run records whether they changed anything.
#pragma once

#include <vector>

#include "game/editor/dialogs/editor_dialog.h"

namespace zelvo {
class unit_base_t;
}  // namespace zelvo

#pragma GCC visibility push(hidden)

namespace zelvo {

class city_item_u;
class mission_point_item_u;
class mover_item_u;
class no_weather_item_u;
class node_item_u;
class quest_point_item_u;
class services_item_u;

// What the node buttons change at once: the nodes, their places (a node removed and one
// appended can reuse the same memory) and, for a mover, its segment lengths.
struct point_nodes_state_t {
    std::vector<node_item_u*> nodes;
    std::vector<float> values;

    bool operator==(const point_nodes_state_t&) const = default;
};

// The service kind: "Gas station" 0 to "Photo point" 7.
class misc_item_dialog_t : public editor_dialog_t {
public:
    explicit misc_item_dialog_t(services_item_u* point) : target(point) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_store() override;

    services_item_u* target;
};

// The company of the point.
class mission_point_dialog_t : public editor_dialog_t {
public:
    explicit mission_point_dialog_t(mission_point_item_u* point) : target(point) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_store() override;

    mission_point_item_u* target;
};

// The city, the width and the height (the extent along z).
class city_item_dialog_t : public editor_dialog_t {
public:
    explicit city_item_dialog_t(city_item_u* city) : target(city) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_store() override;

    city_item_u* target;
};

// The width and the depth.
class no_weather_dialog_t : public editor_dialog_t {
public:
    explicit no_weather_dialog_t(no_weather_item_u* area) : target(area) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_store() override;

    no_weather_item_u* target;
};

// The mover model, speed, delay at the ends, the five flags, the distance type and the
// node buttons.
class mover_dialog_t : public editor_dialog_t {
public:
    explicit mover_dialog_t(mover_item_u* mover) : target(mover) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_store() override;
    void on_button_a(int id) override;

    mover_item_u* target;

private:
    point_nodes_state_t nodes_;  // the mover's nodes when the dialog opened
};

// The quest (chosen at once) and the node buttons; nothing is stored on OK.
class quest_dialog_t : public editor_dialog_t {
public:
    explicit quest_dialog_t(quest_point_item_u* point) : target(point) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_select_change(int id) override;
    void on_button_a(int id) override;

    quest_point_item_u* target;

private:
    void note_change();

    point_nodes_state_t nodes_;           // the point's nodes when the dialog opened
    const unit_base_t* quest_ = nullptr;  // its quest then
};

}  // namespace zelvo

#pragma GCC visibility pop
