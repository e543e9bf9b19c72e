// Building directory listings.
//
// The devices build their listings through these two helpers so that every listing has
// the same pool size and entries are made the same way.
#pragma once

#include "zxcore/collections/list.h"
#include "zxcore/files/fs_direntry.h"

namespace zelvo {

// A new empty listing that the caller deletes, or null when there is no memory.
inline list_t<fs_direntry_t>* fs_listing_new()
{
    return new list_t<fs_direntry_t>(FS_LISTING_NODES_PER_BLOCK);
}

// Appends an entry; false when there is no memory for it (the listing is unchanged) or
// the name could not be stored whole.
inline bool fs_listing_add(list_t<fs_direntry_t>* list, const string& name, fs_kind_t kind)
{
    list_t<fs_direntry_t>::iterator at = list->emplace(list->end());
    if (at.is_null()) return false;
    at->kind = kind;
    if (!at->name.assign(name)) {
        list->erase(at);
        return false;
    }
    return true;
}

}  // namespace zelvo
