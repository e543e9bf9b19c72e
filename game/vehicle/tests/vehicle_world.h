// The vehicle tests' world: the game tests' world (the host's memory manager running, the
// game's table bound to this program) with the game's unit classes registered in the
// default unit system and a writable folder mounted at "/vt" for models and unit files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/tests/game_world.h"
#include "zxcore/units/unit_base.h"

namespace zelvo {

class vehicle_world : public game_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file of the mounted folder; its tree path is "/vt/" + name.
    void write(const std::string& name, const std::string& bytes);
    // Writes the model files of the recipe as "/vt/<name>.pmg" and ".pmd", and ".pmc" when
    // the recipe has a collision set.
    void write_model(const std::string& name, const std::string& recipe);
    // Reads the unit text into the default unit system and keeps its roots until the test
    // ends; answers the first root (null when the text does not load).
    unit_base_t* load(const std::string& text);
    // Lets go of a unit that load gave before the test ends.
    void release(unit_base_t* unit);
    // The native path of the mounted folder.
    std::string folder_path() const;

private:
    void release_units();

    mounted_folder_t* folder_ = nullptr;
    std::vector<unit_base_t*> units_;  // owned
};

// The seven coefficients of a usable tyre curve, as unit file lines.
extern const char* const TEST_TYRE;
// A wheel model of radius 0.5 (its "bb" at (0, 0, 0.5)).
extern const char* const WHEEL_RECIPE;

// The part units the test trucks link to unless a case replaces one: "tp.e", "tp.b",
// "tp.c", "tp.t" and "tp.w".
std::string test_parts_text();
// The text of a truck unit "lt.<name>" named name over "/vt/<model>.pmd" and its
// collision, with the wheel "/vt/<wheel>.pmd" front and rear ("-": no front wheel model,
// the rear "/vt/wheel.pmd"), linked to the test parts; links may replace or (with "")
// leave out a part, extra adds lines.
std::string truck_text(const std::string& name, const std::string& model,
                       const std::map<std::string, std::string>& links = {}, const std::string& extra = "",
                       const std::string& wheel = "wheel");

// A model recipe of one box piece with the locators given, one per line ("name x y z"),
// and a collision box.
std::string body_recipe(const std::vector<std::string>& locators);

}  // namespace zelvo
