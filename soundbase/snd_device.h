// The base of every sound device.
//
// A sound device is a hardware device of kind 2 (zxshared/hw/hw_device.h) that the host's
// sound front end selects by name and drives every frame: it hands the listener, asks for a
// voice per sound (create_context), starts, updates, stops and releases it, and ends the
// frame with commit. The base keeps three lists the derived device fills: every sound with
// a voice (context_list), every started sound (playing_list) and every started streamed
// sound (stream_list). While active, its handler refills the streams and prunes the sounds
// that have finished, so that the host's next update stops and releases them.
//
// Virtual slots, in order: 0 destructor, 1 detect, 2 init, 3 shutdown, 4 suspend, 5 revive,
// 6 handler, 7 restart, 8 get_system_name, 9 get_hardware_name, 10 create_context,
// 11 release_context, 12 play, 13 stop, 14 is_playing, 15 set_listener, 16 set_option,
// 17 get_option, 18 update_stream, 19 update_attributes, 20 commit, 21 update_streams,
// 22 prune_playing_list, 23 snd_dev_info, 24 notify, 25 release_item.
#pragma once

#include "soundbase/snd_listener.h"
#include "soundbase/snd_sound_list.h"
#include "zxcore/strings/string.h"
#include "zxshared/hw/hw_device.h"

namespace zelvo {

class c_item_t;
class sound_u;

class snd_device_t : public hw_device_t {
public:
    // Kind 2, shut down.
    snd_device_t();
    ~snd_device_t() override;

    // true; a derived device sets the state to active when it has started.
    bool init() override;
    // Warns "[snd] %u contexts left at shutdown" when voices are still held; shut down.
    void shutdown() override;
    // Each active frame: update_streams, then prune_playing_list.
    void handler() override;

    // shutdown, then init; init's answer.
    virtual bool restart();
    // The names shown by snd_dev_info; the base has none ("").
    virtual const string& get_system_name();
    virtual const string& get_hardware_name();
    // A voice for the sound; the base has none (false).
    virtual bool create_context(sound_u* sound);
    virtual void release_context(sound_u* sound);
    // Starts the voice; the base cannot (false).
    virtual bool play(sound_u* sound);
    // Stops the voice; the answer is not meaningful (the base answers false).
    virtual bool stop(sound_u* sound);
    // Whether the voice still sounds; the base: false.
    virtual bool is_playing(sound_u* sound);
    virtual void set_listener(const snd_listener_t* listener);
    // A device option; the base accepts every one (true) and reads each as 0.
    virtual bool set_option(unsigned option, unsigned value);
    virtual unsigned get_option(unsigned option);
    // Refills a streamed sound's voice; the base: false.
    virtual bool update_stream(sound_u* sound);
    // Takes the sound's changed attributes; the base does nothing.
    virtual void update_attributes(sound_u* sound);
    // Ends the frame's sound update; the base: true.
    virtual bool commit();
    // update_stream for every sound of the stream list, in order.
    virtual void update_streams();
    // Every playing sound whose is_playing answers false leaves the playing and stream
    // lists and loses its play request.
    virtual void prune_playing_list();
    // Logs the name, both descriptions and the list counts.
    virtual void snd_dev_info();
    // A notification of the device's contract; the base does nothing.
    virtual void notify(void* argument);
    // Forgets the device's copy held in the resource item; the base clears C_ITEM_HW_VALID.
    virtual void release_item(c_item_t* item);

    snd_sound_list_t context_list;
    snd_sound_list_t playing_list;
    snd_sound_list_t stream_list;
};

}  // namespace zelvo
