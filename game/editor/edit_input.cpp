/*
 * Answers the editor's reads of impulses, keys and the pointer from the host's function table.
 * Every entry is tested before its call, so a missing one reads as no input. A source handed to
 * edit_input_set takes the host's place until null is set.
 */
#include "game/editor/edit_input.h"

#include "game/engine_api.h"
#include "zxshared/host_api/inp_record.h"

namespace zelvo {

namespace {

edit_input_t host_input;
edit_input_t* source = nullptr;

}  // namespace

float edit_input_t::impulse_value(int impulse)
{
    return engine_api_table.inp_impulse_value ? engine_api_table.inp_impulse_value(impulse) : 0.0f;
}

bool edit_input_t::impulse_pressed(int impulse)
{
    return engine_api_table.inp_impulse_is_activated && engine_api_table.inp_impulse_is_activated(impulse);
}

bool edit_input_t::key_down(uint32_t code)
{
    if (!engine_api_table._inp_get_trigger_code) return false;
    const inp_trigger_t* trigger = engine_api_table._inp_get_trigger_code(code);
    return trigger && trigger->is_down;
}

void edit_input_t::cursor(float* x, float* y)
{
    float up = 0.0f;
    *x = 0.0f;
    // The host's y points up and the editor's down, hence the sign change here and in set_cursor.
    if (engine_api_table.inp_cursor_info) engine_api_table.inp_cursor_info(x, &up);
    *y = -up;
}

void edit_input_t::set_cursor(float x, float y)
{
    if (engine_api_table.inp_cursor_info_set) engine_api_table.inp_cursor_info_set(x, -y);
}

edit_input_t& edit_input()
{
    return source ? *source : host_input;
}

void edit_input_set(edit_input_t* input)
{
    source = input;
}

}  // namespace zelvo
