/*
 * Judges one candidate value against the domain record of an attribute and answers with the first
 * test that fails. Each rule first makes sure that the type code is one it handles, because the
 * code alone tells which record layout the domain pointer leads to. The comparing is left to the
 * small helpers at the top, which the rules for numbers, vectors and units share. Nothing is
 * stored between calls.
 */
#include "zxcore/units/unit_attr_rules.h"

#include "zxcore/text/name_token.h"
#include "zxcore/units/unit_attr_domain.h"
#include "zxcore/units/unit_base.h"
#include "zxcore/units/unit_resource_tie.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

template <unsigned code>
const unit_attr_t<code>* domain_of(const unit_attribute_t* attr)
{
    // The cast checks nothing at run time, so the result may only be read once attr->type is known
    // to match code.
    return static_cast<const unit_attr_t<code>*>(attr->domain);
}

unit_check_result_t range_test(float value, float min, float max)
{
    // Both limits are themselves allowed. NaN passes because each comparison with it is false.
    if (value < min) return UNIT_CHECK_BELOW_MIN;
    if (value > max) return UNIT_CHECK_ABOVE_MAX;
    return UNIT_CHECK_OK;
}

// T is deduced from value and domain together, so a caller has to cast the value to the exact type
// of the record's limits first.
template <class T>
unit_check_result_t range_test(T value, const unit_attr_range_t<T>* domain)
{
    if (!domain) return UNIT_CHECK_OK;
    if (value < domain->min) return UNIT_CHECK_BELOW_MIN;
    if (value > domain->max) return UNIT_CHECK_ABOVE_MAX;
    return UNIT_CHECK_OK;
}

template <unsigned code, unsigned N>
unit_check_result_t vec_test(const unit_attribute_t* attr, const vec_t<float, N>& value)
{
    // Reducing to the element code lets one test serve both codes of a pair: 9 and 10 both give 9.
    if (unit_attr_code_element(attr->type) != code) return UNIT_CHECK_OK;
    const unit_attr_t<code>* domain = domain_of<code>(attr);
    if (!domain) return UNIT_CHECK_OK;
    for (unsigned i = 0; i < N; ++i) {
        // With limits 0 to 1 on each axis, (2, -1) answers UNIT_CHECK_ABOVE_MAX for x, and y is
        // not looked at.
        const unit_check_result_t result = range_test(value[i], domain->min[i], domain->max[i]);
        if (result != UNIT_CHECK_OK) return result;
    }
    return UNIT_CHECK_OK;
}

bool fits_int32(int64_t value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

// Whether the ascending by_value table holds value; the scan stops once it is passed.
bool enum_holds(const unit_attr_t<UNIT_ATTR_ENUM>* domain, int32_t value)
{
    // Unlike a range, an enumeration without a table refuses every value.
    if (!domain || !domain->by_value) return false;
    for (uint32_t i = 0; i < domain->count; ++i) {
        if (domain->by_value[i].value == value) return true;
        // In a table of 1, 4, 9 the search for 5 ends at 9. The early exit relies on the order: in
        // 4, 1 the value 1 would not be found.
        if (domain->by_value[i].value > value) return false;
    }
    return false;
}

unit_check_result_t class_test(const unit_descriptor_t* type, const unit_base_t* unit)
{
    // A null unit passes here, so a forbidden null has to be caught by the caller beforehand.
    if (type && unit && !unit_system_t::inherits_from(unit->get_descriptor(), type)) return UNIT_CHECK_WRONG_CLASS;
    return UNIT_CHECK_OK;
}

}  // namespace

unit_check_result_t unit_rule_text(const unit_attribute_t* attr, const string& text)
{
    const unit_attr_t<UNIT_ATTR_TEXT>* domain = domain_of<UNIT_ATTR_TEXT>(attr);
    if (!domain || unit_attr_code_element(attr->type) != UNIT_ATTR_TEXT) return UNIT_CHECK_OK;
    // Text of exactly max_length still fits.
    return text.length() > domain->max_length ? UNIT_CHECK_TOO_LONG : UNIT_CHECK_OK;
}

unit_check_result_t unit_rule_token_text(const unit_attribute_t*, const string& text)
{
    return is_valid_token(text) ? UNIT_CHECK_OK : UNIT_CHECK_BAD_TOKEN;
}

