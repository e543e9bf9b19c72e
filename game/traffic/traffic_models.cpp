// The traffic's colour table, its model storage and the pool records' slots.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/engine_api.h"
#include "game/management/def_file.h"
#include "game/model/model_object.h"
#include "game/traffic/traffic_model.h"
#include "game/traffic/traffic_unit.h"
#include "game/vehicle/vehicle_data.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/runtime/random.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"
#include "soundbase/sound_unit.h"
#include "zxshared/def/def_obj.h"

namespace zelvo {

namespace {

const char* const MODEL_FOLDERS[] = {"/vehicle/ai", "/vehicle/truck"};

// A new sound held by its caller, or null.
sound_u* make_sound(const char* name, unsigned flags)
{
    // Without a create function there is no sound, and callers must cope with null.
    if (!engine_api_table._snd_create) return nullptr;
    sound_u* sound = engine_api_table._snd_create(string(name), flags, TRAFFIC_HORN_TAG);
    if (!sound) return nullptr;
    // The reference and the owned mark are what release_owned gives back later in create_sounds.
    sound->add_ref();
    sound->set_owned(true);
    return sound;
}

// The tree's listings come in no fixed order: the sub-folders in name order, those whose
// names begin with "." left out.
std::vector<std::string> model_folder_names(const char* folder, bool* listed)
{
    std::vector<std::string> names;
    list_t<fs_direntry_t>* listing = fs_read_dir(string(folder), false, FS_TYPE_TREE);
    fs_stat_t status;
    // The tree lists a folder that no device has as empty.
    *listed = listing && !(listing->is_empty() && !(fs_stat(string(folder), &status, FS_TYPE_TREE) &&
                                                      status.kind == FS_KIND_DIRECTORY));
    // Only the names leave this function; the listing is freed here.
    if (listing) {
        for (auto node = listing->begin(); node != listing->end(); ++node)
            if (node->kind == FS_KIND_DIRECTORY && node->name.c_str()[0] != '.') names.emplace_back(node->name.c_str());
        delete listing;
    }
    // Model indices follow this order, so the same folders give the same indices on each load.
    std::sort(names.begin(), names.end());
    return names;
}

// Whether a collision reports a solid the spawner can weigh: a box, capped cylinder or
// sphere of finite positive size (the body's mass and the vehicle's length come from it).
class solid_probe_t : public model_coll_sink_t {
public:
    // found only ever turns on: one good solid is enough, and a bad one before or after it does
    // not matter.
    bool box(const uint8_t*, uint32_t, uint32_t, const float*, const float*, const float* extents) override
    {
        found = found || (is_size(extents[0]) && is_size(extents[1]) && is_size(extents[2]));
        return true;
    }
    bool capped_cylinder(const uint8_t*, uint32_t, uint32_t, const float*, const float*, float radius,
                         float length) override
    {
        // A length of 0 passes, since a capped cylinder without its middle is still a sphere of
        // that radius.
        found = found || (is_size(radius) && std::isfinite(length) && length >= 0.0f);
        return true;
    }
    bool sphere(const uint8_t*, uint32_t, uint32_t, const float*, float radius) override
    {
        found = found || is_size(radius);
        return true;
    }
    // Planes and meshes are passed over without setting found, so a collision made only of these
    // is turned down.
    bool plane(const uint8_t*, uint32_t, uint32_t, const float*) override { return true; }
    bool mesh(uint32_t, uint32_t, uint32_t, uint32_t, const float*, const uint16_t*) override { return true; }

