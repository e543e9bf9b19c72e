/*
 * Turns the text values of world definitions into the structures for roads, buildings, signs,
 * lights, vegetation and movers, and reads the cells of a stamp from a binary file. A parser
 * splits its value at a separator, picks the fields by position, then trims and converts them with
 * the small helpers. A missing field read through field() is empty text, which converts to 0 or
 * false, so short values need no length checks. Models, materials and other resources are obtained
 * through the caller's world_def_links_t, and an empty path obtains nothing.
 */
#include "game/management/world_def_fields.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "zxcore/files/file.h"
#include "zxcore/log/message.h"
#include "zxshared/console/arg.h"

namespace zelvo {

namespace {

bool is_whitespace(char c)
{
    // strchr also finds the terminating zero, so without the first test skip_blanks would run past
    // the end of the text.
    return c != '\0' && std::strchr(string::WHITESPACE.c_str(), c) != nullptr;
}

const char* skip_blanks(const char* text)
{
    while (is_whitespace(*text)) ++text;
    return text;
}

// Field i of the fields, or the empty text when there is none.
const std::string& field(const std::vector<std::string>& fields, size_t i)
{
    // Static because a reference to it is returned and must outlive the call.
    static const std::string empty;
    return i < fields.size() ? fields[i] : empty;
}

std::string trimmed(const std::vector<std::string>& fields, size_t i)
{
    return world_def_trim(field(fields, i));
}

// A road look's flag: after leading blanks "true" in any letter case, nothing after it.
bool road_look_flag(const std::string& text)
{
    return strcasecmp(skip_blanks(text.c_str()), "true") == 0;
}

// The member pointer picks which kind of resource is obtained. An empty path leaves the tie as it
// was; it does not clear it.
template <class Tie>
void link_if_named(Tie* tie, const std::string& path, Tie (world_def_links_t::*obtain)(const char*),
                   world_def_links_t& links)
{
    if (!path.empty()) *tie = (links.*obtain)(path.c_str());
}

// A trimmed list of trimmed integers separated by "-", appended in order.
template <class Keep>
void integer_list(const std::string& value, Keep keep)
{
    // "3-7" keeps 3, then 7. As "-" is the separator, a negative number cannot be written in such
    // a list.
    for (const std::string& part : world_def_split(world_def_trim(value).c_str(), '-'))
        keep(world_def_integer(world_def_trim(part)));
}

}  // namespace

std::vector<std::string> world_def_split(const char* value, char separator)
{
    std::vector<std::string> fields;
    // No fields at all, so callers may pass a null value on and read every field as empty.
    if (!value) return fields;
    // The buffer is large; one set of fields is split at a time.
    static arg_t args;
    args.separate(value, separator, -1, true, false);
    fields.reserve(args.argc);
    // The fields are copied out of the shared buffer, which the next split fills again; parsers
    // that split a field a second time rely on this.
    for (int i = 0; i < args.argc; ++i) fields.emplace_back(args.argv[i]);
    return fields;
}

std::string world_def_trim(const std::string& text)
{
    size_t first = 0;
    size_t end = text.size();
    while (first < end && is_whitespace(text[first])) ++first;
    while (end > first && is_whitespace(text[end - 1])) --end;
    // Text of blanks alone leaves first equal to end and gives the empty string.
    return text.substr(first, end - first);
}

float world_def_decimal(const std::string& text)
{
    // Reading stops at the first character that does not belong to the number: "2.5m" gives 2.5,
    // and text without a number gives 0.
    return static_cast<float>(std::strtod(skip_blanks(text.c_str()), nullptr));
}

int32_t world_def_integer(const std::string& text)
{
    // Base 0 lets the prefix choose the base: "0x10" is 16, "010" is octal 8 and "10" is ten.
    return static_cast<int32_t>(std::strtol(skip_blanks(text.c_str()), nullptr, 0));
}

bool world_def_flag(const std::string& text)
{
    // Exact lower case only, unlike road_look_flag: "True" is false here.
    return world_def_trim(text) == "true";
}

std::string world_def_replace_extension(const std::string& path, const char* extension)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "/a.b/c" with ".pmc" becomes
    // "/a.b/c.pmc", while "/a/c.x" becomes "/a/c.pmc".
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? path.substr(0, dot) : path) + extension;
}

