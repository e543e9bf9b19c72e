/*
 * Prepares what a vehicle test needs: registered unit classes, a mounted folder for generated
 * model files, and units loaded from text. The free functions at the end build the unit texts and
 * model recipes that the fixture's writing and loading methods take as input. A test writes the
 * models first and then loads a unit text whose "/vt/" paths lead to them. Loaded units stay in a
 * shared list until they are released one by one or at the end of the test.
 */
#include "vehicle_world.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/game_classes.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"

namespace zelvo {

void vehicle_world::SetUp()
{
    game_world::SetUp();
    ASSERT_TRUE(game_register_unit_classes());
    folder_ = new mounted_folder_t("/vt");
}

void vehicle_world::TearDown()
{
    // The units go first, while the folder and the base world still exist, since both are taken
    // down below.
    release_units();
    run_to_the_end();
    delete folder_;
    game_world::TearDown();
}

void vehicle_world::release_units()
{
    // Newest first, so units loaded later, which may link to earlier ones, are let go before them.
    for (auto unit = units_.rbegin(); unit != units_.rend(); ++unit) unit_base_t::release_owned(*unit);
    units_.clear();
    unit_system_t::clean_garbage();
}

void vehicle_world::write(const std::string& name, const std::string& bytes)
{
    folder_->write(name, bytes);
}

void vehicle_world::write_model(const std::string& name, const std::string& recipe)
{
    model_recipe_t parsed;
    std::string why;
    ASSERT_TRUE(model_recipe_parse(recipe, "test", &parsed, &why)) << why;
    // Only a "set" line of its own with a line before it counts. The text of body_recipe has one
    // after "materials 1", so it gets all three files; WHEEL_RECIPE has none and gets no ".pmc".
    const bool has_collision = recipe.find("\nset\n") != std::string::npos;
    for (const char* extension : {".pmg", ".pmd", ".pmc"}) {
        if (std::string(extension) == ".pmc" && !has_collision) continue;
        std::string bytes;
        ASSERT_TRUE(model_recipe_bytes(parsed, name + extension, &bytes, &why)) << why;
        write(name + extension, bytes);
    }
}

unit_base_t* vehicle_world::load(const std::string& text)
{
    memory_file_t file;
    file.path.assign(string("test.kvi"));
    file.bytes.assign(text.begin(), text.end());
    unit_load_t loader(file, *unit_system_t::get_default());
    if (!loader.load()) return nullptr;
    unit_base_t* first = nullptr;
    for (unsigned i = 0; i < loader.get_root_count(); ++i) {
        unit_base_t* unit = loader.take_root(i).detach();
        if (!unit) continue;
        // Marking the unit owned and adding a reference here is the counterpart of release_owned,
        // which both release and release_units call once for each listed unit.
        unit->set_owned(true);
        unit->add_ref();
        units_.push_back(unit);
        if (!first) first = unit;
    }
    return first;
}

void vehicle_world::release(unit_base_t* unit)
{
    for (auto held = units_.begin(); held != units_.end(); ++held) {
        if (*held != unit) continue;
        // Erased before it is released, so that TearDown cannot release it a second time. A unit
        // that is not in the list, null included, is left alone.
        units_.erase(held);
        unit_base_t::release_owned(unit);
        return;
    }
}

std::string vehicle_world::folder_path() const
{
    return folder_->path();
}

const char* const TEST_TYRE = "a: 7\n a[0]: 0\n a[1]: 1\n a[2]: 0.225\n a[3]: 3\n a[4]: 1.5\n a[5]: 0\n a[6]: 0";
const char* const WHEEL_RECIPE =
    "part w\npiece 0\n  box 1 1 1\nend\nlocator bb 0 0 0.5\nlook default -\nvariant default\n";

std::string test_parts_text()
{
    return std::string("KviNunit{\n") +
           "engine_data : tp.e { torque: 2500 }\n"
           "brakes_data : tp.b { torque: 6000 }\n"
           "chasis_data : tp.c { cdrag: 0.5 }\n"
           "transmission_data : tp.t { differential_ratio: 3\n ratios: 2\n ratios[0]: -3.5\n ratios[1]: 3.3 }\n"
           "wheel_data : tp.w { pacejka_longitudinal: .tp_lon\n pacejka_lateral: .tp_lat }\n"
           "pacejka_data : .tp_lon { " + TEST_TYRE + " }\n"
           "pacejka_data : .tp_lat { " + TEST_TYRE + " }\n"
           "}\n";
}

std::string truck_text(const std::string& name, const std::string& model,
                       const std::map<std::string, std::string>& links, const std::string& extra,
                       const std::string& wheel)
{
    std::map<std::string, std::string> parts = {{"engine_data", "tp.e"},
                                                {"brakes_data", "tp.b"},
                                                {"chasis_data", "tp.c"},
                                                {"transmission_data", "tp.t"},
                                                {"wheel_data", "tp.w"}};
    // An entry in links overwrites the default of the same key, and an empty value then drops the
    // line in the loop below: {"engine_data", ""} gives a truck without an engine line.
    for (const auto& link : links) parts[link.first] = link.second;
    std::string text = "KviNunit{\ndriveable_vehicle_data : lt." + name + " {\n name: " + name + "\n model: \"/vt/" +
                       model + ".pmd\"\n collision: \"/vt/" + model + ".pmc\"\n rwheel_model: \"/vt/" +
                       (wheel == "-" ? "wheel" : wheel) + ".pmd\"\n";
    if (wheel != "-") text += " fwheel_model: \"/vt/" + wheel + ".pmd\"\n";
    for (const auto& part : parts)
        if (!part.second.empty()) text += " " + part.first + ": " + part.second + "\n";
    return text + extra + "}\n}\n";
}

std::string body_recipe(const std::vector<std::string>& locators)
{
    std::string recipe = "part body\npiece 0\n  box 2 1 4\nend\n";
    for (const std::string& locator : locators) recipe += "locator " + locator + "\n";
    // The locators must come before the look, and the "set" line here is what makes write_model
    // produce a collision file.
    recipe += "look default -\nvariant default\nmaterials 1\nset\nbox 0 0  0 0 0  1 0 0 0  1 1 2\n";
    return recipe;
}

}  // namespace zelvo