    bool found = false;

private:
    static bool is_size(float value) { return std::isfinite(value) && value > 0.0f; }
};

// A null collision or a failed enumeration counts as having no solid.
bool has_solid(model_coll_u* collision)
{
    solid_probe_t probe;
    return collision && collision->enumerate(&probe, 0, 0) && probe.found;
}

}  // namespace

// Has to run before build_slots, which divides by the number of colours loaded here. When the file
// lacks its object the table stays empty, and then no slot gets a colour.
void traffic_u::load_colors()
{
    colors.clear();
    const def_file_t file(TRAFFIC_COLOR_FILE);
    const def_obj_t* object = file.find(TRAFFIC_COLOR_OBJECT);
    if (!object) return;
    for (unsigned n = 0; n < TRAFFIC_COLOR_COUNT; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "color%u", n);
        const char* text = object->get_value(key);
        // A missing or empty entry becomes opaque white instead of being skipped, so that entry n
        // of the table stays colour n of the file.
        const uint32_t packed = text && *text ? object->get_unsigned(key) : 0xFFFFFFFFu;
        colors.push_back(traffic_unpack_color(packed));
    }
}

// Gives back the reference each model got in load_model. The slots are reset along with the list
// because they hold indices into it.
void traffic_u::release_models()
{
    for (traffic_model_u* model : models) unit_base_t::release_owned(model);
    models.clear();
    plain_model_count = 0;
    for (traffic_slot_t& slot : slots) slot = traffic_slot_t();
    unusable_reported = false;
}

// Can be called again, as it drops the former models first. One folder that can't be listed
// empties the whole storage, including the models already read from the other; a single model that
// fails to load is only left out.
void traffic_u::init_model_storage()
{
    release_models();
    for (const char* folder : MODEL_FOLDERS) {
        bool listed = false;
        const std::vector<std::string> names = model_folder_names(folder, &listed);
        if (!listed) {
            error("can't init model storage");
            release_models();
            return;
        }
        for (const std::string& name : names) {
            const std::string base = std::string(folder) + "/" + name;
            // The files carry their folder's name: "/vehicle/ai/x" is expected to hold "x.pmd" and
            // "x.pmc".
            load_model(base + "/" + name + ".pmd", base + "/" + name + ".pmc", base);
        }
    }
    // Plain models first, attachable ones after them, each in the order they were read.
    std::stable_partition(models.begin(), models.end(), [](const traffic_model_u* m) { return !m->attachable; });
    // From here on indices below plain_model_count are plain models and the rest attachable;
    // build_slots and choose_model both rely on this split.
    plain_model_count = unsigned(std::count_if(models.begin(), models.end(),
                                               [](const traffic_model_u* m) { return !m->attachable; }));
    // Comes after the partition, because the slots store final indices into models.
    build_slots();
}

