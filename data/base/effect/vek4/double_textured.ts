// The material's first texture is the base, its second the over texture.
texture_base : material.texture[0]
texture_over : material.texture[1]
