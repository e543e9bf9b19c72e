/*
 * Sets up and takes down what a resource test runs in: the data classes go into the bank first,
 * then a unit system is built over it and made the default. load_unit parses text held in memory
 * against that system. Roots it does not return wait in held_, which TearDown releases while the
 * system still exists.
 */
#include "world_resources_world.h"

#include <cstdio>

#include "game/game_vars.h"
#include "game/management/mission_data_units.h"
#include "game/management/resource_server_unit.h"
#include "game/management/world_data_units.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/units/unit_text_load.h"

namespace zelvo {

void world_resources_world::SetUp()
{
    game_world::SetUp();
    folder_ = new mounted_folder_t("");
    previous_ = unit_system_t::get_default();
    for (bool (*register_class)(unit_bank_t&) :
         {&city_data_u::register_class, &road_data_u::register_class, &driver_data_u::register_class,
          &cargo_data_u::register_class, &chat_data_u::register_class, &company_data_u::register_class,
          &quest_data_u::register_class})
        ASSERT_TRUE(register_class(bank));
    system = new unit_system_t(bank);
    ASSERT_TRUE(system->is_usable());
    system->set_default();
    g_lang.set("en");
    // Drops the messages of the set-up, so a test finds only its own in the log.
    log.clear();
}

void world_resources_world::TearDown()
{
    if (HasFailure())
        for (const auto& entry : log.entries) std::printf("log: %s\n", entry.text.c_str());
    for (unit_base_t* unit : held_) unit_base_t::release_owned(unit);
    held_.clear();
    unit_system_t::clean_garbage();
    delete system;
    if (previous_) previous_->set_default();
    delete folder_;
    game_world::TearDown();
}

unit_base_t* world_resources_world::load_unit(const std::string& text)
{
    memory_file_t file;
    file.bytes.assign(text.begin(), text.end());
    unit_load_t loader(file, *system);
    if (!loader.load() || loader.get_root_count() == 0) return nullptr;
    unit_base_t* last = nullptr;
    for (unsigned i = 0; i < loader.get_root_count(); ++i) {
        unit_base_t* unit = loader.take_root(i).detach();
        if (!unit) continue;
        unit->set_owned(true);
        unit->add_ref();
        // A root moves to held_ only when a later one arrives: of A, B and C, held_ gets A and B,
        // and C is returned.
        if (last) held_.push_back(last);
        last = unit;
    }
    return last;
}

}  // namespace zelvo
