// The longest keyword of a table that the text starts with, as the scanners of the text
// formats read their words: "alphatest" is one keyword even where "alpha" is another.
#pragma once

#include <cstddef>
#include <cstring>

namespace zelvo {

// The row of keywords (each with a `text` member) whose text is the longest one the
// available bytes at text start with; at equal length the earlier row wins. Null when
// none matches; *length is then left alone.
template <class Keyword, size_t N>
const Keyword* longest_keyword(const char* text, size_t available, const Keyword (&keywords)[N], size_t* length)
{
    const Keyword* best = nullptr;
    size_t best_length = 0;
    for (const Keyword& keyword : keywords) {
        const size_t keyword_length = std::strlen(keyword.text);
        if (keyword_length > best_length && keyword_length <= available &&
            std::memcmp(text, keyword.text, keyword_length) == 0) {
            best = &keyword;
            best_length = keyword_length;
        }
    }
    if (best) *length = best_length;
    return best;
}

}  // namespace zelvo
