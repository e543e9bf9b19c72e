// GLSL programs of the "gl" context.
//
// A program is a resource item whose data is the GLSL 1.20 text of one stage. Its "#var"
// lines (rendbase/r_param.h) declare the parameters the passes ask for by name: their
// addresses are the positions of the entries in that table. The lines are turned into
// comments before the text is compiled, so GLSL never sees them.
//
// Each program item gets one record: the parameter table, a shadow of every parameter's
// value (uniform copies the floats at once: callers reuse the memory of their values) and
// the compiled shader object. The item's hardware word holds the record's index and its
// flag C_ITEM_HW_VALID says the record is current; a record whose item lost the flag (the
// memory manager freed hardware copies) is made again on its next use.
//
// Drawing links each (vertex, fragment) pair of shader objects once and keeps the linked
// program with the locations of its uniforms, found by their GLSL names: the binding's
// element name when it gives one, else the declared name ("sun.ambient" names a member of
// a structure). Samplers get their texture units; matrices are uploaded transposed.
#pragma once

#include <GL/gl.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "rendbase/r_param.h"

namespace zelvo {

class c_item_t;

// The record of one program item.
struct gl_program_t {
    static constexpr unsigned VALUE_FLOATS = 16;  // the largest value: a 4 x 4 matrix

    c_item_t* item = nullptr;  // not counted: the record goes with the item's hardware copy
    r_param_info_t params;
    std::vector<float> values;   // VALUE_FLOATS per parameter
    std::vector<bool> has_value;  // per parameter: uniform has set it
    int stage = -1;               // 0 vertex, 1 fragment; -1 not compiled
    GLuint shader = 0;

    // The GLSL name of parameter index: its binding's element name, else its name.
    const char* glsl_name(unsigned index) const;
};

// The records of one context and the programs linked from them. Needs the context current.
class gl_program_table_t {
public:
    gl_program_table_t() = default;
    ~gl_program_table_t();
    gl_program_table_t(const gl_program_table_t&) = delete;
    gl_program_table_t& operator=(const gl_program_table_t&) = delete;

    // The item's current record, or null.
    gl_program_t* find(c_item_t* item);
    // The item's record, made when it has none: null (logged) when its text cannot be read
    // or its declarations do not parse.
    gl_program_t* obtain(c_item_t* item);
    // Compiles the record's text for stage 0 (vertex) or 1 (fragment); a record compiled
    // for that stage already answers true. false, with the compiler's log, on failure.
    bool compile(gl_program_t* program, unsigned stage);
    // Deletes the item's record and every linked program made with it.
    void free(c_item_t* item);
    // Uses the linked program of the two records (either may be null, not both) and uploads
    // their parameters; false (logged) when they do not link.
    bool use(gl_program_t* vertex, gl_program_t* fragment);
    // The number of link steps so far.
    unsigned link_count() const { return link_count_; }
    // Deletes every record and linked program; the items keep their words.
    void clear();

private:
    struct linked_t {
        GLuint program = 0;
        bool is_linked = false;
        std::vector<GLint> locations[2];  // per stage, per parameter; -2 not looked up yet
    };

    linked_t* link(gl_program_t* vertex, gl_program_t* fragment);
    void upload(linked_t* linked, unsigned stage, gl_program_t* program);
    void drop(unsigned index);

    std::vector<std::unique_ptr<gl_program_t>> records_;  // by hardware word; null entries free
    std::map<std::pair<GLuint, GLuint>, linked_t> linked_;
    unsigned link_count_ = 0;
};

}  // namespace zelvo