void road_material_parse(const char* value, world_def_links_t& links, material_tie_t* first, material_tie_t* second)
{
    const std::vector<std::string> fields = world_def_split(value, '|');
    link_if_named(first, trimmed(fields, 0), &world_def_links_t::material, links);
    link_if_named(second, trimmed(fields, 1), &world_def_links_t::material, links);
}

void road_look_parse(const char* value, road_look_t* look)
{
    const std::vector<std::string> fields = world_def_split(value, ';');
    look->real1 = world_def_decimal(field(fields, 0));
    look->real2 = world_def_decimal(field(fields, 1));
    look->real3 = world_def_decimal(field(fields, 2));
    look->real4 = world_def_decimal(field(fields, 3));
    look->int1 = world_def_integer(field(fields, 5));
    look->int2 = world_def_integer(field(fields, 6));
    look->lanes = world_def_integer(field(fields, 8));
    // The three flags come from fields 9, 4 and 7, scattered among the numbers; the positions are
    // fixed by the text format, not by the order of the bits.
    look->flags = (road_look_flag(field(fields, 9)) ? ROAD_LOOK_ONE_WAY : 0u) |
                  (road_look_flag(field(fields, 4)) ? ROAD_LOOK_FLAG_A : 0u) |
                  (road_look_flag(field(fields, 7)) ? ROAD_LOOK_FLAG_B : 0u);
    look->name = trimmed(fields, 10).c_str();
}

void road_decal_parse(const char* value, world_def_links_t& links, road_decal_t* decal)
{
    const std::vector<std::string> fields = world_def_split(value, ';');
    decal->real1 = world_def_decimal(field(fields, 0));
    decal->real2 = world_def_decimal(field(fields, 1));
    decal->real3 = world_def_decimal(field(fields, 2));
    decal->real4 = world_def_decimal(field(fields, 3));
    // Only leading blanks are dropped here; trailing ones stay part of the path.
    link_if_named(&decal->material, std::string(skip_blanks(field(fields, 4).c_str())), &world_def_links_t::material,
                  links);
}

void terrain_profile_list_parse(const char* value, float (&values)[TERRAIN_PROFILE_VALUES])
{
    const std::vector<std::string> fields = world_def_split(value, ';');
    for (unsigned k = 0; k < TERRAIN_PROFILE_VALUES; ++k) {
        // A short list repeats its last value: "2;5" gives 2, then 5 in all later places. An empty
        // list gives zeros.
        if (k < fields.size())
            values[k] = world_def_decimal(fields[k]);
        else
            values[k] = k > 0 ? values[k - 1] : 0.0f;
    }
}

void building_model_parse(const char* value, world_def_links_t& links, building_model_t* model)
{
    const std::vector<std::string> fields = world_def_split(value, ':');
    // The first field holds the model path and an optional variant: "a-2:1.5:3" gives model a,
    // variant 2, real1 1.5 and real2 3. A path here therefore cannot contain "-".
    const std::vector<std::string> head = world_def_split(field(fields, 0).c_str(), '-');
    link_if_named(&model->model, trimmed(head, 0), &world_def_links_t::model, links);
    model->variant = head.size() > 1 ? world_def_integer(trimmed(head, 1)) : 0;
    model->real1 = world_def_decimal(field(fields, 1));
    model->real2 = world_def_decimal(field(fields, 2));
    // The header is read only from a model that was obtained; otherwise the kind is 0 and both
    // flags below become false.
    const uint32_t kind = model->model ? links.model_header_word(model->model.get()) : 0;
    model->kind6 = kind == 6;
    model->kind5 = kind == 5;
}

