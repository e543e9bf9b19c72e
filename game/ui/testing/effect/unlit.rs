blend { src : src_alpha dst : one_minus_src_alpha }
