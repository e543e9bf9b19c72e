/*
 * Ties an Ogg Vorbis resource item to the current sound device and to the library's process.
 * Loading keeps the bytes encoded and records only their format; open_stream decodes them on
 * demand, from memory if resident, else from the file. All resources share current_device and the
 * list of bound resources, which a device change walks to make the old device forget its copies.
 */
#include "soundbase/sound_resource.h"

#include <algorithm>
#include <vector>

#include "soundbase/snd_device.h"
#include "soundbase/snd_host.h"
#include "soundbase/snd_shared.h"
#include "zxshared/process/vprocess.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxshared/resource/ufs_plain_load.h"

namespace zelvo {

ZX_UNIT_DEFINE(sound_resource_u);

namespace {

snd_device_t* current_device = nullptr;
// Every bound sound resource, so a device change can reach their items.
std::vector<sound_resource_u*>& bound_resources()
{
    static std::vector<sound_resource_u*> resources;
    return resources;
}

// Drops the item's data after a refused load.
void drop_data(c_item_t* item)
{
    if (!item->is_resident() || item->parent) return;
    item->lru_leave();
    item->server->free_item_data(item);
}

}  // namespace

sound_resource_u::~sound_resource_u()
{
    auto& list = bound_resources();
    // Covers a resource destroyed while still bound, whose dangling pointer set_current_device
    // would otherwise follow; after unbind_item it finds nothing.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void sound_resource_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    if (item) item->hw_type = SND_HW_TYPE;
    bound_resources().push_back(this);
    if (snd_host::process_mm_lock) snd_host::process_mm_lock();
    // Remembered because snd_get_proc may answer differently by the time of unbind_item, and the
    // unlock must reach the process that was locked.
    locked_proc_ = snd_get_proc();
    if (locked_proc_) locked_proc_->lock();
}

void sound_resource_u::unbind_item(c_item_t* bound)
{
    if (snd_host::process_mm_unlock) snd_host::process_mm_unlock();
    if (locked_proc_) locked_proc_->unlock();
    locked_proc_ = nullptr;
    auto& list = bound_resources();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    resource_unit_u::unbind_item(bound);
}

bool sound_resource_u::load_memory()
{
    if (!ufs_plain_load(item)) return false;
    snd_ogg_format_t format;
    const char* reason = "";
    if (!snd_read_ogg_format(item->data, item->size, &format, &reason)) {
        error("[snd] '%s': %s", item->get_name(), reason);
        // Otherwise the refused bytes would stay resident and open_stream would use them.
        drop_data(item);
        return false;
    }
    channels = format.channels;
    rate = format.rate;
    bits = 16;
    // The size after decoding, not item->size; it fits 32 bits because check_format refuses more
    // than SND_MAX_DECODED_BYTES (2^28).
    data_size = static_cast<uint32_t>(format.decoded_bytes);
    return true;
}

void sound_resource_u::hw_unload()
{
    if (item && (item->flags & C_ITEM_HW_VALID) && current_device) current_device->release_item(item);
    resource_unit_u::hw_unload();
}

snd_stream_t* sound_resource_u::open_stream(unsigned flags)
{
    if (!item) return nullptr;
    const bool looping = (flags & STREAM_LOOP) != 0;
    const char* name = item->get_name();
    // The stream copies the bytes, so it does not depend on the item's data staying loaded.
    if (item->is_resident() && item->data) return snd_open_ogg_stream(item->data, item->size, looping, name);
    file_t* file = fs_open(string(name), FS_TYPE_TREE);
    if (!file) {
        error("[snd] '%s': %s", name, "cannot open the file");
        return nullptr;
    }
    std::vector<unsigned char> bytes(file->size());
    // An empty file skips the read and is reported by snd_open_ogg_stream as "empty file".
    const bool is_read = bytes.empty() || file->read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    delete file;
    if (!is_read) {
        error("[snd] '%s': %s", name, "cannot read the file");
        return nullptr;
    }
    return snd_open_ogg_stream(bytes.data(), bytes.size(), looping, name);
}

void sound_resource_u::close_stream(snd_stream_t* stream)
{
    delete stream;
}

void sound_resource_u::set_current_device(snd_device_t* device)
{
    if (device == current_device) return;
    if (current_device) {
        // Walks a copy, so that a change to the list during release_item cannot invalidate the
        // loop's iterators.
        const std::vector<sound_resource_u*> resources = bound_resources();
        for (sound_resource_u* resource : resources)
            if (resource->item && (resource->item->flags & C_ITEM_HW_VALID)) current_device->release_item(resource->item);
    }
    // Switched last, so the old device is still the current one while it releases its copies.
    current_device = device;
}

snd_device_t* sound_resource_u::get_current_device()
{
    return current_device;
}

}  // namespace zelvo