void building_scheme_parse(const char* value, unsigned number, int32_t model_count, building_scheme_t* scheme)
{
    const std::vector<std::string> fields = world_def_split(value, ':');
    scheme->name = trimmed(fields, 0).c_str();
    // Indices are checked against model_count, so the caller must know the number of models first.
    // With 3 models, 0 to 2 are appended; 3 is reported and skipped, and the rest of the list is
    // still read.
    integer_list(field(fields, 1), [&](int32_t index) {
        if (index < 0 || index >= model_count) {
            error("wrong building index (scheme%u) points to invalid building model", number);
            return;
        }
        scheme->models.append(index);
    });
}

void model_def_parse(const char* value, world_def_links_t& links, model_def_t* model)
{
    const std::vector<std::string> fields = world_def_split(value, '|');
    model->flag = world_def_flag(field(fields, 0));
    link_if_named(&model->model, trimmed(fields, 1), &world_def_links_t::model, links);
    // The number counts only with exactly three fields: "true|a|7" gives 7, but a fourth field
    // makes it 0.
    model->value = fields.size() == 3 ? world_def_integer(trimmed(fields, 2)) : 0;
}

void prefab_def_parse(const char* value, world_def_links_t& links, prefab_def_t* prefab)
{
    // The whole value is one path, neither split nor trimmed; an empty one leaves the prefab
    // untouched.
    if (!value || !*value) return;
    prefab->model = links.model(value);
    std::string descriptor(value);
    // Searching for both characters finds whichever comes last. If that is a slash, the file name
    // has no extension and nothing is cut before ".pdd" is added.
    const size_t dot = descriptor.find_last_of("./");
    if (dot != std::string::npos && descriptor[dot] == '.') descriptor.resize(dot);
    prefab->descriptor = links.prefab_descriptor((descriptor + ".pdd").c_str());
}

void sign_def_parse(const char* value, world_def_links_t& links, sign_def_t* sign)
{
    const std::vector<std::string> fields = world_def_split(value, '|');
    sign->kind = world_def_integer(trimmed(fields, 0));
    sign->flag_a = world_def_flag(field(fields, 1));
    sign->flag_b = world_def_flag(field(fields, 2));
    const std::string decal = trimmed(fields, 3);
    // The field is a bare name, placed into the decal directory here; "-" stands for no decal.
    if (!decal.empty() && decal != "-") sign->decal = links.material(("/material/decal/" + decal + ".mat").c_str());
    const std::string size = trimmed(fields, 4);
    // The lone "-" must be tested before the split, since the same character separates the
    // numbers. It keeps the size as it was, whereas an empty field sets all three to 0; "1-2"
    // gives 1, 2, 0.
    if (size != "-") {
        const std::vector<std::string> parts = world_def_split(size.c_str(), '-');
        for (size_t k = 0; k < 3; ++k) sign->size[k] = world_def_decimal(trimmed(parts, k));
    }
    const std::string offset = trimmed(fields, 5);
    if (offset != "-") {
        const std::vector<std::string> parts = world_def_split(offset.c_str(), '-');
        // Two numbers fill places 0 and 2; place 1 is not written.
        sign->offset[0] = world_def_decimal(trimmed(parts, 0));
        sign->offset[2] = world_def_decimal(trimmed(parts, 1));
    }
    const std::string path = trimmed(fields, 6);
    if (path.empty()) return;
    sign->model = links.model(path.c_str());
    const std::string collision = world_def_replace_extension(path, ".pmc");
    // The collision file sits beside the model under the same name and is optional, so it is
    // looked for before it is obtained.
    if (links.file_exists(collision.c_str())) sign->collision = links.collision(collision.c_str());
}

void random_signs_parse(const char* value, array_dyn_t<int32_t>* signs)
{
    // integer_list takes a std::string, which must not be built from null.
    integer_list(value ? value : "", [&](int32_t index) { signs->append(index); });
}

