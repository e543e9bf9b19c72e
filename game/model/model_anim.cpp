/*
 * Serves the data of one animation file in place. model_anim_obtain has the memory manager bring
 * the item in and hands back its unit, and load_memory reads and checks the file. The getters then
 * open the item's block, wrap it in a view and read one value from it. Binding takes the models
 * lock and unbinding gives it back, so the two have to come in pairs.
 */
#include "game/model/model_anim.h"

#include "game/engine_api.h"
#include "game/model/model_check.h"
#include "game/model/model_format.h"
#include "game/model/model_load.h"
#include "game/model/model_lock.h"

namespace zelvo {

ZX_UNIT_DEFINE(model_anim_u);

namespace {

constexpr unsigned REQUEST_LOADED = 3;

const model_file_kind_t animation_file = {"animation", PMA_VERSION, 4, pma_check};

// The block is held only until the read returns. A pointer read through it therefore needs the
// item kept locked by the caller, as play_animation does for the life of a channel.
template <class F>
auto with_view(c_item_t* item, F read)
{
    model_block_t block(item);
    return read(pma_view_t(block.data()));
}

}  // namespace

void model_anim_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    models_lock();
}

void model_anim_u::unbind_item(c_item_t* bound)
{
    // Undoes bind_item in the reverse order.
    models_unlock();
    resource_unit_u::unbind_item(bound);
}

bool model_anim_u::load_memory()
{
    return model_load_file(this, animation_file);
}

uint32_t model_anim_u::get_frame_count()
{
    return with_view(item, [](const pma_view_t& v) { return v.get_frame_count(); });
}

uint32_t model_anim_u::get_flags()
{
    return with_view(item, [](const pma_view_t& v) { return v.get_flags(); });
}

uint32_t model_anim_u::get_channel_count()
{
    return with_view(item, [](const pma_view_t& v) { return v.get_channel_count(); });
}

float model_anim_u::get_length()
{
    return with_view(item, [](const pma_view_t& v) { return v.get_length(); });
}

const float* model_anim_u::get_frame_durations()
{
    return with_view(item, [](const pma_view_t& v) { return v.get_frame_durations(); });
}

const uint8_t* model_anim_u::get_channel_bones()
{
    return with_view(item, [](const pma_view_t& v) { return v.get_channel_bones(); });
}

const pma_key_t* model_anim_u::get_keys()
{
    return with_view(item, [](const pma_view_t& v) { return v.get_keys(); });
}

const float* model_anim_u::get_root_translations()
{
    return with_view(item, [](const pma_view_t& v) { return v.get_root_translations(); });
}

model_anim_u* model_anim_obtain(const string& path)
{
    c_item_t* item = engine_api_table._mm_obtain_resource(REQUEST_LOADED, path, &model_anim_u::unit_descriptor, 0);
    return item ? static_cast<model_anim_u*>(item->unit) : nullptr;
}

}  // namespace zelvo
