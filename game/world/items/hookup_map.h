// Hook-up state maps.
//
// Whoever builds a model object with hook-ups (road signs, lamps, vehicles, traffic lights)
// tells each hook-up which state of its owner drives it: a small map from a hook-up's class
// descriptor to a pointer-sized value, as a rule the address of that state (a lamps-lit
// byte, a light flag word, the sign itself). A hook-up looks its own class up when it is
// attached or its states are set. The model object also builds one, mapping the null class
// (the default) to its parameter packet array, to bind its protos by effect class.
//
// The map is two parallel arrays, the keys and the values, with equal counts; entry i is
// (keys[i], values[i]), keys are unique and every lookup is a linear scan from the first
// entry (maps hold two to a handful of entries). The map owns its arrays and nothing the
// values point to; it is usually a local object of the building code.
#pragma once

#include "zxcore/collections/arrays/arrays_dyn.h"

namespace zelvo {
struct unit_descriptor_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class hookup_map_t {
public:
    typedef const unit_descriptor_t* key_t;
    typedef const void* value_t;

    // An empty map over arrays of its own.
    hookup_map_t() : keys_(&own_keys_), values_(&own_values_) {}
    virtual ~hookup_map_t() = default;

    // False when the key is present; else appends the key and the value together and is
    // true. When either array cannot take one more element, neither changes and the
    // answer is false, so the two never fall out of step.
    virtual bool insert(key_t key, value_t value);
    // The same operation (the arrays' append).
    virtual bool add(key_t key, value_t value);
    virtual bool contains(key_t key) const;
    // The address of the key's value, or null when absent.
    virtual const value_t* find(key_t key) const;
    // Replaces the key's value; false when the key is absent.
    virtual bool set(key_t key, value_t value);
    // Removes the key and its value, keeping the order of the rest; false when absent.
    virtual bool remove(key_t key);
    // Empties both arrays.
    virtual void clear();

    unsigned get_count() const { return keys_->count; }
    unsigned get_value_count() const { return values_->count; }

    hookup_map_t(const hookup_map_t&) = delete;
    hookup_map_t& operator=(const hookup_map_t&) = delete;

protected:
    // A map over the caller's arrays (both empty), which outlive it.
    hookup_map_t(array_t<key_t>* keys, array_t<value_t>* values) : keys_(keys), values_(values) {}

private:
    int index_of(key_t key) const;

    array_dyn_t<key_t> own_keys_;
    array_dyn_t<value_t> own_values_;
    array_t<key_t>* keys_;
    array_t<value_t>* values_;
};

}  // namespace zelvo

#pragma GCC visibility pop
