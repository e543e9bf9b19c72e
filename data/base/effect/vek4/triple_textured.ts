// The material's textures: base, mask, over.
texture_base : material.texture[0]
texture_mask : material.texture[1]
texture_over : material.texture[2]
