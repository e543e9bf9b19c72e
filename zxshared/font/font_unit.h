// Font resources (".font").
//
// A font file is a resource of the memory manager: the ".font" loader binds such files to
// font_u units, which build a font_data_t (font_data.h) in the item's data block when the
// item is loaded and read the file into it (font_parse.h). Unloading frees the font's
// vertex block and releases its materials. The markup text finds fonts by file name and
// recognises their items by the kind code C_ITEM_KIND_FONT.
#pragma once

#include "zxshared/resource/resource_unit.h"

namespace zelvo {

struct font_data_t;

// Class name "font", no attributes. Created by the memory manager for a ".font" item and
// destroyed through the garbage list after the manager dropped it. While bound to an item
// it locks the shared library (zxshared_dl_lock).
class font_u : public resource_unit_u {
    ZX_UNIT(font_u, resource_unit_u);

    // Binds, locks the library and marks the item as a font (C_ITEM_KIND_FONT).
    void bind_item(c_item_t* bound) override;
    // Unlocks the library, then unbinds.
    void unbind_item(c_item_t* bound) override;
    // Builds the font in a data block of sizeof(font_data_t) and reads the file named by
    // the item into it. False when no block or vertex block can be had, or the file cannot
    // be read or parsed; the font's vertex block and materials are released and the block
    // is given back then.
    bool load_memory() override;
    // Releases the font (vertex block, materials), then the data.
    void unload_memory() override;
    // The data moved byte for byte: its kerning pointers move with it.
    void post_move(void* old_address, void* new_address) override;
};

// The font data of a resident font item; null for any other item.
font_data_t* font_data_of(const c_item_t* item);

// The ".font" loader and its class, registered with the host's memory manager by the
// library's system process: at its start, then, while it waits for its locks, what nobody
// references of the class is freed (hardware copies, data, then items, of every hardware
// type), and once it has died the loader is unregistered.
void font_register_loader();
void font_free_unreferenced();
void font_unregister_loader();

}  // namespace zelvo
