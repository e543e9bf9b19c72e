// The context's programs, streams and draws.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <climits>
#include <cstring>

#include "drivers/gl/gl_buffer.h"
#include "drivers/gl/gl_context.h"
#include "drivers/gl/gl_convert.h"
#include "zxcore/log/message.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

// Legacy arrays a draw may switch on (bits of the enabled mask).
enum array_bit_t : unsigned {
    // Each bit is set when a bind method switches that array on, and unbind_streams switches off
    // exactly the arrays whose bits are set. Texture coordinate unit 2, for example, is bit 4 + 2
    // = 6.
    ARRAY_VERTEX = 1u << 0,
    ARRAY_NORMAL = 1u << 1,
    ARRAY_COLOR = 1u << 2,
    ARRAY_SECONDARY = 1u << 3,
    ARRAY_TEXCOORD0 = 1u << 4,  // eight units from here
};

constexpr unsigned TEXCOORD_UNITS = 8;
constexpr unsigned TEXTURE_UNITS = 16;

// The attribute numbers of "#var" bindings.
enum attribute_t : unsigned {
    // Numbers 4 to 11 stand for texture coordinate units 0 to 7, so the unit is the attribute
    // minus ATTRIBUTE_TEXCOORD0. bind_streams turns away anything from ATTRIBUTE_GENERIC up before
    // that subtraction is made.
    ATTRIBUTE_POSITION = 0,
    ATTRIBUTE_NORMAL = 1,
    ATTRIBUTE_COLOR0 = 2,
    ATTRIBUTE_COLOR1 = 3,
    ATTRIBUTE_TEXCOORD0 = 4,
    ATTRIBUTE_GENERIC = 12,  // ATTRn: not bound to a legacy array
};

// Both fields must be 0: a value of 0 with a format is a real stream that starts at offset 0 of
// its buffer.
bool is_empty(const r_stream_slot_t& slot) { return slot.value == 0 && slot.format == 0; }

// Where a slot's values are for the gl*Pointer calls: an offset into its buffer's device
// copy, which is bound as the array buffer, or an address in memory (no buffer bound).
const void* slot_pointer(const r_stream_slot_t& slot)
{
    const gl_buffer_t* device = gl_buffer_t::of(slot.buffer);
    // The gl*Pointer calls record whichever array buffer is bound at that moment, so this must run
    // just before the pointer call for the same slot. Binding 0 makes GL take the pointer as a
    // memory address.
    glBindBuffer(GL_ARRAY_BUFFER, device ? device->name() : 0);
    return reinterpret_cast<const void*>(slot.value);
}

// The first four components of a constant value as floats (missing ones 0, alpha 1).
void read_constant(const r_stream_slot_t& slot, const gl_stream_format_t& format, float out[4])
{
    // The defaults go in first, so a two-component constant (0.5, 0.25) comes out as (0.5, 0.25,
    // 0, 1) and a null value as (0, 0, 0, 1).
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    const gl_buffer_t* device = gl_buffer_t::of(slot.buffer);
    const void* value = device ? device->at(slot.value) : reinterpret_cast<const void*>(slot.value);
    if (!value) return;
    for (unsigned i = 0; i < format.components; ++i) {
        switch (format.gl_type) {
        case GL_UNSIGNED_BYTE: {
            const uint8_t byte = static_cast<const uint8_t*>(value)[i];
            // A byte of 51 becomes 51 / 255 = 0.2 when normalised and 51.0 when not.
            out[i] = format.is_normalised ? byte / 255.0f : byte;
            break;
        }
        case GL_UNSIGNED_SHORT: {
            uint16_t word;
            // Copied byte by byte because the address need not be aligned for a 16-bit read.
            std::memcpy(&word, static_cast<const uint8_t*>(value) + 2 * i, 2);
            out[i] = format.is_normalised ? word / 65535.0f : word;
            break;
        }
        default:
            std::memcpy(&out[i], static_cast<const uint8_t*>(value) + 4 * i, 4);
            break;
        }
    }
}

}  // namespace

// The address is the parameter's index in the fragment program's table, as uniform_address returns
// it, and the parameter's first binding gives the texture unit. Only the declarations are read
// here, so the program need not be compiled yet. When a check fails, the call is reported and the
// bindings stay as they were.
void gl_context_t::sampler_object(c_item_t* texture, c_item_t* fragment_program, int address)
{
    gl_program_t* record = fragment_program ? programs_.obtain(fragment_program) : nullptr;
    const char* program_name = fragment_program ? fragment_program->get_name() : "(null)";
    if (!record || address < 0 || static_cast<unsigned>(address) >= record->params.count) {
        report_once(std::string("[gl] sampler_object: no sampler ") + std::to_string(address) + " in '" +
                    program_name + "'");
        return;
    }
    const r_param_entry_t& entry = record->params[address];
    const unsigned unit = entry.bindings.count > 0 ? entry.bindings[0].index : R_PARAM_NO_INDEX;
    if (entry.kind != R_PARAM_TEXTURE_UNIT || unit >= TEXTURE_UNITS) {
        report_once(std::string("[gl] sampler_object: '") + entry.name.c_str() + "' of '" + program_name +
                    "' is no sampler on a texture unit");
        return;
    }
    make_current();
    textures_.bind(texture, unit);
}

