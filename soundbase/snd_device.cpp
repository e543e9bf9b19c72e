/*
 * Supplies the frame upkeep that sound devices share and neutral answers for the voice operations
 * a derived device overrides. The handler first refills the listed streams, then drops finished
 * sounds, reaching the derived code through the virtual update_stream and is_playing. The three
 * lists are read here but filled elsewhere, and pruning leaves context_list alone, so a finished
 * sound keeps its voice until that is released.
 */
#include "soundbase/snd_device.h"

#include "soundbase/sound_unit.h"
#include "zxcore/log/message.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

// The name getters return a reference, so the empty name has to outlive the call.
const string no_name{""};

}  // namespace

snd_device_t::snd_device_t()
{
    kind = KIND_SOUND;
    state = STATE_SHUT_DOWN;
}

snd_device_t::~snd_device_t() = default;

bool snd_device_t::init()
{
    return true;
}

void snd_device_t::shutdown()
{
    // Only reports: the lists keep their entries.
    if (context_list.count() != 0)
        warning("[snd] %u contexts left at shutdown", static_cast<unsigned>(context_list.count()));
    state = STATE_SHUT_DOWN;
}

void snd_device_t::handler()
{
    // The refill comes first, so is_playing is asked about voices that already had their data for
    // this frame.
    update_streams();
    prune_playing_list();
}

bool snd_device_t::restart()
{
    shutdown();
    return init();
}

const string& snd_device_t::get_system_name()
{
    return no_name;
}

const string& snd_device_t::get_hardware_name()
{
    return no_name;
}

bool snd_device_t::create_context(sound_u*)
{
    return false;
}

void snd_device_t::release_context(sound_u*)
{}

bool snd_device_t::play(sound_u*)
{
    return false;
}

bool snd_device_t::stop(sound_u*)
{
    return false;
}

bool snd_device_t::is_playing(sound_u*)
{
    return false;
}

void snd_device_t::set_listener(const snd_listener_t*)
{}

bool snd_device_t::set_option(unsigned, unsigned)
{
    return true;
}

unsigned snd_device_t::get_option(unsigned)
{
    return 0;
}

bool snd_device_t::update_stream(sound_u*)
{
    return false;
}

void snd_device_t::update_attributes(sound_u*)
{}

bool snd_device_t::commit()
{
    return true;
}

void snd_device_t::update_streams()
{
    stream_list.for_each([this](sound_u* sound) { update_stream(sound); });
}

void snd_device_t::prune_playing_list()
{
    // Removing inside the walk is allowed because for_each iterates over a snapshot of the list.
    playing_list.for_each([this](sound_u* sound) {
        if (is_playing(sound)) return;
        playing_list.remove(sound);
        // For a sound that is not streamed this finds nothing and changes nothing.
        stream_list.remove(sound);
        sound->state &= ~uint32_t(SOUND_REQUESTED);
    });
}

void snd_device_t::snd_dev_info()
{
    // The name may be null, which must not reach %s.
    message("[snd] device %s, system \"%s\", hardware \"%s\"", name ? name : "", get_system_name().c_str(),
            get_hardware_name().c_str());
    message("[snd] contexts %u, playing %u, streams %u", static_cast<unsigned>(context_list.count()),
            static_cast<unsigned>(playing_list.count()), static_cast<unsigned>(stream_list.count()));
}

void snd_device_t::notify(void*)
{}

void snd_device_t::release_item(c_item_t* item)
{
    if (item) item->flags &= ~uint32_t(C_ITEM_HW_VALID);
}

}  // namespace zelvo