void tr_light_parse(const char* value, world_def_links_t& links, tr_light_def_t* light)
{
    const std::vector<std::string> fields = world_def_split(value, '|');
    light->name = trimmed(fields, 0).c_str();
    light->flag = world_def_flag(field(fields, 1));
    const std::vector<std::string> paths = world_def_split(field(fields, 2).c_str(), '-');
    // Model and collision of one path share the index j, and an empty path leaves both places
    // alone. Unlike for signs, the collision file is not looked for first.
    for (size_t j = 0; j < 3; ++j) {
        const std::string path = trimmed(paths, j);
        if (path.empty()) continue;
        light->models[j] = links.model(path.c_str());
        light->collisions[j] = links.collision(world_def_replace_extension(path, ".pmc").c_str());
    }
}

void vegetation_scheme_parse(const char* value, vegetation_scheme_t* scheme)
{
    const std::vector<std::string> fields = world_def_split(value, '|');
    scheme->name = trimmed(fields, 0).c_str();
    integer_list(field(fields, 1), [&](int32_t index) { scheme->models.append(index); });
    scheme->real1 = world_def_decimal(trimmed(fields, 2));
    scheme->real2 = world_def_decimal(trimmed(fields, 3));
    scheme->real3 = world_def_decimal(trimmed(fields, 4));
    scheme->flags = 0;
    // Fields 5 to 8 become bits 0 to 3: "true" in fields 5 and 7 gives 1 + 4 = 5.
    for (unsigned bit = 0; bit < 4; ++bit)
        if (world_def_flag(field(fields, 5 + bit))) scheme->flags |= 1u << bit;
}

void stamp_entry_parse(const char* value, stamp_t* stamp, std::string* path)
{
    const std::vector<std::string> fields = world_def_split(value, ';');
    stamp->name = trimmed(fields, 0).c_str();
    *path = trimmed(fields, 1);
}

// The file holds one byte of width, one of height, then one byte per cell, each widened to 32
// bits. The cells lie in memory from the caller's allocate.
void stamp_read(file_t* file, stamp_t* stamp, void* (*allocate)(size_t size))
{
    stamp->width = stamp->height = 0;
    stamp->cells = nullptr;
    if (!file) return;
    bool is_readable = true;
    const auto next_byte = [&]() -> uint32_t {
        uint8_t byte = 0;
        // After the first failed read nothing more is read and every byte counts as 0. A 3 by 2
        // stamp needs 8 bytes; with only 6 in the file its last two cells are 0.
        if (is_readable && !file->read(&byte, 1)) is_readable = false;
        return is_readable ? byte : 0;
    };
    const uint32_t width = next_byte();
    const uint32_t height = next_byte();
    const size_t count = size_t(width) * height;
    // A stamp with one side 0 keeps its other side but gets no memory, so cells stays null.
    if (count == 0) {
        stamp->width = width;
        stamp->height = height;
        return;
    }
    uint32_t* cells = static_cast<uint32_t*>(allocate(count * sizeof(uint32_t)));
    // The sizes are stored only after the allocation succeeds, so a failure leaves a 0 by 0 stamp
    // and never a size without cells.
    if (!cells) return;
    for (size_t i = 0; i < count; ++i) cells[i] = next_byte();
    stamp->width = width;
    stamp->height = height;
    stamp->cells = cells;
}

void mover_parse(const char* value, world_def_links_t& links, mover_def_t* mover)
{
    const std::vector<std::string> fields = world_def_split(value, '|');
    link_if_named(&mover->model, trimmed(fields, 0), &world_def_links_t::model, links);
    const std::string animation = trimmed(fields, 1);
    // "-" means no animation and is kept from being taken as a path.
    if (animation != "-") link_if_named(&mover->animation, animation, &world_def_links_t::animation, links);
    const std::string text = trimmed(fields, 2);
    mover->text = text == "-" ? "" : text.c_str();
}

}  // namespace zelvo
