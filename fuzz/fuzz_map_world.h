// The map tools' world that the map fuzz targets load into (tools/mapgen/map_world.h): a
// world controller with every item class, a prefab list of one three-exit junction (its
// descriptor in a temporary folder mounted at "/fuzz_prefab") and a model list of two
// entries. Made once per fuzzing program and taken down at its exit.
#pragma once

#include "tools/mapgen/map_world.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

// Starts the core (fuzz_start) and the world; null when either cannot be had.
map_world_t* fuzz_map_world_start();

}  // namespace zelvo

#pragma GCC visibility pop
