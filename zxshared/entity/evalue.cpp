/*
 * Caches a row's name hash, hashing a null name as empty.
 */
#include "zxshared/entity/evalue.h"

#include "zxcore/text/c_string.h"

namespace zelvo {

void evaluedef_update(evalue_def_t* row)
{
    row->hash = v_strhash(row->name ? row->name : "");
    row->flags |= EVALUE_HASH_VALID;
}

}  // namespace zelvo
