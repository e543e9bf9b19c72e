// Building model records completed on their first use.
//
// A record of the world data's building models (world_def_records.h) names a model
// descriptor; the first row that uses it makes the model template and measures it once,
// for every row: a bend factor for each vertex of every piece (how far along the building
// the vertex lies, 0 at its start cross-section and 1 at its end), and the lengths the
// definition file left open.
//
// Bend factors: an ordinary model's f = (z - the model's lowest z) / nominal length (the
// z extent when the nominal length is 0); a segmented model's f = (z - the part's lowest
// z) / the part's z extent. f within 0.001 of 1 is 1, any other f below 0.001 is 0.
// Lengths: an ordinary model's nominal length below 0.01 becomes its z extent and a depth
// below 0.01 the x extent of its part "coll"; a segmented model's nominal length is the z
// extent of "start", its centre length that of "center" and its depth the x extent of
// "startcol" (each only where the part exists).
//
// The factor block (cache_block, from mem_sys_alloc): one float pointer a piece of the
// template (the piece's factors), then one float a vertex.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_template_u;
struct building_model_t;

// Makes the record's template (its look number, variant 0) in place of the one held,
// measures it and fills the factors and lengths (above). False, the record without a
// template, when the descriptor gives none or no memory is left.
bool complete_building_model(building_model_t* record);
// The record's template, completing the record first when its template is missing or no
// longer alive; null when that fails.
model_template_u* building_model_template(building_model_t* record);
// The bend factors of a piece of the record's template; null before completion or for a
// piece outside the template.
const float* building_model_factors(const building_model_t& record, uint32_t piece);

}  // namespace zelvo

#pragma GCC visibility pop
