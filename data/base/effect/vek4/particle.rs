// Particles: blended over what lies behind them by their alpha, depth tested but not
// written, both faces drawn.
blend { src : src_alpha dst : one_minus_src_alpha }
depth { func : lequal write : false }
