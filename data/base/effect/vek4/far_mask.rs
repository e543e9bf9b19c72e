// Masks over geometry already drawn (the showroom's plates): drawn whatever lies in front,
// so that the depth their view pushes to the far end lets a reflection show through them.
depth { func : always write : true }
cull { face : back }
