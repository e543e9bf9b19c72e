// Decals laid on the geometry they lie on: blended by alpha, depth tested but not written,
// and pulled towards the camera so that they win over the surface beneath them.
blend { src : src_alpha dst : one_minus_src_alpha }
depth { func : lequal write : false offset : true }
