tex: material.texture[1]
tex: material.texture[2]