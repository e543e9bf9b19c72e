/*
 * Turns a recipe text into settings, and settings into floating-point samples. Parsing goes line
 * by line, stops at the first bad one and writes only the fields the text names, so the others
 * keep what the caller's recipe held. Rendering does not check the settings again: it relies on
 * the ranges enforced while parsing, or on a caller that stays within them.
 */
#include "tools/tonegen/tone_recipe.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace zelvo {

namespace {

bool read_number(const std::string& word, double low, double high, double* out)
{
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // strtod turns an empty word into 0 with end at the terminator, so emptiness needs its own
    // test. NaN fails both comparisons, and the negated form therefore refuses it.
    if (word.empty() || *end != '\0' || !(value >= low && value <= high)) return false;
    *out = value;
    return true;
}

}  // namespace

bool tone_recipe_parse(const std::string& text, tone_recipe_t* recipe, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        std::string key, value, extra;
        if (!(words >> key) || key[0] == '#') continue;
        double n = 0;
        bool is_good = static_cast<bool>(words >> value) && !(words >> extra);
        if (is_good) {
            if (key == "wave") {
                is_good = value == "sine" || value == "noise";
                recipe->is_noise = value == "noise";
            } else if (key == "rate") {
                is_good = read_number(value, 1, 200000, &n) && n == std::floor(n);
                // The field is written even when the line is refused: "rate 0" leaves 0 and "rate
                // 44100.5" leaves 44100. A recipe is usable only after a true result.
                recipe->rate = int(n);
            } else if (key == "channels") {
                is_good = read_number(value, 1, 2, &n) && n == std::floor(n);
                recipe->channels = int(n);
            } else if (key == "seconds") {
                is_good = read_number(value, 1e-6, 60, &n);
                recipe->seconds = n;
            } else if (key == "frequency") {
                is_good = read_number(value, 0, 100000, &n);
                recipe->frequency = n;
            } else if (key == "gain") {
                is_good = read_number(value, 0, 1, &n);
                recipe->gain = n;
            } else if (key == "fade") {
                is_good = read_number(value, 0, 60, &n);
                recipe->fade = n;
            } else if (key == "seed") {
                is_good = read_number(value, 0, 4294967295.0, &n) && n == std::floor(n);
                recipe->seed = uint32_t(n);
            } else {
                is_good = false;
            }
        }
        if (!is_good) {
            *error = "line " + std::to_string(number) + ": " + line;
            return false;
        }
    }
    return true;
}

std::vector<float> tone_make_samples(const tone_recipe_t& recipe)
{
    // Both counts drop the fraction: the default 0.25 seconds at 22050 gives 5512 frames, and 1e-6
    // seconds gives none, hence an empty result.
    const long frames = static_cast<long>(recipe.seconds * recipe.rate);
    const long fade = static_cast<long>(recipe.fade * recipe.rate);
    const double pi = 3.14159265358979323846;
    std::vector<float> samples(size_t(frames) * size_t(recipe.channels));
    // Shifts and xors can never leave a zero state, so seed 0 runs as seed 1.
    uint32_t state = recipe.seed ? recipe.seed : 1;
    for (long i = 0; i < frames; ++i) {
        double value;
        if (recipe.is_noise) {
            // xorshift32: our own generator, the same on every machine.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The divisor is half the largest state, which maps the state to -1..1. Seed 1 first
            // steps to 270369 and gives about -0.99987.
            value = double(state) / 2147483647.5 - 1.0;
        } else {
            value = std::sin(2.0 * pi * recipe.frequency * double(i) / recipe.rate);
        }
        double envelope = 1.0;
        if (fade > 0 && i < fade) envelope = double(i) / fade;
        // The smaller ramp wins where the two fades overlap: 100 frames with a fade of 110 peak at
        // 49/110.
        if (fade > 0 && frames - 1 - i < fade) envelope = std::min(envelope, double(frames - 1 - i) / fade);
        for (int c = 0; c < recipe.channels; ++c)
            samples[size_t(i * recipe.channels + c)] = static_cast<float>(recipe.gain * envelope * value);
    }
    return samples;
}

}  // namespace zelvo
