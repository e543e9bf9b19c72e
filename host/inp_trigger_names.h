// The fixed names of the input front end's triggers.
//
// Keys are named after what their scan codes stand for ("esc", "key1", "lbracket",
// "numenter", "uarrow", "win1"); scan codes without a key name are "x" and their two
// hexadecimal digits ("x55"). Beyond the keyboard: "cursorx", "cursory", the mouse's
// "mouseleft" to "mousedown", "mouse1" to "mouse8", "mousewheelup", "mousewheeldown", the
// joysticks' "js_b1" to "js_b13", "js_left" to "js_down", "js2_b1" to "js2_down", and
// "js1" to "js10". Unused codes have the empty name.
#pragma once

namespace zelvo {

// The name of the trigger code; "" for an unused code or one above 332.
const char* inp_trigger_name(unsigned code);

}  // namespace zelvo
