// The substance database.
//
// One table per process maps up to 256 substance names (the surface materials of the
// world) to the indices 0 to 255 and back, so that data can store a substance as a byte.
// Its contents come from the substance file of the unified tree, named once through
// set_substance_file and read by the first substance_db_request; every module that needs
// the table requests it and releases it when done, and the last release empties it. Each
// slot also carries one pointer that its user may attach.
//
// The substance file is text: tokens separated by runs of ":", carriage returns, line
// feeds and tabs (blanks belong to the tokens), alternating an index (decimal, "0x"
// hexadecimal or leading-0 octal; text that is no number is 0) and a name, as in
// "3:asphalt". A later name for an index replaces the earlier one.
//
// The table is used from the main thread only.
#pragma once

#include "zxcore/strings/string.h"

namespace zelvo {

// The number of substance slots; indices run from 0 to SUBSTANCE_COUNT - 1.
inline constexpr unsigned SUBSTANCE_COUNT = 256;

// Stores the tree path of the substance file, which the next first request reads. A path
// of more than 255 characters is refused with an error and leaves the path empty.
void set_substance_file(const string& path);
// Adds a reference to the table. The first one empties the table and reads the file;
// "can't read substance file %s" is reported when it cannot be read whole (the table then
// stays empty, the reference counted), "invalid index for substance %s in file %s" for
// each pair whose index is not 0 to 255 (the pair is skipped).
void substance_db_request();
// Removes a reference; the last one empties the table and its user pointers. A release
// without a reference is reported and ignored.
void substance_db_release();

// The name at index; empty for an unused slot and for an index of 256 or more.
const string& substance_idx2name(unsigned index);
// The first index, in index order, holding exactly this name; ~0u when there is none. The
// empty name finds the first unused slot.
unsigned substance_name2idx(const string& name);
// The user pointer of the slot; null for an index of 256 or more.
void* substance_get_data(unsigned index);
// Attaches a user pointer to the slot; an index of 256 or more is ignored.
void substance_set_data(unsigned index, void* data);
// The number of slots with a name.
unsigned get_used_substance_count();

}  // namespace zelvo