unit_check_result_t unit_rule_real(const unit_attribute_t* attr, float value)
{
    if (unit_attr_code_element(attr->type) != UNIT_ATTR_REAL) return UNIT_CHECK_OK;
    return range_test(value, domain_of<UNIT_ATTR_REAL>(attr));
}

unit_check_result_t unit_rule_vec(const unit_attribute_t* attr, const vec2_t& value)
{
    return vec_test<UNIT_ATTR_VEC2>(attr, value);
}

unit_check_result_t unit_rule_vec(const unit_attribute_t* attr, const vec3_t& value)
{
    return vec_test<UNIT_ATTR_VEC3>(attr, value);
}

unit_check_result_t unit_rule_vec(const unit_attribute_t* attr, const vec4_t& value)
{
    return vec_test<UNIT_ATTR_VEC4>(attr, value);
}

unit_check_result_t unit_rule_integer(const unit_attribute_t* attr, uint64_t bits)
{
    // Restores the sign of a widened value: 64 set bits become -1 again.
    const int64_t signed_value = static_cast<int64_t>(bits);
    switch (unit_attr_code_element(attr->type)) {
    case UNIT_ATTR_INT:
    case UNIT_ATTR_INT32:
        // Has to come before the narrowing cast, which would turn 4294967296 into 0 and let it
        // pass a range around 0.
        if (!fits_int32(signed_value)) return UNIT_CHECK_WIDTH;
        // Both signed 32-bit codes share the record type of UNIT_ATTR_INT, as the unsigned pair
        // below shares that of UNIT_ATTR_UINT.
        return range_test(static_cast<int32_t>(signed_value), domain_of<UNIT_ATTR_INT>(attr));
    case UNIT_ATTR_UINT:
    case UNIT_ATTR_UINT32:
        // A negative number widened with its sign has upper bits set, so it ends here instead of
        // passing as a large unsigned one.
        if (bits >> 32) return UNIT_CHECK_WIDTH;
        return range_test(static_cast<uint32_t>(bits), domain_of<UNIT_ATTR_UINT>(attr));
    case UNIT_ATTR_INT64:
        return range_test(signed_value, domain_of<UNIT_ATTR_INT64>(attr));
    case UNIT_ATTR_UINT64:
        return range_test(bits, domain_of<UNIT_ATTR_UINT64>(attr));
    case UNIT_ATTR_UINT_NO_RANGE:
        return bits >> 32 ? UNIT_CHECK_WIDTH : UNIT_CHECK_OK;
    case UNIT_ATTR_ENUM:
        if (!fits_int32(signed_value)) return UNIT_CHECK_WIDTH;
        return enum_holds(domain_of<UNIT_ATTR_ENUM>(attr), static_cast<int32_t>(signed_value))
                   ? UNIT_CHECK_OK
                   : UNIT_CHECK_NOT_ENUM_VALUE;
    default:
        return UNIT_CHECK_OK;  // tokens take any number
    }
}

unit_check_result_t unit_rule_unit(const unit_attribute_t* attr, const unit_base_t* unit)
{
    const unit_attr_t<UNIT_ATTR_OWNED_UNIT>* domain = domain_of<UNIT_ATTR_OWNED_UNIT>(attr);
    if (!domain || !unit_attr_type_is_unit(attr->type)) return UNIT_CHECK_OK;
    // Null is settled here, so the class test below gets a real unit.
    if (!unit) return domain->not_null ? UNIT_CHECK_NULL : UNIT_CHECK_OK;
    return class_test(domain->type, unit);
}

unit_check_result_t unit_rule_tie(const unit_attribute_t* attr, unit_base_t* value)
{
    if (unit_attr_code_element(attr->type) != UNIT_ATTR_RESOURCE_TIE) return UNIT_CHECK_OK;
    const unit_attr_t<UNIT_ATTR_RESOURCE_TIE>* domain = domain_of<UNIT_ATTR_RESOURCE_TIE>(attr);
    // Asked before the handler, so a forbidden null is reported as such even when no handler is
    // installed.
    if (!value && domain && domain->not_null) return UNIT_CHECK_NULL;
    unit_resource_tie_t* handler = unit_resource_tie_t::get_instance();
    // A null that the domain permits still goes to the handler, which may refuse it.
    if (!handler || !handler->check_resource_type(value)) return UNIT_CHECK_WRONG_CLASS;
    return domain ? class_test(domain->type, value) : UNIT_CHECK_OK;
}

}  // namespace zelvo
