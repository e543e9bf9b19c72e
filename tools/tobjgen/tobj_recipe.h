// Texture object recipes: the committed text from which the texture object generator makes
// a ".tobj" file.
//
// A recipe is a few lines of "key value..." (blank lines and lines starting with "#" are
// ignored):
//
//   type single            single | cube                              (required, once)
//   settings 2 1 1 0 0 0 0 0   the eight sampling setting bytes, 0 to 255 (default all 0)
//   map /material/a.tga    a map's tree path: one for a single map, six for a cube in
//                          face order
//
// The file is the 40-byte header (version 0x70B10A01, map type 2 or 5 at byte 24, the
// settings after it, zeros elsewhere), then each map name as a 64-bit little-endian
// character count and its characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

struct tobj_recipe_t {
    uint8_t map_type = 0;  // 2 single, 5 cube
    uint8_t settings[8] = {};
    std::vector<std::string> maps;
};

// Parses text; false with *error naming the line (source names the recipe) when refused.
bool tobj_recipe_parse(const std::string& text, const std::string& source, tobj_recipe_t* out, std::string* error);
// The file's bytes.
std::string tobj_recipe_bytes(const tobj_recipe_t& recipe);

}  // namespace zelvo
