// The world resource server: the static data that a loaded world stands on.
//
// resource_server_u holds the records of the eleven world definition files of
// "/def/world/" (world_def_records.h), the unit directories of cities, roads,
// conversation steps and mission data, the road transition textures, the random sign list
// and the two building effects. Everything is loaded by the constructor, in one go; the
// rest of the game reads the collections by index and nothing changes afterwards (apart
// from the records' cache members, which their users fill).
//
// The road, sidewalk and terrain material arrays have one slot more than their count, at
// index -1, which holds "/system/notfound/notfound.mat": an item whose material index is
// -1 gets the not-found material without a special case. In the other collections -1
// means "none", which the consumer checks.
//
// A missing definition file, or a file without its object, leaves that kind empty without
// a message of the server's own. A count below 0 reads as 0; a count whose array cannot be
// allocated (more than WORLD_DEF_MAX_RECORDS, or the allocation fails) leaves that kind
// empty with an error naming the file and the count.
//
// Unit class "resource_server" with no attributes. Created and owned by the world
// controller (base_ctrl_u::create_resource_server); destroy releases everything in a
// fixed order (see destroy).
#pragma once

#include "game/management/world_def_records.h"
#include "game/unit_directory.h"
#include "zxcore/units/unit_declare.h"

namespace zelvo {
class c_item_t;
class effect_u;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The largest count of one kind of record that a definition file may ask for.
inline constexpr int32_t WORLD_DEF_MAX_RECORDS = 1 << 20;

// The records of one kind: exactly count of them, or none.
template <class T>
struct world_records_t {
    T* data = nullptr;
    int32_t count = 0;

    T& operator[](int32_t i) const { return data[i]; }
};

// A material array with its slot -1 before element 0.
struct material_slots_t {
    material_tie_t* block = nullptr;  // count + 1 ties
    int32_t count = 0;

    material_tie_t& operator[](int32_t i) const { return block[i + 1]; }
};

class resource_server_u : public unit_base_t {
    ZX_UNIT(resource_server_u, unit_base_t);

    // Loads everything, logging "Loading ... data ...." before each step.
    explicit resource_server_u(unit_system_t* system);
    ~resource_server_u() override;

    // The first material of the model of the lamp flare unit "flare.lamp", the material of
    // the world's flare batch; null without the unit (or, logged, without a material).
    material_u* get_lamp_flare_entry() const;
    // Reads the building models and schemes from the definition file at path (object
    // "buildings") in place of those held; the constructor reads "/def/world/building.def",
    // the map tools a file of their own.
    void load_buildings(const char* path);

    owned_units_t cities;     // city_data_u of "/def/city"
    owned_units_t roads;      // road_data_u of "/def/road", by ascending id
    owned_units_t chats;      // chat_data_u of "/script/<g_lang>/chat"
    owned_units_t cargos;     // cargo_data_u of "/def/mission/cargo"
    owned_units_t companies;  // company_data_u of "/def/mission/company"
    owned_units_t quests;     // quest_data_u of "/def/mission/quest"

    // "vek.building.day.fx" and "vek.building.night.fx" from the effect registry, one
    // reference each; null when the registry has no such effect.
    effect_u* building_effects[2] = {nullptr, nullptr};
    array_dyn_t<int32_t> random_signs;  // sign record indices roads draw from

    material_slots_t first_road_materials;
    material_slots_t second_road_materials;
    material_slots_t sidewalk_materials;
    material_tie_t acc_material;
    world_records_t<road_look_t> road_looks;
    world_records_t<road_decal_t> road_decals;
    c_item_t* transition_textures[3] = {nullptr, nullptr, nullptr};  // one reference each
    material_slots_t terrain_materials;
    world_records_t<terrain_profile_t> terrain_profiles;
    world_records_t<stamp_t> stamps;
    world_records_t<railing_t> railings;
    world_records_t<building_model_t> building_models;
    world_records_t<building_scheme_t> building_schemes;
    world_records_t<model_def_t> models;
    world_records_t<prefab_def_t> prefabs;
    world_records_t<sign_def_t> signs;
    world_records_t<tr_light_def_t> tr_lights;
    world_records_t<mover_def_t> movers;
    world_records_t<vegetation_model_t> vegetation_models;
    world_records_t<vegetation_scheme_t> vegetation_schemes;

private:
    void load_roads();
    void load_terrains();
    void load_railings();
    void release_buildings();
    void load_models();
    void load_prefabs();
    void load_signs();
    void load_tr_lights();
    void load_vegetation();
    void load_stamps();
    void load_movers();
    void load_directories();
    void load_building_effects();
    // Empties the unit arrays (the last first), then releases the records, ties and
    // items, then the effects. Safe to run again.
    void release_all();
};

}  // namespace zelvo

#pragma GCC visibility pop
