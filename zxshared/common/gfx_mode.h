// A video mode request.
//
// An application asks for its video by the name of a graphics driver, the name of one of
// its devices and a mode: width, height, bits per pixel and refresh rate, in a window or
// in full screen. The mode is written as text "WxHxBxR" (the console variable "r_mode"
// holds it); parse reads that text back, and parts it leaves out keep the defaults
// 640 x 480, 16 bits per pixel at 60 Hz.
#pragma once

namespace zelvo {

struct gfx_mode_t {
    static constexpr unsigned NAME_SIZE = 128;  // characters of a name, terminator included

    // Stores the names (at most NAME_SIZE - 1 characters each; null reads as empty) and the
    // flag, sets the defaults, then takes up to four parts of mode, split at "x" (quotes and
    // backslashes as on a console line, no variable expansion), as width, height, bits per
    // pixel and refresh, each an unsigned number in C notation (decimal, "0" octal, "0x"
    // hex). Further parts are ignored; a null or empty mode keeps every default.
    void parse(const char* driver, const char* device, const char* mode, bool full_screen);
    // Writes "%ux%ux%ux%u" of width, height, bits per pixel and refresh into buffer, cut to
    // size bytes with the terminator; nothing with a null buffer or a size of 0.
    void format_mode(char* buffer, unsigned size) const;

    char driver_name[NAME_SIZE] = {};
    char device_name[NAME_SIZE] = {};
    bool full_screen = false;
    unsigned width = 640;   // pixels
    unsigned height = 480;  // pixels
    unsigned bits_per_pixel = 16;
    unsigned refresh = 60;  // Hz; 0 for the display's default
};

}  // namespace zelvo
