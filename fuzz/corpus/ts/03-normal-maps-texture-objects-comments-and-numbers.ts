# samplers
base_map: material.texture[7]
	bump.map: material.normalmap[010] // octal
$cube: "/system/cube.tobj"
