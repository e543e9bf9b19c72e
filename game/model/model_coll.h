// Model collision resources (".pmc").
//
// The collision primitives of a model (boxes, spheres, capped cylinders, planes and
// triangle meshes) in sets of records, with a table of material numbers in rows. A set is
// enumerated into a sink (model_coll_sink_t, model_view.h), which the collision builder
// turns into physics shapes. Read in place like the geometry (model_geom.h); the layout is
// in model_format.h.
#pragma once

#include <cstdint>

#include "game/model/model_view.h"
#include "zxcore/strings/string.h"
#include "zxshared/resource/resource_unit.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Class name "model_coll", no attributes. Created by the memory manager for the item that
// model_coll_obtain asks for; while bound it holds the model layer's lock.
class model_coll_u : public resource_unit_u {
    ZX_UNIT(model_coll_u, resource_unit_u);

    void bind_item(c_item_t* bound) override;
    void unbind_item(c_item_t* bound) override;
    // Reads and checks the file (row 0 of the material table and the walk of set 0): a
    // wrong first word "[model] Model collision '%s' has incorrect file version %u -
    // expected version %u", a failed check "[model] Model collision '%s' is malformed.".
    bool load_memory() override;

    // The material table's entry row x row length + index; 0 outside the table's row or
    // the file.
    uint32_t get_material(uint32_t row, uint32_t index);
    // Walks the set's records up to the one of type 6, calling the sink's operation for
    // each primitive of types 1 to 5 with get_material (row, its material index), its user
    // word and its fields; other types are skipped. True when every call answered true (a
    // set that ends at once gives true). A row or set other than those checked at load is
    // checked first: "[model] Model collision '%s' is malformed." and false, no call, when
    // its walk does not hold. False without data or sink.
    virtual bool enumerate(model_coll_sink_t* sink, uint32_t row, uint32_t set);
};

// The collision of the path, loaded, or null; no reference added.
model_coll_u* model_coll_obtain(const string& path);

}  // namespace zelvo

#pragma GCC visibility pop
