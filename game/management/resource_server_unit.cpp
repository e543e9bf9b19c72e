/*
 * Reads the world's definition files into tables of records and keeps them, with the resources
 * they name, until release_all. The constructor runs one loader after another; a typical loader
 * opens a def file, finds one object in it, allocates records by a count entry and parses numbered
 * entries such as model0 and model1 into them. The parsers reach materials, models and other
 * resources through the shared links object. A loader whose object is not found leaves its tables
 * empty and the next one runs. The destructor and destroy() both go through release_all, which
 * leaves null pointers and zero counts in the tables it frees.
 */
#include "game/management/resource_server_unit.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "game/engine_api.h"
#include "game/game_vars.h"
#include "game/lang_pack.h"
#include "game/management/def_file.h"
#include "game/management/mission_data_units.h"
#include "game/management/world_data_units.h"
#include "game/management/world_def_fields.h"
#include "game/model/model_load.h"
#include "game/model/model_template.h"
#include "game/render/flares/flares.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(resource_server_u);

namespace {

// The lamp flare whose model's first material the world's flare batch draws with.
constexpr const char* LAMP_FLARE_UNIT = "flare.lamp";

// The memory manager's request kind that loads the resource at once.
constexpr unsigned RESOURCE_LOADED = 3;
constexpr char NOT_FOUND_MATERIAL[] = "/system/notfound/notfound.mat";
// The descriptor header word that tells a building's kind.
constexpr size_t BUILDING_KIND_WORD = 5;

// A numbered key: the format with the decimal index.
class entry_key_t {
public:
    // A key longer than 63 characters would be cut off. The format must hold exactly one %d, as in
    // "model%d", which gives "model7" for index 7.
    entry_key_t(const char* format, int32_t index) { std::snprintf(text_, sizeof text_, format, index); }
    // The text lives inside the key object. A temporary passed straight to get_value lasts until
    // the end of that statement, so the pointer must not be kept for longer.
    operator const char*() const { return text_; }

private:
    char text_[64];
};

// The count entry of a kind: below 0 reads 0; more than can be allocated is refused.
bool checked_count(const def_file_t& file, const def_obj_t& object, const char* key, int32_t* count)
{
    const int32_t value = object.get_int(key);
    *count = value < 0 ? 0 : value;
    // A negative count has become 0 by now and passes as valid: -3 gives no records and no error.
    if (*count <= WORLD_DEF_MAX_RECORDS) return true;
    error("[world] %s: %s %d cannot be allocated; none loaded", file.path(), key, value);
    *count = 0;
    // A refused count is also set to 0, so callers that ignore the result, such as load_roads, go
    // on with an empty table.
    return false;
}

template <class T>
void allocate_records(world_records_t<T>* records, const def_file_t& file, const def_obj_t& object, const char* key)
{
    int32_t count = 0;
    // Nothing old is freed here, so the table must be empty on entry; load_buildings, which can
    // run again, releases its tables first.
    if (!checked_count(file, object, key, &count) || count == 0) return;
    records->data = new (std::nothrow) T[count];
    if (!records->data) {
        error("[world] %s: %s %d cannot be allocated; none loaded", file.path(), key, count);
        return;
    }
    // The count is set after the allocation has succeeded, so a loop up to count does not meet a
    // null array.
    records->count = count;
}

template <class T>
void free_records(world_records_t<T>* records)
{
    // Deleting a null array does nothing, and the reset afterwards lets the same table be freed
    // twice or loaded again.
    delete[] records->data;
    records->data = nullptr;
    records->count = 0;
}

// The slots of a material array; slot -1 exists whenever the block does.
void allocate_slots(material_slots_t* slots, int32_t count, const def_file_t& file, const char* key)
{
    // One tie more than the count is allocated for slot -1, so 5 materials take 6 ties and a count
    // of 0 still gets a block.
    slots->block = new (std::nothrow) material_tie_t[size_t(count) + 1];
    if (!slots->block && count > 0) {
        error("[world] %s: %s %d cannot be allocated; none loaded", file.path(), key, count);
        // When the full array cannot be had, a block of one tie is tried, so that slot -1 can
        // still hold the not-found material while the count drops to 0.
        slots->block = new (std::nothrow) material_tie_t[1];
        count = 0;
    }
    slots->count = slots->block ? count : 0;
}

void set_not_found(material_slots_t* slots, world_def_links_t& links)
{
    // Without a block there is no slot -1 to write, so the check has to come first.
    if (slots->block) (*slots)[-1] = links.material(NOT_FOUND_MATERIAL);
}

void free_slots(material_slots_t* slots)
{
    delete[] slots->block;
    slots->block = nullptr;
    slots->count = 0;
}

void release_unit(unit_base_t** unit)
{
    // The owner's pointer is cleared before the unit is released, so nothing that runs during the
    // release can reach the unit through it.
    unit_base_t* held = *unit;
    *unit = nullptr;
    unit_base_t::release_owned(held);
}

void free_block(void** block)
{
    void* held = *block;
    *block = nullptr;
    if (held) engine_api_table.mem_sys_free(held);
}

void* allocate_cells(size_t size)
{
    // Cells from here belong to the engine's allocator and must go back through free_block, not
    // through delete.
    return engine_api_table.mem_sys_alloc(size);
}

template <class T>
resource_tie_t<T> tie_of(T* unit)
{
    return resource_tie_t<T>(unit);
}

// The memory manager's resources behind the field rules.
class server_links_t : public world_def_links_t {
public:
    material_tie_t material(const char* path) override { return get_material(string(path)); }
    model_tie_t model(const char* path) override { return tie_of(model_desc_obtain(string(path))); }
    anim_tie_t animation(const char* path) override { return tie_of(model_anim_obtain(string(path))); }
    coll_tie_t collision(const char* path) override { return tie_of(model_coll_obtain(string(path))); }
    prefab_tie_t prefab_descriptor(const char* path) override { return tie_of(prefab_desc_obtain(string(path))); }
    bool file_exists(const char* path) override { return ufs_file_exists(string(path)); }
    uint32_t model_header_word(model_desc_u* model) override
    {
        const model_block_t block(model ? model->item : nullptr);
        uint32_t word = 0;
        // Word 5 covers bytes 20 to 23, so a block shorter than 24 bytes, or one without data,
        // reads as 0.
        if (!block.data() || block.size() < (BUILDING_KIND_WORD + 1) * 4) return 0;
        const uint8_t* bytes = block.data() + BUILDING_KIND_WORD * 4;
        // The word is put together byte by byte, lowest first, which works at any alignment: the
        // bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
        word = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        return word;
    }
};

server_links_t links;

int compare_road_ids(const void* a, const void* b)
{
    // qsort hands over pointers to the array's elements, and the elements are unit pointers
    // themselves, hence the double step to the road.
    const uint32_t left = static_cast<const road_data_u*>(*static_cast<unit_base_t* const*>(a))->id;
    const uint32_t right = static_cast<const road_data_u*>(*static_cast<unit_base_t* const*>(b))->id;
    // The ids are compared, not subtracted: the difference of two unsigned 32-bit ids, such as
    // 3000000000 and 1, does not fit the int result.
    return left < right ? -1 : left > right ? 1 : 0;
}

}  // namespace

