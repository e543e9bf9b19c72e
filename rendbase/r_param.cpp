/*
 * Looks up parameters by name, sizes uniform values, and passes a program item's data to the text
 * parser.
 */
#include "rendbase/r_param.h"

#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

unsigned r_param_type_floats(unsigned type)
{
    switch (type) {
    case R_PARAM_FLOAT: return 1;
    case R_PARAM_FLOAT2: return 2;
    case R_PARAM_FLOAT3: return 3;
    case R_PARAM_FLOAT4: return 4;
    case R_PARAM_FLOAT4X4: return 16;
    default: return 0;
    }
}

unsigned r_param_info_t::get_address(const string& name) const
{
    // A linear search; the parser merges repeated names, so its tables hold one match at most.
    for (unsigned i = 0; i < count; ++i)
        if (data[i].name.compare(name) == 0) return i;
    return R_PARAM_NO_INDEX;
}

bool r_param_parse_data(c_item_t* item, r_param_info_t* info)
{
    // Lives until the return, so access covers the whole parse.
    c_item_lock_t access(item);
    const char* text = static_cast<const char*>(access.get_data());
    if (!text) return false;
    return r_param_parse_text(item->get_name(), text, item->size, info);
}

}  // namespace zelvo