// Only remembers the item; draw obtains its record and compiles it. Null leaves the vertex stage
// to the fixed pipeline.
void gl_context_t::vertex_shader(c_item_t* program) { vertex_item_ = program; }

void gl_context_t::fragment_shader(c_item_t* program) { fragment_item_ = program; }

// Compiles at once instead of at the first draw, so the caller learns of a failure here. Compiling
// makes GL calls, hence make_current first.
bool gl_context_t::program_create(c_item_t* program, unsigned stage)
{
    if (!program) return false;
    make_current();
    gl_program_t* record = programs_.obtain(program);
    return record && programs_.compile(record, stage);
}

void gl_context_t::program_use(c_item_t* program)
{
    // Looks the record up with find, not obtain, so a program that was never created is refused
    // instead of being parsed here. The stage it was compiled for decides which of the two items
    // it replaces.
    gl_program_t* record = programs_.find(program);
    if (!record || record->stage < 0) {
        error("[gl] program_use: '%s' was not created", program ? program->get_name() : "(null)");
        return;
    }
    if (record->stage == 0)
        vertex_item_ = program;
    else
        fragment_item_ = program;
}

int gl_context_t::uniform_address(c_item_t* program, const char* name)
{
    if (!program || !name) return -1;
    gl_program_t* record = programs_.obtain(program);
    if (!record) return -1;
    const unsigned address = record->params.get_address(string(name));
    // Every negative answer but -1 would be taken for an address by the passes.
    if (address == R_PARAM_NO_INDEX || address > static_cast<unsigned>(INT_MAX)) return -1;
    return static_cast<int>(address);
}

// Stores the value in the program's record and makes no GL call; the next draw with this program
// uploads it. The value therefore stays with the program, whichever partner it is linked with
// later.
void gl_context_t::uniform(c_item_t* program, unsigned type, int address, const float* values)
{
    gl_program_t* record = programs_.obtain(program);
    if (!record || !values || address < 0 || static_cast<unsigned>(address) >= record->params.count) {
        report_once(std::string("[gl] uniform: no parameter ") + std::to_string(address) + " in '" +
                    (program ? program->get_name() : "(null)") + "'");
        return;
    }
    // The caller's type only decides how many floats are copied; the upload goes by the declared
    // type. Each parameter owns VALUE_FLOATS consecutive floats, so the one at address 3 starts at
    // 3 * VALUE_FLOATS.
    const unsigned floats = r_param_type_floats(type);
    std::memcpy(&record->values[address * gl_program_t::VALUE_FLOATS], values, floats * sizeof(float));
    record->has_value[address] = floats > 0;
}

// Copies the slot descriptions, not the vertices: memory and buffers they refer to must last until
// the draws that use them. The previous streams are dropped first, so null leaves none.
void gl_context_t::vertex_stream(const r_vertex_stream_t* streams)
{
    streams_ = r_vertex_stream_t();
    stream_slot_count_ = 0;
    if (!streams) return;
    // The slot count may be all ones (the line drawing's): at most the 16 slots are read.
    const unsigned count = streams->slot_count < R_STREAM_SLOTS ? streams->slot_count : R_STREAM_SLOTS;
    for (unsigned i = 0; i < count; ++i) {
        // Used slots are packed together: with slots 0 and 3 in use, they become 0 and 1. Nothing
        // is lost, because a slot carries its attribute in its address, not in its position.
        if (!is_empty(streams->slots[i])) streams_.slots[stream_slot_count_++] = streams->slots[i];
    }
    streams_.slot_count = stream_slot_count_;
    streams_.vertex_count = streams->vertex_count;
}

void gl_context_t::index_stream(const r_index_stream_t* stream)
{
    // Null resets the indices, and the following draws take the vertices in order.
    indices_ = stream ? *stream : r_index_stream_t();
}

