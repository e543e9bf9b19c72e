// Definition resources.
//
// A ".def" file becomes a resource of the host's memory manager as an item bound to a
// def_u, whose loaded data is the def_pool_t read from the file: this is how external
// definitions (def_pool_t::add_extdefs) and every other user obtain pools that are read
// once and shared. The file may be stored plain or enciphered (zxshared/cipher/cipher.h);
// relative includes and external definitions resolve beside it, and messages name it.
// Definition items are barred from the memory LRU, so their pools stay until the manager
// frees the items. While bound, a unit locks the library's system process.
//
// The ".def" loader makes the memory manager choose def_u for ".def" files. The library's
// system process registers it (creating the scanner's string arena just before) and
// unregisters it once it has died (destroying the arena just after).
#pragma once

#include "zxshared/resource/resource_unit.h"

namespace zelvo {

class def_pool_t;

// Class name "def", parent resource_unit_u, no attributes. Created by the memory manager
// for a ".def" item.
class def_u : public resource_unit_u {
    ZX_UNIT(def_u, resource_unit_u);

    // Binds as the base does, locks the library's system process and bars the item from
    // the memory LRU.
    void bind_item(c_item_t* bound) override;
    // Unlocks the system process, then unbinds as the base does.
    void unbind_item(c_item_t* bound) override;
    // Reads the item's file (plain or enciphered) into a new pool, which becomes the
    // item's data. False, with the reader's messages, when the file is missing or does
    // not parse.
    bool load_memory() override;
    // Deletes the pool.
    void unload_memory() override;

    // The pool of a loaded definition item, or null (also for an item of another class).
    static def_pool_t* pool_of(const c_item_t* item);
};

// Creates the string arena and registers the ".def" loader with the host's memory
// manager; false (and nothing registered) when the host refuses it.
bool def_loader_register();
// Unregisters the loader and destroys the arena.
void def_loader_unregister();

}  // namespace zelvo
