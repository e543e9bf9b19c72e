// The memory manager's two kinds of item.
//
// Anonymous items (resources without a name, and the blocks of objects that live in the
// pool) and named items, which add the name and its hash. Both are made by the manager in
// its item pools (mm_manager.h) and destroyed by it; their operations (c_item.h) run the
// manager's LRU list and its destruction.
#pragma once

#include <cstdint>

#include "zxcore/strings/mstring.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

class mm_manager_t;

// The hash of a resource name: over the characters taken as signed bytes,
// t = h * 29 + c, then h = t + (t >> 16), in unsigned 32-bit arithmetic from h = 0.
uint32_t mm_name_hash(const char* name);

// An anonymous item ("anonymous" as its name).
class mm_item_t : public c_item_t {
public:
    explicit mm_item_t(mm_manager_t* manager);
    ~mm_item_t() override;

    void lru_enter() override;
    void lru_leave() override;
    void lru_touch() override;
    void destroy() override;

    mm_manager_t* manager() const;
};

// A named item. Its name is copied; an item whose name could not be stored is refused by
// the manager (has_name false).
class mm_named_item_t : public mm_item_t {
public:
    mm_named_item_t(mm_manager_t* manager, const string& name);

    const char* get_name() const override { return name.c_str(); }
    bool is_named() const override { return true; }
    bool has_name(const string& wanted) const { return name == wanted; }

    uint32_t name_hash;
    string_dyn_t name;
};

}  // namespace zelvo
