cull {
 face : back