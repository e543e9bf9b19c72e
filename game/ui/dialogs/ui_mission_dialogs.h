// The three conversation windows of the mission items ("/ui/mission/plain.esc",
// "question.esc", "select.esc"), over the mission dialog base.
//
//   - plain ("ui.handler.mission.plain"): the message, then the positive text under it;
//     a press on the continue button (100) or Enter moves on; at the end the positive
//     answer.
//   - question ("ui.handler.mission.question"): the message with yes (100) and no (110),
//     no focused; Left and Right move the choice; the chosen answer's text follows with the
//     continue button (120), then the positive or negative answer. The time-limit and
//     overweight questions show the face "caution".
//   - select ("ui.handler.mission.select"): the message over the mission point's offers
//     (list 210; rows "trailer|city|cargo|$reward|weight mark|fragility mark", each row's
//     data its offer's index); Up and Down press the arrow buttons (220, 230) for 0.1 s and
//     then move the selection; choosing a row or Enter after the message accepts the
//     selected offer (the point's chosen_offer) with the positive answer. An offer whose
//     cargo, trailer data or destination is gone is left out and logged.
// View 310 shows the face by name through its look template.
#pragma once

#include "game/ui/dialogs/ui_mission_dialog.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The factor of the weight mark: the single-precision value nearest 1/6200.
inline constexpr float UI_OFFER_WEIGHT_FACTOR = 0.00016129033f;

class ui_handler_mission_plain_t : public ui_mission_dialog_t {
public:
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;
    bool show_answer() override;
    void finish() override;
    const char* get_class_name() const override { return "ui.handler.mission.plain"; }
};

class ui_handler_mission_question_t : public ui_mission_dialog_t {
public:
    void set_special(bool is_special) override { special_face = is_special; }
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;
    bool show_answer() override;
    void finish() override;
    const char* get_class_name() const override { return "ui.handler.mission.question"; }

    bool special_face = false;
    bool answer_yes = false;
};

class ui_handler_mission_select_t : public ui_mission_dialog_t {
public:
    // The typewriter, then the arrows.
    void handler() override;
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;
    // Accepts the selected offer; false.
    bool show_answer() override;
    const char* get_class_name() const override { return "ui.handler.mission.select"; }

    // The list filled from the record's offers, row 0 selected.
    void fill_offers();

    ui_dialog_arrows_t arrows;
};

// The offer list's row of a cargo: "trailer|city|cargo|$reward|weight|fragility".
void ui_offer_row(string_dyn_t* out, const char* trailer, const char* city, const char* cargo, float reward,
                  float mass, float fragility);

}  // namespace zelvo

#pragma GCC visibility pop