// Reads one model folder and appends it to models. On each failure past the unit's own loading the
// model is released before returning false, so nothing half-loaded reaches the list.
bool traffic_u::load_model(const std::string& pmd, const std::string& pmc, const std::string& folder)
{
    const std::string unit_path = folder + "/!desc.kvi";
    file_t* file = fs_open(string(unit_path.c_str()), FS_TYPE_TREE);
    if (!file) return false;
    traffic_model_u* model = nullptr;
    {
        // The loader works on the file, so this inner scope ends it before the file is deleted.
        unit_load_t loader(*file, *unit_system_t::get_default());
        if (loader.load() && loader.get_root_count() > 0) {
            unit_base_t* root = loader.take_root(0).detach();
            if (root) {
                // The root is detached from the loader and held by this function from here, until
                // models takes it over or it is released.
                root->set_owned(true);
                root->add_ref();
            }
            // The class is checked before the cast, since the text may describe a unit of another
            // class.
            if (root && root->is_alive() &&
                unit_system_t::inherits_from(root->get_descriptor(), &traffic_model_u::unit_descriptor)) {
                model = static_cast<traffic_model_u*>(root);
            } else {
                if (root) loader.report_bad_type(root, &traffic_model_u::unit_descriptor);
                unit_base_t::release_owned(root);
            }
        }
    }
    delete file;
    if (!model) return false;

    model->model_desc.set(model_desc_obtain(string(pmd.c_str())));
    model->collision.set(model_coll_obtain(string(pmc.c_str())));
    const std::string front = "/vehicle/wheel/" + std::string(model->wheel_f.c_str()) + "/wheel.pmd";
    const std::string rear = "/vehicle/wheel/" + std::string(model->wheel_r.c_str()) + "/wheel.pmd";
    model->wheel_f_desc.set(model_desc_obtain(string(front.c_str())));
    model->wheel_r_desc.set(model_desc_obtain(string(rear.c_str())));
    // All four resources are required; low_model_desc is not checked.
    if (!model->model_desc || !model->collision || !model->wheel_f_desc || !model->wheel_r_desc) {
        unit_base_t::release_owned(model);
        return false;
    }
    if (!has_solid(model->collision.get())) {
        error("Traffic model %s has no collision box, capsule or sphere: it is left out.", folder.c_str());
        unit_base_t::release_owned(model);
        return false;
    }
    // The wheel radius once, so that a wheel without its size is reported at load, not at
    // every spawn.
    vec3_t bb;
    if (get_locator_position(&bb, model->wheel_f_desc.get(), string("bb"))) {
        // Without the locator wheel_radius keeps its default of 1 and the model is still used.
        model->wheel_radius = bb.z;
    } else {
        error("Unable to find wheel bb locator in the front wheel of traffic model %s: its wheels count 1 m.",
              folder.c_str());
    }
    // Making an object once checks that the model can be drawn at all.
    if (model_object_u* object = model->model_desc->create_object(0, 0, nullptr, false)) {
        object->add_ref();
        object->set_owned(true);
        unit_base_t::release_owned(object);
    }
    // The reference taken above passes to the list; release_models gives it back.
    models.push_back(model);
    return true;
}

// Attachable models take no part. As the plain ones come first, position i in counts is also index
// i in models, so the slots can store it directly.
void traffic_u::build_slots()
{
    std::vector<uint32_t> counts;
    for (unsigned i = 0; i < plain_model_count; ++i) counts.push_back(models[i]->allowed_count);
    traffic_build_slots(counts, unsigned(colors.size()), slots, TRAFFIC_POOL_SIZE);
    // The division leaves slots of one model side by side; mixing them keeps neighbouring pool
    // records from wearing the same one in a row.
    traffic_shuffle_slots(slots, TRAFFIC_POOL_SIZE);
    // A new division may report its unusable slots afresh.
    unusable_reported = false;
}

// Tells whether a pool record's slot has both a model and a colour. Only the first unusable slot
// since the last division is logged, so repeated spawn attempts don't flood the log.
bool traffic_u::is_spawnable(uint32_t index)
{
    if (index >= TRAFFIC_POOL_SIZE) return false;
    if (slots[index].is_usable()) return true;
    if (!unusable_reported) {
        unusable_reported = true;
        warning("Traffic vehicle %u has no model or colour to wear (%u plain models, %u colours): it is never "
                "spawned.",
                index, plain_model_count, unsigned(colors.size()));
    }
    return false;
}

