/*
 * Turns the text of a map recipe into lists of nodes and items, one line at a time. Each line is
 * split into words, its first word picks a branch, and the branch checks the word count before it
 * reads any argument. Nodes are stored in order and items refer to them by index, so a node, a
 * prefab list or a building definition must stand above the lines that use it. The first bad line
 * ends the parse with its source and line number in the error. The result is built in a local
 * recipe and handed over only when every line was good.
 */
#include "tools/mapgen/map_recipe.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace zelvo {

namespace {

// The words of one line and the means to complain about it. It borrows the caller's error string,
// which must outlive it. The readers do not check their index, so a branch has to test the word
// count first.
struct line_reader_t {
    std::vector<std::string> words;
    std::string* error;
    std::string where;

    // Always returns false, so that a caller can report and give up in one statement. It is const
    // although it sets the message, because only the string pointed to changes.
    bool fail(const std::string& what) const
    {
        *error = where + ": " + what;
        return false;
    }
    bool number(size_t index, float* out) const
    {
        const std::string& word = words[index];
        char* end = nullptr;
        const float value = std::strtof(word.c_str(), &end);
        // The whole word must be consumed, so "8x" is refused, and so are "nan", "inf" and a value
        // such as 1e99 that overflows to infinity. The range checks further down rely on this: a
        // NaN would pass comparisons like value < 0.
        if (word.empty() || *end != '\0' || !std::isfinite(value)) return fail("'" + word + "' is not a number");
        *out = value;
        return true;
    }
    bool vector(size_t index, vec3_t* out) const
    {
        // Stops at the first bad word, so the message names that one. The components before it
        // have then already been written, which does no harm as the callers drop the recipe.
        return number(index, &out->x) && number(index + 1, &out->y) && number(index + 2, &out->z);
    }
};

// Accepts lower-case ASCII letters, digits and underscores. The ranges are spelled out, so the
// answer does not depend on the locale.
bool is_name(const std::string& word)
{
    if (word.empty()) return false;
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

bool map_recipe_parse(const std::string& text, const std::string& source, map_recipe_t* out, std::string* error)
{
    map_recipe_t recipe;
    // Maps a node's name to its index in recipe.nodes. Nodes are only ever appended, so an index
    // stays valid for the rest of the parse.
    std::map<std::string, unsigned> names;
    std::istringstream lines(text);
    std::string line;
    for (unsigned number = 1; std::getline(lines, line); ++number) {
        // Made anew for each line, with the place of that line as the prefix of its messages.
        // Blank and comment lines count too, so the number matches a text editor's.
        line_reader_t r{{}, error, source + ":" + std::to_string(number)};
        std::istringstream words(line);
        // Splitting at white space also drops the carriage return of a Windows line ending.
        for (std::string word; words >> word;) r.words.push_back(word);
        // A comment is recognised only at the start of a line. Behind other words "#" is an
        // argument like the rest: "node a 1 2 3 # x" has 7 words and is refused for its count.
        if (r.words.empty() || r.words[0][0] == '#') continue;
        const std::string& key = r.words[0];
        const size_t count = r.words.size();
        // Looks up the node named by a word. Only names from earlier lines are in the map, so a
        // reference to a node further down fails.
        auto node_of = [&](size_t index, unsigned* node) {
            const auto found = names.find(r.words[index]);
            if (found == names.end()) return r.fail("no node '" + r.words[index] + "' above");
            *node = found->second;
            return true;
        };
        if (key == "start") {
            if (count != 4) return r.fail("start takes X Y Z");
            if (!r.vector(1, &recipe.start)) return false;
        } else if (key == "node") {
            // The key counts as a word: 5 words are a name and a position, 8 add a direction.
            if (count != 5 && count != 8) return r.fail("node takes NAME X Y Z [DX DY DZ]");
            map_recipe_node_t node;
            node.name = r.words[1];
            if (!is_name(node.name)) return r.fail("'" + node.name + "' is not a node name");
            if (names.count(node.name)) return r.fail("node '" + node.name + "' is given twice");
            if (!r.vector(2, &node.position)) return false;
            if (count == 8) {
                if (!r.vector(5, &node.direction)) return false;
                const float length = std::sqrt(node.direction.x * node.direction.x +
                                               node.direction.y * node.direction.y +
                                               node.direction.z * node.direction.z);
                // Must come before the division below, which a zero length would turn into
                // infinity.
                if (length == 0.0f) return r.fail("the direction of '" + node.name + "' has no length");
                // Scales the direction to length 1, so a recipe may give any length: 3 0 4 has
                // length 5 and becomes 0.6 0 0.8.
                node.direction = node.direction * (1.0f / length);
            }
            // The size before the push is the index the node is about to get, so these two lines
            // must stay in this order.
            names[node.name] = unsigned(recipe.nodes.size());
            recipe.nodes.push_back(node);
        } else if (key == "road" || key == "cut") {
            const bool road = key == "road";
            // Options come in pairs behind the key and two nodes, so a road has an odd count: 3, 5
            // or 7 words for none, one or two options. An even count means an option without its
            // value.
            if (road ? (count < 3 || count % 2 == 0) : count != 3)
                return r.fail(road ? "road takes A B [railing R] [vegetation V]" : "cut takes A B");
            // The node list starts with two slots because node_of writes into existing elements.
            map_recipe_item_t item{road ? MAP_RECIPE_ROAD : MAP_RECIPE_CUT, {0, 0}};
            if (!node_of(1, &item.nodes[0]) || !node_of(2, &item.nodes[1])) return false;
            if (item.nodes[0] == item.nodes[1]) return r.fail(key + " needs two different nodes");
            for (size_t i = 3; i + 1 < count; i += 2) {
                // Picks the member that the option sets, or null for an unknown word. The number
                // is then read and checked once for both options. When an option is repeated, the
                // last value stays.
                int* field = r.words[i] == "railing" ? &item.railing
                             : r.words[i] == "vegetation" ? &item.vegetation
                                                          : nullptr;
                if (!field) return r.fail("road takes A B [railing R] [vegetation V]");
                float value = 0;
                if (!r.number(i + 1, &value)) return false;
                // Numbers are read as floats, so wholeness is tested by comparing with the floor:
                // 2.5 differs from 2 and is refused. The range is checked before the cast, as
                // converting a float that does not fit an int is undefined.
                if (value < 0 || value > 65534 || value != std::floor(value))
                    return r.fail("a road's " + r.words[i] + " is a whole number 0 to 65534");
                *field = int(value);
            }
            recipe.items.push_back(item);
        } else if (key == "city" || key == "no_weather") {
            if (count != 4) return r.fail(key + " takes A WIDTH DEPTH");
            map_recipe_item_t item{key == "city" ? MAP_RECIPE_CITY : MAP_RECIPE_NO_WEATHER, {0}};
            if (!node_of(1, &item.nodes[0]) || !r.number(2, &item.width) || !r.number(3, &item.depth)) return false;
            if (item.width <= 0.0f || item.depth <= 0.0f) return r.fail(key + " needs a positive width and depth");
            recipe.items.push_back(item);
        } else if (key == "mission") {
            if (count != 2) return r.fail("mission takes A");
            map_recipe_item_t item{MAP_RECIPE_MISSION, {0}};
            if (!node_of(1, &item.nodes[0])) return false;
            recipe.items.push_back(item);
        } else if (key == "service") {
            if (count != 3) return r.fail("service takes A KIND");
            map_recipe_item_t item{MAP_RECIPE_SERVICE, {0}};
            float kind = 0;
            if (!node_of(1, &item.nodes[0]) || !r.number(2, &kind)) return false;
            if (kind < 0 || kind > 7 || kind != std::floor(kind)) return r.fail("a service's kind is a whole 0 to 7");
            item.service_kind = unsigned(kind);
            recipe.items.push_back(item);
        } else if (key == "quest") {
            if (count < 3) return r.fail("quest takes A B ...");
            map_recipe_item_t item{MAP_RECIPE_QUEST, {}};
            // Nodes are kept in the order of the line. The list starts empty and grows, unlike the
            // fixed slots of the items above.
            for (size_t i = 1; i < count; ++i) {
                unsigned node = 0;
                if (!node_of(i, &node)) return false;
                item.nodes.push_back(node);
            }
            recipe.items.push_back(item);
        } else if (key == "mover") {
            if (count < 4) return r.fail("mover takes SPEED A B ...");
            map_recipe_item_t item{MAP_RECIPE_MOVER, {}};
            if (!r.number(1, &item.speed)) return false;
            // The nodes start at word 2, behind the speed.
            for (size_t i = 2; i < count; ++i) {
                unsigned node = 0;
                if (!node_of(i, &node)) return false;
                item.nodes.push_back(node);
            }
            recipe.items.push_back(item);
        } else if (key == "prefab_list") {
            if (count < 2) return r.fail("prefab_list takes PATH ...");
            recipe.prefab_list.assign(r.words.begin() + 1, r.words.end());
        } else if (key == "prefab") {
            if (count < 3 || count > 5) return r.fail("prefab takes INDEX A [ORIGIN [ROTATION_Y]]");
            map_recipe_item_t item{MAP_RECIPE_PREFAB, {0}};
            float index = 0, origin = 0, rotation = 0;
            if (!r.number(1, &index) || !node_of(2, &item.nodes[0])) return false;
            if (count > 3 && !r.number(3, &origin)) return false;
            if (count > 4 && !r.number(4, &rotation)) return false;
            // With two paths listed only 0 and 1 pass. Without a prefab_list above, the size is 0
            // and every index is refused.
            if (index < 0 || index != std::floor(index) || index >= float(recipe.prefab_list.size()))
                return r.fail("prefab " + r.words[1] + " is not an entry of the prefab_list above");
            // Rotation may be negative, so its size is tested through fabs: -90 passes, 90.5 does
            // not.
            if (origin < 0 || origin > 5 || origin != std::floor(origin) || rotation != std::floor(rotation) ||
                std::fabs(rotation) > 32767)
                return r.fail("a prefab's origin is an exit 0 to 5 and its rotation whole degrees");
            item.prefab = unsigned(index);
            item.origin = int(origin);
            item.rotation_y = int(rotation);
            recipe.items.push_back(item);
        } else if (key == "model") {
            // Rotation and scale come as whole triples, and a scale needs a rotation before it.
            // What is left out keeps the item's default.
            if (count != 3 && count != 6 && count != 9) return r.fail("model takes INDEX A [RX RY RZ [SX SY SZ]]");
            map_recipe_item_t item{MAP_RECIPE_MODEL, {0}};
            float index = 0;
            if (!r.number(1, &index) || !node_of(2, &item.nodes[0])) return false;
            if (index < 0 || index != std::floor(index) || index > 4294967295.0f)
                return r.fail("a model's index is a whole number 0 or more");
            if (count > 3 && !r.vector(3, &item.rotation)) return false;
            if (count > 6 && !r.vector(6, &item.scale)) return false;
            item.model = unsigned(index);
            recipe.items.push_back(item);
        } else if (key == "building_def") {
            if (count != 2) return r.fail("building_def takes PATH");
            recipe.building_def = r.words[1];
        } else if (key == "buildings") {
            // Six words are accepted only with "seed" as the fifth, which leaves the number as
            // word 5.
            if (count != 4 && !(count == 6 && r.words[4] == "seed")) return r.fail("buildings takes SCHEME A B [seed S]");
            if (recipe.building_def.empty()) return r.fail("buildings needs a building_def above");
            map_recipe_item_t item{MAP_RECIPE_BUILDINGS, {0, 0}};
            float scheme = 0, seed = 0;
            if (!r.number(1, &scheme) || !node_of(2, &item.nodes[0]) || !node_of(3, &item.nodes[1])) return false;
            if (count == 6 && !r.number(5, &seed)) return false;
            // Floats hold every whole number up to 16777216 exactly, so each seed in this range
            // arrives as it was written. Beyond that neighbours merge: 16777217 would read as
            // 16777216.
            if (scheme < 0 || scheme != std::floor(scheme) || scheme > 65535 || seed < 0 || seed != std::floor(seed) ||
                seed > 16777215)
                return r.fail("a row's scheme is a whole 0 to 65535 and its seed a whole 0 to 16777215");
            item.scheme = unsigned(scheme);
            // Keeps a given seed of 0 apart from no seed at all, as the seed field is 0 in both
            // cases.
            item.has_seed = count == 6;
            item.seed = unsigned(seed);
            recipe.items.push_back(item);
        } else {
            // A misspelt key stops the parse instead of being skipped, so no line is silently lost
            // from the map.
            return r.fail("unknown word '" + key + "'");
        }
    }
    *out = std::move(recipe);
    // Reached only when every line was accepted; after a failure *out still has its old content.
    return true;
}

}  // namespace zelvo
