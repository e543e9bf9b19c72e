// Map recipes: the committed text from which the map generator makes a ".mbd" map body.
//
// One recipe describes one map: its start position, the road network's nodes and the
// items placed on them. Lines are words separated by blanks; blank lines and lines whose
// first word starts with "#" are ignored. Numbers are decimal; positions and sizes are
// metres. Node names are words of "0"-"9", "a"-"z" and "_", each given once, and an item
// names only nodes given above it.
//
//   start X Y Z                  the map's start position (default 0 0 0)
//   node NAME X Y Z [DX DY DZ]   a node, with its direction of travel (default 1 0 0,
//                                made unit length)
//   road A B [railing R] [vegetation V]
//                                a road from node A to node B; R and V (0 to 65534) name
//                                the world data's railing and vegetation scheme of both
//                                sides (default none)
//   city A WIDTH DEPTH           a city area around node A
//   cut A B                      a cut plane from node A to node B
//   mover SPEED A B ...          a mover along two or more nodes at SPEED path units a second
//   no_weather A WIDTH DEPTH     an area without weather around node A
//   mission A                    a mission point without a company on node A, its trailer
//                                and delivery nodes made 5 m beside it
//   service A KIND               a service point of KIND (0 to 7: gas, repair, truck stop,
//                                scales, dealer, hotel, customs, photo) on node A
//   quest A B ...                a quest point without a quest on node A, its places the
//                                nodes B ... in order
//   prefab_list PATH ...         the world's prefab descriptors (".pdd" tree paths), in the
//                                order of the world data's prefab list
//   prefab INDEX A [ORIGIN [ROTATION_Y]]
//                                a prefab of list entry INDEX attached at node A with that
//                                origin exit and Y rotation in whole degrees (default 0 0);
//                                its other nodes are found or made where its exits lie
//   model INDEX A [RX RY RZ [SX SY SZ]]
//                                a model of the world's model list entry INDEX on node A,
//                                turned by RX RY RZ degrees (default 0 0 0) and scaled by
//                                SX SY SZ (default 1 1 1)
//   building_def PATH            the tree path of the buildings' definition file (object
//                                "buildings", as "/def/world/building.def"): the world
//                                data's building models and schemes the rows are drawn from
//   buildings SCHEME A B [seed S]
//                                a row of buildings of scheme SCHEME from node A to node B
//                                (its corner nodes made behind them), drawn with seed S
//                                (default: the item count + 1, as the editor seeds it)
//
// An empty recipe gives the empty body: 24 bytes.
#pragma once

#include <string>
#include <vector>

#include "zxcore/math/vec.h"

namespace zelvo {

struct map_recipe_node_t {
    std::string name;
    vec3_t position;
    vec3_t direction = vec3_t(1, 0, 0);
};

// The item kinds a recipe places.
enum map_recipe_kind_t {
    MAP_RECIPE_ROAD,
    MAP_RECIPE_CITY,
    MAP_RECIPE_CUT,
    MAP_RECIPE_MOVER,
    MAP_RECIPE_NO_WEATHER,
    MAP_RECIPE_MISSION,
    MAP_RECIPE_PREFAB,
    MAP_RECIPE_SERVICE,
    MAP_RECIPE_QUEST,
    MAP_RECIPE_MODEL,
    MAP_RECIPE_BUILDINGS,
};

struct map_recipe_item_t {
    map_recipe_kind_t kind;
    std::vector<unsigned> nodes;  // indices into map_recipe_t::nodes
    float width = 0.0f;           // city and no_weather
    float depth = 0.0f;           // city and no_weather
    float speed = 0.0f;           // mover
    unsigned prefab = 0;          // prefab: the list entry
    unsigned model = 0;           // model: the list entry
    vec3_t rotation = vec3_t(0, 0, 0);  // model, degrees
    vec3_t scale = vec3_t(1, 1, 1);     // model
    int origin = 0;               // prefab
    int rotation_y = 0;           // prefab
    int railing = -1;             // road, both sides: -1 none
    int vegetation = -1;          // road, both sides: -1 none
    unsigned service_kind = 0;    // service
    unsigned scheme = 0;          // buildings
    bool has_seed = false;        // buildings: seed given
    unsigned seed = 0;            // buildings
};

struct map_recipe_t {
    vec3_t start = vec3_t(0, 0, 0);
    std::vector<map_recipe_node_t> nodes;
    std::vector<map_recipe_item_t> items;
    std::vector<std::string> prefab_list;  // tree paths of the prefab descriptors
    std::string building_def;              // tree path of the buildings' definitions
};

// Reads a recipe. False with *error naming the source, the line and the fault.
bool map_recipe_parse(const std::string& text, const std::string& source, map_recipe_t* out, std::string* error);

}  // namespace zelvo
