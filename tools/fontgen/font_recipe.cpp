/*
 * Turns recipe text into a font_recipe_t in one pass over its lines, then checks that nothing
 * required is missing. Each line is split into a key and its values, and the set of keys already
 * seen serves both the check for repeats and the final check for gaps. Reading stops at the first
 * bad line, so a faulty line is reported before a missing key.
 */
#include "tools/fontgen/font_recipe.h"

#include <set>
#include <sstream>

namespace zelvo {

namespace {

// Reads through a signed long so that -1 is refused by the range test instead of wrapping to a
// large unsigned number. A word such as 14x yields 14 and leaves the x in the stream, where the
// caller's check for leftovers refuses it.
bool read_number(std::istringstream& words, unsigned low, unsigned high, unsigned* out)
{
    long value = 0;
    if (!(words >> value) || value < static_cast<long>(low) || value > static_cast<long>(high)) return false;
    *out = static_cast<unsigned>(value);
    return true;
}

}  // namespace

bool font_recipe_parse(const std::string& text, const std::string& source, font_recipe_t* out, std::string* error)
{
    *out = font_recipe_t();
    std::set<std::string> seen;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#') continue;
        const std::string at = source + ":" + std::to_string(number) + ": ";
        if (!seen.insert(key).second) {
            *error = at + "'" + key + "' given twice";
            return false;
        }
        bool is_read = false;
        if (key == "face" || key == "material") {
            std::string value;
            is_read = static_cast<bool>(words >> value);
            (key == "face" ? out->face : out->material) = value;
            // The length test comes first because compare would throw on a start position before
            // the text. The shortest name that passes has five characters, a slash and the ending.
            if (key == "material" && (value.size() < 5 || value.compare(value.size() - 4, 4, ".mat") != 0 ||
                                      value[0] != '/' || value.size() > 255))
                is_read = false;
        } else if (key == "pixels") {
            is_read = read_number(words, 4, 128, &out->pixels);
        } else if (key == "atlas") {
            is_read =
                read_number(words, 16, 4096, &out->atlas_width) && read_number(words, 16, 4096, &out->atlas_height);
        } else if (key == "chars") {
            // The first code is the lower bound of the last one, so it must be read before it: 100
            // 50 is refused, 65 65 gives one character.
            is_read = read_number(words, 0, 255, &out->first) && read_number(words, out->first, 255, &out->last);
        } else if (key == "line_spacing") {
            is_read = read_number(words, 0, 255, &out->line_spacing);
        } else {
            *error = at + "unknown key '" + key + "'";
            return false;
        }
        std::string rest;
        if (!is_read || (words >> rest)) {
            *error = at + "bad value for '" + key + "'";
            return false;
        }
    }
    // line_spacing is not in this list, so without it the default 0 stands.
    for (const char* key : {"face", "pixels", "atlas", "chars", "material"}) {
        if (!seen.count(key)) {
            *error = source + ": '" + key + "' is missing";
            return false;
        }
    }
    return true;
}

}  // namespace zelvo
