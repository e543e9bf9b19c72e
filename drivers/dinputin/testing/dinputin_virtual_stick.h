// SDL's virtual joysticks, for tests: sticks that the driver finds as it finds real ones
// and whose axes, hat and buttons the test moves. Each stick holds SDL's joystick
// subsystem started while it lives, so that it can be detached whoever stops first.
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
    bool is_started_ = false;
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;  // our own handle, to set its values
};

}  // namespace zelvo
