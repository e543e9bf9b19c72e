tex: material.texture[4]
lit: "a" @ x: y