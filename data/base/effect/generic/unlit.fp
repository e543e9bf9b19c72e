#version 120
// The user interface: texture times vertex colour.
#var sampler2D texture : : texunit 0 : -1 : 1
uniform sampler2D texture;
varying vec2 v_texcoord;
varying vec4 v_color;
void main() { gl_FragColor = texture2D(texture, v_texcoord) * v_color; }