// Without a vertex program no declaration says what a slot means, so its format decides. Slots of
// an unknown format, and float streams after the first, are passed over without stopping the draw.
bool gl_context_t::bind_slot_fixed(const r_stream_slot_t& slot, unsigned* enabled)
{
    gl_stream_format_t format;
    if (!gl_stream_format(slot.format, &format)) return true;
    const void* pointer = slot_pointer(slot);
    if (!(*enabled & ARRAY_VERTEX) && format.gl_type == GL_FLOAT && !format.is_constant) {
        glVertexPointer(static_cast<GLint>(format.components), GL_FLOAT, format.stride, pointer);
        glEnableClientState(GL_VERTEX_ARRAY);
        *enabled |= ARRAY_VERTEX;
    } else if (!(*enabled & ARRAY_COLOR) && format.gl_type == GL_UNSIGNED_BYTE) {
        return bind_slot_attribute(slot, ATTRIBUTE_COLOR0, enabled);
    }
    return true;
}

// Feeds one slot to the legacy array of the given attribute, or, for a constant format, sets GL's
// current value for it. Constants set no bit in enabled, as no array is switched on for them.
// False stops the whole draw.
bool gl_context_t::bind_slot_attribute(const r_stream_slot_t& slot, unsigned attribute, unsigned* enabled)
{
    gl_stream_format_t format;
    if (!gl_stream_format(slot.format, &format)) {
        report_once("[gl] draw: unknown stream format " + std::to_string(slot.format));
        return false;
    }
    const void* pointer = slot_pointer(slot);
    const GLint size = static_cast<GLint>(format.components);
    if (format.is_constant) {
        float value[4];
        read_constant(slot, format, value);
        if (attribute == ATTRIBUTE_POSITION) {
            report_once("[gl] draw: positions can not be one constant value");
            return false;
        }
        if (attribute == ATTRIBUTE_NORMAL) {
            glNormal3f(value[0], value[1], value[2]);
        } else if (attribute == ATTRIBUTE_COLOR0) {
            glColor4f(value[0], value[1], value[2], value[3]);
        } else if (attribute == ATTRIBUTE_COLOR1) {
            glSecondaryColor3f(value[0], value[1], value[2]);
        } else {
            // Attribute 6, for example, sets the coordinates of GL_TEXTURE0 + 2.
            glMultiTexCoord4f(GL_TEXTURE0 + (attribute - ATTRIBUTE_TEXCOORD0), value[0], value[1], value[2], value[3]);
        }
        return true;
    }
    if (attribute == ATTRIBUTE_POSITION) {
        glVertexPointer(size, format.gl_type, format.stride, pointer);
        glEnableClientState(GL_VERTEX_ARRAY);
        *enabled |= ARRAY_VERTEX;
    } else if (attribute == ATTRIBUTE_NORMAL) {
        glNormalPointer(format.gl_type, format.stride, pointer);
        glEnableClientState(GL_NORMAL_ARRAY);
        *enabled |= ARRAY_NORMAL;
    } else if (attribute == ATTRIBUTE_COLOR0) {
        glColorPointer(size, format.gl_type, format.stride, pointer);
        glEnableClientState(GL_COLOR_ARRAY);
        *enabled |= ARRAY_COLOR;
    } else if (attribute == ATTRIBUTE_COLOR1) {
        // The secondary colour has no alpha in GL, so a four-component format is passed as three.
        glSecondaryColorPointer(size < 3 ? size : 3, format.gl_type, format.stride, pointer);
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        *enabled |= ARRAY_SECONDARY;
    } else {
        const unsigned unit = attribute - ATTRIBUTE_TEXCOORD0;
        // glTexCoordPointer and the enable below act on the client's active unit. It goes back to
        // unit 0 afterwards, so that other code finds the usual one selected.
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glTexCoordPointer(size, format.gl_type, format.stride, pointer);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glClientActiveTexture(GL_TEXTURE0);
        *enabled |= ARRAY_TEXCOORD0 << unit;
    }
    return true;
}

// A slot that matches no usable attribute is reported and skipped, while one that can not be bound
// ends the draw. On false, enabled still holds the arrays switched on so far, and the caller must
// pass it to unbind_streams.
bool gl_context_t::bind_streams(const gl_program_t* vertex, unsigned* enabled)
{
    for (unsigned i = 0; i < stream_slot_count_; ++i) {
        const r_stream_slot_t& slot = streams_.slots[i];
        if (!vertex) {
            // The fixed pipeline: the first float stream is the positions, a byte stream the colour.
            if (!bind_slot_fixed(slot, enabled)) return false;
            continue;
        }
        // With a vertex program, a slot's address is an index into that program's parameters, not
        // a GL attribute number; the number comes from the parameter's first binding.
        if (slot.address >= vertex->params.count) {
            report_once("[gl] draw: no attribute " + std::to_string(slot.address) + " in '" +
                        vertex->item->get_name() + "'");
            continue;
        }
        const r_param_entry_t& entry = vertex->params[slot.address];
        const unsigned attribute = entry.bindings.count > 0 ? entry.bindings[0].index : R_PARAM_NO_INDEX;
        if (entry.kind != R_PARAM_ATTRIBUTE || attribute >= ATTRIBUTE_GENERIC) {
            report_once(std::string("[gl] draw: '") + entry.name.c_str() + "' of '" + vertex->item->get_name() +
                        "' is no legacy vertex attribute");
            continue;
        }
        if (!bind_slot_attribute(slot, attribute, enabled)) return false;
    }
    // Without a position array the legacy pipeline would draw nothing, so the draw is given up
    // with a report.
    if (!(*enabled & ARRAY_VERTEX)) {
        report_once("[gl] draw: no positions");
        return false;
    }
    return true;
}

