// Turns program items into GL shaders, links them in pairs and sets their uniforms. An item gets a
// record with its parsed declarations and stored values, found again through the index kept in the
// item; compiling adds the shader to that record. A draw then calls use, which links the pair or
// finds it already linked, makes it current and uploads the values. Linked programs are keyed by
// their shader names, so they must go whenever one of their shaders does. All but the parsing and
// lookup of records needs a current GL context.
#define GL_GLEXT_PROTOTYPES 1
#include "drivers/gl/gl_program.h"

#include <GL/glext.h>

#include <climits>
#include <string>

#include "zxcore/log/message.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// Marks a location not asked for yet. It differs from -1, which is GL's answer for a uniform that
// is not active, so that answer is remembered too.
constexpr GLint LOCATION_UNKNOWN = -2;

// The program text with its "#var" lines turned into comments (same length, same lines).
std::string glsl_source(const char* text, size_t length)
{
    std::string source(text, length);
    for (size_t line = 0; line < source.size();) {
        // Only a "#var" at the very start of a line counts. Two characters are overwritten, "#var
        // float x" becoming "//ar float x", so line numbers in the compile log still match the
        // text.
        if (source.compare(line, 4, "#var") == 0) source.replace(line, 2, "//");
        const size_t end = source.find('\n', line);
        if (end == std::string::npos) break;
        line = end + 1;
    }
    return source;
}

std::string shader_log(GLuint shader)
{
    GLint length = 0;
    // The length GL gives includes the terminating zero, which is trimmed below together with
    // trailing line ends.
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string text(length > 0 ? length : 0, '\0');
    if (length > 0) glGetShaderInfoLog(shader, length, nullptr, text.data());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    return text;
}

std::string program_log(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text(length > 0 ? length : 0, '\0');
    if (length > 0) glGetProgramInfoLog(program, length, nullptr, text.data());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    return text;
}

// Sets the uniform at location from a value of the parameter's type.
void set_uniform(GLint location, unsigned type, const float* value)
{
    switch (type) {
    case R_PARAM_FLOAT:
        glUniform1fv(location, 1, value);
        break;
    case R_PARAM_FLOAT2:
        glUniform2fv(location, 1, value);
        break;
    case R_PARAM_FLOAT3:
        glUniform3fv(location, 1, value);
        break;
    case R_PARAM_FLOAT4:
        glUniform4fv(location, 1, value);
        break;
    case R_PARAM_FLOAT4X4:
        glUniformMatrix4fv(location, 1, GL_TRUE, value);  // stored row after row
        break;
    default:
        break;
    }
}

// Relies on the sampler types standing next to each other in the enumeration, from SAMPLER1D to
// SAMPLERRECT.
bool is_sampler(unsigned type) { return type >= R_PARAM_SAMPLER1D && type <= R_PARAM_SAMPLERRECT; }

}  // namespace

// The name to ask GL for: the element named by the first binding when there is one, else the
// parameter's own name.
const char* gl_program_t::glsl_name(unsigned index) const
{
    const r_param_entry_t& entry = params[index];
    if (entry.bindings.count > 0 && entry.bindings[0].element.length() > 0) return entry.bindings[0].element.c_str();
    return entry.name.c_str();
}

gl_program_table_t::~gl_program_table_t() { clear(); }

// The index stored in the item is not enough by itself: after clear, its place may be empty or
// belong to another item. The record must therefore point back to the same item. Null means that
// there is no valid record; nothing is created here.
gl_program_t* gl_program_table_t::find(c_item_t* item)
{
    if (!item || !(item->flags & C_ITEM_HW_VALID) || item->hw_handle < 0) return nullptr;
    const unsigned index = static_cast<unsigned>(item->hw_handle);
    if (index >= records_.size() || !records_[index] || records_[index]->item != item) return nullptr;
    return records_[index].get();
}

