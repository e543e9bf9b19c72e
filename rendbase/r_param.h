// Shader parameter declarations.
//
// A shader program text declares its parameters in lines of their own that begin with
// "#var": the variable's type, its name, its semantics, its hardware binding (a constant
// register, a texture unit or a vertex attribute), a structure index and whether the
// program uses it:
//
//   #var float4x4 mvp : $vin.mvp : c[0], 4 : -1 : 1
//   #var sampler2D tex : : texunit 0 : -1 : 1
//   #var float4 position : $vin.POSITION : POSITION : 0 : 1
//
// The semantics column may be empty or left out; "type name : binding" is a short form.
// r_param_parse_data reads those lines into an r_param_info_t, a table of named
// parameters with their bindings, which a graphics driver asks by name (get_address).
// Everything outside "#var" lines is skipped; inside them, characters that begin no token
// are written to the standard output and skipped. Messages:
//   "[param parse] %s in (%s) at line %d - token [%s]" (syntax error; the entries read
//       before it stay in the table),
//   "[param parse] %s : %s with ambiguous types!" (a name declared again with another
//       type or size; the entry stays as it was),
//   "[r_param_parse] unused binding (%s)" (neither semantics nor binding; nothing added).
#pragma once

#include <cstddef>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

class c_item_t;

// Type codes of parameters (also the type argument of r_context_t::uniform).
enum r_param_type_t : unsigned {
    R_PARAM_FLOAT = 0,     // float, half
    R_PARAM_FLOAT2 = 1,    // float2, half2
    R_PARAM_FLOAT3 = 2,    // float3, half3
    R_PARAM_FLOAT4 = 3,    // float4, half4
    R_PARAM_FLOAT4X4 = 6,  // float4x4, half4x4
    R_PARAM_SAMPLER1D = 7,
    R_PARAM_SAMPLER2D = 8,
    R_PARAM_SAMPLER3D = 9,
    R_PARAM_SAMPLERCUBE = 10,
    R_PARAM_SAMPLERRECT = 11,
};

// Binding kinds.
enum r_param_kind_t : unsigned {
    R_PARAM_TEXTURE_UNIT = 0,
    R_PARAM_CONSTANT = 1,
    R_PARAM_ATTRIBUTE = 2,
};

constexpr unsigned R_PARAM_NAME_MAX = 63;      // characters of a written-out name
constexpr unsigned R_PARAM_ELEMENT_MAX = 31;   // characters of an element name
constexpr unsigned R_PARAM_NO_INDEX = ~0u;     // the index of a null binding; get_address's "none"

// The floats of a uniform value of a type code: 1 to 4 for the vectors, 16 for the matrix,
// 0 for the samplers and every other code.
unsigned r_param_type_floats(unsigned type);

// One declaration line's binding of a parameter.
struct r_param_binding_t {
    unsigned index = 0;          // register, unit or attribute; R_PARAM_NO_INDEX for null
    string_dyn_t element;        // the element name the binding gives; empty when none
    unsigned element_length = 0;
};

// One parameter: every declaration line of one name.
struct r_param_entry_t {
    unsigned type = 0;   // r_param_type_t
    unsigned size = 0;   // registers of the binding; 0 when it gives none
    string_dyn_t name;   // with subscripts written out: "%s[%d]", "%s[%d][%d]"
    unsigned kind = 0;   // r_param_kind_t
    array_dyn_t<r_param_binding_t> bindings;
};

// The parameters of one program, in the order their names first appear. Owned by whoever
// reads the program (the graphics driver).
class r_param_info_t : public array_dyn_t<r_param_entry_t> {
public:
    // The position of the entry named exactly name; R_PARAM_NO_INDEX when there is none.
    unsigned get_address(const string& name) const;
};

// Reads the "#var" lines of a program text of length bytes into info, appending to what it
// holds; item_name names the program in messages. False when the text does not parse.
bool r_param_parse_text(const char* item_name, const char* text, size_t length, r_param_info_t* info);
// The same for the text of a program item, its data of the item's size, read with held
// access. False also when the item has no data.
bool r_param_parse_data(c_item_t* item, r_param_info_t* info);

}  // namespace zelvo