resource_server_u::resource_server_u(unit_system_t* system) : unit_base_t(system)
{
    message("Loading resource server data ....");
    message("Loading road data ....");
    load_roads();
    message("Loading terrain data ....");
    load_terrains();
    message("Loading railing data ....");
    load_railings();
    message("Loading building data ....");
    // The path is an argument because load_buildings replaces the tables it finds, so it can be
    // called again with another file.
    load_buildings("/def/world/building.def");
    message("Loading model data ....");
    load_models();
    message("Loading prefab data ....");
    load_prefabs();
    message("Loading sign data ....");
    load_signs();
    message("Loading traffic light data ....");
    load_tr_lights();
    message("Loading city data ....");
    load_unit_directory(&cities, city_data_u::unit_descriptor, string("/def/city"));
    message("Loading vegetation data ....");
    load_vegetation();
    message("Loading particles data ....");
    message("Loading hinges data ....");
    message("Loading stamp data ....");
    load_stamps();
    message("Loading movers data ....");
    load_movers();
    load_directories();
    load_building_effects();
}

resource_server_u::~resource_server_u()
{
    release_all();
}

void resource_server_u::destroy()
{
    // The release comes before the attributes are destroyed, while the fields it empties still
    // stand. The destructor may run it once more, and the freed tables then have null pointers and
    // zero counts.
    release_all();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void resource_server_u::load_directories()
{
    const char* language = g_lang.get_string();
    // The language becomes part of a folder path, so its name is checked before it is used. A
    // refused name costs the chats alone; the roads, cargos, companies and quests below are still
    // loaded.
    if (lang_pack_name_is_valid(language)) {
        char folder[256];
        std::snprintf(folder, sizeof folder, "/script/%s/chat", language);
        load_unit_directory(&chats, chat_data_u::unit_descriptor, string(folder));
    } else {
        error("[game] Invalid language name '%s'.", language ? language : "");
    }
    load_unit_directory(&roads, road_data_u::unit_descriptor, string("/def/road"));
    // This leaves the roads in rising order of id, whatever order the directory gave them in. With
    // fewer than two there is nothing to sort.
    if (roads.count > 1) std::qsort(roads.data, roads.count, sizeof *roads.data, compare_road_ids);
    load_unit_directory(&cargos, cargo_data_u::unit_descriptor, string("/def/mission/cargo"));
    load_unit_directory(&companies, company_data_u::unit_descriptor, string("/def/mission/company"));
    load_unit_directory(&quests, quest_data_u::unit_descriptor, string("/def/mission/quest"));
}

void resource_server_u::load_roads()
{
    const def_file_t file("/def/world/road.def");
    const def_obj_t* object = file.find("roads");
    if (!object) return;
    int32_t count = 0;
    checked_count(file, *object, "material_count", &count);
    allocate_slots(&first_road_materials, count, file, "material_count");
    // The second array takes the count the first one really got, so a failed first allocation
    // makes both of them empty.
    allocate_slots(&second_road_materials, first_road_materials.count, file, "material_count");
    // One entry fills the same index in both arrays, so the loop stops at the shorter one: with 40
    // slots in the first and 0 in the second, nothing is parsed.
    const int32_t materials = first_road_materials.count < second_road_materials.count ? first_road_materials.count
                                                                                        : second_road_materials.count;
    for (int32_t i = 0; i < materials; ++i)
        road_material_parse(object->get_value(entry_key_t("material%d", i)), links, &first_road_materials[i],
                            &second_road_materials[i]);
    set_not_found(&first_road_materials, links);
    set_not_found(&second_road_materials, links);

    checked_count(file, *object, "sidewalk_material_count", &count);
    allocate_slots(&sidewalk_materials, count, file, "sidewalk_material_count");
    for (int32_t i = 0; i < sidewalk_materials.count; ++i) {
        const char* path = object->get_value(entry_key_t("sidewalk%d", i));
        // An entry with an empty path leaves its slot unset, and the entries after it keep their
        // own numbers.
        if (*path) sidewalk_materials[i] = links.material(path);
    }
    set_not_found(&sidewalk_materials, links);
    // Just index 0 is read, so the key is always "acc_material0".
    const char* acc = object->get_value(entry_key_t("acc_material%d", 0));
    if (*acc) acc_material = links.material(acc);

    allocate_records(&road_looks, file, *object, "road_look_count");
    for (int32_t i = 0; i < road_looks.count; ++i)
        road_look_parse(object->get_value(entry_key_t("road_look_data%d", i)), &road_looks[i]);
    allocate_records(&road_decals, file, *object, "decal_count");
    for (int32_t i = 0; i < road_decals.count; ++i)
        road_decal_parse(object->get_value(entry_key_t("decal%d", i)), links, &road_decals[i]);

    for (int32_t i = 0; i < 3; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "/material/road/trans%d.tobj", i);
        c_item_t* item = engine_api_table._mm_obtain_resource(RESOURCE_LOADED, string(path), nullptr, 0);
        // The reference added here is the server's own; release_all gives it back. A texture that
        // could not be obtained stays null in its place.
        if (item) item->add_ref();
        transition_textures[i] = item;
    }
}