gl_program_t* gl_program_table_t::obtain(c_item_t* item)
{
    if (!item) return nullptr;
    if (gl_program_t* found = find(item)) return found;
    // A record left by an item that lost its hardware copy is made afresh.
    if (item->hw_handle >= 0 && static_cast<unsigned>(item->hw_handle) < records_.size() &&
        records_[item->hw_handle] && records_[item->hw_handle]->item == item) {
        // The old shader and the programs linked with it go too, so the new record starts
        // uncompiled.
        drop(static_cast<unsigned>(item->hw_handle));
    }
    std::unique_ptr<gl_program_t> record(new gl_program_t());
    record->item = item;
    // Parsed before the record enters the table, so a failure leaves the table and the item's
    // handle as they are.
    if (!r_param_parse_data(item, &record->params)) {
        error("[gl] program '%s': its declarations can not be read", item->get_name());
        return nullptr;
    }
    // A flat array with VALUE_FLOATS places for each parameter; has_value tells a value that was
    // set from the initial zeros.
    record->values.assign(record->params.count * gl_program_t::VALUE_FLOATS, 0.0f);
    record->has_value.assign(record->params.count, false);
    // The lowest free place is taken, so places emptied by drop are used again and the other
    // items' indices stay valid.
    unsigned index = 0;
    while (index < records_.size() && records_[index]) ++index;
    if (index >= static_cast<unsigned>(INT_MAX)) {
        error("[gl] program '%s': too many programs", item->get_name());
        return nullptr;
    }
    if (index == records_.size()) records_.emplace_back();
    records_[index] = std::move(record);
    item->hw_handle = static_cast<int>(index);
    item->flags |= C_ITEM_HW_VALID;
    return records_[index].get();
}

// Can be called before each draw: once the shader exists for this stage, it returns true without
// any GL call. A record holds one shader, so the same item can not serve as both vertex and
// fragment program.
bool gl_program_table_t::compile(gl_program_t* program, unsigned stage)
{
    if (stage > 1) {
        error("[gl] program '%s': no stage %u", program->item->get_name(), stage);
        return false;
    }
    if (program->shader && program->stage == static_cast<int>(stage)) return true;
    if (program->shader) {
        error("[gl] program '%s' was made for the other stage", program->item->get_name());
        return false;
    }
    std::string source;
    {
        c_item_lock_t access(program->item);
        if (!access.get_data()) {
            error("[gl] program '%s' has no text", program->item->get_name());
            return false;
        }
        // The text is copied while the item is locked; the compile below works on the copy.
        source = glsl_source(static_cast<const char*>(access.get_data()), program->item->size);
    }
    const GLuint shader = glCreateShader(stage == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const GLchar* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    // The length is passed explicitly, so GL does not look for a terminating zero.
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint is_compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &is_compiled);
    if (!is_compiled) {
        error("[gl] program '%s' does not compile: %s", program->item->get_name(), shader_log(shader).c_str());
        glDeleteShader(shader);
        return false;
    }
    // Stored only after success, so a shader in the record is a compiled one.
    program->shader = shader;
    program->stage = static_cast<int>(stage);
    return true;
}

void gl_program_table_t::free(c_item_t* item)
{
    if (!item || item->hw_handle < 0) return;
    const unsigned index = static_cast<unsigned>(item->hw_handle);
    // An item whose index leads to another item's record, or to none, is left alone, so that
    // record is not deleted by mistake.
    if (index >= records_.size() || !records_[index] || records_[index]->item != item) return;
    drop(index);
    item->flags &= ~C_ITEM_HW_VALID;
    item->hw_handle = -1;
}

void gl_program_table_t::drop(unsigned index)
{
    const GLuint shader = records_[index]->shader;
    // GL may hand out the name of a deleted shader again. A linked program left under the old name
    // would then be found for an unrelated shader, so each pair containing it is removed first.
    if (shader) {
        for (auto it = linked_.begin(); it != linked_.end();) {
            if (it->first.first == shader || it->first.second == shader) {
                glDeleteProgram(it->second.program);
                it = linked_.erase(it);
            } else {
                ++it;
            }
        }
        glDeleteShader(shader);
    }
    // Empties the place without removing it, because erasing it would shift the indices that other
    // items hold.
    records_[index].reset();
}

