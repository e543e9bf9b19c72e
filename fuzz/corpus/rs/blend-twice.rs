blend { src : one dst : one }
blend { dst : src_alpha }
