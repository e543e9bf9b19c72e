/*
 * Parses a recipe in two stages and renders it to raw pixels. The first stage collects each line's
 * values under its key without judging them; the second settles the pattern, checks that every key
 * given suits it, and converts the values into an image_recipe_t. Checks that involve two settings
 * come last, when all values are known. The renderer then computes each pixel from its position
 * alone and relies on the ranges the parser enforced, such as a cell and radius of at least 1.
 */
#include "tools/imagegen/image_recipe.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

namespace zelvo {

namespace {

// The keys of a recipe and the patterns that use them.
struct key_rule_t {
    const char* key;
    bool solid, checker, gradient, spot;
};

// A key without a row here is refused as unknown. A new key needs a row and also a branch in
// read_setting, which otherwise accepts the key and stores nothing.
const key_rule_t KEY_RULES[] = {
    {"pattern", true, true, true, true},    {"size", true, true, true, true},
    {"channels", true, true, true, true},   {"color", true, true, true, true},
    {"color2", false, true, true, true},    {"cell", false, true, false, false},
    {"direction", false, false, true, false}, {"radius", false, false, false, true},
    {"centre", false, false, false, true},  {"inner", false, false, false, true},
};

const key_rule_t* find_rule(const std::string& key)
{
    for (const key_rule_t& rule : KEY_RULES)
        if (key == rule.key) return &rule;
    return nullptr;
}

bool is_used_by(const key_rule_t& rule, image_pattern_t pattern)
{
    switch (pattern) {
    case IMAGE_PATTERN_SOLID: return rule.solid;
    case IMAGE_PATTERN_CHECKER: return rule.checker;
    case IMAGE_PATTERN_GRADIENT: return rule.gradient;
    case IMAGE_PATTERN_SPOT: return rule.spot;
    }
    // Reached only by a value outside the four patterns, for which no key is allowed.
    return false;
}

// A decimal number from low to high; false for anything else.
bool parse_number(const std::string& word, unsigned low, unsigned high, unsigned* out)
{
    // from_chars takes no sign and no leading space for an unsigned value and reports overflow
    // through code. Comparing stop with end refuses trailing text, so 12px, -1 and +5 all fail,
    // and out changes only on success.
    const char* end = word.data() + word.size();
    unsigned value = 0;
    const auto [stop, code] = std::from_chars(word.data(), end, value);
    if (code != std::errc() || stop != end || value < low || value > high) return false;
    *out = value;
    return true;
}

// One line's key with its values, and the line it stands on.
struct setting_t {
    std::vector<std::string> values;
    unsigned line = 0;
};

// Keeps a reference to the source name and a pointer to the error string, so both must outlive the
// reader. read_lines fills the map that apply consumes.
class recipe_reader_t {
public:
    recipe_reader_t(const std::string& source, std::string* error) : source_(source), error_(error) {}

    bool read_lines(const std::string& text, std::map<std::string, setting_t>* settings)
    {
        std::istringstream lines(text);
        std::string line;
        for (unsigned number = 1; std::getline(lines, line); ++number) {
            std::istringstream words(line);
            std::string key;
            if (!(words >> key) || key[0] == '#') continue;
            // Since only known keys enter the map, apply can dereference the result of find_rule
            // without a null test.
            if (!find_rule(key)) return fail(number, "unknown key '" + key + "'");
            if (settings->count(key)) return fail(number, "'" + key + "' given twice");
            setting_t& setting = (*settings)[key];
            setting.line = number;
            // A # after the key counts as a value, so a comment behind the values makes their
            // number wrong. A key with no values is stored with an empty list, which the size
            // checks refuse later.
            for (std::string value; words >> value;) setting.values.push_back(value);
        }
        return true;
    }

    bool apply(const std::map<std::string, setting_t>& settings, image_recipe_t* out)
    {
        for (const char* required : {"pattern", "size", "color"})
            if (!settings.count(required)) return fail(0, std::string("no '") + required + "' given");
        // The pattern is read ahead of the loop because the required keys and the test of each key
        // against the rules depend on it.
        if (!read_pattern(settings.at("pattern"), &out->pattern)) return false;
        if (out->pattern != IMAGE_PATTERN_SOLID && !settings.count("color2"))
            return fail(0, "no 'color2' given");
        if (out->pattern == IMAGE_PATTERN_SPOT && !settings.count("radius")) return fail(0, "no 'radius' given");
        // The map runs in the order of the key names, not of the lines, so with several faults the
        // one reported need not be the first in the text.
        for (const auto& [key, setting] : settings) {
            if (!is_used_by(*find_rule(key), out->pattern))
                return fail(setting.line, "'" + key + "' does not apply to this pattern");
            if (!read_setting(key, setting, out)) return false;
        }
        // Kept out of the loop so that the answer does not depend on when channels was read.
        for (const char* key : {"color", "color2"}) {
            const auto found = settings.find(key);
            if (out->channels == 3 && found != settings.end() && found->second.values.size() == 4)
                return fail(found->second.line, std::string("an alpha in '") + key + "' needs 'channels rgba'");
        }
        if (const auto found = settings.find("centre"); found != settings.end()) {
            // The far edge itself is allowed: in an image 64 wide a centre x of 64 passes and 65
            // does not.
            if (out->centre[0] > out->width || out->centre[1] > out->height)
                return fail(found->second.line, "'centre' lies outside the image");
        }
        return true;
    }

private:
    bool fail(unsigned line, const std::string& reason)
    {
        *error_ = source_;
        if (line) error_->append(":").append(std::to_string(line));
        error_->append(": ").append(reason);
        return false;
    }

