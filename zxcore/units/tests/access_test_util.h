// Helpers of the attribute access tests: the test-class row of each type code, sample
// values of every value type, and a byte snapshot of a unit to show that a refused access
// changed nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "zxcore/units/tests/unit_world.h"

namespace zelvo::access_test {

// The row of type code in the class chain of d (its own rows first); null when none.
inline const unit_attribute_t* row_in(const unit_descriptor_t* d, unsigned code)
{
    for (const unit_descriptor_t* level = d; level; level = level->parent)
        for (const unit_attribute_t* attr = level->attributes; attr->type != UNIT_ATTR_END; ++attr)
            if (attr->type == code) return attr;
    return nullptr;
}

// The row of code 1-50 in truck_u's chain (truck_u declares the arrays, vehicle_u the
// single values) or of 51/52 in tied_u.
inline const unit_attribute_t* row_of(unsigned code)
{
    const unit_attribute_t* attr =
        row_in(code >= UNIT_ATTR_RESOURCE_TIE ? &tied_u::unit_descriptor : &truck_u::unit_descriptor, code);
    EXPECT_NE(attr, nullptr) << "no test attribute of type " << code;
    return attr;
}

inline const unit_attribute_t* named(const unit_descriptor_t* d, const char* name)
{
    const unit_attribute_t* attr = unit_system_t::get_attribute_descriptor(d, name);
    EXPECT_NE(attr, nullptr) << name;
    return attr;
}

// A value of T that differs for each seed: the floats of a float type counting up from
// seed; integers and Booleans made from it.
template <class T>
T sample(int seed)
{
    if constexpr (std::is_same_v<T, bool>) {
        return (seed & 1) != 0;
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(seed);
    } else {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0);
        T value{};
        float parts[sizeof(T) / sizeof(float)];
        for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i) parts[i] = float(seed) + float(i) * 0.25f;
        std::memcpy(static_cast<void*>(&value), parts, sizeof(T));
        return value;
    }
}

template <class T>
bool same(const T& a, const T& b)
{
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(T)) == 0;
}

// The bytes of an object, to compare before and after a refused access.
template <class U>
std::vector<unsigned char> snapshot(const U* unit)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(unit);
    return std::vector<unsigned char>(bytes, bytes + sizeof(U));
}

// The unit world of the access tests: every unit made through make() is discarded at
// the end of the test (units that a test lets the garbage collection delete on the way are
// made through unit_world_t::make instead).
class access_world_t : public unit_world_t {
protected:
    void TearDown() override
    {
        for (unit_base_t* unit : made_) unit_base_t::discard(unit);
        made_.clear();
        unit_world_t::TearDown();
    }

    template <class T>
    T* make()
    {
        T* unit = unit_world_t::make<T>();
        if (unit) made_.push_back(unit);
        return unit;
    }

private:
    std::vector<unit_base_t*> made_;
};

}  // namespace zelvo::access_test
