// The sky: drawn behind everything, neither culled nor writing depth.
depth { func : lequal write : false }
