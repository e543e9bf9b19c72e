// mapgen: makes a ".mbd" map body from its recipe.
//
//   mapgen RECIPE OUTPUT [FOLDER | MOUNT=FOLDER ...]
//
// Reads the recipe (tools/mapgen/map_recipe.h), places its nodes and items in a world
// controller of its own and writes the body that the controller saves to OUTPUT. Each
// FOLDER is mounted at the root of the file tree, or at the tree path MOUNT, for the files
// a recipe names (the prefab descriptors, the building models and their definitions). Exit
// status 0 when it was written, 1 when the recipe was refused or the file could not be
// written (the reason on standard error), 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mapgen/map_recipe.h"
#include "tools/mapgen/map_world.h"
#include "zxcore/files/ufs.h"
#include "zxcore/init/zxcore_init.h"
#include "zxcore/system/dispatch.h"

namespace {

void* tool_new(size_t size) { return std::malloc(size ? size : 1); }
void tool_delete(void* block) { std::free(block); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mapgen RECIPE OUTPUT [FOLDER | MOUNT=FOLDER ...]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        std::fprintf(stderr, "mapgen: cannot read the recipe '%s'\n", argv[1]);
        return 1;
    }
    zelvo::map_recipe_t recipe;
    std::string error;
    if (!zelvo::map_recipe_parse(text.str(), argv[1], &recipe, &error)) {
        std::fprintf(stderr, "mapgen: %s\n", error.c_str());
        return 1;
    }
    zelvo::zxcore_init(tool_new, tool_new, tool_delete, tool_delete, zelvo::CPU_MODE_DETECT);
    std::string bytes;
    {
        zelvo::map_world_t world;
        std::vector<zelvo::ufs_device_t*> folders;
        for (int i = 3; i < argc; ++i) {
            const std::string arg = argv[i];
            const size_t split = arg[0] == '/' ? arg.find('=') : std::string::npos;
            const std::string mount = split == std::string::npos ? "" : arg.substr(0, split);
            const std::string folder = split == std::string::npos ? arg : arg.substr(split + 1);
            folders.push_back(zelvo::ufs_mount(zelvo::FS_DEVICE_DIRECTORY, folder.c_str(), mount.c_str(), true, 100 + i));
        }
        if (!world.is_ready()) error = "the world could not be started";
        else if (!zelvo::map_recipe_body(&world, recipe, &bytes, &error)) error = std::string(argv[1]) + ": " + error;
        world.clear();
        for (zelvo::ufs_device_t* folder : folders) zelvo::ufs_unmount(folder);
    }
    zelvo::zxcore_shutdown();
    if (!error.empty()) {
        std::fprintf(stderr, "mapgen: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush()) {
        std::fprintf(stderr, "mapgen: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
