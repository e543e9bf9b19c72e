/*
 * Builds the world in which the dialog tests run and records what a dialog showed. A play installs
 * a backend that pictures the controls, lets the script act and pictures them again; ending it
 * removes the backend, checks that the script was used up and copies the pictures for shown() and
 * left(). Models and prefabs are made from recipes and specs, written into the folder mounted at
 * /dlg and loaded back by path, so the base set-up must have run first. One counter numbers the
 * files of both kinds, so no name repeats within a test.
 */
#include "game/editor/dialogs/tests/item_dialog_world.h"

#include "game/management/mission_data_units.h"
#include "game/management/world_data_units.h"
#include "game/model/model_classes.h"
#include "game/model/model_desc.h"
#include "game/vehicle/prefab_desc.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/models/model_item.h"
#include "game/world/points/city_item.h"
#include "game/world/points/mission_point_item.h"
#include "game/world/points/mover_item.h"
#include "game/world/points/no_weather_item.h"
#include "game/world/points/quest_point_item.h"
#include "game/world/points/services_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "platform/dialog/dlg_backend.h"
#include "platform/dialog/dlg_window.h"
#include "tools/modelwrite/model_recipe.h"

namespace zelvo {
namespace {

// The template supplies the ids to ask for and the live window supplies their state. When the
// template is not registered, the picture holds its number and no controls.
shown_dialog_t picture(const dlg_window_t* window)
{
    shown_dialog_t shown;
    shown.template_id = dlg_window_template_id(window);
    const dlg_template_t* t = dlg_template_find(shown.template_id);
    if (!t) return shown;
    for (const dlg_control_template_t& c : t->controls) {
        shown_control_t& s = shown.controls[c.id];
        const char* text = dlg_text(window, c.id);
        // A std::string cannot be made from null, so a control or entry without text is recorded
        // as empty.
        s.text = text ? text : "";
        s.is_enabled = dlg_is_enabled(window, c.id);
        s.is_checked = dlg_is_checked(window, c.id);
        const int n = dlg_entry_count(window, c.id);
        for (int i = 0; i < n; ++i) {
            uint32_t data = 0;
            dlg_entry_data(window, c.id, i, &data);
            const char* entry = dlg_entry_text(window, c.id, i);
            s.entries.emplace_back(entry ? entry : "", data);
        }
        s.selection = dlg_selection(window, c.id);
    }
    return shown;
}

// The output name picks which file of the recipe is made, such as m.pmg or m.pmd. A failure is
// recorded on the test and does not stop it, so the caller still gets a string.
std::string recipe_file(const std::string& recipe, const char* output)
{
    model_recipe_t parsed;
    std::string bytes, why;
    EXPECT_TRUE(model_recipe_parse(recipe, "test", &parsed, &why)) << why;
    EXPECT_TRUE(model_recipe_bytes(parsed, output, &bytes, &why)) << why;
    return bytes;
}

}  // namespace

const shown_control_t& shown_dialog_t::at(int id) const
{
    // Static because a reference is returned. A missing id fails the test but still gives a
    // default control, so the caller's next check does not crash.
    static const shown_control_t none;
    const auto found = controls.find(id);
    EXPECT_NE(found, controls.end()) << "control " << id << " of dialog " << template_id;
    return found == controls.end() ? none : found->second;
}

std::optional<uint32_t> shown_dialog_t::selected(int id) const
{
    const shown_control_t& c = at(id);
    // The negative test comes before the cast, which would turn -1 into a huge index. The answer
    // is the entry's data, not its place in the list.
    if (c.selection < 0 || size_t(c.selection) >= c.entries.size()) return std::nullopt;
    return c.entries[size_t(c.selection)].second;
}

void picturing_backend_t::run_dialog(dlg_window_t* window)
{
    // The base class plays the script between the two pictures, so they show the same window
    // before and after the user's part.
    before.push_back(picture(window));
    dlg_script_backend_t::run_dialog(window);
    after.push_back(picture(window));
}

void item_dialog_world::SetUp()
{
    world_test::SetUp();
    // A fatal failure in the base set-up returns only from that function; without this check the
    // code below would go on with a half-made world.
    if (HasFatalFailure()) return;
    for (auto reg : {&prefab_item_u::register_class, &model_item_u::register_class, &buildings_item_u::register_class,
                     &services_item_u::register_class, &mover_item_u::register_class,
                     &mission_point_item_u::register_class, &city_item_u::register_class,
                     &quest_point_item_u::register_class, &no_weather_item_u::register_class,
                     &road_data_u::register_class, &city_data_u::register_class, &company_data_u::register_class,
                     &quest_data_u::register_class})
        ASSERT_TRUE(reg(bank));
    ASSERT_TRUE(models_register_classes());
    folder_ = std::make_unique<mounted_folder_t>("/dlg");
    server = static_cast<resource_server_u*>(resource_server_u::create_instance(system));
    server->add_ref();
    server->set_owned(true);
    world->resource_server = server;
    log.clear();
}

void item_dialog_world::TearDown()
{
    // The backend was installed as a plain pointer, so it is taken out before its owner destroys
    // it. The folder goes last, after the world that loaded from it.
    dlg_backend_install(nullptr);
    backend_.reset();
    world_test::TearDown();
    folder_.reset();
}

void item_dialog_world::start_script(const std::string& script)
{
    std::vector<dlg_script_line_t> lines;
    std::string why;
    EXPECT_TRUE(dlg_script_parse(script.c_str(), &lines, &why)) << why;
    // Replaces the backend of the previous play, whose pictures end_script() has already copied.
    backend_ = std::make_unique<picturing_backend_t>(std::move(lines), "test");
    dlg_backend_install(backend_.get());
}

void item_dialog_world::end_script()
{
    dlg_backend_install(nullptr);
    EXPECT_EQ(backend_->error_count(), 0);
    EXPECT_EQ(backend_->lines_left(), 0u);
    // The copies replace those of the last play, so a reference taken from shown() or left() holds
    // only until the next one.
    before_ = backend_->before;
    after_ = backend_->after;
}

const shown_dialog_t& item_dialog_world::shown() const
{
    static const shown_dialog_t none;
    EXPECT_FALSE(before_.empty()) << "no dialog ran";
    return before_.empty() ? none : before_.front();
}

const shown_dialog_t& item_dialog_world::left() const
{
    static const shown_dialog_t none;
    EXPECT_FALSE(after_.empty()) << "no dialog ran";
    return after_.empty() ? none : after_.front();
}

// For the looks red and blue the recipe gets the lines "look red /dlg/none.mat" and "look blue
// /dlg/none.mat". The geometry and the descriptor come from the same recipe, and both are written
// before the descriptor is loaded.
model_desc_u* item_dialog_world::model(const std::vector<std::string>& looks)
{
    std::string recipe = "part vis\npiece 0\n  box 1 1 1\nend\n";
    for (const std::string& look : looks) recipe += "look " + look + " /dlg/none.mat\n";
    recipe += "variant default\n";
    const std::string base = "m" + std::to_string(written_++);
    folder_->write(base + ".pmg", recipe_file(recipe, "m.pmg"));
    folder_->write(base + ".pmd", recipe_file(recipe, "m.pmd"));
    return model_desc_obtain(string(("/dlg/" + base + ".pmd").c_str()));
}

void item_dialog_world::set_prefabs(const std::vector<prefab_spec_t>& prefabs)
{
    server->prefabs.data = new prefab_def_t[prefabs.size()];
    server->prefabs.count = int32_t(prefabs.size());
    for (size_t i = 0; i < prefabs.size(); ++i) {
        prefab_desc_spec_t spec;
        const size_t n = prefabs[i].edge_points.size();
        for (size_t k = 0; k < n; ++k) {
            // The exits stand evenly on a circle of radius 10: two of them lie at about (10, 0, 0)
            // and (-10, 0, 0). The second argument below is the unit vector from the exit towards
            // the centre.
            const float angle = float(k) * 6.2831853f / float(n);
            const vec3_t at(10.0f * std::cos(angle), 0, 10.0f * std::sin(angle));
            prefab_exit_t exit = prefab_test_exit(at, vec3_t(0, 0, 0) - at * 0.1f, 1);
            // Taken before this exit's points are added, so it is their start in the shared list.
            // Counts of {2, 2} give the first exit points 0 and 1 and the second exit points 2 and
            // 3.
            exit.first_edge_point = uint32_t(spec.edge_points.size());
            exit.edge_point_count = prefabs[i].edge_points[k];
            for (uint32_t e = 0; e < exit.edge_point_count; ++e) {
                spec.edge_points.push_back(at + vec3_t(0, 0, float(e)));
                spec.edge_normals.push_back(vec3_t(0, 1, 0));
            }
            spec.exits.push_back(exit);
        }
        const std::string name = "p" + std::to_string(written_++) + ".pdd";
        folder_->write(name, prefab_desc_write(spec));
        server->prefabs[int32_t(i)].model.set(model(prefabs[i].looks));
        server->prefabs[int32_t(i)].descriptor.set(prefab_desc_obtain(string(("/dlg/" + name).c_str())));
    }
}

}  // namespace zelvo