void gl_context_t::unbind_streams(unsigned enabled)
{
    if (enabled & ARRAY_VERTEX) glDisableClientState(GL_VERTEX_ARRAY);
    if (enabled & ARRAY_NORMAL) glDisableClientState(GL_NORMAL_ARRAY);
    if (enabled & ARRAY_COLOR) glDisableClientState(GL_COLOR_ARRAY);
    if (enabled & ARRAY_SECONDARY) glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    for (unsigned unit = 0; unit < TEXCOORD_UNITS; ++unit) {
        if (!(enabled & (ARRAY_TEXCOORD0 << unit))) continue;
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
    // A buffer left bound would turn the memory addresses of later pointer calls into offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // A constant colour stays current in GL, and drawing from a colour array leaves the current
    // colour undefined. White keeps either from tinting a later draw that has no colour stream.
    glColor4f(1, 1, 1, 1);
}

// Brings the device copies up to date before anything is bound to them. Slots that draw from
// memory have no device copy and are skipped.
bool gl_context_t::validate_buffers()
{
    // One place for each stream slot and one more for the index buffer.
    gl_buffer_t* devices[R_STREAM_SLOTS + 1] = {};
    unsigned count = 0;
    for (unsigned i = 0; i < stream_slot_count_; ++i) devices[count++] = gl_buffer_t::of(streams_.slots[i].buffer);
    devices[count++] = gl_buffer_t::of(indices_.buffer);
    for (unsigned i = 0; i < count; ++i) {
        gl_buffer_t* device = devices[i];
        if (!device) continue;
        device->validate();  // a buffer met twice was refilled the first time
        if (!device->is_valid()) {
            report_once("[gl] draw: a buffer of " + std::to_string(device->size()) + " bytes has no device copy");
            return false;
        }
    }
    return true;
}

// Runs in a fixed order: choose the primitive, compile and use the programs, refresh the buffers,
// bind the streams, draw, unbind. A failure before the streams are bound returns at once, since no
// array has been switched on yet.
void gl_context_t::draw(uintptr_t code)
{
    // An offset of 0 into a device copy is a place, an address of 0 none.
    const bool is_indexed =
        indices_.index_count > 0 && (indices_.value != 0 || gl_buffer_t::of(indices_.buffer) != nullptr);
    const unsigned count = is_indexed ? indices_.index_count : streams_.vertex_count;
    // The code is checked before the empty count, so an unknown code is reported even when there
    // is nothing to draw.
    const unsigned primitive = gl_primitive(code, count);
    if (!primitive) {
        report_once("[gl] draw: unknown draw code " + std::to_string(code));
        return;
    }
    if (count == 0) return;
    gl_program_t* vertex = nullptr;
    gl_program_t* fragment = nullptr;
    if (vertex_item_) {
        vertex = programs_.obtain(vertex_item_);
        if (!vertex || !programs_.compile(vertex, 0)) return;
    }
    if (fragment_item_) {
        fragment = programs_.obtain(fragment_item_);
        if (!fragment || !programs_.compile(fragment, 1)) return;
    }
    if (vertex || fragment) {
        // One of the two may be null; the linked program then leaves that stage to the fixed
        // pipeline.
        if (!programs_.use(vertex, fragment)) return;
    } else {
        // Program 0 brings back the fixed pipeline for both stages, in place of the program of an
        // earlier draw.
        glUseProgram(0);
    }
    if (!validate_buffers()) return;
    unsigned enabled = 0;
    if (bind_streams(vertex, &enabled)) {
        const gl_buffer_t* index_buffer = gl_buffer_t::of(indices_.buffer);
        // With an index buffer, indices_.value is a byte offset into it; with 0 bound it is an
        // address in memory.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer ? index_buffer->name() : 0);
        if (is_indexed)
            glDrawElements(primitive, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(indices_.value));
        else
            glDrawArrays(primitive, 0, static_cast<GLsizei>(count));
        // Counted only for draws that reached GL.
        stats[STAT_TRIANGLES] += gl_triangle_count(primitive, count);
        stats[STAT_VERTICES] += count;
        stats[STAT_DRAWS] += 1;
    }
    // Runs after a failed bind too, because some arrays may already be on.
    unbind_streams(enabled);
}

}  // namespace zelvo
