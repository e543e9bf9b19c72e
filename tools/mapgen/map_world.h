// A world controller outside the game, for the map tools.
//
// map_world_t starts what a world controller needs without a window or a game (the core,
// the shared library bound to this program's exports, the host's memory manager and
// clocks, the shared unit system with the world item classes registered) and makes a
// world controller current. The map generator places a recipe's items in it and saves the
// body through the controller's own save; the map body's fuzz target loads and saves
// through it. One map_world_t a program: it ends every process it started when it goes.
// The core library must be started first (zxcore_init), and the program must export its
// symbols (CMake ENABLE_EXPORTS).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapgen/map_recipe.h"
#include "zxcore/files/file.h"

// The game's types are hidden inside its code; so are the tool's own that name them.
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;
class resource_server_u;

// The most model list entries the tool's world gives a recipe.
inline constexpr uint32_t MAP_MAX_MODELS = 4096;

// A file over a byte string: writes append, reads take from the position; the status
// gives the size.
class map_bytes_file_t : public file_t {
public:
    map_bytes_file_t() : file_t(nullptr, "map bytes") {}
    explicit map_bytes_file_t(std::string initial) : file_t(nullptr, "map bytes"), bytes(std::move(initial)) {}

    bool read(void* buffer, uint32_t n) override;
    bool write(const void* buffer, uint32_t n) override;
    bool stat(fs_stat_t* out) override;

    std::string bytes;
};

class map_world_t {
public:
    map_world_t();
    ~map_world_t();

    // False when the world could not be started (then nothing else works).
    bool is_ready() const { return world_ != nullptr; }
    base_ctrl_u* world() const { return world_; }

    // Places the recipe's nodes and items in the (empty) world. False, with *error, when
    // an item could not be made.
    bool build(const map_recipe_t& recipe, std::string* error);
    // The world's map body as the controller saves it; false when the save failed.
    bool save(std::string* out);
    // Loads a body into the world (load_map without an offset).
    bool load(const std::string& bytes);
    // Empties the world.
    void clear();
    // Gives the world a prefab list of the descriptors at the tree paths (world data of its
    // own when it has none). False, with *error, when one cannot be read.
    bool set_prefab_list(const std::vector<std::string>& paths, std::string* error);
    // Gives the world a model list of count entries without models, so that the model
    // items a recipe places have their list entries (the tool draws no model).
    bool set_model_count(uint32_t count, std::string* error);

    map_world_t(const map_world_t&) = delete;
    map_world_t& operator=(const map_world_t&) = delete;

private:
    // The world's data, made on first use; null, with *error, when it cannot be.
    resource_server_u* data(std::string* error);

    base_ctrl_u* world_ = nullptr;
};

// The body of a recipe, made in a fresh world; false, with *error, when it cannot be.
bool map_recipe_body(map_world_t* world, const map_recipe_t& recipe, std::string* out, std::string* error);

}  // namespace zelvo

#pragma GCC visibility pop
