// The sun and fog definition files of the environment.
//
// "/def/sun.def" holds the object "sun_data": the sun and lamp hours, the tunnel light and
// five colours for each hour (keys "amb", "diff", "spec", "env" and "sky" with the hour as
// two-digit index, "amb07"). "/def/fog.def" holds "fog_data": a colour ("color00") and a
// density ("density00") for each of the eight sky types. Colours are points of three
// numbers 0 to 255, stored as floats 0 to 1; writing rounds them back to the nearest byte,
// so that reading what was written gives every component back.
//
// The writers put the file into the native folder "base" beside the program, mounted
// writable above everything else for the write, through a temporary file beside the old
// one that replaces it only when it was written whole.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/management/def_file.h"
#include "game/render/packets/global_packets.h"
#include "game/world/environment/environment.h"
#include "platform/os/os_system.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/fs_replace.h"
#include "zxcore/files/ufs.h"
#include "zxcore/log/message.h"
#include "zxshared/def/def_obj.h"

namespace zelvo {

namespace {

constexpr char SUN_FILE[] = "/def/sun.def";
constexpr char FOG_FILE[] = "/def/fog.def";
constexpr int32_t BASE_PRIORITY = 999;
constexpr float DEFAULT_FOG_DENSITY = 0.01f;

const char* const SKY_TYPE_NAMES[SKY_TYPE_COUNT] = {
    "CLEAN_WEATHER_SKY", "CLOUDY_WEATHER_SKY", "BAD_WEATHER_SKY", "SUNSET1_CLEAN_SKY",
    "SUNSET2_CLEAN_SKY", "SUNSET_BAD_SKY",     "DAWN_SKY",        "NIGHT_SKY",
};

vec3_t read_colour(const def_obj_t* object, const char* key, unsigned index = DEF_NO_INDEX)
{
    return object->get_point(key, index) * COLOUR_BYTE_SCALE;
}

// A colour component as the byte the files store: x 255 rounded to the nearest, within
// 0 to 255.
unsigned component_byte(float component)
{
    const float value = component * 255.0f;
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return unsigned(std::lround(value));
}

// Appends the printf-formatted text to out.
template <class... Args>
void append(string_dyn_t* out, const char* format, Args... args)
{
    char line[160];
    const int n = std::snprintf(line, sizeof line, format, args...);
    if (n > 0) out->append(line);
}

void append_colour_line(string_dyn_t* out, const char* key, int index, const vec3_t& colour)
{
    append(out, "       %s%02d:\"< %3u %3u %3u >\"\r\n", key, index, component_byte(colour.x), component_byte(colour.y),
           component_byte(colour.z));
}

// Whether the sunrise and the sunset hour give the sun a path: both within the day, the
// sunset at least two hours after the sunrise.
bool sun_hours_fit(int32_t sunrise, int32_t sunset)
{
    return sunrise >= 0 && sunset < int32_t(ENVIRONMENT_HOURS) && sunset >= sunrise + 2;
}

}  // namespace

void environment_u::default_base_folder(string_dyn_t* out)
{
    char program[1024];
    if (!os_program_path(program, sizeof program)) {
        out->assign("base");
        return;
    }
    char* slash = std::strrchr(program, '/');
    if (slash) *slash = '\0';
    out->assign(program);
    out->append("/base");
}

namespace {

// Writes text to the tree file path in the folder, mounted writable at the root above
// every other device for the write.
bool write_base_file(const string& folder, const char* path, const string_dyn_t& text)
{
    fs_stat_t status;
    ufs_device_t* base = nullptr;
    if (!folder.is_empty() && fs_stat(folder, &status, FS_TYPE_NATIVE) && status.kind == FS_KIND_DIRECTORY)
        base = ufs_mount(FS_DEVICE_DIRECTORY, folder, string::EMPTY, false, BASE_PRIORITY);
    if (!base) {
        error("Failed to mount the base in read-write mode - the map IS NOT saved.");
        return false;
    }
    const string tree_path(path);
    bool is_written = false;
    if (file_t* file = fs_create_replacement(tree_path)) {
        if (file->write(text.c_str(), text.length())) {
            is_written = fs_replace_file(file, tree_path);
        } else {
            fs_discard_replacement(file, tree_path);
        }
    }
    if (!is_written) error("[world] '%s' could not be written - the old file is kept", path);
    ufs_unmount(base);
    return is_written;
}

}  // namespace

void environment_u::read_sun_file()
{
    const def_file_t file(SUN_FILE);
    const def_obj_t* sun = file.find("sun_data");
    if (!sun) return;
    const int32_t sunset = sun->get_int("sunset");
    const int32_t sunrise = sun->get_int("sunrise");
    if (sun_hours_fit(sunrise, sunset)) {
        sunset_hour = uint32_t(sunset);
        sunrise_hour = uint32_t(sunrise);
    } else {
        warning("[world] %s: sunrise %d and sunset %d refused (hours 0 to 23, the sunset two or more after the "
                "sunrise); keeping %u and %u",
                SUN_FILE, sunrise, sunset, sunrise_hour, sunset_hour);
    }
    lamps_on_hour = uint32_t(sun->get_int("lamps_on"));
    lamps_off_hour = uint32_t(sun->get_int("lamps_off"));
    tunnel_light_colour = read_colour(sun, "tunnel_light");
    if (pp_scene_light_u* tunnel = pp_global_tunnel_light.get()) {
        const vec4_t ambient(tunnel_light_colour.x, tunnel_light_colour.y, tunnel_light_colour.z, 1.0f);
        tunnel->ambient = ambient;
        tunnel->diffuse = vec4_t(ambient.x * 0.5f, ambient.y * 0.5f, ambient.z * 0.5f, 1.0f);
        tunnel->specular = ambient;
    }
    for (unsigned hour = 0; hour < ENVIRONMENT_HOURS; ++hour) {
        hour_colours_t& colours = hours[hour];
        colours.ambient = read_colour(sun, "amb", hour);
        colours.diffuse = read_colour(sun, "diff", hour);
        colours.specular = read_colour(sun, "spec", hour);
        colours.environment = read_colour(sun, "env", hour);
        colours.sky = read_colour(sun, "sky", hour);
    }
}

void environment_u::read_fog_file()
{
    fog_colours.clear();
    fog_densities.clear();
    const def_file_t file(FOG_FILE);
    const def_obj_t* fog = file.find("fog_data");
    for (unsigned type = 0; type < SKY_TYPE_COUNT; ++type) {
        fog_colours.append(fog ? read_colour(fog, "color", type) : vec3_t(1, 1, 1));
        fog_densities.append(fog ? fog->get_real("density", type) : DEFAULT_FOG_DENSITY);
    }
}

string_dyn_t environment_u::sun_file_text() const
{
    string_dyn_t text;
    text.append("def sun_data {\r\n\r\n");
    append(&text, "       sunset: %u\r\n", sunset_hour);
    append(&text, "       sunrise: %u\r\n\r\n", sunrise_hour);
    append(&text, "       lamps_on: %u\r\n", lamps_on_hour);
    append(&text, "       lamps_off: %u\r\n\r\n", lamps_off_hour);
    append(&text, "       tunnel_light:\"< %3u %3u %3u >\"\r\n\r\n", component_byte(tunnel_light_colour.x),
           component_byte(tunnel_light_colour.y), component_byte(tunnel_light_colour.z));
    const struct {
        const char* key;
        vec3_t hour_colours_t::*colour;
    } blocks[] = {{"amb", &hour_colours_t::ambient},
                  {"diff", &hour_colours_t::diffuse},
                  {"spec", &hour_colours_t::specular},
                  {"env", &hour_colours_t::environment},
                  {"sky", &hour_colours_t::sky}};
    for (unsigned block = 0; block < sizeof blocks / sizeof blocks[0]; ++block) {
        if (block > 0) text.append("\r\n\r\n");
        for (unsigned hour = 0; hour < ENVIRONMENT_HOURS; ++hour)
            append_colour_line(&text, blocks[block].key, int(hour), hours[hour].*blocks[block].colour);
    }
    text.append("}\r\n\r\n");
    return text;
}

string_dyn_t environment_u::fog_file_text() const
{
    string_dyn_t text;
    text.append("def fog_data {\r\n\r\n");
    for (unsigned type = 0; type < SKY_TYPE_COUNT; ++type) {
        const vec3_t colour = type < fog_colours.count ? fog_colours.data[type] : vec3_t(0, 0, 0);
        const float density = type < fog_densities.count ? fog_densities.data[type] : 0.0f;
        append(&text, "#%s\r\n", SKY_TYPE_NAMES[type]);
        append(&text, "       color%02d:  \"< %3u %3u %3u >\"\r\n", int(type), component_byte(colour.x),
               component_byte(colour.y), component_byte(colour.z));
        append(&text, "       density%02d:\"%g\"\r\n", int(type), double(density));
    }
    text.append("\r\n\r\n");
    text.append("}\r\n\r\n");
    return text;
}

bool environment_u::write_sun_file()
{
    return write_base_file(base_folder, SUN_FILE, sun_file_text());
}

bool environment_u::write_fog_file()
{
    return write_base_file(base_folder, FOG_FILE, fog_file_text());
}

}  // namespace zelvo
