// The key map of the window layer and the input driver against the front end's trigger
// names: each key's code names that key.
#include <gtest/gtest.h>

#include <SDL_keyboard.h>

#include <string>

#include "host/inp_trigger_names.h"
#include "platform/os/os_keymap.h"

namespace zelvo {
namespace {

// Pairs a physical key with the trigger name expected for it. Different scancodes may share a
// name, as both backslash keys and both print screen keys do, so a name does not lead back to a
// single key.
struct named_key_t {
    SDL_Scancode scancode;
    const char* name;
};

// Every key the map lists, with the trigger name that key has.
const named_key_t named_keys[] = {
    {SDL_SCANCODE_ESCAPE, "esc"},
    {SDL_SCANCODE_1, "key1"},
    {SDL_SCANCODE_2, "key2"},
    {SDL_SCANCODE_3, "key3"},
    {SDL_SCANCODE_4, "key4"},
    {SDL_SCANCODE_5, "key5"},
    {SDL_SCANCODE_6, "key6"},
    {SDL_SCANCODE_7, "key7"},
    {SDL_SCANCODE_8, "key8"},
    {SDL_SCANCODE_9, "key9"},
    {SDL_SCANCODE_0, "key0"},
    {SDL_SCANCODE_MINUS, "minus"},
    {SDL_SCANCODE_EQUALS, "equal"},
    {SDL_SCANCODE_BACKSPACE, "backspace"},
    {SDL_SCANCODE_TAB, "tab"},
    {SDL_SCANCODE_Q, "q"},
    {SDL_SCANCODE_W, "w"},
    {SDL_SCANCODE_E, "e"},
    {SDL_SCANCODE_R, "r"},
    {SDL_SCANCODE_T, "t"},
    {SDL_SCANCODE_Y, "y"},
    {SDL_SCANCODE_U, "u"},
    {SDL_SCANCODE_I, "i"},
    {SDL_SCANCODE_O, "o"},
    {SDL_SCANCODE_P, "p"},
    {SDL_SCANCODE_LEFTBRACKET, "lbracket"},
    {SDL_SCANCODE_RIGHTBRACKET, "rbracket"},
    {SDL_SCANCODE_RETURN, "enter"},
    {SDL_SCANCODE_LCTRL, "lctrl"},
    {SDL_SCANCODE_A, "a"},
    {SDL_SCANCODE_S, "s"},
    {SDL_SCANCODE_D, "d"},
    {SDL_SCANCODE_F, "f"},
    {SDL_SCANCODE_G, "g"},
    {SDL_SCANCODE_H, "h"},
    {SDL_SCANCODE_J, "j"},
    {SDL_SCANCODE_K, "k"},
    {SDL_SCANCODE_L, "l"},
    {SDL_SCANCODE_SEMICOLON, "semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "apostrophe"},
    {SDL_SCANCODE_GRAVE, "grave"},
    {SDL_SCANCODE_LSHIFT, "lshift"},
    {SDL_SCANCODE_BACKSLASH, "bslash"},
    {SDL_SCANCODE_NONUSHASH, "bslash"},
    {SDL_SCANCODE_Z, "z"},
    {SDL_SCANCODE_X, "x"},
    {SDL_SCANCODE_C, "c"},
    {SDL_SCANCODE_V, "v"},
    {SDL_SCANCODE_B, "b"},
    {SDL_SCANCODE_N, "n"},
    {SDL_SCANCODE_M, "m"},
    {SDL_SCANCODE_COMMA, "comma"},
    {SDL_SCANCODE_PERIOD, "period"},
    {SDL_SCANCODE_SLASH, "slash"},
    {SDL_SCANCODE_RSHIFT, "rshift"},
    {SDL_SCANCODE_KP_MULTIPLY, "nummultiply"},
    {SDL_SCANCODE_LALT, "lalt"},
    {SDL_SCANCODE_SPACE, "space"},
    {SDL_SCANCODE_CAPSLOCK, "caps"},
    {SDL_SCANCODE_F1, "f1"},
    {SDL_SCANCODE_F2, "f2"},
    {SDL_SCANCODE_F3, "f3"},
    {SDL_SCANCODE_F4, "f4"},
    {SDL_SCANCODE_F5, "f5"},
    {SDL_SCANCODE_F6, "f6"},
    {SDL_SCANCODE_F7, "f7"},
    {SDL_SCANCODE_F8, "f8"},
    {SDL_SCANCODE_F9, "f9"},
    {SDL_SCANCODE_F10, "f10"},
    {SDL_SCANCODE_PAUSE, "pause"},
    {SDL_SCANCODE_SCROLLLOCK, "scrollock"},
    {SDL_SCANCODE_KP_7, "num7"},
    {SDL_SCANCODE_KP_8, "num8"},
    {SDL_SCANCODE_KP_9, "num9"},
    {SDL_SCANCODE_KP_MINUS, "numminus"},
    {SDL_SCANCODE_KP_4, "num4"},
    {SDL_SCANCODE_KP_5, "num5"},
    {SDL_SCANCODE_KP_6, "num6"},
    {SDL_SCANCODE_KP_PLUS, "numplus"},
    {SDL_SCANCODE_KP_1, "num1"},
    {SDL_SCANCODE_KP_2, "num2"},
    {SDL_SCANCODE_KP_3, "num3"},
    {SDL_SCANCODE_KP_0, "num0"},
    {SDL_SCANCODE_KP_PERIOD, "numperiod"},
    {SDL_SCANCODE_PRINTSCREEN, "prtscr"},
    {SDL_SCANCODE_SYSREQ, "prtscr"},
    {SDL_SCANCODE_NONUSBACKSLASH, "x56"},  // the key has no name of its own
    {SDL_SCANCODE_F11, "f11"},
    {SDL_SCANCODE_F12, "f12"},
    {SDL_SCANCODE_KP_ENTER, "numenter"},
    {SDL_SCANCODE_RCTRL, "rctrl"},
    {SDL_SCANCODE_KP_DIVIDE, "numslash"},
    {SDL_SCANCODE_RALT, "ralt"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "numlock"},
    {SDL_SCANCODE_HOME, "home"},
    {SDL_SCANCODE_UP, "uarrow"},
    {SDL_SCANCODE_PAGEUP, "pgup"},
    {SDL_SCANCODE_LEFT, "larrow"},
    {SDL_SCANCODE_RIGHT, "rarrow"},
    {SDL_SCANCODE_END, "end"},
    {SDL_SCANCODE_DOWN, "darrow"},
    {SDL_SCANCODE_PAGEDOWN, "pgdn"},
    {SDL_SCANCODE_INSERT, "ins"},
    {SDL_SCANCODE_DELETE, "del"},
    {SDL_SCANCODE_LGUI, "win1"},
    {SDL_SCANCODE_RGUI, "win2"},
    {SDL_SCANCODE_APPLICATION, "win3"},
};

// Checks the table and the map against each other in both directions. The first loop finds wrong
// codes and names, the second finds map entries the table lacks, so a key added to the map also
// needs a row in named_keys.
TEST(inp_keymap, every_mapped_key_has_the_trigger_name_of_that_key)
{
    for (const named_key_t& key : named_keys) {
        // Adds SDL's name of the key to a failure message, since the row's position in the loop
        // would not show which key is wrong.
        SCOPED_TRACE(SDL_GetScancodeName(key.scancode));
        // The code is the link between the two sides: the key map turns a scancode into it, and
        // the front end turns it into a name. A change to either side alone shows up as a wrong
        // name here.
        const uint8_t code = os_keymap_code(key.scancode);
        // 0 means that the map has no code for the key. The test stops there, because looking up a
        // name for 0 would say nothing about this key.
        ASSERT_NE(code, 0);
        EXPECT_STREQ(inp_trigger_name(code), key.name);
    }
    // The table above covers the whole map.
    for (const os_keymap_entry_t& entry : os_keymap) {
        // Starts anew for each map entry, so a match found for one entry cannot hide that the next
        // one is missing.
        bool is_named = false;
        // The result is gathered with "or", so a match stays true while the loop runs on over the
        // remaining rows.
        for (const named_key_t& key : named_keys) is_named = is_named || key.scancode == entry.scancode;
        EXPECT_TRUE(is_named) << SDL_GetScancodeName(entry.scancode);
    }
}

// The counterpart of the test above: a key without an entry must give 0 and not the code of some
// other key, which would press the wrong trigger.
TEST(inp_keymap, keys_outside_the_map_give_no_code)
{
    // The selection takes in the unknown scancode, function keys past F12, media keys, a keypad
    // key and an international key, so that neighbours of mapped keys are covered too.
    const SDL_Scancode unmapped[] = {SDL_SCANCODE_UNKNOWN,       SDL_SCANCODE_F13,       SDL_SCANCODE_F24,
                                     SDL_SCANCODE_MUTE,          SDL_SCANCODE_AUDIONEXT, SDL_SCANCODE_KP_EQUALS,
                                     SDL_SCANCODE_INTERNATIONAL1};
    for (SDL_Scancode scancode : unmapped) EXPECT_EQ(os_keymap_code(scancode), 0) << SDL_GetScancodeName(scancode);
}

}  // namespace
}  // namespace zelvo
