/*
 * Converts between definition units and 64-bit tokens by way of the unit's name. One direction
 * cuts the family prefix off and encodes the rest; the other decodes the token, puts a prefix back
 * and looks up the full name. The token does not hold the family, so the caller has to supply it
 * again.
 */
#include "game/world/items/def_tokens.h"

#include <cstring>

#include "zxcore/text/name_token.h"
#include "zxcore/units/unit.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

bool def_name_to_token(uint64_t* out, const unit_base_t* unit)
{
    if (!unit) {
        *out = 0;
        return true;
    }
    string_dyn_t name;
    if (!unit->get_name(&name)) return false;
    const char* text = name.c_str();
    // Only the first dot counts: "a.b.c" leaves "b.c", which string_to_token then refuses.
    if (const char* dot = std::strchr(text, '.')) text = dot + 1;
    return string_to_token(out, string(text));
}

unit_t* find_def_by_token(uint64_t token, const char* prefix)
{
    if (token == 0) return nullptr;
    string_dyn_t token_text;
    if (!token_to_string(&token_text, token)) return nullptr;
    string_dyn_t name;
    // For the prefix "city" and the token of "alpha" this builds "city.alpha"; a failed assign or
    // append gives null instead of looking up an incomplete name.
    if (!name.assign(string(prefix)) || !name.append(string(".")) || !name.append(token_text)) return nullptr;
    return unit_system_t::find_unit(name);
}

}  // namespace zelvo
