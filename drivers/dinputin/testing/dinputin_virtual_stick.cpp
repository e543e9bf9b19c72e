/*
 * Attaches a virtual stick to SDL and opens a handle through which the setters move it. If the
 * subsystem, the attaching or the opening fails, the handle stays null and the setters and detach
 * do nothing; is_attached tells the test. Values set on the stick take effect when SDL next
 * updates its joysticks, for example through pump.
 */
#include "drivers/dinputin/testing/dinputin_virtual_stick.h"

#include <SDL.h>

namespace zelvo {

dinputin_virtual_stick_t::dinputin_virtual_stick_t(const char* name, int axes, int buttons, int hats)
{
    is_started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    if (!is_started_) return;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    // SDL refuses a description whose version it does not know.
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_WHEEL;
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.name = name;
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
}

dinputin_virtual_stick_t::~dinputin_virtual_stick_t()
{
    // Detaching needs the subsystem, so it comes before the quit.
    detach();
    if (is_started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void dinputin_virtual_stick_t::set_axis(int axis, Sint16 value)
{
    if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, axis, value);
}

void dinputin_virtual_stick_t::set_hat(int hat, Uint8 value)
{
    if (joystick_) SDL_JoystickSetVirtualHat(joystick_, hat, value);
}

void dinputin_virtual_stick_t::set_button(int button, bool is_down)
{
    if (joystick_) SDL_JoystickSetVirtualButton(joystick_, button, is_down ? 1 : 0);
}

void dinputin_virtual_stick_t::detach()
{
    if (!joystick_) return;
    // The index of a stick changes when one before it goes; the instance finds it.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    // The instance id had to be read first, as the handle is invalid once closed. Closing alone
    // does not remove the stick; the loop below detaches it.
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    index_ = -1;
}

void dinputin_virtual_stick_t::pump()
{
    SDL_PumpEvents();
}

}  // namespace zelvo
