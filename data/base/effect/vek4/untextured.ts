// The untextured effect samples nothing; its pass binds no sampler.
texture_base : material.texture[0]
