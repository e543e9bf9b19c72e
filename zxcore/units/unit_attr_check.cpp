// Value checks of unit attributes and the enumeration lookups.
#include "zxcore/units/unit_attr_access.h"
#include "zxcore/units/unit_attr_access_detail.h"

#include "zxcore/units/unit_attr_rules.h"
#include "zxcore/units/unit_base.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

// The steps every check shares before its rule: 3 for no row, 4 for a row of another
// class chain, 5 when the row's element code is not one of those the kind takes.
template <class Takes>
unit_check_result_t check_row(const unit_base_t* unit, const unit_attribute_t* attr, Takes takes)
{
    // The null test comes first because the next steps read the row's owner and type.
    if (!attr) return UNIT_CHECK_NO_ATTRIBUTE;
    // The unit's own descriptor is tested against the row's owner, so a row declared by a base
    // class is accepted for a unit of a derived class.
    if (!unit_system_t::inherits_from(unit->get_descriptor(), attr->owner)) return UNIT_CHECK_FOREIGN_ATTRIBUTE;
    const unsigned type = attr->type;
    // UNIT_ATTR_END closes an attribute table and describes no member, so it is refused along with
    // codes past the table, before the code is reduced to its element.
    if (type == UNIT_ATTR_END || type >= UNIT_ATTR_TYPE_COUNT) return UNIT_CHECK_WRONG_KIND;
    // An array row is judged by its element code, so the value stands for one element: text array
    // code 2 reduces to 1, and a string passes for it as it does for a single text.
    if (!takes(unit_attr_code_element(type))) return UNIT_CHECK_WRONG_KIND;
    return UNIT_CHECK_OK;
}

// Kinds without a rule: the value is accepted for the one element code.
unit_check_result_t check_plain(const unit_base_t* unit, const unit_attribute_t* attr, unsigned element)
{
    return check_row(unit, attr, [element](unsigned e) { return e == element; });
}

// The four integer overloads meet here with their value widened to 64 bits. The C++ type is lost
// on the way, so the rule has only the row to tell it how to read the bits.
unit_check_result_t check_integer(const unit_base_t* unit, const unit_attribute_t* attr, uint64_t bits)
{
    const unit_check_result_t row = check_row(unit, attr, unit_access_detail::is_integer_code);
    return row != UNIT_CHECK_OK ? row : unit_rule_integer(attr, bits);
}

// V and element are passed separately and nothing here ties them together, so each caller must
// pair the vector type with its own code.
template <class V>
unit_check_result_t check_vec(const unit_base_t* unit, const unit_attribute_t* attr, const V& value,
                              unsigned element)
{
    const unit_check_result_t row = check_plain(unit, attr, element);
    return row != UNIT_CHECK_OK ? row : unit_rule_vec(attr, value);
}

}  // namespace

// The downcast holds only for an object that really is a unit_base_t; an access object standing
// alone must not reach these calls.
const unit_base_t* unit_attr_access_t::self() const { return static_cast<const unit_base_t*>(this); }
unit_base_t* unit_attr_access_t::self() { return static_cast<unit_base_t*>(this); }

// One C++ type serves two kinds of row, so the row decides which rule judges the string.
unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const string& value) const
{
    const unit_check_result_t row = check_row(self(), attr, [](unsigned e) {
        return e == UNIT_ATTR_TEXT || e == UNIT_ATTR_TOKEN;
    });
    if (row != UNIT_CHECK_OK) return row;
    // The element code is compared, not attr->type, so that a row holding an array of tokens also
    // goes to the token rule.
    if (unit_attr_code_element(attr->type) == UNIT_ATTR_TOKEN) return unit_rule_token_text(attr, value);
    return unit_rule_text(attr, value);
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const float& value) const
{
    const unit_check_result_t row = check_plain(self(), attr, UNIT_ATTR_REAL);
    return row != UNIT_CHECK_OK ? row : unit_rule_real(attr, value);
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const vec2_t& value) const
{
    return check_vec(self(), attr, value, UNIT_ATTR_VEC2);
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const vec3_t& value) const
{
    return check_vec(self(), attr, value, UNIT_ATTR_VEC3);
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const vec4_t& value) const
{
    return check_vec(self(), attr, value, UNIT_ATTR_VEC4);
}

// The value goes unnamed because matrices have no domain record: only the row can be refused,
// never the contents. The other overloads with an unnamed value work the same way.
unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const mat4_t&) const
{
    return check_plain(self(), attr, UNIT_ATTR_MAT4);
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const quat_t&) const
{
    return check_plain(self(), attr, UNIT_ATTR_QUAT);
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const placement_t&) const
{
    return check_plain(self(), attr, UNIT_ATTR_PLACEMENT);
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const placement_scale_t&) const
{
    return check_plain(self(), attr, UNIT_ATTR_PLACEMENT_SCALE);
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr,
                                                    const placement_nonuniform_t&) const
{
    return check_plain(self(), attr, UNIT_ATTR_PLACEMENT_NONUNIFORM);
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const plane_t&) const
{
    return check_plain(self(), attr, UNIT_ATTR_PLANE);
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const sphere_t&) const
{
    return check_plain(self(), attr, UNIT_ATTR_SPHERE);
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const aabox_t&) const
{
    return check_plain(self(), attr, UNIT_ATTR_AABOX);
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const int32_t& value) const
{
    // Negative values are sign-extended: -1 reaches the rule with all 64 bits set.
    return check_integer(self(), attr, static_cast<uint64_t>(static_cast<int64_t>(value)));
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const uint32_t& value) const
{
    // Zero-extended, so 4294967295 arrives as 0x00000000FFFFFFFF and stays distinct from an
    // int32_t of -1.
    return check_integer(self(), attr, static_cast<uint64_t>(value));
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const int64_t& value) const
{
    // An int64_t of -1 has the same bits as the uint64_t 18446744073709551615; past this point the
    // two cannot be told apart by value.
    return check_integer(self(), attr, static_cast<uint64_t>(value));
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const uint64_t& value) const
{
    return check_integer(self(), attr, value);
}

unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, const bool&) const
{
    return check_plain(self(), attr, UNIT_ATTR_BOOL);
}

// The row steps never look at the pointer, so a null value passes them and is left to the rule,
// whose domain record can refuse it through not_null.
unit_check_result_t unit_attr_access_t::check_value(const unit_attribute_t* attr, unit_base_t* const& value) const
{
    const unit_check_result_t row = check_row(self(), attr, [](unsigned e) {
        return e == UNIT_ATTR_OWNED_UNIT || e == UNIT_ATTR_LINKED_UNIT || e == UNIT_ATTR_RESOURCE_TIE;
    });
    if (row != UNIT_CHECK_OK) return row;
    // Ties have a domain record of their own, while owned and linked units share one and therefore
    // one rule.
    if (unit_attr_code_element(attr->type) == UNIT_ATTR_RESOURCE_TIE) return unit_rule_tie(attr, value);
    return unit_rule_unit(attr, value);
}

template <class V>
unit_check_result_t unit_check_value(const unit_base_t* unit, const unit_attribute_t* attr, const V& value)
{
    // This must precede the call, since the row steps read the unit's descriptor without testing
    // the unit.
    if (!unit) return UNIT_CHECK_NO_UNIT;
    return unit->check_value(attr, value);
}

// The template's body is in this source file, so other files can link only against the kinds
// instantiated below. A new check_value overload needs its line here too.
#define ZX_UNIT_CHECK_KIND(V) \
    template unit_check_result_t unit_check_value<V>(const unit_base_t*, const unit_attribute_t*, const V&)
ZX_UNIT_CHECK_KIND(string);
ZX_UNIT_CHECK_KIND(float);
ZX_UNIT_CHECK_KIND(vec2_t);
ZX_UNIT_CHECK_KIND(vec3_t);
ZX_UNIT_CHECK_KIND(vec4_t);
ZX_UNIT_CHECK_KIND(mat4_t);
ZX_UNIT_CHECK_KIND(quat_t);
ZX_UNIT_CHECK_KIND(placement_t);
ZX_UNIT_CHECK_KIND(placement_scale_t);
ZX_UNIT_CHECK_KIND(placement_nonuniform_t);
ZX_UNIT_CHECK_KIND(plane_t);
ZX_UNIT_CHECK_KIND(sphere_t);
ZX_UNIT_CHECK_KIND(aabox_t);
ZX_UNIT_CHECK_KIND(int32_t);
ZX_UNIT_CHECK_KIND(uint32_t);
ZX_UNIT_CHECK_KIND(int64_t);
ZX_UNIT_CHECK_KIND(uint64_t);
ZX_UNIT_CHECK_KIND(bool);
// The macro writes const V&, and pasting unit_base_t* there would give a reference to a pointer to
// const. The typedef makes the const apply to the pointer itself, as the overload expects.
typedef unit_base_t* unit_pointer_t;
ZX_UNIT_CHECK_KIND(unit_pointer_t);
#undef ZX_UNIT_CHECK_KIND

// Walks by_name in ascending order. With symbols "a" and "c", looking up "b" passes "a" and stops
// at "c". The output is written only on a match, and value may be null when just the answer is
// wanted.
bool unit_attr_access_t::lookup_enum_value(const unit_attr_t<UNIT_ATTR_ENUM>* domain, const string& symbol, int* value)
{
    if (!domain || !domain->by_name || domain->count == 0) return false;
    for (uint32_t i = 0; i < domain->count; ++i) {
        const int order = symbol.compare(domain->by_name[i].symbol);
        if (order == 0) {
            if (value) *value = domain->by_name[i].value;
            return true;
        }
        if (order < 0) return false;  // the table is ascending: the symbol cannot come later
    }
    return false;
}

// The result points into the domain's own table, so the caller must not free it or keep it longer
// than the table. If a value occurs twice, the first entry's symbol is returned.
const string* unit_attr_access_t::lookup_enum_symbol(const unit_attr_t<UNIT_ATTR_ENUM>* domain, int value)
{
    if (!domain || !domain->by_value || domain->count == 0) return nullptr;
    for (uint32_t i = 0; i < domain->count; ++i) {
        if (domain->by_value[i].value == value) return &domain->by_value[i].symbol;
        // With values 1, 4 and 9, a search for 2 ends at 4; a table out of order would hide
        // entries that are present.
        if (domain->by_value[i].value > value) return nullptr;
    }
    return nullptr;
}

}  // namespace zelvo
