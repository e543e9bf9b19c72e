// The smallest world definitions the map generator builds roads from, for the tests and
// fuzz targets that make maps: one road look (4 m lanes beside a 1.5 m median) and no
// terrain material or profile, as "road.def" and "terrain.def" in a folder that is then
// mounted at "/def/world".
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace zelvo {

inline bool write_map_road_defs(const std::string& folder)
{
    std::ofstream road(std::filesystem::path(folder) / "road.def");
    road << "def roads {\n material_count: \"0\"\n road_look_count: \"1\"\n"
            " road_look_data0: \"4.0;1.5;0;0;false;0;0;false;2;false;test road\"\n}\n";
    std::ofstream terrain(std::filesystem::path(folder) / "terrain.def");
    terrain << "def terrains {\n material_count: \"0\"\n profile_count: \"0\"\n}\n";
    return bool(road.flush()) && bool(terrain.flush());
}

}  // namespace zelvo
