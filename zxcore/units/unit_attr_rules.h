// The domain rules of unit attributes.
//
// Each rule applies an attribute's domain record (unit_attr_domain.h) to one value and
// answers a unit_check_result_t; no domain means no restriction (0). The rules are the
// last step of every value check: the caller has already made sure that there is a unit
// and a row, that the row belongs to the unit's class chain and that the row's type takes
// values of this kind; a rule given a type it has no test for answers 0. An array code
// is checked like its element code. The rules never log and never store.
#pragma once

#include <cstdint>

#include "zxcore/math/vec.h"
#include "zxcore/strings/string.h"
#include "zxcore/units/unit_attr_type.h"
#include "zxcore/units/unit_descriptor.h"

namespace zelvo {

class unit_base_t;

// Text (1/2): 9 when longer than max_length.
unit_check_result_t unit_rule_text(const unit_attribute_t* attr, const string& text);
// Tokens given as text (3/4): 10 when text is no valid name token.
unit_check_result_t unit_rule_token_text(const unit_attribute_t* attr, const string& text);
// Reals (5/6): 7 below min, else 8 above max; NaN passes.
unit_check_result_t unit_rule_real(const unit_attribute_t* attr, float value);
// Vectors (7-12): the real rule per component, x first; the first failing component
// decides.
unit_check_result_t unit_rule_vec(const unit_attribute_t* attr, const vec2_t& value);
unit_check_result_t unit_rule_vec(const unit_attribute_t* attr, const vec3_t& value);
unit_check_result_t unit_rule_vec(const unit_attribute_t* attr, const vec4_t& value);
// Integers, given as 64 bits (a signed value widened with its sign, an unsigned one with
// zeros): tokens (3/4) take any value; 32-bit signed (29/30, 33/34) 6 outside the 32-bit
// range, then 7/8; 32-bit unsigned (31/32, 35/36) 6 when the upper 32 bits are not 0, then
// 7/8; 64-bit signed (37/38) and unsigned (39/40) 7/8 by their own comparison; 41/42 only
// the width test; enumerations (45/46) 6 outside the 32-bit signed range, then 11 unless
// the by_value table holds the value (also without a domain or a table).
unit_check_result_t unit_rule_integer(const unit_attribute_t* attr, uint64_t bits);
// Owned and linked units (47-50): 13 for a forbidden null; 12 when the domain's class is
// set and the unit's class neither is it nor derives from it (a proxy matches every
// class).
unit_check_result_t unit_rule_unit(const unit_attribute_t* attr, const unit_base_t* unit);
// Resource ties (51/52): 13 for a forbidden null; 12 when the installed handler's
// check_resource_type refuses the value (or no handler is installed) or when the domain's
// class is set and the tied unit's class does not derive from it.
unit_check_result_t unit_rule_tie(const unit_attribute_t* attr, unit_base_t* value);

}  // namespace zelvo
