// The ".mat" material text.
//
// One material a file:
//
//   material : "effect" {
//       texture [1] : "wood.tobj"      // slot 0 without an index; relative names are
//       normalmap : "/n.tobj"          //   taken from the material file's folder
//       specularmap : "/s.tobj"
//       diffuse : { 1, 0.5, 0.5 }      // ambient, specular, emission alike; one to four
//       shininess : 20                 //   numbers, the missing ones 0
//       tint : { 1, 0, 0, 1 }          // tint and env_factor both set colour 0
//       color [1] : { 0, 1 }           // two colours, nine aux vectors
//       aux [8] : { 1 }
//       queue_bias : -2
//       substance : "asphalt"          // or matter
//       notfound                       // or normalize
//   }
//
// Keywords match in any letter case, also when letters follow them directly; "//" and "#"
// start comments to the end of the line. A number is an integer or a float with a point
// and no exponent; a string takes a character after a backslash literally and holds at most
// 255 characters.
#pragma once

#include <cstddef>

#include "zxcore/strings/string.h"

namespace zelvo {

class c_item_t;
class effect_u;
struct material_t;

// What the parser asks of its surroundings: the effect and the texture items named.
struct mat_parse_hooks_t {
    // The effect of that name, or null (r_effect_get when null).
    effect_u* (*get_effect)(const string& name) = nullptr;
    // The texture item of that full name, loaded now, without a reference of the caller's,
    // or null (the memory manager's, as the loaders choose the class, when null).
    c_item_t* (*get_texture)(const string& name) = nullptr;
};

// Parses text (size bytes; a NUL ends it earlier) into *material, which holds its
// defaults. file_name gives the folder of relative texture names and names the file in
// messages. A missing effect logs "[%s] can't create effect '%s'" and the parse goes on
// without one. Syntax errors, an index past its slots and a string over 255 characters log
// "material parse error" and fail; an unknown character logs "unknown token : '%s' at line
// %d" first. What was stored before a failure stays (with its references) for the caller
// to release.
bool mat_parse(const char* text, size_t size, const char* file_name, material_t* material,
               const mat_parse_hooks_t& hooks = mat_parse_hooks_t());

// Drops the references the material holds (effect, textures, normal maps, specular map)
// and clears them.
void material_release_refs(material_t* material);

}  // namespace zelvo
