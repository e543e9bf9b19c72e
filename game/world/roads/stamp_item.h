// Terrain stamps.
//
// A terrain stamp paints one of the world data's stamp templates (a small grid of cells)
// with one of its terrain materials (the stamp shader) onto the terrain grid of a road,
// centred on the terrain quad in a given row along the road and a given column across it.
// Road items keep their stamps in a list and write each as a fixed record inside their own
// map record; the road's terrain builder paints them.
//
// The stamp record, 16 bytes, little-endian, unpadded (the shader comes first in the
// record, although the template comes first in the unit):
//   0   4   u32  shader_index
//   4   4   u32  template_index
//   8   4   u32  row
//   12  4   i32  column
//
// Unit class "stamp_item" with an empty attribute table: a clone has the defaults.
#pragma once

#include <cstdint>

#include "zxcore/files/file.h"
#include "zxcore/units/unit_declare.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class road_item_u;

// The size of a stamp's record.
inline constexpr unsigned STAMP_RECORD_BYTES = 16;

// Created and owned by its road item (or the editor while it adds one).
class stamp_item_u : public unit_base_t {
    ZX_UNIT(stamp_item_u, unit_base_t);

    // Writes the record; true when all four writes succeeded.
    virtual bool save(file_t* file);
    // Reads the record into the same fields; a failed read leaves its field (and those
    // after it) unchanged and answers false.
    virtual bool load(file_t* file);
    // Copies the template, shader, row and column (not the builder's render slot).
    virtual void copy_from(const stamp_item_u* other);
    // The editor's outline of the stamp's own quad on the road's terrain grid: four debug
    // lines 0.2 m above the corners, in 0xFF2010FF (road_editor_views.cpp). Nothing
    // without the road's terrain vertices, or for a row or column outside its grid
    // (column 0 names no quad).
    void draw_outline(const road_item_u* road) const;

    uint32_t template_index = ~0u;  // into the world data's stamp templates; ~0: none chosen
    uint32_t shader_index = ~0u;    // into the world data's terrain materials; ~0: none chosen
    uint32_t row = 0;               // terrain row along the road, 0 at its start
    int32_t column = 0;             // 1..q on the right side, -1..-q on the left
    uint32_t render_slot = 0;       // the terrain builder's first proto number for it; not saved
};

}  // namespace zelvo

#pragma GCC visibility pop
