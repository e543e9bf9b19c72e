blend { src : one_minus_const_alpha dst : const_color }