// Picks the vehicle's model and copies into the record what it needs from it: speed, wheels, hook
// and driver's place. On false only has_hook, and perhaps wave_done, have been touched.
bool traffic_u::choose_model(traffic_vehicle_t* v, bool truck_lane)
{
    v->has_hook = false;
    const unsigned attachable = unsigned(models.size()) - plain_model_count;
    uint32_t index = TRAFFIC_NO_MODEL;
    // Without an attachable model the truck lane takes the slot's model.
    if (truck_lane && truck_count < TRAFFIC_MAX_TRUCKS && attachable > 0) {
        // With 10 plain and 3 attachable models this gives 10, 11 or 12.
        index = v_rand_u(attachable) + plain_model_count;
        v->wave_done = v_rand() < TRAFFIC_TRUCK_WAVE_CHANCE;
    } else if (v->pool_index < TRAFFIC_POOL_SIZE) {
        index = slots[v->pool_index].model;
    }
    // Also catches TRAFFIC_NO_MODEL, which is above any real index.
    if (index >= models.size()) return false;
    const traffic_model_u* model = models[index];
    v->model_index = index;
    v->base_speed = model->speed;
    v->speed_class = model->speed_class;
    v->render_delay = TRAFFIC_RENDER_DELAY;
    v->wheel_count = 0;
    model_desc_u* desc = model->model_desc.get();
    for (unsigned i = 0; i < 6; ++i) {
        char name[16];
        // The six names are wheel_f_0 and wheel_f_1, then wheel_r_0 to wheel_r_3.
        std::snprintf(name, sizeof name, "%s%u", i < 2 ? "wheel_f_" : "wheel_r_", i < 2 ? i : i - 2);
        if (get_locator_position(&v->wheel_positions[i], desc, string(name))) {
            // Counts the wheels found, not the last index used: positions keep their own place, so
            // a missing front wheel leaves a gap and the rear ones still start at 2.
            ++v->wheel_count;
        } else {
            // The record is reused, so a missing wheel must overwrite the position left by the
            // former model.
            v->wheel_positions[i] = vec3_t(0, -1, 0);
        }
    }
    v->has_hook = get_locator_position(&v->hook, desc, string("hook_t"));
    if (!v->has_hook) v->hook = vec3_t(0, 0, 0);
    if (!get_locator_position(&v->driver_position, desc, string("driver"))) v->driver_position = vec3_t(0, 0, 0);
    // Measured once at load from the front wheel, and used for the whole vehicle.
    v->wheel_radius = model->wheel_radius;
    return true;
}

// Replaces the record's engine and horn by ones matching its model, so choose_model has to set
// model_index first.
void traffic_u::create_sounds(traffic_vehicle_t* v)
{
    for (sound_u** sound : {&v->engine, &v->horn}) {
        // The record's pointer is cleared before the release, so it does not point at a sound that
        // is going away.
        sound_u* former = *sound;
        *sound = nullptr;
        unit_base_t::release_owned(former);
    }
    // Tested after the release: a record without a valid model ends up silent, not with its former
    // sounds.
    if (v->model_index >= models.size()) return;
    const bool is_first_class = models[v->model_index]->speed_class == 1;
    // Speed class 1 draws from ai0 to ai2, the other classes from ai3 to ai5; a draw of 2 gives
    // "/sound/ai/ai2.ogg" or "/sound/ai/ai5.ogg".
    const unsigned number = is_first_class ? v_rand_u(3) : v_rand_u(3) + 3;
    const char* horn = is_first_class ? "/sound/ai/aihorn0.ogg"
                                      : (v_rand() <= 0.5f ? "/sound/ai/aihorn2.ogg" : "/sound/ai/aihorn1.ogg");
    char engine[32];
    std::snprintf(engine, sizeof engine, "%s%u.ogg", "/sound/ai/ai", number);
    v->engine = make_sound(engine, TRAFFIC_ENGINE_FLAGS);
    v->horn = make_sound(horn, TRAFFIC_HORN_FLAGS);
    // If either is missing, the one that was made stays with the record, with the settings it was
    // created with.
    if (!v->engine || !v->horn) return;
    v->engine->min_distance = TRAFFIC_ENGINE_MIN_DISTANCE;
    // Set after each field written, and or-ed in so that the other state bits survive.
    v->engine->state |= SOUND_CHANGED;
    v->engine->max_distance = TRAFFIC_ENGINE_MAX_DISTANCE;
    v->engine->state |= SOUND_CHANGED;
    v->engine->gain = 1.0f;
    v->engine->state |= SOUND_CHANGED;
    v->horn->min_distance = TRAFFIC_HORN_MIN_DISTANCE;
    v->horn->state |= SOUND_CHANGED;
    v->horn->max_distance = TRAFFIC_HORN_MAX_DISTANCE;
    v->horn->state |= SOUND_CHANGED;
}

}  // namespace zelvo