void resource_server_u::load_terrains()
{
    const def_file_t file("/def/world/terrain.def");
    const def_obj_t* object = file.find("terrains");
    if (!object) return;
    int32_t count = 0;
    checked_count(file, *object, "material_count", &count);
    allocate_slots(&terrain_materials, count, file, "material_count");
    for (int32_t i = 0; i < terrain_materials.count; ++i) {
        const char* path = object->get_value(entry_key_t("material%d", i));
        if (*path) terrain_materials[i] = links.material(path);
    }
    set_not_found(&terrain_materials, links);
    allocate_records(&terrain_profiles, file, *object, "profile_count");
    for (int32_t i = 0; i < terrain_profiles.count; ++i) {
        terrain_profile_t& profile = terrain_profiles[i];
        profile.name = object->get_value(entry_key_t("profile_name%d", i));
        // Heights and steps are two separate lists with the same index i, and together with the
        // name they make up one profile.
        terrain_profile_list_parse(object->get_value(entry_key_t("profile_height%d", i)), profile.heights);
        terrain_profile_list_parse(object->get_value(entry_key_t("profile_step%d", i)), profile.steps);
    }
}

void resource_server_u::load_building_effects()
{
    const char* const names[2] = {"vek.building.day.fx", "vek.building.night.fx"};
    for (unsigned k = 0; k < 2; ++k) {
        effect_u* effect = r_effect_get(string(names[k]));
        // This reference is paired with the release_link call in release_all. Index 0 is the day
        // effect and index 1 the night effect.
        if (effect) effect->add_ref();
        building_effects[k] = effect;
    }
}

