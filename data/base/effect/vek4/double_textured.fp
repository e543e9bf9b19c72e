#version 120
// The double-textured world effect: the base texture times the over texture (its own coordinates) and the vertex colour, lit, fogged.
#var sampler2D texture_base : : texunit 0 : -1 : 1
#var sampler2D texture_over : : texunit 1 : -1 : 1
#var float4 fog_color : : c[0] : -1 : 1
struct transform_t { mat4 mvp_matrix; mat4 mv_matrix; };
uniform transform_t transform;
// The sun: direction in eye space, colours already times the material; specular.w is the shininess.
struct sun_t { vec3 es_direction; vec4 ambient; vec4 diffuse; vec4 specular; };
uniform sun_t sun;
// The truck's head light: a spot light in eye space with a 90 degree cut-off.
struct truck_t {
    vec3 es_position;
    vec3 es_direction;
    float spot_exponent;
    vec3 attenuation;
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
};
uniform truck_t truck;
uniform sampler2D texture_base;
uniform sampler2D texture_over;
uniform vec4 fog_color;  // rgb, density in w
varying vec3 v_es_position;
varying vec3 v_es_normal;
varying vec4 v_color;
// The sun's and the truck light's ambient and diffuse light at the fragment; their
// specular light goes to spec.
vec3 world_light(vec3 n, out vec3 spec)
{
    vec3 eye = normalize(-v_es_position);
    vec3 l = normalize(-sun.es_direction);
    float nl = max(dot(n, l), 0.0);
    vec3 light = sun.ambient.rgb + sun.diffuse.rgb * nl;
    spec = nl > 0.0 ? sun.specular.rgb * pow(max(dot(n, normalize(l + eye)), 0.0), max(sun.specular.w, 1.0))
                    : vec3(0.0);
    vec3 to_light = truck.es_position - v_es_position;
    float d = length(to_light);
    vec3 t = to_light / max(d, 0.0001);
    float spot = dot(-t, normalize(truck.es_direction));
    if (spot > 0.0) {
        vec3 a = truck.attenuation;
        float cone = pow(spot, truck.spot_exponent) / max(a.x + a.y * d + a.z * d * d, 0.0001);
        float nt = max(dot(n, t), 0.0);
        light += (truck.ambient.rgb + truck.diffuse.rgb * nt) * cone;
        if (nt > 0.0)
            spec += truck.specular.rgb * pow(max(dot(n, normalize(t + eye)), 0.0), max(truck.specular.w, 1.0)) * cone;
    }
    return light;
}

// Fog towards fog_color.rgb by its density (w), squared exponential in the eye distance.
vec3 world_fog(vec3 color)
{
    float f = fog_color.w * length(v_es_position);
    return mix(fog_color.rgb, color, exp(-f * f));
}
void main()
{
    vec3 spec;
    vec3 light = world_light(normalize(v_es_normal), spec);
    vec4 base = texture2D(texture_base, gl_TexCoord[0].xy) * texture2D(texture_over, gl_TexCoord[1].xy) * v_color;
    gl_FragColor = vec4(world_fog(base.rgb * light + spec), base.a);
}