    bool read_pattern(const setting_t& setting, image_pattern_t* out)
    {
        const std::vector<std::string>& v = setting.values;
        if (v.size() == 1 && v[0] == "solid") *out = IMAGE_PATTERN_SOLID;
        else if (v.size() == 1 && v[0] == "checker") *out = IMAGE_PATTERN_CHECKER;
        else if (v.size() == 1 && v[0] == "gradient") *out = IMAGE_PATTERN_GRADIENT;
        else if (v.size() == 1 && v[0] == "spot") *out = IMAGE_PATTERN_SPOT;
        else return fail(setting.line, "'pattern' takes solid, checker, gradient or spot");
        return true;
    }

    bool read_color(const setting_t& setting, const std::string& key, uint8_t* out)
    {
        const std::vector<std::string>& v = setting.values;
        // With three values the alpha keeps its preset 255, fully opaque.
        unsigned channel[4] = {0, 0, 0, 255};
        bool ok = v.size() == 3 || v.size() == 4;
        // ok in the loop condition keeps a list of the wrong length from being read, so channel is
        // never indexed past 3.
        for (size_t i = 0; ok && i < v.size(); ++i) ok = parse_number(v[i], 0, 255, &channel[i]);
        if (!ok) return fail(setting.line, "'" + key + "' takes red, green, blue and an optional alpha, 0 to 255 each");
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(channel[i]);
        return true;
    }

    bool read_setting(const std::string& key, const setting_t& setting, image_recipe_t* out)
    {
        const std::vector<std::string>& v = setting.values;
        const std::string sides = std::to_string(IMAGE_MAX_SIDE);
        if (key == "size") {
            if (v.size() != 2 || !parse_number(v[0], 1, IMAGE_MAX_SIDE, &out->width) ||
                !parse_number(v[1], 1, IMAGE_MAX_SIDE, &out->height))
                return fail(setting.line, "'size' takes a width and a height, 1 to " + sides);
        } else if (key == "channels") {
            if (v.size() == 1 && v[0] == "rgb") out->channels = 3;
            else if (v.size() == 1 && v[0] == "rgba") out->channels = 4;
            else return fail(setting.line, "'channels' takes rgb or rgba");
        } else if (key == "color" || key == "color2") {
            return read_color(setting, key, key == "color" ? out->color : out->color2);
        } else if (key == "cell") {
            // The lower limit of 1 matters to the checker pattern, which divides by the cell.
            if (v.size() != 1 || !parse_number(v[0], 1, IMAGE_MAX_SIDE, &out->cell))
                return fail(setting.line, "'cell' takes a side of 1 to " + sides);
        } else if (key == "direction") {
            if (v.size() == 1 && v[0] == "horizontal") out->is_vertical = false;
            else if (v.size() == 1 && v[0] == "vertical") out->is_vertical = true;
            else return fail(setting.line, "'direction' takes horizontal or vertical");
        } else if (key == "radius") {
            // Neither half may be 0, because spot() divides by both.
            if (v.size() != 2 || !parse_number(v[0], 1, IMAGE_MAX_SIDE, &out->radius[0]) ||
                !parse_number(v[1], 1, IMAGE_MAX_SIDE, &out->radius[1]))
                return fail(setting.line, "'radius' takes a half width and a half height, 1 to " + sides);
        } else if (key == "centre") {
            // Only the general limit is applied here, since centre sorts before size and the
            // image's sides are not known yet. apply compares the two after the loop.
            if (v.size() != 2 || !parse_number(v[0], 0, IMAGE_MAX_SIDE, &out->centre[0]) ||
                !parse_number(v[1], 0, IMAGE_MAX_SIDE, &out->centre[1]))
                return fail(setting.line, "'centre' takes an x and a y, 0 to the image's size");
            // Marks a centre as given, which tells an explicit 0 0 from none at all.
            out->has_centre = true;
        } else if (key == "inner") {
            if (v.size() != 1 || !parse_number(v[0], 0, 100, &out->inner))
                return fail(setting.line, "'inner' takes a percentage, 0 to 100");
        }
        // The pattern key also ends here without a branch; apply has stored it already.
        return true;
    }