void resource_server_u::load_railings()
{
    const def_file_t file("/def/world/railing.def");
    const def_obj_t* object = file.find("railings");
    if (!object) return;
    allocate_records(&railings, file, *object, "model_count");
    for (int32_t i = 0; i < railings.count; ++i) {
        const char* path = object->get_value(entry_key_t("model%d", i));
        if (*path) railings[i].model = links.model(path);
    }
}

void resource_server_u::release_buildings()
{
    for (int32_t i = 0; i < building_models.count; ++i) {
        // The cached unit and block hang on plain pointers in the record, so they are released
        // before the records are deleted; afterwards nothing would lead to them.
        release_unit(&building_models[i].cache_unit);
        free_block(&building_models[i].cache_block);
    }
    free_records(&building_models);
    free_records(&building_schemes);
}

void resource_server_u::load_buildings(const char* path)
{
    // The old tables go before the new file is looked at, so a path without a "buildings" object
    // leaves no buildings and not the former ones.
    release_buildings();
    const def_file_t file(path);
    const def_obj_t* object = file.find("buildings");
    if (!object) return;
    // The models are loaded before the schemes because building_scheme_parse is given the number
    // of models. That number is the count really allocated, 0 after a failure, and not the one
    // written in the file.
    allocate_records(&building_models, file, *object, "model_count");
    for (int32_t i = 0; i < building_models.count; ++i)
        building_model_parse(object->get_value(entry_key_t("model%d", i)), links, &building_models[i]);
    allocate_records(&building_schemes, file, *object, "scheme_count");
    for (int32_t i = 0; i < building_schemes.count; ++i)
        building_scheme_parse(object->get_value(entry_key_t("scheme%d", i)), unsigned(i), building_models.count,
                              &building_schemes[i]);
}

void resource_server_u::load_models()
{
    const def_file_t file("/def/world/model.def");
    const def_obj_t* object = file.find("models");
    if (!object) return;
    allocate_records(&models, file, *object, "model_count");
    for (int32_t i = 0; i < models.count; ++i) model_def_parse(object->get_value(entry_key_t("model%d", i)), links, &models[i]);
}

void resource_server_u::load_prefabs()
{
    const def_file_t file("/def/world/prefab.def");
    const def_obj_t* object = file.find("prefabs");
    if (!object) return;
    allocate_records(&prefabs, file, *object, "prefab_count");
    for (int32_t i = 0; i < prefabs.count; ++i)
        prefab_def_parse(object->get_value(entry_key_t("prefab%d", i)), links, &prefabs[i]);
}

void resource_server_u::load_signs()
{
    const def_file_t file("/def/world/sign.def");
    const def_obj_t* object = file.find("signs");
    if (!object) return;
    allocate_records(&signs, file, *object, "sign_count");
    for (int32_t i = 0; i < signs.count; ++i) sign_def_parse(object->get_value(entry_key_t("sign%d", i)), links, &signs[i]);
    // The random signs are a single entry without a number, parsed after the table of signs.
    random_signs_parse(object->get_value("random_signs"), &random_signs);
}

void resource_server_u::load_tr_lights()
{
    const def_file_t file("/def/world/tr_light.def");
    const def_obj_t* object = file.find("tr_lights");
    if (!object) return;
    allocate_records(&tr_lights, file, *object, "tr_light_count");
    for (int32_t i = 0; i < tr_lights.count; ++i)
        tr_light_parse(object->get_value(entry_key_t("tr_light%d", i)), links, &tr_lights[i]);
}

