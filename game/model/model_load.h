// Loading a model file into its item and checking it whole (the four model resources).
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxshared/resource/resource_unit.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// What one kind of model file asks of its load.
struct model_file_kind_t {
    const char* what;          // "geometry", "descriptor", "animation", "collision"
    uint32_t first_word;       // the magic or version required
    size_t minimum_size;       // shorter files are malformed before the first word is read
    bool (*check)(const uint8_t* data, size_t size);
};

// Reads the file of the unit's item (ufs_plain_load) and checks its length, its first word
// and its tables. A failure logs the kind's message with the item's path ("[model] Model
// geometry '%s' is malformed.", or the magic or version message with the value found and
// the value required), unloads what was read (the unit's unload_memory) and answers false.
bool model_load_file(resource_unit_u* unit, const model_file_kind_t& kind);

// Access to a model item's data for one accessor's duration: the data is made resident and
// locked (c_item_lock) and unlocked when the holder goes. Null data for a null item or a
// load that failed.
class model_block_t {
public:
    explicit model_block_t(c_item_t* item);
    ~model_block_t();

    const uint8_t* data() const { return data_; }
    size_t size() const { return data_ ? item_->size : 0; }

    model_block_t(const model_block_t&) = delete;
    model_block_t& operator=(const model_block_t&) = delete;

private:
    c_item_t* item_;
    const uint8_t* data_;
};

}  // namespace zelvo

#pragma GCC visibility pop
