/*
 * Forwards the haptic port's calls to SDL and turns SDL's zero-for-success results into bool. The
 * void* handles passed around are the SDL_Haptic pointers that open returned, and sdl_of casts
 * them back. The port itself holds no state, so the caller keeps handles and effect ids and closes
 * what it opened.
 */
#include "drivers/dinputin/dinputin_haptic.h"

#include <SDL.h>

namespace zelvo {

namespace {

SDL_Haptic* sdl_of(void* haptic)
{
    return static_cast<SDL_Haptic*>(haptic);
}

class sdl_haptic_port_t : public dinputin_haptic_port_t {
public:
    // SDL counts subsystem starts, so each successful start needs its own stop.
    bool start() override { return SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0; }
    void stop() override { SDL_QuitSubSystem(SDL_INIT_HAPTIC); }
    const char* error() override { return SDL_GetError(); }

    void* open(SDL_Joystick* joystick, int) override
    {
        // SDL_JoystickIsHaptic returns -1 on an error; comparing with SDL_TRUE treats that as no
        // force device too.
        if (!joystick || SDL_JoystickIsHaptic(joystick) != SDL_TRUE) return nullptr;
        return SDL_HapticOpenFromJoystick(joystick);
    }
    void close(void* haptic) override { SDL_HapticClose(sdl_of(haptic)); }
    unsigned supported(void* haptic) override { return SDL_HapticQuery(sdl_of(haptic)); }
    bool set_gain(void* haptic, int gain) override { return SDL_HapticSetGain(sdl_of(haptic), gain) == 0; }

    int create(void* haptic, const SDL_HapticEffect& effect) override
    {
        // SDL takes a pointer to a non-const effect, so it gets a copy and the caller's effect
        // stays const.
        SDL_HapticEffect copy = effect;
        return SDL_HapticNewEffect(sdl_of(haptic), &copy);
    }
    bool update(void* haptic, int id, const SDL_HapticEffect& effect) override
    {
        SDL_HapticEffect copy = effect;
        return SDL_HapticUpdateEffect(sdl_of(haptic), id, &copy) == 0;
    }
    bool run(void* haptic, int id, uint32_t iterations) override
    {
        return SDL_HapticRunEffect(sdl_of(haptic), id, iterations) == 0;
    }
    bool stop_effect(void* haptic, int id) override { return SDL_HapticStopEffect(sdl_of(haptic), id) == 0; }
    void destroy(void* haptic, int id) override { SDL_HapticDestroyEffect(sdl_of(haptic), id); }
};

}  // namespace

dinputin_haptic_port_t* dinputin_haptic_sdl()
{
    static sdl_haptic_port_t port;
    return &port;
}

}  // namespace zelvo
