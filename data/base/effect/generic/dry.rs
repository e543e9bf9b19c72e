// Unlit world geometry laid over what lies below it: blended by alpha, depth tested but
// not written.
blend { src : src_alpha dst : one_minus_src_alpha }
depth { func : lequal write : false }
