#version 120
// The dry effect: texture times vertex colour, fogged towards fog_color.rgb by its density
// (w), squared exponential in the eye distance.
#var sampler2D texture : : texunit 0 : -1 : 1
#var float4 fog_color : : c[0] : -1 : 1
uniform sampler2D texture;
uniform vec4 fog_color;
varying vec4 v_color;
varying float v_eye_distance;
void main()
{
    vec4 color = texture2DProj(texture, gl_TexCoord[0]) * v_color;
    float f = fog_color.w * v_eye_distance;
    gl_FragColor = vec4(mix(fog_color.rgb, color.rgb, exp(-f * f)), color.a);
}
