tex: material.texture[3]
# last