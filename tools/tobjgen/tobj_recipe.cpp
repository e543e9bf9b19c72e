/*
 * Parses the recipe into a map type, eight setting bytes and a list of map paths, then lays these
 * out as the texture object file. Keys may come in any order, because the type and the number of
 * maps are compared only after the last line. The serializer repeats none of these checks and
 * writes the recipe as it is given.
 */
#include "tools/tobjgen/tobj_recipe.h"

#include <sstream>

namespace zelvo {

namespace {

// Shifting out the low byte first gives little-endian order on any host: 0x70B10A01 becomes 01 0A
// B1 70.
void put_u32(std::string* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

}  // namespace

bool tobj_recipe_parse(const std::string& text, const std::string& source, tobj_recipe_t* out, std::string* error)
{
    *out = tobj_recipe_t();
    std::istringstream lines(text);
    std::string line;
    unsigned number = 0;
    // Captures number by reference, so each message carries the line being read at that moment.
    auto refuse = [&](const std::string& why) {
        *error = source + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#') continue;
        if (key == "type") {
            std::string type;
            // Zero serves as "not given yet", which works because both accepted types are nonzero.
            if (out->map_type) return refuse("the type is given twice");
            if (!(words >> type)) return refuse("the type is missing");
            if (type == "single") out->map_type = 2;
            else if (type == "cube") out->map_type = 5;
            else return refuse("unknown type '" + type + "'");
        } else if (key == "settings") {
            for (uint8_t& setting : out->settings) {
                // Read as an int because extracting into a uint8_t would take one character, not a
                // number. The range check then makes the cast lossless.
                int value = -1;
                if (!(words >> value) || value < 0 || value > 255) return refuse("settings need eight values 0 to 255");
                setting = static_cast<uint8_t>(value);
            }
        } else if (key == "map") {
            std::string map;
            if (!(words >> map) || map[0] != '/') return refuse("a map needs a tree path beginning with '/'");
            out->maps.push_back(map);
        } else {
            return refuse("unknown key '" + key + "'");
        }
        // One check covers every key: a ninth setting, a second type word or a path containing a
        // space all leave a word here.
        std::string rest;
        if (words >> rest) return refuse("unexpected '" + rest + "'");
    }
    // What is missing belongs to no line, so the messages below carry 0 in its place.
    number = 0;
    if (!out->map_type) return refuse("the type is missing");
    const size_t wanted = out->map_type == 2 ? 1 : 6;
    if (out->maps.size() != wanted) return refuse("the type needs " + std::to_string(wanted) + " maps");
    return true;
}

std::string tobj_recipe_bytes(const tobj_recipe_t& recipe)
{
    std::string bytes;
    put_u32(&bytes, 0x70B10A01);
    // With the version before them these zeros fill bytes 0 to 23, putting the type at 24; 8
    // settings and 7 more zeros complete the 40 bytes.
    bytes.append(20, '\0');
    bytes.push_back(static_cast<char>(recipe.map_type));
    for (uint8_t setting : recipe.settings) bytes.push_back(static_cast<char>(setting));
    bytes.append(7, '\0');
    for (const std::string& map : recipe.maps) {
        put_u32(&bytes, static_cast<uint32_t>(map.size()));
        // Upper half of the 64-bit count. "/a/px.tga" gives 09, seven zero bytes, then its 9
        // characters.
        put_u32(&bytes, 0);
        bytes += map;
    }
    return bytes;
}

}  // namespace zelvo
