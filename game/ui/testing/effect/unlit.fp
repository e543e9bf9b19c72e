#version 120
#var sampler2D tex : : texunit 0 : -1 : 1
uniform sampler2D tex;
varying vec2 v_uv;
varying vec4 v_colour;
void main() { gl_FragColor = texture2D(tex, v_uv) * v_colour; }
