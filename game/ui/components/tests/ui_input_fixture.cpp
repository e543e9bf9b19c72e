/*
 * Records what an input line reports and can veto its proposed edits. The handler and the
 * fixture's tests share two globals: the list the handler appends to, and the switch it reads on
 * each proposal. The two registrations make the classes available to scripts once the fixture's
 * SetUp has registered them.
 */
#include "game/ui/components/tests/ui_input_fixture.h"

namespace zelvo {

namespace {

class edits_handler_t : public ui_handler_t {
public:
    bool handle(ui_view_t*, ui_action_type type, ui_act_param_t* param) override
    {
        if (type != UI_ACTION_ACTIVATED && type != UI_ACTION_TEXT_CHANGING && type != UI_ACTION_TEXT_CHANGED)
            return false;
        edit_action_t seen = {type, "", false};
        if (type != UI_ACTION_ACTIVATED && param) {
            ui_inputline_param_t* edit = reinterpret_cast<ui_inputline_param_t*>(param);
            seen.text = edit->edit.text ? edit->edit.text : "(null)";
            seen.accept = edit->edit.accept != 0;
            if (type == UI_ACTION_TEXT_CHANGING && refuse_edits) edit->edit.accept = 0;
        }
        edit_actions.push_back(seen);
        // Claims just the proposals; activations and finished changes are noted but reported as
        // not handled.
        return type == UI_ACTION_TEXT_CHANGING;
    }
};

}  // namespace

std::vector<edit_action_t> edit_actions;
bool refuse_edits = false;
const entity_reg_t inputline_class = game_entity_reg_of<ui_comp_inputline_t>("test.comp.inputline");
const entity_reg_t edits_handler_class = game_entity_reg_of<edits_handler_t>("test.handler.edits");

}  // namespace zelvo
