// The engine marks its transform geometry as deprecated in favour of geometry offsets on
// bodies; static shapes have no body, so the layer keeps the transform.
#include "game/physics/ode_shape.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace zelvo {

dGeomID ode_geom_transform_create(dSpaceID space, dGeomID inner)
{
    dGeomID outer = dCreateGeomTransform(space);
    dGeomTransformSetGeom(outer, inner);
    return outer;
}

}  // namespace zelvo
