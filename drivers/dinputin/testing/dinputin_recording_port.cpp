/*
 * Stands in for the SDL port and notes what the driver asks of it. Effect and close calls are
 * appended to one list of strings, so a test can check their order across devices; gain, starts
 * and stops are kept as plain values instead. Handles given out by open point to device_t objects
 * that stay in the devices list until the port is destroyed.
 */
#include "drivers/dinputin/testing/dinputin_recording_port.h"

namespace zelvo {

dinputin_recording_port_t::dinputin_recording_port_t(unsigned supported, bool startable)
    : supported_bits(supported), is_startable(startable)
{}

dinputin_recording_port_t::~dinputin_recording_port_t()
{
    for (device_t* d : devices) delete d;
}

bool dinputin_recording_port_t::start()
{
    // Counted even when the start is set to fail.
    ++starts;
    return is_startable;
}

void dinputin_recording_port_t::stop()
{
    ++stops;
}

void* dinputin_recording_port_t::open(SDL_Joystick*, int index)
{
    // The joystick is ignored, so a virtual stick gets a force device as well.
    device_t* d = new device_t;
    d->index = index;
    devices.push_back(d);
    return d;
}

void dinputin_recording_port_t::close(void* haptic)
{
    // Only marked as closed: the object stays alive so that a test can still look at it.
    static_cast<device_t*>(haptic)->is_open = false;
    calls.push_back("close " + std::to_string(static_cast<device_t*>(haptic)->index));
}

unsigned dinputin_recording_port_t::supported(void*)
{
    return supported_bits;
}

bool dinputin_recording_port_t::set_gain(void* haptic, int gain)
{
    static_cast<device_t*>(haptic)->gain = gain;
    return true;
}

int dinputin_recording_port_t::create(void*, const SDL_HapticEffect& effect)
{
    // The map's size serves as the next id, starting at 0. This holds because destroy leaves its
    // entry in the map; erasing it could hand out an id still in use.
    const int id = static_cast<int>(effects.size());
    effects[id] = effect;
    calls.push_back("create " + std::to_string(id));
    return id;
}

bool dinputin_recording_port_t::update(void*, int id, const SDL_HapticEffect& effect)
{
    effects[id] = effect;
    calls.push_back("update " + std::to_string(id));
    return true;
}

bool dinputin_recording_port_t::run(void*, int id, uint32_t iterations)
{
    calls.push_back("run " + std::to_string(id) + " " + std::to_string(iterations));
    return true;
}

bool dinputin_recording_port_t::stop_effect(void*, int id)
{
    calls.push_back("stop " + std::to_string(id));
    return true;
}

void dinputin_recording_port_t::destroy(void*, int id)
{
    calls.push_back("destroy " + std::to_string(id));
}

dinputin_recording_port_t::device_t* dinputin_recording_port_t::device_of(int index)
{
    for (device_t* d : devices) {
        // A slot opened again has several entries, so closed ones are passed over.
        if (d->index == index && d->is_open) return d;
    }
    return nullptr;
}

}  // namespace zelvo
