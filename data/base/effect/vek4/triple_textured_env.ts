// The material's textures: base and specular; the reflection is the vehicles' environment cube.
texture_base : material.texture[0]
texture_spec : material.texture[1]
texture_reflection : "/material/environment/vehicle_reflection.tobj"
