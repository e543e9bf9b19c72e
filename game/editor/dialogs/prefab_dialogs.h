// The prefab's two property dialogs, both titled "Prefab Edge Properties".
//
// The quick form (template 103) chooses the prefab model, its origin exit and its Y and Z
// rotations; it shows the model's looks but never stores the look. Choosing another model
// refills the looks (entry 0 selected) and the origins, one per exit of the chosen
// prefab's definition; an origin at or past the exit count is shown as the last exit.
//
// The full form (template 101) keeps the model (shown, disabled) and edits the look, the
// rotations, the flags, the distance type and, for each exit that has a terrain side (its
// record's edge point count is not zero), the terrain beyond it: quad count, profile
// coefficient, terrain material, terrain profile and vegetation, and the traffic light
// type of the exits 0 to 3. The exit shown is current_node, chosen with "Node #"; without
// an exit with a terrain side the terrain controls are disabled. The terrain controls and
// the light types write into the prefab at once, so that they also hold when the dialog is
// cancelled; the run records whether they changed anything.
#pragma once

#include <cstdint>

#include "game/editor/dialogs/editor_dialog.h"
#include "game/world/prefabs/prefab_item.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class prefab_quick_dialog_t : public editor_dialog_t {
public:
    explicit prefab_quick_dialog_t(prefab_item_u* prefab) : target(prefab) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_store() override;
    void on_select_change(int id) override;

    prefab_item_u* target;

private:
    // The looks and the origins of the prefab chosen in the model list.
    void fill_model(uint32_t look);
};

// The value of current_node while no exit has a terrain side.
inline constexpr uint32_t PREFAB_DIALOG_NO_NODE = UINT32_MAX;

class prefab_edge_dialog_t : public editor_dialog_t {
public:
    explicit prefab_edge_dialog_t(prefab_item_u* prefab) : target(prefab) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_store() override;
    void on_select_change(int id) override;
    void on_edit_change(int id) override;

    uint32_t current_node = PREFAB_DIALOG_NO_NODE;
    prefab_item_u* target;

private:
    // The terrain controls from current_node's values.
    void show_node();
    // After a change written at once: records whether the prefab differs from the start.
    void note_change();

    uint32_t terrain_[PREFAB_SLOTS] = {};
    int16_t terrain_material_[PREFAB_SLOTS] = {};
    float profile_coef_[PREFAB_SLOTS] = {};
    int16_t vegetation_[PREFAB_SLOTS] = {};
    uint16_t light_types_ = 0;
};

// The exit count of the world data's prefab, and each exit's edge point count into
// edge_points (PREFAB_SLOTS of them); 0 when the prefab or its descriptor cannot be read.
uint32_t prefab_dialog_exits(uint32_t prefab, uint32_t* edge_points);

}  // namespace zelvo

#pragma GCC visibility pop
