// The material's first texture is the base; the reflection is the generic environment cube.
texture_base : material.texture[0]
texture_reflection : "/material/environment/generic_reflection.tobj"
