// Splitting a text into tokens at any of a set of delimiter characters.
//
// Runs of delimiters count as one; leading and trailing delimiters yield no empty tokens.
// The tokenizer aliases its text and delimiters: both must outlive it.
#pragma once

#include <cstddef>

#include "zxcore/strings/mstring.h"

namespace zelvo {

class string_tokenizer_t {
public:
    string_tokenizer_t(const string& text, const string& delimiters);

    // Whether another token follows.
    bool has_more() const;
    // The next token into out (which may be null); false when the text is exhausted.
    bool next(mstring_t* out);

private:
    static constexpr size_t END = ~size_t(0);
    size_t skip_delimiters(size_t from) const;

    string text_;
    string delimiters_;
    size_t position_;
};

}  // namespace zelvo