void resource_server_u::load_vegetation()
{
    const def_file_t file("/def/world/vegetation.def");
    const def_obj_t* object = file.find("vegetation");
    if (!object) return;
    allocate_records(&vegetation_models, file, *object, "model_count");
    allocate_records(&vegetation_schemes, file, *object, "scheme_count");
    for (int32_t i = 0; i < vegetation_models.count; ++i) {
        // The path is trimmed before the test, so an entry made up of blanks counts as empty and
        // asks for no model.
        const std::string path = world_def_trim(object->get_value(entry_key_t("model%d", i)));
        if (!path.empty()) vegetation_models[i].model = links.model(path.c_str());
    }
    for (int32_t i = 0; i < vegetation_schemes.count; ++i)
        vegetation_scheme_parse(object->get_value(entry_key_t("scheme%d", i)), &vegetation_schemes[i]);
}

void resource_server_u::load_stamps()
{
    const def_file_t file("/def/world/stamp.def");
    const def_obj_t* object = file.find("stamps");
    if (!object) return;
    allocate_records(&stamps, file, *object, "stamp_count");
    for (int32_t i = 0; i < stamps.count; ++i) {
        std::string path;
        stamp_entry_parse(object->get_value(entry_key_t("stamp%d", i)), &stamps[i], &path);
        // An entry without a path opens no file, and stamp_read is then called with null, so it
        // has to cope with that.
        file_t* stamp_file = path.empty() ? nullptr : fs_open(string(path.c_str()), FS_TYPE_TREE);
        // allocate_cells is handed in so that the cells come from the engine's allocator, which is
        // where free_block returns them in release_all.
        stamp_read(stamp_file, &stamps[i], allocate_cells);
        delete stamp_file;
    }
}

void resource_server_u::load_movers()
{
    const def_file_t file("/def/world/mover.def");
    const def_obj_t* object = file.find("movers");
    if (!object) return;
    allocate_records(&movers, file, *object, "mover_count");
    for (int32_t i = 0; i < movers.count; ++i) mover_parse(object->get_value(entry_key_t("mover%d", i)), links, &movers[i]);
}

material_u* resource_server_u::get_lamp_flare_entry() const
{
    // The cast gives null both when no unit has this name and when the unit is of another class.
    // That case returns quietly, while a lamp without a usable model logs an error.
    const flare_lamp_u* lamp = dynamic_cast<const flare_lamp_u*>(unit_system_t::find_unit(string(LAMP_FLARE_UNIT)));
    if (!lamp) return nullptr;
    const model_template_u* model = dynamic_cast<const model_template_u*>(lamp->model);
    if (!model || model->get_material_count() == 0) {
        error("[world] the lamp flare '%s' has no model material: the world's flares are not drawn", LAMP_FLARE_UNIT);
        return nullptr;
    }
    // No reference is added here, so the caller borrows the material from the lamp's model.
    return model->get_material(0);
}

void resource_server_u::release_all()
{
    for (owned_units_t* units : {&quests, &companies, &cargos, &chats, &roads, &cities}) release_owned_units(units);

    free_slots(&first_road_materials);
    free_slots(&second_road_materials);
    free_slots(&sidewalk_materials);
    acc_material.reset();
    free_records(&road_looks);
    free_records(&road_decals);
    free_slots(&terrain_materials);
    free_records(&terrain_profiles);
    // The cells have to be freed before the stamp records, which hold the pointers to them.
    for (int32_t i = 0; i < stamps.count; ++i) free_block(reinterpret_cast<void**>(&stamps[i].cells));
    free_records(&stamps);
    // Railings carry the same two caches as building models, and they too are emptied before their
    // records go.
    for (int32_t i = 0; i < railings.count; ++i) {
        free_block(&railings[i].cache_block);
        release_unit(&railings[i].cache_unit);
    }
    free_records(&railings);
    release_buildings();
    free_records(&models);
    free_records(&prefabs);
    free_records(&signs);
    free_records(&tr_lights);
    free_records(&movers);
    // Vegetation models have a cached unit to release here, but no cached block as the railings
    // have.
    for (int32_t i = 0; i < vegetation_models.count; ++i) release_unit(&vegetation_models[i].cache_unit);
    free_records(&vegetation_models);
    free_records(&vegetation_schemes);
    // The loop variable is a reference to the array's element, so the null is written into
    // transition_textures itself and a second run finds nothing to release.
    for (c_item_t*& texture : transition_textures) {
        c_item_t* item = texture;
        texture = nullptr;
        if (item) item->release();
    }
    for (effect_u*& effect : building_effects) {
        effect_u* held = effect;
        effect = nullptr;
        unit_base_t::release_link(held);
    }
}

}  // namespace zelvo
