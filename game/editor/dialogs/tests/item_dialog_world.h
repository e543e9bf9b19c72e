// The item dialogs' tests' world: the world tests' fixture (a world controller made
// current) with the item and world data classes registered, an empty world resource server
// whose lists the test fills, model and prefab descriptors written into a mounted folder,
// and a dialog backend that plays a dialog script and pictures each dialog's controls
// before and after the script acted on it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/world/testing/world_fixture.h"
#include "platform/dialog/dlg_script.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

// What one control showed.
struct shown_control_t {
    std::string text;
    bool is_enabled = true;
    bool is_checked = false;
    std::vector<std::pair<std::string, uint32_t>> entries;
    int selection = -1;
};

// A dialog's controls at one moment, by id.
struct shown_dialog_t {
    int template_id = 0;
    std::map<int, shown_control_t> controls;

    const shown_control_t& at(int id) const;
    const std::string& text(int id) const { return at(id).text; }
    // The data of the selected entry; none without a selection.
    std::optional<uint32_t> selected(int id) const;
    // The entries' texts and data.
    const std::vector<std::pair<std::string, uint32_t>>& entries(int id) const { return at(id).entries; }
};

// Plays a script and pictures the dialogs it runs.
class picturing_backend_t : public dlg_script_backend_t {
public:
    using dlg_script_backend_t::dlg_script_backend_t;
    void run_dialog(dlg_window_t* window) override;

    std::vector<shown_dialog_t> before;  // each dialog as it opened
    std::vector<shown_dialog_t> after;   // and as the script left it
};

class item_dialog_world : public world_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the call with the script playing the user; answers the call's result. Every
    // line of the script must be used without an error.
    template <class F>
    auto play(const std::string& script, F call)
    {
        start_script(script);
        auto result = call();
        end_script();
        return result;
    }
    // The first dialog of the last play as it opened, and as the script left it.
    const shown_dialog_t& shown() const;
    const shown_dialog_t& left() const;

    // A model descriptor with those looks, at a new path; null when it cannot be read.
    model_desc_u* model(const std::vector<std::string>& looks);
    // The prefab list: one prefab per entry, its model with the looks and its descriptor
    // with one exit per edge point count.
    struct prefab_spec_t {
        std::vector<std::string> looks;
        std::vector<uint32_t> edge_points;
    };
    void set_prefabs(const std::vector<prefab_spec_t>& prefabs);
    // An item of the class owned by the world's items, its save index its position.
    template <class T>
    T* add(node_item_u* node = nullptr)
    {
        T* item = static_cast<T*>(T::create_instance(system));
        item->save_index = world->items.count;
        item->add_ref();
        item->set_owned(true);
        world->items.append(item);
        if (node) item->set_nodes(node, nullptr);
        return item;
    }
    // A named data unit appended to one of the server's unit lists, which owns it.
    template <class T>
    T* add_unit(owned_units_t* list, const std::string& name)
    {
        T* unit = static_cast<T*>(T::create_instance(system));
        EXPECT_TRUE(unit->set_name(string(name.c_str())));
        unit->add_ref();
        unit->set_owned(true);
        list->append(unit);
        return unit;
    }

    resource_server_u* server = nullptr;

private:
    void start_script(const std::string& script);
    void end_script();

    std::unique_ptr<mounted_folder_t> folder_;
    std::unique_ptr<picturing_backend_t> backend_;
    std::vector<shown_dialog_t> before_, after_;
    unsigned written_ = 0;
};

// Whether the two arrays of n values are equal.
template <class T>
bool same(const T* a, const T* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

}  // namespace zelvo

#pragma GCC visibility pop
