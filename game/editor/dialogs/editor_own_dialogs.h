// The editor's own dialogs, opened by number through run_editor_dialog (editor_prompts.h):
// "Select Stamp" (the stamp template and shader of the stamp tool, written at once),
// "Find" (moves the camera to an item, a node or a city) and "Editor Settings" (the hour,
// the sky type and its fog, the colours and the sun and fog files). The signs dialog
// (signs_dialog.h) is the fourth.
#pragma once

#include <cstdint>

#include "game/editor/dialogs/editor_dialog.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

class edit_ctrl_u;

// Given the pair (stamp template index, stamp shader index); each choice writes its value.
class select_stamp_dialog_t : public editor_dialog_t {
public:
    explicit select_stamp_dialog_t(uint32_t* pair) : choice(pair) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_select_change(int id) override;

    uint32_t* choice;
};

// A confirmed city moves the camera at once; "Find" reads the item index, then the node
// index, each a signed number, and moves the camera to each that names one.
class find_dialog_t : public editor_dialog_t {
public:
    explicit find_dialog_t(edit_ctrl_u* editor) : edit(editor) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_select_end(int id) override;
    void on_store() override;

    edit_ctrl_u* edit;
};

// The hour, the sky type and the colours act at once; "Show map" and the fog density wait
// for "Close", which also switches the fog off. A colour chosen in the picker is stored
// with alpha 0xFF; a cancelled picker changes nothing.
class editor_settings_dialog_t : public editor_dialog_t {
public:
    explicit editor_settings_dialog_t(edit_ctrl_u* editor) : edit(editor) {}

    uint32_t get_template_id() override;
    void on_init_dialog() override;
    void on_select_end(int id) override;
    void on_button_a(int id) override;
    void on_store() override;

    edit_ctrl_u* edit;

private:
    // The sky type chosen in the box, else the environment's.
    uint32_t chosen_sky_type();
};

// Binds the four editor dialogs to their numbers (the templates registered when one is made).
void editor_dialogs_bind();

}  // namespace zelvo

#pragma GCC visibility pop
