// The user interface: drawn over everything in order, blended by the texels' alpha.
blend { src : src_alpha dst : one_minus_src_alpha }
