/*
 * Keeps each key and its value at the same index of two arrays, with index_of as the one scan that
 * the lookups and changes build on. An operation that adds or removes an entry does so in both
 * arrays, since a value is found only by its key's index.
 */
#include "game/world/items/hookup_map.h"

namespace zelvo {

int hookup_map_t::index_of(key_t key) const
{
    for (unsigned i = 0; i < keys_->count; ++i) {
        if (keys_->data[i] == key) return static_cast<int>(i);
    }
    return -1;
}

bool hookup_map_t::insert(key_t key, value_t value)
{
    if (index_of(key) >= 0) return false;
    const unsigned needed = keys_->count + 1;
    if (keys_->get_capacity() < needed) keys_->reserve(needed);
    if (values_->get_capacity() < needed) values_->reserve(needed);
    // The capacities are read again because an array may be unable to grow. With one entry held
    // and capacities of 2 and 1, needed is 2 and the answer is false before either append.
    if (keys_->get_capacity() < needed || values_->get_capacity() < needed) return false;
    keys_->append(key);
    values_->append(value);
    return true;
}

bool hookup_map_t::add(key_t key, value_t value)
{
    return insert(key, value);
}

bool hookup_map_t::contains(key_t key) const
{
    return index_of(key) >= 0;
}

const hookup_map_t::value_t* hookup_map_t::find(key_t key) const
{
    const int i = index_of(key);
    // The address points into the value array, so use it before the next insert, remove or clear.
    return i < 0 ? nullptr : values_->data + i;
}

bool hookup_map_t::set(key_t key, value_t value)
{
    const int i = index_of(key);
    if (i < 0) return false;
    values_->data[i] = value;
    return true;
}

bool hookup_map_t::remove(key_t key)
{
    const int i = index_of(key);
    if (i < 0) return false;
    keys_->remove(static_cast<unsigned>(i));
    values_->remove(static_cast<unsigned>(i));
    return true;
}

void hookup_map_t::clear()
{
    keys_->clear();
    values_->clear();
}

}  // namespace zelvo
