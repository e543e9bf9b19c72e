// Drawing a row of buildings: which building model stands where, with which looks and
// part variants.
//
// The row is deterministic for a world data set, a scheme, a seed, a first building and
// look, a length and the no-accessory flag. A generator (mt_random_t) seeded with the
// item's random_seed draws, in this order: the buildings along the row, then every look
// layer by layer, then every variant byte layer by layer.
//
// Buildings are appended while their nominal lengths (a segmented row: the start piece,
// centre pieces and an end piece) sum to less than the length; a building that would
// overshoot by more than 0.65 of its own width is left out, and stretch = length / total
// compresses or widens the row to fill the edge exactly.
//
// Faults: a scheme outside the list or without usable models leaves the row empty (an
// error once). Building entries keep model indices and looks in 8 bits, so scheme entries
// above 255 are never chosen and looks are drawn below the smaller of the look count and
// 256. A building whose width is below 0.01 ends the row (an error once). An empty row
// keeps stretch 1.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class buildings_item_u;
class resource_server_u;
struct building_model_t;

// The most buildings models an entry can name.
inline constexpr uint32_t BUILDINGS_MAX_MODELS = 256;

// Whether the row's start and its end are free: true unless the start node's backward
// edge (the end node's forward edge) is a live buildings item of the same scheme. Both
// true for a row whose scheme is not segmented.
struct buildings_ends_t {
    bool start = true;
    bool end = true;
};
buildings_ends_t buildings_row_ends(const buildings_item_u& item, bool segmented);

// Whether the scheme's first usable model is segmented; false for a scheme the item
// cannot use.
bool buildings_scheme_is_segmented(const buildings_item_u& item, const resource_server_u& data);

// The world data's record of a building model, or null outside the list (reported once
// for the item).
building_model_t* buildings_model_record(buildings_item_u* item, resource_server_u* data, uint32_t model_index);

// Draws the item's building and variant lists and its stretch anew (above).
void buildings_generate_row(buildings_item_u* item, resource_server_u* data);

}  // namespace zelvo

#pragma GCC visibility pop
