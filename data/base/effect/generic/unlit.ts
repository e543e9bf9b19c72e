// The material's first texture feeds the sampler.
texture : material.texture[0]