    const std::string& source_;
    std::string* error_;
};

// The channel at position i of n from a to b, rounded to the nearest value.
uint8_t blend(unsigned a, unsigned b, unsigned i, unsigned n)
{
    // A side of one pixel has no distance to blend over, and last would be 0 in the division
    // below.
    if (n <= 1) return static_cast<uint8_t>(a);
    const unsigned last = n - 1;
    // Adding half the divisor rounds to nearest. From 0 to 255 over 4 pixels the values are 0, 256
    // / 3 = 85, 511 / 3 = 170 and 255, so both ends are met exactly. i must stay below n.
    return static_cast<uint8_t>((a * (last - i) + b * i + last / 2) / last);
}

// A spot's channel at pixel (x, y): the first colour inside the inner ellipse, the second
// beyond the rim, a linear blend (rounded) between them.
uint8_t spot(const image_recipe_t& recipe, unsigned x, unsigned y, int c)
{
    const double cx = recipe.has_centre ? recipe.centre[0] : recipe.width * 0.5;
    const double cy = recipe.has_centre ? recipe.centre[1] : recipe.height * 0.5;
    // The half pixel samples at the pixel's middle, which keeps the spot symmetrical: with width
    // 4, radius 2 and the default centre 2.0, pixels 0 and 3 give -0.75 and 0.75.
    const double dx = (x + 0.5 - cx) / recipe.radius[0];
    const double dy = (y + 0.5 - cy) / recipe.radius[1];
    const double r = std::sqrt(dx * dx + dy * dy);
    const double inner = recipe.inner / 100.0;
    // f is the share of the second colour. With inner 50, a distance of 0.75 gives (0.75 - 0.5) /
    // 0.5 = 0.5. An inner of 100 would divide by zero, so it becomes a hard edge at the rim.
    const double f = inner >= 1.0 ? (r <= 1.0 ? 0.0 : 1.0) : std::clamp((r - inner) / (1.0 - inner), 0.0, 1.0);
    return static_cast<uint8_t>(std::lround(recipe.color[c] * (1.0 - f) + recipe.color2[c] * f));
}

}  // namespace

// The reset lets optional keys fall back to their defaults. After a failure out may hold part of
// the settings.
bool image_recipe_parse(const std::string& text, const std::string& source, image_recipe_t* out,
                        std::string* error)
{
    *out = image_recipe_t();
    recipe_reader_t reader(source, error);
    std::map<std::string, setting_t> settings;
    return reader.read_lines(text, &settings) && reader.apply(settings, out);
}

std::vector<uint8_t> image_recipe_render(const image_recipe_t& recipe)
{
    std::vector<uint8_t> pixels;
    // Widening the first factor makes the whole product a size_t, so it is not computed in
    // unsigned.
    pixels.reserve(size_t(recipe.width) * recipe.height * recipe.channels);
    for (unsigned y = 0; y < recipe.height; ++y) {
        for (unsigned x = 0; x < recipe.width; ++x) {
            uint8_t pixel[4];
            for (int c = 0; c < 4; ++c) {
                switch (recipe.pattern) {
                case IMAGE_PATTERN_SOLID:
                    pixel[c] = recipe.color[c];
                    break;
                case IMAGE_PATTERN_CHECKER:
                    // Cells are counted from the top left and the parity of column plus row picks
                    // the colour. With a cell of 8, pixel (8, 0) gives 1 and takes color2, pixel
                    // (8, 8) gives 2 and takes color.
                    pixel[c] = ((x / recipe.cell + y / recipe.cell) % 2 == 0) ? recipe.color[c] : recipe.color2[c];
                    break;
                case IMAGE_PATTERN_GRADIENT:
                    pixel[c] = recipe.is_vertical ? blend(recipe.color[c], recipe.color2[c], y, recipe.height)
                                                  : blend(recipe.color[c], recipe.color2[c], x, recipe.width);
                    break;
                case IMAGE_PATTERN_SPOT:
                    pixel[c] = spot(recipe, x, y, c);
                    break;
                }
            }
            // All four channels were computed, but only the first ones are stored, so an rgb image
            // drops the alpha here.
            pixels.insert(pixels.end(), pixel, pixel + recipe.channels);
        }
    }
    return pixels;
}

}  // namespace zelvo