// Returns the linked program of a pair, linking it at the first request. Null means that the link
// failed, now or earlier.
gl_program_table_t::linked_t* gl_program_table_t::link(gl_program_t* vertex, gl_program_t* fragment)
{
    // A 0 in the key stands for a stage without a program.
    const std::pair<GLuint, GLuint> key(vertex ? vertex->shader : 0, fragment ? fragment->shader : 0);
    auto found = linked_.find(key);
    if (found != linked_.end()) return found->second.is_linked ? &found->second : nullptr;
    linked_t& linked = linked_[key];
    ++link_count_;
    linked.program = glCreateProgram();
    if (key.first) glAttachShader(linked.program, key.first);
    if (key.second) glAttachShader(linked.program, key.second);
    glLinkProgram(linked.program);
    GLint is_linked = GL_FALSE;
    glGetProgramiv(linked.program, GL_LINK_STATUS, &is_linked);
    if (!is_linked) {
        // Kept unlinked, so the pair is not tried again every draw.
        error("[gl] programs '%s' and '%s' do not link: %s", vertex ? vertex->item->get_name() : "(none)",
              fragment ? fragment->item->get_name() : "(none)", program_log(linked.program).c_str());
        return nullptr;
    }
    linked.is_linked = true;
    message("[gl] programs '%s' and '%s' linked", vertex ? vertex->item->get_name() : "(none)",
            fragment ? fragment->item->get_name() : "(none)");
    // Locations belong to the linked program, not to the shader, so each pair keeps its own list
    // for each stage.
    if (vertex) linked.locations[0].assign(vertex->params.count, LOCATION_UNKNOWN);
    if (fragment) linked.locations[1].assign(fragment->params.count, LOCATION_UNKNOWN);
    return &linked;
}

// Expects the linked program to be current, because the glUniform calls act on the current
// program.
void gl_program_table_t::upload(linked_t* linked, unsigned stage, gl_program_t* program)
{
    std::vector<GLint>& locations = linked->locations[stage];
    for (unsigned i = 0; i < program->params.count && i < locations.size(); ++i) {
        const r_param_entry_t& entry = program->params[i];
        const bool is_unit = entry.kind == R_PARAM_TEXTURE_UNIT && is_sampler(entry.type);
        if (entry.kind != R_PARAM_CONSTANT && !is_unit) continue;
        // A constant that was never given a value leaves the uniform as GL has it.
        if (entry.kind == R_PARAM_CONSTANT && !program->has_value[i]) continue;
        if (locations[i] == LOCATION_UNKNOWN) locations[i] = glGetUniformLocation(linked->program, program->glsl_name(i));
        if (locations[i] < 0) continue;  // declared but not used by the GLSL code
        if (is_unit) {
            // A sampler uniform takes the number of its texture unit, the same binding that
            // sampler_object uses to bind the texture.
            const unsigned unit = entry.bindings.count > 0 ? entry.bindings[0].index : 0;
            glUniform1i(locations[i], static_cast<GLint>(unit));
        } else {
            set_uniform(locations[i], entry.type, &program->values[i * gl_program_t::VALUE_FLOATS]);
        }
    }
}

// Values are uploaded at each use, since a program may have received new ones while it was linked
// with another partner or not in use.
bool gl_program_table_t::use(gl_program_t* vertex, gl_program_t* fragment)
{
    linked_t* linked = link(vertex, fragment);
    if (!linked) return false;
    glUseProgram(linked->program);
    if (vertex) upload(linked, 0, vertex);
    // A uniform declared in both stages is one uniform in the linked program, so the fragment
    // program's value, uploaded last, is the one that counts.
    if (fragment) upload(linked, 1, fragment);
    return true;
}

void gl_program_table_t::clear()
{
    for (auto& entry : linked_) glDeleteProgram(entry.second.program);
    linked_.clear();
    // The items are not touched: some may be gone. One whose word points at no record any
    // more gets a new one at its next use.
    for (auto& record : records_) {
        if (record && record->shader) glDeleteShader(record->shader);
    }
    records_.clear();
}

}  // namespace zelvo
