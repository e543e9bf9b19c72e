// Sound recipes: what they accept, and the sounds they make.
#include <gtest/gtest.h>

#include "tools/tonegen/tone_recipe.h"

namespace zelvo {
namespace {

TEST(tone_recipe_test, reads_every_key_and_refuses_bad_lines)
{
    tone_recipe_t recipe;
    std::string error;
    ASSERT_TRUE(tone_recipe_parse("# a comment\nwave noise\nrate 44100\nchannels 2\nseconds 0.5\n"
                                  "frequency 100\ngain 0.25\nfade 0\nseed 9\n\n",
                                  &recipe, &error))
        << error;
    EXPECT_TRUE(recipe.is_noise);
    EXPECT_EQ(recipe.rate, 44100);
    EXPECT_EQ(recipe.channels, 2);
    // Comparing doubles with == works here because 0.5 and 0.25 have exact binary forms.
    EXPECT_EQ(recipe.seconds, 0.5);
    EXPECT_EQ(recipe.gain, 0.25);
    EXPECT_EQ(recipe.seed, 9u);
    const char* const bad[] = {"wave square", "rate 0",   "rate 44100.5", "channels 3", "seconds 0",
                               "gain 1.5",    "colour 1", "rate",         "rate 1 2",   "seconds x"};
    for (const char* line : bad) {
        tone_recipe_t other;
        EXPECT_FALSE(tone_recipe_parse(std::string("wave sine\n") + line + "\n", &other, &error)) << line;
        EXPECT_EQ(error, std::string("line 2: ") + line);
    }
}

TEST(tone_recipe_test, makes_the_same_faded_sound_every_time)
{
    tone_recipe_t recipe;
    recipe.is_noise = true;
    recipe.channels = 2;
    recipe.seconds = 0.1;
    const std::vector<float> samples = tone_make_samples(recipe);
    // 0.1 seconds at the default rate of 22050 is 2205 frames, with one sample per channel in
    // each.
    ASSERT_EQ(samples.size(), size_t(2205) * 2);
    EXPECT_EQ(samples, tone_make_samples(recipe));
    EXPECT_EQ(samples[0], 0.0f);  // faded in
    EXPECT_EQ(samples.back(), 0.0f);  // and out
    // The bound is the default gain: neither the noise nor the envelope goes beyond 1 in size.
    for (float s : samples) ASSERT_LE(std::abs(s), 0.5f);
    // With two channels, indices 1000 and 1001 are the pair of frame 500.
    EXPECT_EQ(samples[1000], samples[1001]);  // the same in both channels
    const std::string bytes = ogg_encode(samples, 2, recipe.rate);
    EXPECT_EQ(bytes.compare(0, 4, "OggS"), 0);
    EXPECT_EQ(bytes, ogg_encode(samples, 2, recipe.rate));
}

}  // namespace
}  // namespace zelvo
