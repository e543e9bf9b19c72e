/*
 * Walks the text once, left to right, keeping position_ either on the first character of the next
 * token or at END.
 */
#include "zxcore/strings/string_tokenizer.h"

#include <cstring>

namespace zelvo {

string_tokenizer_t::string_tokenizer_t(const string& text, const string& delimiters)
    : text_(text), delimiters_(delimiters), position_(skip_delimiters(0))
{
}

size_t string_tokenizer_t::skip_delimiters(size_t from) const
{
    const char* s = text_.c_str();
    // The loop tests for the terminator first, because strchr would also find '\0' in the
    // delimiter set.
    size_t i = from;
    while (s[i] != '\0' && std::strchr(delimiters_.c_str(), s[i])) ++i;
    return s[i] == '\0' ? END : i;
}

bool string_tokenizer_t::has_more() const
{
    return position_ != END && text_.c_str()[position_] != '\0';
}

bool string_tokenizer_t::next(mstring_t* out)
{
    if (!has_more()) return false;
    const char* s = text_.c_str();
    size_t end = position_;
    while (s[end] != '\0' && !std::strchr(delimiters_.c_str(), s[end])) ++end;
    if (out) out->copy(text_, 0, position_, end - position_);
    // In "a,,b" the first token ends at 1, so the scan resumes at 2 and stops at 3.
    position_ = s[end] == '\0' ? END : skip_delimiters(end + 1);
    return true;
}

}  // namespace zelvo
