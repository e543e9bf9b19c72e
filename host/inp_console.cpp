// The input front end's start-up, its variables and the command imp_alias.
#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "host/inp_bindings.h"
#include "host/inp_frontend.h"
#include "host/inp_state.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// Base 0 takes the notation from the prefix: "0x10" gives 16 and "010" gives 8. Null or a text
// without a number gives 0.
long read_number(const char* text)
{
    return std::strtol(text ? text : "", nullptr, 0);
}

bool on_filter(cvar_t*, const char* text)
{
    inp_state_t& s = inp_state();
    s.is_filtered = read_number(text) != 0;
    // Both values start again from zero, so nothing from before the change carries over.
    s.filter_dx = 0.0f;
    s.filter_dy = 0.0f;
    return true;
}

bool on_sensitivity(cvar_t*, const char* text)
{
    // A null text or one without a number gives a sensitivity of 0.
    inp_state().sensitivity = std::strtof(text ? text : "", nullptr);
    return true;
}

bool on_invert(cvar_t*, const char* text)
{
    inp_state().is_inverted = read_number(text) != 0;
    return true;
}

// Nothing in the state depends on this callback; it only answers true.
bool on_dead_zone(cvar_t*, const char*)
{
    return true;
}

// A joystick setting selects its joystick at once, beside the other setting's.
bool on_joystick(const char* text, bool is_first)
{
    // Held while the variables register and while select_joysticks corrects them; each of those
    // would otherwise switch joysticks with a half-checked pair.
    if (inp_state().are_joystick_settings_held) return true;
    const int index = static_cast<int>(read_number(text));
    const cvar_t& other = is_first ? inp_variables().joystick2 : inp_variables().joystick1;
    // The changed setting comes from the new text, the other from its variable: setting
    // i_joystick2 to "1" while i_joystick1 is 0 gives the pair 0 and 1.
    const int first = is_first ? index : other.get_int();
    const int second = is_first ? other.get_int() : index;
    inp_joy_switch(inp_joystick_code(first), inp_joystick_code(second));
    return true;
}

bool on_joystick1(cvar_t*, const char* text)
{
    return on_joystick(text, true);
}

bool on_joystick2(cvar_t*, const char* text)
{
    return on_joystick(text, false);
}

// Reads the settings that the change callbacks keep in the state.
void read_settings()
{
    inp_state_t& s = inp_state();
    const inp_variables_t& v = inp_variables();
    s.is_filtered = v.filter.get_int() != 0;
    s.sensitivity = v.sensitivity.get_float();
    s.is_inverted = v.invert.get_int() != 0;
}

// The impulse a number names: 0 to 254, written in decimal; null otherwise.
inp_impulse_t* impulse_of(const char* text)
{
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // The number must fill the whole text: "12" passes, while "", "12x" and "0x10" (which stops at
    // the x) do not. The range is checked before the cast, so a negative number cannot wrap
    // around.
    if (end == text || *end != '\0' || number < 0 || number >= static_cast<long>(INP_IMPULSE_COUNT)) return nullptr;
    return _inp_get_impulse_code(static_cast<unsigned>(number));
}

int imp_alias_handler(cmd_call_t* call)
{
    if (call->args.count < 3) {
        error("imp_alias: Bad args. Usage: imp_alias number name");
        return CMD_DONE;
    }
    inp_impulse_t* impulse = impulse_of(call->args[1].c_str());
    if (!impulse) {
        error("imp_alias: Unknown impulse");
        return CMD_DONE;
    }
    // Cut to the name size first, so the comparison below already sees the shortened name.
    char name[INP_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s", call->args[2].c_str());
    // Only a warning: the rename goes ahead. A change of case alone, or a first name, passes
    // silently.
    if (impulse->name[0] && strcasecmp(impulse->name, name) != 0)
        warning("imp_alias: Detected an attempt to rename impulse '%s' to '%s'", impulse->name, name);
    _inp_name_impulse(impulse, name);
    return CMD_DONE;
}

cmd_record_t imp_alias_record = {"imp_alias", imp_alias_handler};

}  // namespace

inp_variables_t& inp_variables()
{
    // The entries fill inp_variables_t by position, so a new variable has to take the same place
    // here as in that type.
    static inp_variables_t variables = {
        {"m_filter", "0", cvar_t::TYPE_INT, on_filter, true, false},
        {"m_sensitivity", "0.33", cvar_t::TYPE_FLOAT, on_sensitivity, true, false},
        {"m_invert", "0", cvar_t::TYPE_INT, on_invert, true, false},
        {"i_device", "dinputin", cvar_t::TYPE_STRING, nullptr, true, false},
        {"i_deadzone", "0.0", cvar_t::TYPE_FLOAT, on_dead_zone, true, false},
        {"i_joystick1", "-1", cvar_t::TYPE_INT, on_joystick1, true, false},
        {"i_joystick2", "-1", cvar_t::TYPE_INT, on_joystick2, true, false},
        {"i_feedback", "1", cvar_t::TYPE_INT, nullptr, true, false},
        {"i_force_gain", "1.0", cvar_t::TYPE_FLOAT, nullptr, true, false},
    };
    return variables;
}

void inp_register()
{
    inp_variables_t& v = inp_variables();
    cvar_t* const variables[] = {&v.filter,    &v.sensitivity, &v.invert,   &v.device,    &v.dead_zone,
                                 &v.joystick1, &v.joystick2,   &v.feedback, &v.force_gain};
    // Joysticks are selected once a device is chosen, not while the settings register.
    inp_state().are_joystick_settings_held = true;
    for (cvar_t* variable : variables) _cvar_register_variable(variable, false);
    _cmd_register_command(&imp_alias_record, CMD_NO_QUEUE);
    inp_register_binding_commands();
    inp_state_clear();
    // Read after the clear, so the state ends up with the values of the variables whatever the
    // clear resets.
    read_settings();
    // Bound last, so window messages reach the front end only once its settings are in place.
    inp_bind_window_seam(true);
}

void inp_unregister()
{
    // Unbound before the command texts are freed, so no window message comes in through the seam
    // afterwards.
    inp_bind_window_seam(false);
    inp_free_commands();
}

}  // namespace zelvo
