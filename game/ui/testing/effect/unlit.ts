// The material's first texture feeds the sampler.
tex : material.texture[0]
