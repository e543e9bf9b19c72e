/*
 * Supplies the unit definition of the abstract hook-up base and a clone that refuses.
 */
#include "game/model/model_hookup.h"

#include "zxcore/log/message.h"

namespace zelvo {

ZX_UNIT_DEFINE_ABSTRACT_OWN_CLONE(model_hookup_u);

unit_base_t* model_hookup_u::clone() const
{
    error("Can not clone instance of abstract class model_hookup_u.");
    return nullptr;
}

}  // namespace zelvo
