// Text access of text (1, 2) and name token (3, 4) attributes.
#include "zxcore/units/unit_attr_access.h"

#include "zxcore/text/name_token.h"
#include "zxcore/units/unit_attr_access_detail.h"

namespace zelvo {

using namespace unit_access_detail;

bool unit_attr_access_t::get_value(const unit_attribute_t* attr, mstring_t* out) const
{
    const unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    switch (attr->type) {
    case UNIT_ATTR_TEXT: {
        const string_dyn_t& text = member<string_dyn_t>(unit, attr);
        // When out is the member itself, the text is already in place and copying it onto itself
        // is skipped.
        if (out == &text) return true;
        return out->assign(text);
    }
    case UNIT_ATTR_TOKEN:
        // The member holds only the 64-bit token, so its text is produced anew in out at each
        // call.
        return token_to_string(out, member<uint64_t>(unit, attr));
    default:
        return false;
    }
}

// Hands out the address of the member instead of a copy, so the caller sees later changes and must
// not use the pointer after the unit is gone. Tokens are refused because their member is a number
// and there is no string to point to. On failure *out keeps its old value.
bool unit_attr_access_t::get_value(const unit_attribute_t* attr, const mstring_t** out) const
{
    const unit_base_t* unit = self();
    if (!belongs(unit, attr) || attr->type != UNIT_ATTR_TEXT) return false;
    *out = &member<string_dyn_t>(unit, attr);
    return true;
}

bool unit_attr_access_t::get_value(const unit_attribute_t* attr, unsigned index, mstring_t* out) const
{
    const unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    switch (attr->type) {
    case UNIT_ATTR_TEXT_ARRAY: {
        const array_dyn_t<string_dyn_t>& texts = member<array_dyn_t<string_dyn_t>>(unit, attr);
        // Has to precede the element access below. In an empty array every index fails, 0
        // included.
        if (index >= texts.count) return false;
        if (out == &texts.data[index]) return true;
        return out->assign(texts.data[index]);
    }
    case UNIT_ATTR_TOKEN_ARRAY: {
        const array_dyn_t<uint64_t>& tokens = member<array_dyn_t<uint64_t>>(unit, attr);
        if (index >= tokens.count) return false;
        return token_to_string(out, tokens.data[index]);
    }
    default:
        return false;
    }
}

bool unit_attr_access_t::get_value(const unit_attribute_t*, unsigned, const mstring_t**) const
{
    return false;  // elements have no view
}

// Writes over the member in place and passes on the result of the assignment or conversion. The
// domain is not consulted here, so max_length plays no part in the answer.
bool unit_attr_access_t::set_value(const unit_attribute_t* attr, string text)
{
    unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    switch (attr->type) {
    case UNIT_ATTR_TEXT:
        return member<string_dyn_t>(unit, attr).assign(text);
    case UNIT_ATTR_TOKEN:
        // Text is turned into a token on the way in, and a failed conversion becomes the answer of
        // the setter.
        return string_to_token(&member<uint64_t>(unit, attr), text);
    default:
        return false;
    }
}

bool unit_attr_access_t::set_value(const unit_attribute_t* attr, unsigned index, string text)
{
    unit_base_t* unit = self();
    if (!belongs(unit, attr)) return false;
    switch (attr->type) {
    case UNIT_ATTR_TEXT_ARRAY: {
        array_dyn_t<string_dyn_t>& texts = member<array_dyn_t<string_dyn_t>>(unit, attr);
        // Setting replaces existing elements only: with a count of 3, index 3 is refused and does
        // not extend the array.
        if (index >= texts.count) return false;
        return texts.data[index].assign(text);
    }
    case UNIT_ATTR_TOKEN_ARRAY: {
        array_dyn_t<uint64_t>& tokens = member<array_dyn_t<uint64_t>>(unit, attr);
        if (index >= tokens.count) return false;
        return string_to_token(&tokens.data[index], text);
    }
    default:
        return false;
    }
}

namespace {

// Inserts the token of text into a token array at the index that place gives; text that
// is no token, a bad position or an array that cannot grow change nothing.
template <class Place>
bool insert_token(unit_base_t* unit, const unit_attribute_t* attr, unsigned position, const string& text,
                  Place place)
{
    // Only token arrays take insertions given as text; a text array answers false.
    if (!belongs(unit, attr) || attr->type != UNIT_ATTR_TOKEN_ARRAY) return false;
    uint64_t token = 0;
    // The token is made in a local variable first, so text that cannot be converted is rejected
    // before the array is touched.
    if (!string_to_token(&token, text)) return false;
    array_dyn_t<uint64_t>& tokens = member<array_dyn_t<uint64_t>>(unit, attr);
    unsigned index = 0;
    // place turns the caller's position and the current count into the final index, or refuses the
    // position. It must run before the insertion, as it works from the old count.
    if (!place(tokens.count, position, &index)) return false;
    return insert_at<uint64_t>(tokens, index, token);
}

}  // namespace

bool unit_attr_access_t::append_value(const unit_attribute_t* attr, unsigned position, string text)
{
    // Appending and prepending differ only in the function that computes the index; the checks and
    // their order are those of insert_token.
    return insert_token(self(), attr, position, text, append_index);
}

bool unit_attr_access_t::prepend_value(const unit_attribute_t* attr, unsigned position, string text)
{
    return insert_token(self(), attr, position, text, prepend_index);
}

}  // namespace zelvo
