// Names and keys of definition objects.
//
// Objects are found by name and their values by key, both without regard to case: every
// name and key is normalised before it is stored or looked up. Normalising cuts the text
// to DEF_NAME_MAX characters and lower-cases it; an index other than DEF_NO_INDEX is
// first appended as two or more decimal digits, so that arrays of values are stored one
// key per element (index 3 of "wheel" is "wheel03", index 120 is "wheel120").
#pragma once

namespace zelvo {

// The longest name or key; buffers of names hold one character more.
inline constexpr unsigned DEF_NAME_MAX = 63;
inline constexpr unsigned DEF_NAME_SIZE = DEF_NAME_MAX + 1;
// The index that appends nothing.
inline constexpr unsigned DEF_NO_INDEX = ~0u;

// Writes the normalised form of text (null reads as "") with the index into out, which
// holds DEF_NAME_SIZE characters, and returns its length.
unsigned def_normalize(char* out, const char* text, unsigned index);

// Lower-cases an ASCII character; other bytes stay.
inline char def_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

}  // namespace zelvo
