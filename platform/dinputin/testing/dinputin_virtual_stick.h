// SDL's virtual joysticks, for tests: sticks that the driver finds as it finds real ones
// and whose axes, hat and buttons the test moves. The joystick subsystem must be started
// (the driver's detect starts it).
#pragma once

#include <SDL_joystick.h>

namespace zelvo {

class dinputin_virtual_stick_t {
public:
    // Attaches a stick with that name and numbers of axes, buttons and hats.
    dinputin_virtual_stick_t(const char* name, int axes, int buttons, int hats);
    // Detaches it when still attached.
    ~dinputin_virtual_stick_t();

    bool is_attached() const { return index_ >= 0 && joystick_; }
    void set_axis(int axis, Sint16 value);
    void set_hat(int hat, Uint8 value);
    void set_button(int button, bool is_down);
    // Removes the stick as unplugging it would.
    void detach();
    // Lets SDL report what changed, as the window layer's pump does once a frame.
    static void pump();

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;  // our own handle, to set its values
};

}  // namespace zelvo
