// Data access to items without a reference.
//
// Code that already holds a reference on an item (an entity process on its entities, a
// block on its parts) takes data access with c_item_lock before it touches the item's
// data and drops it with c_item_unlock afterwards. While access is held the data is
// resident and is neither moved nor unloaded; a part of a parent's data counts its access
// on the parent too, so the whole block stays put.
#pragma once

namespace zelvo {

class c_item_t;

// Makes the data resident (the bound unit loads it when it is not; a resident item in the
// LRU becomes its newest entry) and raises the fix count and the parent's shared fix
// count. The data, or null (nothing counted) when it cannot be loaded.
void* c_item_lock(c_item_t* item);
// Lowers the fix counts again; an item that is then neither locked nor fixed, and neither
// in nor barred from the LRU, enters it as its newest entry.
void c_item_unlock(c_item_t* item);

}  // namespace zelvo
