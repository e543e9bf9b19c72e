// Sound resources: ".ogg" files, read with libvorbisfile.
//
// The item's data is the file's encoded bytes as they are; loading reads the format from
// them and refuses what cannot be played. A sound plays from a stream (open_stream), which
// decodes on demand from its own copy of the bytes, so that the memory manager may move or
// evict the item while the stream lives. Devices keep their copy of a resource (a static
// buffer) in its item, flagged C_ITEM_HW_VALID; the hardware type of these items is 4.
#pragma once

#include <cstddef>
#include <cstdint>

#include "soundbase/snd_ogg.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

class snd_device_t;
class vprocess_t;

constexpr int SND_HW_TYPE = 4;
// Class name "sound_resource". Holds a lock on the "mm" process and on "__snd_proc" while
// bound.
class sound_resource_u : public resource_unit_u {
    ZX_UNIT(sound_resource_u, resource_unit_u);

    enum stream_flag_t : unsigned { STREAM_LOOP = 0x1 };

    ~sound_resource_u() override;

    void bind_item(c_item_t* bound) override;
    void unbind_item(c_item_t* bound) override;
    // Reads the file and its format; refuses ("[snd] '%s': %s") a file that does not open
    // as Ogg Vorbis, channels other than 1 or 2, rates outside 1-200000, an unknown length
    // or more than SND_MAX_DECODED_BYTES decoded.
    bool load_memory() override;
    // With C_ITEM_HW_VALID and a current device: the device's release_item first.
    void hw_unload() override;
    // A stream over a copy of the encoded bytes (the item's data when resident, else one
    // whole read of the file); null with an error when the bytes cannot be had.
    virtual snd_stream_t* open_stream(unsigned flags);
    virtual void close_stream(snd_stream_t* stream);

    // Makes device current for every sound resource; a change first has the old device
    // release every resource that holds a copy on it.
    static void set_current_device(snd_device_t* device);
    static snd_device_t* get_current_device();

    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t bits = 16;
    uint32_t data_size = 0;  // decoded bytes

private:
    vprocess_t* locked_proc_ = nullptr;
};

}  // namespace zelvo
