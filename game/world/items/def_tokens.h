// Definition units named by tokens.
//
// Items keep their references to definition units (cities, companies, quests, sign types)
// in the map as 64-bit name tokens: the unit's name without its family prefix, such as
// "alpha" for the unit "city.alpha". These two helpers turn a unit into its token and a
// token of a family back into the unit.
#pragma once

#include <cstdint>

namespace zelvo {
class unit_base_t;
class unit_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The token of unit's name after its first "." (the whole name when it has none): the
// result of string_to_token, so false for a rest that is not a valid token (such as
// "b.c"). A null unit gives token 0 and true.
bool def_name_to_token(uint64_t* out, const unit_base_t* unit);
// The live unit named prefix + "." + the token's text, or null; null for token 0 without
// a lookup.
unit_t* find_def_by_token(uint64_t token, const char* prefix);

}  // namespace zelvo

#pragma GCC visibility pop
