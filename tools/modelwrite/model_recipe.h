// Model recipes: the committed text from which the model writer makes a model's files.
//
// One recipe describes one model: its geometry (".pmg"), its descriptor (".pmd"), its
// animations (one ".pma" each) and its collision (".pmc"); the writer makes one of them a
// run, chosen by the output's extension (for ".pma", the animation named like the output's
// base name). Lines are words separated by blanks; blank lines and lines whose first word
// starts with "#" are ignored. Names are the core's name tokens: at most 12 characters of
// "0"-"9", "a"-"z" and "_". Numbers are decimal; colour bytes and weights 0 to 255.
//
// Geometry:
//   bounds X Y Z R           the model's sphere (default: around every position)
//   bone NAME PARENT X Y Z   a bone, PARENT a bone named before or "-" for a root; X Y Z its
//                            rest translation from its parent (the bind matrix is the sum
//                            along the chain, without rotation)
//   part NAME                starts a part: the pieces, locators and properties after it,
//                            up to the next part, are its own
//   locator NAME X Y Z [rotation W X Y Z] [notext]
//                            a locator of the current part; its name is also written as its
//                            text unless "notext"
//   piece MATERIAL ... end   a piece of the current part, MATERIAL its index in each look's
//                            materials; inside, one generator or explicit lists:
//     box SX SY SZ [X Y Z]                 a box of those full sizes around X Y Z
//     cylinder R LENGTH SEGMENTS AXIS [X Y Z]   a closed cylinder along AXIS x, y or z
//     quad SX SZ [X Y Z]                   a rectangle in the xz plane facing +y
//     positions X Y Z ...    normals X Y Z ...    texcoords U V ...    tangents X Y Z W ...
//     colors R G B A ...     color R G B A (every vertex)    stream_d R G B A ...
//     indices I ...          triangles, indices below the vertex count, counter-clockwise
//                            seen from outside (the file stores them clockwise, the
//                            engine's front faces; collision meshes are stored as listed)
//                            (defaults: normals 0 1 0, texcoords 0 0, colour 255 255 255
//                            255; no stream D, no tangents)
//     bounds X Y Z R         the piece's sphere (default: around its positions)
//     bind BONE              every vertex fully to one bone (one influence)
//     influences N           N influences a weight set, then each set as
//     set BONE WEIGHT ...    N pairs (a weight of 0 ends a set early), and
//     vertex_sets S ...      a set index for every vertex
//
// Descriptor (needs a look and a variant):
//   look NAME PATH ...       a look with one material path each ("-": none); every look has
//                            as many as the first, and every piece's material is below that
//   variant NAME
//   property NAME int|bool V ...   a 32-bit property of the current part (type 0 or 1),
//                            one value per variant in their order
//   property NAME string TEXT      a text property of the current part (type 5)
//
// Animation:
//   animation NAME ... end   inside: "channels BONE ...", then each frame as "frame
//                            DURATION [root X Y Z]" followed by one "key" a channel:
//     key [orientation W X Y Z] [rotation W X Y Z] [move X Y Z] [scale X Y Z]
//                            (defaults: identity, identity, 0 0 0, 1 1 1); root translations
//                            on every frame or none (flag 0x2); "length SECONDS" (default
//                            the sum of the durations)
//
// Collision (needs a material row and a set):
//   materials N ...          a row of the material table (rows of the same length)
//   set                      starts a set; the primitives after it are its own:
//     box M USER X Y Z  W QX QY QZ  EX EY EZ
//     sphere M USER X Y Z R
//     cylinder M USER X Y Z  W QX QY QZ  R LENGTH       (a capped cylinder)
//     plane M USER NX NY NZ D
//     mesh M USER ... end    inside: "positions X Y Z ..." and "indices I ..."
//                            M is an index into a row, USER the user word.
//
// Prefab descriptor (".pdd", needs an exit):
//   exit X Y Z DX DY DZ      an exit of the prefab at X Y Z, DX DY DZ its direction into the
//                            prefab; no lane curves
//   edge X Y Z [NX NY NZ]    an edge point of the last exit, in order from the exit's own
//                            node toward the previous exit's, with its normal (default 0 1 0)
//
// The files are laid out as model_format.h of the game describes (the descriptor as the
// game's prefab descriptor view reads it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

