// Declaring unit classes.
//
// A unit class is declared with one macro in its class body and defined with one macro in
// a source file, which also gives its attribute table:
//
//   // vehicle.h
//   class vehicle_u : public unit_t {
//       ZX_UNIT(vehicle_u, unit_t);
//
//       float mass = 1.0f;
//       array_dyn_t<unit_base_t*> wheels;
//   };
//
//   // vehicle.cpp
//   static const unit_attr_t<UNIT_ATTR_REAL> mass_domain = {{0.0f, 1e6f}};
//   ZX_UNIT_DEFINE(vehicle_u,
//       ZX_UNIT_ATTR(mass, REAL, &mass_domain),
//       ZX_UNIT_ATTR(wheels, OWNED_UNIT_ARRAY));
//
// ZX_UNIT gives the class everything a unit class has: the class name (the type name
// without its "_u" or "_t" ending: "vehicle"), the fingerprint of the full type name
// ("vehicle_u"), the descriptor and attribute table, create_instance, register_class,
// and the overrides of get_descriptor, clone and destroy. It inherits the parent's
// constructor from a unit system; a class may declare its own instead. It leaves the
// class body in public access.
//
// ZX_UNIT_ATTR (member, TYPE [, domain]) describes one member as an attribute named like
// the member; ZX_UNIT_ATTR_NAMED ("name", member, TYPE [, domain]) names it otherwise.
// TYPE is the unit_attr_type_t code without its UNIT_ATTR_ prefix. A row does not compile
// when the member's type is not the code's storage type (unit_attr_storage.h), when the
// member is declared by another class, or when the domain is not the code's
// unit_attr_t record. Classes overriding the save and load hooks declare them as usual.
//
// ZX_UNIT_DEFINE_ABSTRACT defines a class that cannot be instantiated: its descriptor has
// no create_instance and its clone is refused. ZX_UNIT_DEFINE_ABSTRACT_OWN_CLONE does the
// same for a class that defines its clone itself (to refuse it with a message of its own).
// ZX_UNIT_DEFINE_OWN_CLONE defines a class like ZX_UNIT_DEFINE but leaves clone to the
// class, for a clone that copies more than the attributes (unit_clone, then the rest).
//
// ZX_UNIT_DEFINE_OWN_DESTROY, ZX_UNIT_DEFINE_OWN_CLONE_AND_DESTROY and
// ZX_UNIT_DEFINE_ABSTRACT_OWN_CLONE_AND_DESTROY are ZX_UNIT_DEFINE, ZX_UNIT_DEFINE_OWN_CLONE
// and ZX_UNIT_DEFINE_ABSTRACT_OWN_CLONE for a class that writes its destroy itself, to release what it holds besides its attributes; that destroy ends with
// _destroy_attributes(unit_descriptor) and unit_parent_t::destroy().
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "zxcore/units/unit.h"
#include "zxcore/units/unit_attr_domain.h"
#include "zxcore/units/unit_attr_storage.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

// The class name of a type name, made while compiling: the text without a final "_u" or
// "_t".
template <size_t N>
struct unit_class_text_t {
    char text[N] = {};

    constexpr explicit unit_class_text_t(const char (&type_name)[N])
    {
        size_t length = N - 1;
        if (length > 2 && type_name[length - 2] == '_' &&
            (type_name[length - 1] == 'u' || type_name[length - 1] == 't'))
            length -= 2;
        for (size_t i = 0; i < length; ++i) text[i] = type_name[i];
    }
};

// The class name string of a declared class: a string over the text of a
// unit_class_text_t, made while compiling.
class unit_class_name_t : public string {
public:
    constexpr explicit unit_class_name_t(const char* text) { text_ = text; }
};

