// The material's first texture is the base.
texture_base : material.texture[0]
