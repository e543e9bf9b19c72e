// Sound recipes: the tone and noise generator's input, encoded as Ogg Vorbis.
//
// A recipe is a text of "key value" lines ("#" starts a comment line):
//   wave sine|noise   what to make (default sine)
//   rate N            samples per second, 1-200000 (default 22050)
//   channels 1|2      (default 1)
//   seconds S         length, more than 0 and at most 60 (default 0.25)
//   frequency F       a sine's frequency in Hz (default 440)
//   gain G            peak level, 0-1 (default 0.5)
//   fade S            seconds of fade-in and fade-out (default 0.005)
//   seed N            the noise's seed (default 1)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

struct tone_recipe_t {
    bool is_noise = false;
    int rate = 22050;
    int channels = 1;
    double seconds = 0.25;
    double frequency = 440.0;
    double gain = 0.5;
    double fade = 0.005;
    uint32_t seed = 1;
};

// Reads a recipe; false with the line's fault in error.
bool tone_recipe_parse(const std::string& text, tone_recipe_t* recipe, std::string* error);

// The recipe's samples, channel after channel for each frame, in -1..1.
std::vector<float> tone_make_samples(const tone_recipe_t& recipe);

// Interleaved samples encoded as Ogg Vorbis; empty when the encoder refuses.
std::string ogg_encode(const std::vector<float>& interleaved, int channels, int rate);

// A sine of the frequency, seconds long (0: no samples at all), the same in every channel.
std::string ogg_encode_sine(int channels, int rate, double seconds, double frequency = 440.0);

}  // namespace zelvo