namespace detail {

template <class MemberPtr>
struct unit_member_traits_t;

template <class Class, class Member>
struct unit_member_traits_t<Member Class::*> {
    typedef Class class_type;
    typedef Member member_type;
};

template <unsigned code, class Member>
constexpr bool unit_member_type_fits()
{
    if constexpr (unit_attr_code_element(code) == UNIT_ATTR_RESOURCE_TIE)
        return true;  // the resource-tie handler decides how ties are kept
    else
        return std::is_same_v<Member, typename unit_attr_storage_t<code>::type>;
}

template <unsigned code, class Self, class MemberPtr>
consteval void unit_check_row()
{
    typedef unit_member_traits_t<MemberPtr> traits;
    static_assert(code != UNIT_ATTR_END && unit_attr_code_is_valid(code), "not an attribute type code");
    static_assert(std::is_same_v<typename traits::class_type, Self>,
                  "an attribute row describes a member of its own class");
    static_assert(unit_member_type_fits<code, typename traits::member_type>(),
                  "the member's type is not the storage type of the attribute code");
}

}  // namespace detail

// One row of an attribute table; see ZX_UNIT_ATTR.
template <unsigned code, class Self, class MemberPtr>
consteval unit_attribute_t unit_attr_row(const unit_descriptor_t* owner, size_t offset, const char* name)
{
    detail::unit_check_row<code, Self, MemberPtr>();
    return unit_attribute_t{owner, static_cast<uint32_t>(offset), static_cast<unit_attr_type_t>(code), nullptr, name};
}

template <unsigned code, class Self, class MemberPtr>
consteval unit_attribute_t unit_attr_row(const unit_descriptor_t* owner, size_t offset, const char* name,
                                         const unit_attr_t<code>* domain)
{
    detail::unit_check_row<code, Self, MemberPtr>();
    return unit_attribute_t{owner, static_cast<uint32_t>(offset), static_cast<unit_attr_type_t>(code), domain, name};
}

// The row that ends every table.
consteval unit_attribute_t unit_attr_end_row()
{
    return unit_attribute_t{nullptr, 0, UNIT_ATTR_END, nullptr, ""};
}

// The body of every class's clone: a new X in this unit's system with the attributes of
// every level copied; a failed copy discards the new unit. Null when the system is gone.
template <class X>
unit_base_t* unit_clone(const X* self)
{
    unit_system_t* system = self->get_system();
    if (!system) return nullptr;
    unit_base_t* copy = X::create_instance(system);
    if (!copy) return nullptr;
    const unit_clone_levels_fn copy_levels = [](const unit_base_t* source, unit_base_t* target) {
        return static_cast<const X*>(source)->X::_clone_to(target);
    };
    if (!unit_clone_attributes(self, copy, copy_levels)) {
        unit_base_t::discard(copy);
        return nullptr;
    }
    return copy;
}

}  // namespace zelvo

