// The water's normal map and the water's environment cube.
texture_normal : material.normalmap[0]
texture_reflection : "/material/environment/water_reflection.tobj"
