// Ogg Vorbis fixtures made by the tests with libvorbisenc.
#pragma once

#include <cstdint>
#include <string>

namespace zelvo {

// A sine of the frequency, seconds long, at the rate, the same in every channel; an empty
// string when the encoder refuses. samples 0 makes a stream with headers and no audio.
std::string ogg_encode_sine(int channels, int rate, double seconds, double frequency = 440.0);

}  // namespace zelvo