#define ZX_UNIT(X, P) \
public: \
    typedef X unit_self_t; \
    typedef P unit_parent_t; \
    using unit_parent_t::unit_parent_t; \
    static constexpr ::zelvo::unit_class_text_t<sizeof(#X)> class_name_text{#X}; \
    static constexpr ::zelvo::unit_class_name_t class_name{class_name_text.text}; \
    static constexpr uint32_t fingerprint = ::zelvo::unit_compute_fingerprint(#X); \
    static const ::zelvo::unit_descriptor_t unit_descriptor; \
    static const ::zelvo::unit_attribute_t unit_attributes[]; \
    static ::zelvo::unit_base_t* create_instance(::zelvo::unit_system_t* system); \
    static bool register_class(::zelvo::unit_bank_t& bank); \
    const ::zelvo::unit_descriptor_t* get_descriptor() const override { return &unit_descriptor; } \
    ::zelvo::unit_base_t* clone() const override; \
    void destroy() override; \
    bool _clone_to(::zelvo::unit_base_t* target) const; \
    static_assert(true, "")

#define ZX_UNIT_ATTR(member, TYPE, ...) ZX_UNIT_ATTR_NAMED(#member, member, TYPE __VA_OPT__(, ) __VA_ARGS__)

#define ZX_UNIT_ATTR_NAMED(name, member, TYPE, ...) \
    ::zelvo::unit_attr_row<::zelvo::UNIT_ATTR_##TYPE, unit_self_t, decltype(&unit_self_t::member)>( \
        &unit_descriptor, offsetof(unit_self_t, member), name __VA_OPT__(, ) __VA_ARGS__)

#define ZX_UNIT_DEFINE_TABLE_(X, create, ...) \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
    const ::zelvo::unit_descriptor_t X::unit_descriptor = { \
        &X::class_name, create, &::zelvo::unit_base_t::destroy_instance, \
        &X::unit_parent_t::unit_descriptor, X::unit_attributes, &X::fingerprint}; \
    const ::zelvo::unit_attribute_t X::unit_attributes[] = {__VA_ARGS__ __VA_OPT__(, )::zelvo::unit_attr_end_row()}; \
    _Pragma("GCC diagnostic pop") \
    bool X::register_class(::zelvo::unit_bank_t& bank) { return bank.register_class(unit_descriptor); } \
    bool X::_clone_to(::zelvo::unit_base_t* target) const \
    { \
        return unit_parent_t::_clone_to(target) && _clone_attributes_to(unit_descriptor, target); \
    }

#define ZX_UNIT_DEFINE_COMMON_(X, create, ...) \
    ZX_UNIT_DEFINE_TABLE_(X, create __VA_OPT__(, ) __VA_ARGS__) \
    void X::destroy() \
    { \
        _destroy_attributes(unit_descriptor); \
        unit_parent_t::destroy(); \
    }

#define ZX_UNIT_DEFINE_OWN_CLONE(X, ...) \
    ZX_UNIT_DEFINE_COMMON_(X, &X::create_instance __VA_OPT__(, ) __VA_ARGS__) \
    ::zelvo::unit_base_t* X::create_instance(::zelvo::unit_system_t* system) { return new X(system); } \
    static_assert(true, "")

#define ZX_UNIT_DEFINE(X, ...) \
    ZX_UNIT_DEFINE_OWN_CLONE(X __VA_OPT__(, ) __VA_ARGS__); \
    ::zelvo::unit_base_t* X::clone() const { return ::zelvo::unit_clone<X>(this); } \
    static_assert(true, "")

#define ZX_UNIT_DEFINE_ABSTRACT_OWN_CLONE(X, ...) \
    ZX_UNIT_DEFINE_COMMON_(X, nullptr __VA_OPT__(, ) __VA_ARGS__) \
    ::zelvo::unit_base_t* X::create_instance(::zelvo::unit_system_t*) { return nullptr; } \
    static_assert(true, "")

#define ZX_UNIT_DEFINE_ABSTRACT(X, ...) \
    ZX_UNIT_DEFINE_ABSTRACT_OWN_CLONE(X __VA_OPT__(, ) __VA_ARGS__); \
    ::zelvo::unit_base_t* X::clone() const { return ::zelvo::unit_refuse_abstract_clone(this); } \
    static_assert(true, "")

#define ZX_UNIT_DEFINE_OWN_DESTROY(X, ...) \
    ZX_UNIT_DEFINE_TABLE_(X, &X::create_instance __VA_OPT__(, ) __VA_ARGS__) \
    ::zelvo::unit_base_t* X::create_instance(::zelvo::unit_system_t* system) { return new X(system); } \
    ::zelvo::unit_base_t* X::clone() const { return ::zelvo::unit_clone<X>(this); } \
    static_assert(true, "")

#define ZX_UNIT_DEFINE_OWN_CLONE_AND_DESTROY(X, ...) \
    ZX_UNIT_DEFINE_TABLE_(X, &X::create_instance __VA_OPT__(, ) __VA_ARGS__) \
    ::zelvo::unit_base_t* X::create_instance(::zelvo::unit_system_t* system) { return new X(system); } \
    static_assert(true, "")

#define ZX_UNIT_DEFINE_ABSTRACT_OWN_CLONE_AND_DESTROY(X, ...) \
    ZX_UNIT_DEFINE_TABLE_(X, nullptr __VA_OPT__(, ) __VA_ARGS__) \
    ::zelvo::unit_base_t* X::create_instance(::zelvo::unit_system_t*) { return nullptr; } \
    static_assert(true, "")