struct model_recipe_piece_t {
    int line = 0;
    uint32_t material = 0;
    std::vector<float> positions, normals, texcoords, tangents;
    std::vector<uint32_t> colors, stream_d;  // ubyte4, red lowest
    std::vector<uint16_t> indices;
    bool has_bounds = false;
    float bounds[4] = {};
    uint32_t influences = 0;
    std::vector<std::vector<uint8_t>> set_bones, set_weights;
    std::vector<uint16_t> vertex_sets;
};

struct model_recipe_locator_t {
    uint64_t token = 0;
    std::string name;
    bool has_text = true;
    float position[3] = {};
    float rotation[4] = {1, 0, 0, 0};
};

struct model_recipe_property_t {
    int line = 0;
    uint64_t token = 0;
    uint32_t type = 0;
    std::vector<uint32_t> values;  // types 0 and 1: one a variant
    std::string text;              // type 5
};

struct model_recipe_part_t {
    uint64_t token = 0;
    uint32_t first_piece = 0, piece_count = 0, first_locator = 0, locator_count = 0;
    std::vector<model_recipe_property_t> properties;
};

struct model_recipe_bone_t {
    uint64_t token = 0;
    std::string name;
    uint8_t parent = 255;
    float local[3] = {};
    float model[3] = {};  // along the chain
};

struct model_recipe_look_t {
    int line = 0;
    uint64_t token = 0;
    std::vector<std::string> paths;  // "" for none
};

struct model_recipe_key_t {
    float orientation[4] = {1, 0, 0, 0};
    float rotation[4] = {1, 0, 0, 0};
    float move[3] = {};
    float scale[3] = {1, 1, 1};
};

struct model_recipe_frame_t {
    int line = 0;
    float duration = 0;
    bool has_root = false;
    float root[3] = {};
    std::vector<model_recipe_key_t> keys;
};

struct model_recipe_animation_t {
    int line = 0;
    std::string name;
    std::vector<uint8_t> channels;
    std::vector<model_recipe_frame_t> frames;
    bool has_length = false;
    float length = 0;
};

struct model_recipe_mesh_t {
    std::vector<float> positions;
    std::vector<uint16_t> indices;
};

struct model_recipe_primitive_t {
    uint32_t type = 0;  // 1 box, 2 sphere, 3 capped cylinder, 4 plane, 5 mesh
    uint32_t material = 0, user = 0;
    std::vector<float> fields;  // by type, as the file holds them
    uint32_t mesh = 0;
};

struct model_recipe_exit_t {
    float position[3] = {};
    float direction[3] = {};
    std::vector<float> edges;    // X Y Z a point
    std::vector<float> normals;  // as many
};

struct model_recipe_t {
    bool has_bounds = false;
    float bounds[4] = {};
    std::vector<model_recipe_bone_t> bones;
    std::vector<model_recipe_part_t> parts;
    std::vector<model_recipe_piece_t> pieces;
    std::vector<model_recipe_locator_t> locators;
    std::vector<model_recipe_look_t> looks;
    std::vector<uint64_t> variants;
    std::vector<model_recipe_animation_t> animations;
    std::vector<std::vector<uint32_t>> material_rows;
    std::vector<std::vector<model_recipe_primitive_t>> sets;
    std::vector<model_recipe_mesh_t> meshes;
    std::vector<model_recipe_exit_t> exits;
};

// Parses text; false with *error "SOURCE:LINE: reason" (source names the recipe) when
// refused.
bool model_recipe_parse(const std::string& text, const std::string& source, model_recipe_t* out,
                        std::string* error);

// The bytes of the file that output names: ".pmg", ".pmd", ".pmc", ".pdd" by its
// extension, ".pma" the animation named like its base name. False with *error when the
// recipe holds no such file (no look or variant for a descriptor, no animation of that
// name, no material row or set for a collision, no exit for a prefab descriptor) or the
// extension is none of these.
bool model_recipe_bytes(const model_recipe_t& recipe, const std::string& output, std::string* bytes,
                        std::string* error);

}  // namespace zelvo
