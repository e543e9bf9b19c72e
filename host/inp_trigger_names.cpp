/*
 * Builds the whole table of trigger names at compile time and answers lookups from it. build_names
 * writes the table in layers, from two lists of fixed names and from helpers that compose
 * hexadecimal and numbered ones; a later layer replaces what an earlier one wrote at the same
 * code. Names are arrays that start out as zeros, so a code that no layer touches reads as the
 * empty string.
 */
#include "host/inp_trigger_names.h"

#include <array>

#include "zxshared/host_api/inp_record.h"

namespace zelvo {

namespace {

using name_t = std::array<char, INP_NAME_SIZE>;

// Codes 0 to 84, in order.
constexpr const char* first_keys[] = {
    "reserved", "esc",         "key1",      "key2",      "key3",       "key4",      "key5",    "key6",      "key7",
    "key8",     "key9",        "key0",      "minus",     "equal",      "backspace", "tab",     "q",         "w",
    "e",        "r",           "t",         "y",         "u",          "i",         "o",       "p",         "lbracket",
    "rbracket", "enter",       "lctrl",     "a",         "s",          "d",         "f",       "g",         "h",
    "j",        "k",           "l",         "semicolon", "apostrophe", "grave",     "lshift",  "bslash",    "z",
    "x",        "c",           "v",         "b",         "n",          "m",         "comma",   "period",    "slash",
    "rshift",   "nummultiply", "lalt",      "space",     "caps",       "f1",        "f2",      "f3",        "f4",
    "f5",       "f6",          "f7",        "f8",        "f9",         "f10",       "pause",   "scrollock", "num7",
    "num8",     "num9",        "numminus",  "num4",      "num5",       "num6",      "numplus", "num1",      "num2",
    "num3",     "num0",        "numperiod", "prtscr",
};
// The position in the list is the code, so an entry left out would shift the names after it. This
// catches a changed count, but not two entries swapped.
static_assert(sizeof first_keys / sizeof first_keys[0] == 85);

struct named_code_t {
    unsigned code;
    const char* name;
};

// The named codes from 85 on that no rule below names.
constexpr named_code_t other_names[] = {
    {87, "f11"},       {88, "f12"},        {156, "numenter"},     {157, "rctrl"},
    {181, "numslash"}, {184, "ralt"},      {197, "numlock"},      {199, "home"},
    {200, "uarrow"},   {201, "pgup"},      {203, "larrow"},       {205, "rarrow"},
    {207, "end"},      {208, "darrow"},    {209, "pgdn"},         {210, "ins"},
    {211, "del"},      {218, "win1"},      {219, "win2"},         {220, "win3"},
    {256, "cursorx"},  {257, "cursory"},   {258, "mouseleft"},    {259, "mouseright"},
    {260, "mouseup"},  {261, "mousedown"}, {270, "mousewheelup"}, {271, "mousewheeldown"},
    {293, "js_left"},  {294, "js_right"},  {295, "js_up"},        {296, "js_down"},
    {313, "js2_left"}, {314, "js2_right"}, {315, "js2_up"},       {316, "js2_down"},
};

constexpr name_t copy_name(const char* text)
{
    name_t name = {};
    // Stops one short of the array, so the last byte stays zero and a longer text is cut but still
    // terminated.
    for (unsigned i = 0; text[i] && i + 1 < INP_NAME_SIZE; ++i) name[i] = text[i];
    return name;
}

// The prefix followed by the number in decimal (1 to 99).
constexpr name_t numbered(const char* prefix, unsigned number)
{
    name_t name = copy_name(prefix);
    unsigned at = 0;
    while (name[at]) ++at;
    // For 13, the division gives '1' and the remainder '3', as in "js_b13"; below 10 there is no
    // tens digit.
    if (number >= 10) name[at++] = static_cast<char>('0' + number / 10);
    name[at] = static_cast<char>('0' + number % 10);
    return name;
}

// "x" and the code's two lower-case hexadecimal digits.
constexpr name_t hex_name(unsigned code)
{
    constexpr char digits[] = "0123456789abcdef";
    name_t name = {};
    name[0] = 'x';
    // Code 222 is 0xDE: the upper four bits give 'd' and the lower four 'e', so the name is "xde".
    name[1] = digits[(code >> 4) & 0xF];
    name[2] = digits[code & 0xF];
    return name;
}

// Fills the numbered names of a run of codes: prefix + 1, prefix + 2, ...
constexpr void name_run(std::array<name_t, INP_TRIGGER_COUNT>& table, unsigned first, unsigned count,
                        const char* prefix)
{
    for (unsigned i = 0; i < count; ++i) table[first + i] = numbered(prefix, i + 1);
}

constexpr std::array<name_t, INP_TRIGGER_COUNT> build_names()
{
    std::array<name_t, INP_TRIGGER_COUNT> table = {};
    for (unsigned code = 0; code < 85; ++code) table[code] = copy_name(first_keys[code]);
    // Covers the full range first; the next loop then overwrites the codes that have a key name,
    // such as 87, from "x57" to "f11". In the other order those names would be lost.
    for (unsigned code = 85; code < 256; ++code) table[code] = hex_name(code);
    for (const named_code_t& named : other_names) table[named.code] = copy_name(named.name);
    name_run(table, INP_TRIGGER_MOUSE_BUTTON, INP_MOUSE_BUTTONS, "mouse");
    name_run(table, INP_TRIGGER_JS_BUTTON, INP_JS_BUTTON_TRIGGERS, "js_b");
    name_run(table, INP_TRIGGER_JS2_BUTTON, INP_JS_BUTTON_TRIGGERS, "js2_b");
    name_run(table, INP_TRIGGER_JOYSTICK, INP_MAX_JOYSTICKS, "js");
    return table;
}

constexpr std::array<name_t, INP_TRIGGER_COUNT> trigger_names = build_names();

}  // namespace

// The result is never null and points into the constant table, so it stays valid for the whole run
// and is not the caller's to free.
const char* inp_trigger_name(unsigned code)
{
    return code < INP_TRIGGER_COUNT ? trigger_names[code].data() : "";
}

}  // namespace zelvo
