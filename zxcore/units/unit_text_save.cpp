/*
 * Writes a set of units as text, and holds the number and string formatting this needs. Calls to
 * add collect units with what they reach through owned and, by mode, linked attributes; save then
 * checks references, runs the pre-save hooks, writes the listed units in list order and runs the
 * post-save hooks. The list holds a reference to each unit and marks it as visited on the unit
 * itself, and that mark is both the guard against listing twice and the test for "is in this
 * file". It stays set until reset or the destructor, so units listed here are refused by another
 * saver meanwhile.
 */
#include "zxcore/units/unit_text_save.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zxcore/files/file.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_attr_fields.h"
#include "zxcore/units/unit_base.h"
#include "zxcore/units/unit_resource_tie.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

bool is_word(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the reader takes symbol back as a bare symbol: made of letters, digits and "_"
// and not read as a number first (decimal digits only, or "0x" and 1 to 16 hexadecimal
// digits).
bool symbol_is_bare(const char* symbol)
{
    // "12" fails as all digits and "0x1F" as a hexadecimal number, while "0xyz" passes because "y"
    // is no hexadecimal digit. A lone "0x" passes too, being too short for the number form.
    const size_t n = std::strlen(symbol);
    if (n == 0) return false;
    bool digits = true;
    for (size_t i = 0; i < n; ++i) {
        if (!is_word(symbol[i])) return false;
        if (symbol[i] < '0' || symbol[i] > '9') digits = false;
    }
    if (digits) return false;
    // The upper bound of 18 is "0x" plus 16 digits; a longer run of hexadecimal digits is not
    // taken for a number and stays bare.
    if (n >= 3 && n <= 18 && symbol[0] == '0' && (symbol[1] == 'x' || symbol[1] == 'X')) {
        for (size_t i = 2; i < n; ++i)
            if (!std::strchr("0123456789abcdefABCDEF", symbol[i])) return true;
        return false;
    }
    return true;
}

// Weaker than symbol_is_bare: "12" and "0x1F" pass here. write_value uses the difference between
// the two to find enum symbols that need quotes.
bool symbol_is_word(const char* symbol)
{
    if (!*symbol) return false;
    for (; *symbol; ++symbol)
        if (!is_word(*symbol)) return false;
    return true;
}

// Lets write_value and check_references treat a scalar attribute and one element of an array
// alike; index is ignored when element is false.
template <class T>
bool get_typed(const unit_base_t* unit, const unit_attribute_t* row, bool element, unsigned index, T* out)
{
    return element ? unit->get_value(row, index, out) : unit->get_value(row, out);
}

bool append_real(mstring_t* out, float value)
{
    string_fixed_t<32> text;
    return unit_text_format_real(&text, value) && out->append(text);
}

// Appends "(a, b, ...)" of count reals.
bool append_tuple(mstring_t* out, const float* values, unsigned count)
{
    if (!out->append("(")) return false;
    for (unsigned i = 0; i < count; ++i) {
        if (i > 0 && !out->append(", ")) return false;
        if (!append_real(out, values[i])) return false;
    }
    return out->append(")");
}

// Sets w off with a semicolon where append_tuple would put a comma: w 1 with x, y and z 0 gives
// "(1; 0, 0, 0)".
bool append_quat(mstring_t* out, const quat_t& q)
{
    return out->append("(") && append_real(out, q.w) && out->append("; ") && append_real(out, q.x) &&
           out->append(", ") && append_real(out, q.y) && out->append(", ") && append_real(out, q.z) &&
           out->append(")");
}

// Appends one field: a real, "(a, b, ...)" or "(w; x, y, z)".
bool append_field(mstring_t* out, const unit_field_t& field)
{
    // Four slots are the room for the widest kinds, so a new field kind with more reals needs a
    // larger array here as well as its own case below.
    float values[4];
    for (unsigned i = 0; i < field.count(); ++i) values[i] = *field.slots[i];
    switch (field.kind) {
    case UNIT_FIELD_REAL:
        return append_real(out, values[0]);
    case UNIT_FIELD_QUAT:
        return append_quat(out, quat_t(values[0], values[1], values[2], values[3]));
    case UNIT_FIELD_VEC2:
    case UNIT_FIELD_VEC3:
    case UNIT_FIELD_VEC4:
        return append_tuple(out, values, field.count());
    }
    return false;
}

}  // namespace

// Replaces the content of out with text that gives back the same bits: short decimal for whole
// numbers where that is exact, otherwise "&" and the eight hexadecimal digits of the float. 1
// gives "1", 0.5 gives "&3f000000".
bool unit_text_format_real(mstring_t* out, float value)
{
    // NaN fails these comparisons and infinities fall outside the range, so both take the bit form
    // below.
    if (value > -8000001.0f && value < 8000001.0f && value == std::trunc(value)) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        // "%g" keeps 6 digits: whole numbers of 7 digits would come back rounded.
        const float back = static_cast<float>(std::strtod(text, nullptr));
        // 1234567 prints as "1.23457e+06", reads back as 1234570 and so goes on to the bit form;
        // 1000000 prints as "1e+06" and is kept. Comparing bytes instead of values also tells -0
        // from 0.
        if (std::memcmp(&back, &value, sizeof value) == 0) return out->assign(string(text));
    }
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return out->printf("&%08x", static_cast<unsigned>(bits));
}

// Appends text in quotes, with escapes that leave only printable ASCII in the file. It works byte
// by byte, so a UTF-8 character of two bytes becomes two "\x" escapes, and a tab becomes "\x09".
bool unit_text_append_quoted(mstring_t* out, const string& text)
{
    static const char digits[] = "0123456789abcdef";
    char chunk[80];
    size_t used = 0;
    chunk[used++] = '"';
    for (const char* p = text.c_str();; ++p) {
        // At most 72 bytes are in use when a character is added. The longest escape takes 4, and
        // the closing quote and terminator take 2, so the 80 bytes hold in the loop and after it.
        if (used > sizeof chunk - 8) {
            chunk[used] = '\0';
            if (!out->append(string(chunk))) return false;
            used = 0;
        }
        // Without the unsigned cast, bytes from 128 up could be negative, and the shift below
        // would then index outside digits.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\0') break;
        if (c == '"' || c == '\\') {
            chunk[used++] = '\\';
            chunk[used++] = char(c);
        } else if (c == '\r') {
            chunk[used++] = '\\';
            chunk[used++] = 'r';
        } else if (c == '\n') {
            chunk[used++] = '\\';
            chunk[used++] = 'n';
        } else if (c < 32 || c >= 127) {
            chunk[used++] = '\\';
            chunk[used++] = 'x';
            chunk[used++] = digits[c >> 4];
            chunk[used++] = digits[c & 15];
        } else {
            chunk[used++] = char(c);
        }
    }
    chunk[used++] = '"';
    chunk[used] = '\0';
    return out->append(string(chunk));
}

// Uses the looser word test, so a text "12" is written without quotes. An empty text is not a word
// and comes out as a pair of quotes.
bool unit_text_append_text(mstring_t* out, const string& text)
{
    if (symbol_is_word(text.c_str())) return out->append(text);
    return unit_text_append_quoted(out, text);
}

// --- unit_save_t ------------------------------------------------------------------------

unit_save_t::unit_save_t(file_t& file, unit_traversal_mode_t mode) : file_(&file), mode_(mode) {}

unit_save_t::~unit_save_t()
{
    reset();
}

void unit_save_t::reset()
{
    for (unsigned i = 0; i < units_.count; ++i) {
        unit_base_t* unit = units_.data[i];
        // A unit can die while listed. The list's reference must be given back even then, but the
        // flag is touched only on a live unit.
        if (unit->is_alive()) unit->set_visited(false);
        unit->release_ref();
    }
    units_.clear();
}

// Gives the word "null" for a missing unit, a dead one, or one whose get_name fails, so callers
// can print the result without a check of their own. The error messages share name_ for this, so
// each call overwrites the name before it.
void unit_save_t::unit_name(const unit_base_t* unit, mstring_t* out)
{
    if (!unit || !unit->is_alive() || !unit->get_name(out)) out->assign(string("null"));
}

// The given mode holds for this call only; the saver's own mode is put back afterwards.
void unit_save_t::add(unit_base_t* unit, unit_traversal_mode_t mode)
{
    const unit_traversal_mode_t saved = mode_;
    mode_ = mode;
    add(unit);
    mode_ = saved;
}

// Whether add takes unit: not null, not visited, and inside a traversal of mode 1 or 2 of
// the traversal's unit system.
bool unit_save_t::accepts(const unit_base_t* unit) const
{
    if (!unit || unit->is_visited()) return false;
    const bool own_system = mode_ == UNIT_TRAVERSE_OWNED || mode_ == UNIT_TRAVERSE_OWNED_LINKED;
    return !(own_system && depth_ > 0 && traversal_system_ && unit->get_system() != traversal_system_);
}

// Appends first, so that a failed append leaves the unit with neither an extra reference nor a
// visited flag that reset would not undo.
bool unit_save_t::list(unit_base_t* unit)
{
    if (!units_.append(unit)) {
        error("[unit] Out of memory while listing units for saving.");
        return false;
    }
    unit->add_ref();
    unit->set_visited(true);
    return true;
}

// Lists unit and what it reaches, owner before owned. If A owns B and then C, and B owns D, the
// order is A, B, D, C. Marking units as they are listed also ends the walk on cycles and on units
// reached by two ways.
void unit_save_t::add(unit_base_t* unit)
{
    if (!accepts(unit) || !list(unit)) return;
    bool own_system = false;
    switch (mode_) {
    case UNIT_TRAVERSE_NONE:
        return;
    case UNIT_TRAVERSE_OWNED:
    case UNIT_TRAVERSE_OWNED_LINKED:
        own_system = true;
        break;
    case UNIT_TRAVERSE_OWNED_ANY:
    case UNIT_TRAVERSE_OWNED_LINKED_ANY:
        break;
    default:
        v_abort_fail("unit_save_t::add(): Unknown unit traversal mode.", __FILE__, __LINE__, __func__);
        return;
    }
    // Set only after the starting unit was accepted, so that unit decides the system and accepts
    // then refuses units of other systems. The two "any" modes leave both members alone and cross
    // between systems.
    if (own_system) {
        traversal_system_ = unit->get_system();
        ++depth_;
    }
    // Depth first with a stack of its own, so that long chains of owned units cannot
    // exhaust the call stack: each unit is listed before everything it reaches.
    std::vector<follow_frame_t> stack;
    stack.push_back(follow_frame_t{unit, unit->get_descriptor(), nullptr, 0, 0});
    while (!stack.empty()) {
        unit_base_t* next = nullptr;
        // The frame keeps its row and element, so once a child's subtree is popped the owner goes
        // on with its next element.
        if (!next_reached(stack.back(), &next)) {
            stack.pop_back();
            continue;
        }
        // A null, visited or foreign unit is dropped here without ending the walk of its owner.
        if (accepts(next) && list(next)) stack.push_back(follow_frame_t{next, next->get_descriptor(), nullptr, 0, 0});
    }
    if (own_system) {
        --depth_;
        if (depth_ == 0) traversal_system_ = nullptr;
    }
}

// The next unit that frame's unit owns (or links, by mode) into *out, null ones included;
// false when its attributes are done.
bool unit_save_t::next_reached(follow_frame_t& f, unit_base_t** out)
{
    const bool links = mode_ == UNIT_TRAVERSE_OWNED_LINKED || mode_ == UNIT_TRAVERSE_OWNED_LINKED_ANY;
    for (;;) {
        // Serves the elements of the array row found by an earlier turn. Scalar rows leave size at
        // 0, so for them this is skipped and the search moves on to the next row.
        if (f.row && f.element < f.size) {
            const unsigned i = f.element++;
            if (!f.unit->get_value(f.row, i, out)) {
                unit_name(f.unit, &name_);
                error("[unit] Failed to get element '%s' @%u of unit '%s'", f.row->name, i, name_.c_str());
                *out = nullptr;
            }
            return true;
        }
        // The next row of interest, class by class from the unit's own.
        f.row = f.row ? f.row + 1 : (f.level ? f.level->attributes : nullptr);
        // Climbs to the parent class at the end of a table, and also past classes that have no
        // table. When no parent is left, level is null and the unit is done.
        while (f.level && (!f.row || f.row->type == UNIT_ATTR_END)) {
            f.level = f.level->parent;
            f.row = f.level ? f.level->attributes : nullptr;
        }
        if (!f.level) return false;
        const unsigned type = f.row->type;
        const bool owned = type == UNIT_ATTR_OWNED_UNIT || type == UNIT_ATTR_OWNED_UNIT_ARRAY;
        const bool linked = type == UNIT_ATTR_LINKED_UNIT || type == UNIT_ATTR_LINKED_UNIT_ARRAY;
        // Cleared before the row is judged; otherwise the bounds of the previous array would be
        // applied to this row on the next turn.
        f.element = 0;
        f.size = 0;
        if (!owned && !(linked && links)) continue;
        if (type == UNIT_ATTR_OWNED_UNIT || type == UNIT_ATTR_LINKED_UNIT) {
            if (!f.unit->get_value(f.row, out)) {
                unit_name(f.unit, &name_);
                error("[unit] Failed to get scalar '%s' of unit '%s'", f.row->name, name_.c_str());
                *out = nullptr;
            }
            return true;
        }
        // Nothing is returned yet: the next turn of the loop hands out element 0, or goes on to
        // the next row when the size is 0.
        if (!f.unit->get_size(f.row, &f.size)) {
            unit_name(f.unit, &name_);
            error("[unit] Failed to get size of '%s' of unit '%s'", f.row->name, name_.c_str());
            f.size = 0;
        }
    }
}

// Refuses a reference that the file could not express: a live unit outside the list that has no
// name to be written by. It goes through the whole list before returning, so one run logs each
// such reference it finds.
bool unit_save_t::check_references()
{
    bool ok = true;
    for (unsigned u = 0; u < units_.count; ++u) {
        unit_base_t* unit = units_.data[u];
        if (!unit->is_alive()) continue;
        for (const unit_descriptor_t* d = unit->get_descriptor(); d; d = d->parent) {
            for (const unit_attribute_t* row = d->attributes; row && row->type != UNIT_ATTR_END; ++row) {
                const unsigned type = row->type;
                // A range test on the codes, so an attribute type placed between these two must
                // also hold units, as the value is read as a unit pointer below.
                if (type < UNIT_ATTR_OWNED_UNIT || type > UNIT_ATTR_LINKED_UNIT_ARRAY) continue;
                const bool array = unit_attr_code_is_array(type);
                unsigned size = 1;
                if (array && !unit->get_size(row, &size)) size = 0;
                for (unsigned i = 0; i < size; ++i) {
                    unit_base_t* value = nullptr;
                    if (!get_typed(unit, row, array, i, &value)) continue;
                    // Null and dead targets pass because unit_name writes them as "null". A target
                    // outside the list passes if it has a name, and a nameless one passes if it is
                    // listed.
                    if (!value || !value->is_alive() || value->is_visited() || !value->is_nameless()) continue;
                    unit_name(unit, &name_);
                    error("[unit] Attempt to serialise nameless unit - attribute '%s' of unit '%s'", row->name,
                          name_.c_str());
                    ok = false;
                }
            }
        }
    }
    return ok;
}

bool unit_save_t::save(unit_payload_format_t format)
{
    // Comes before the hooks, so a refusal here leaves no unit prepared and nothing to recover.
    if (!check_references()) return false;
    for (unsigned i = 0; i < units_.count; ++i) {
        unit_base_t* unit = units_.data[i];
        if (!unit->is_alive() || unit->_call_pre_save()) continue;
        unit_name(unit, &name_);
        error("[unit] The unit '%s' (of type '%s') failed to prepare itself for saving.", name_.c_str(),
              unit->get_descriptor()->get_name());
        // Undoes the preparation in reverse, starting with the unit that failed: for i = 2 the
        // hooks run on 2, 1 and 0. Units after it were not prepared and are left alone.
        for (unsigned j = i + 1; j-- > 0;)
            if (units_.data[j]->is_alive()) units_.data[j]->_call_post_save();
        return false;
    }
    format_ = format;
    // A format other than text writes nothing and counts as a failed write, but still goes through
    // the post-save hooks below.
    bool ok = format == UNIT_PAYLOAD_TEXT && write_text();
    if (!ok) error("[unit] Error while writing units to file '%s'", file_->path.c_str());
    // Runs after a failed write too, since the units were prepared by then. A failing hook turns
    // the result false even if the file was written in full, and the remaining units still get
    // their call.
    for (unsigned i = 0; i < units_.count; ++i) {
        unit_base_t* unit = units_.data[i];
        if (!unit->is_alive() || unit->_call_post_save()) continue;
        unit_name(unit, &name_);
        error("[unit] The unit '%s' (of type '%s') failed to recover itself for saving.", name_.c_str(),
              unit->get_descriptor()->get_name());
        ok = false;
    }
    return ok;
}

// Ends line_ with CR LF and writes it. The text stays in line_, so the next line has to begin with
// assign, printf or truncate(0).
bool unit_save_t::put_line()
{
    if (!line_.append("\r\n")) return false;
    return file_->write(line_.c_str(), static_cast<uint32_t>(line_.length()));
}

bool unit_save_t::write_text()
{
    if (!line_.assign(string("KviNunit")) || !put_line()) return false;
    if (!line_.assign(string("{")) || !put_line()) return false;
    for (unsigned i = 0; i < units_.count; ++i) {
        unit_base_t* unit = units_.data[i];
        if (unit->is_alive() && !write_unit(unit)) return false;
    }
    return line_.assign(string("}")) && put_line();
}

// Writes the class and name, the attributes from the unit's own class up through its parents, and
// a closing brace followed by an empty line.
bool unit_save_t::write_unit(unit_base_t* unit)
{
    unit_name(unit, &name_);
    if (!line_.printf("%s : %s {", unit->get_descriptor()->get_name(), name_.c_str()) || !put_line()) return false;
    for (const unit_descriptor_t* d = unit->get_descriptor(); d; d = d->parent)
        for (const unit_attribute_t* row = d->attributes; row && row->type != UNIT_ATTR_END; ++row)
            if (!write_row(unit, row)) return false;
    if (!line_.assign(string("}")) || !put_line()) return false;
    line_.truncate(0);
    return put_line();
}

bool unit_save_t::write_row(unit_base_t* unit, const unit_attribute_t* row)
{
    // Tested before the code is passed to the helpers that classify it. The false return ends the
    // whole write, not just this row.
    if (row->type >= UNIT_ATTR_TYPE_COUNT) {
        error("[unit] Unknown unit attribute type.");
        return false;
    }
    if (!unit_attr_code_is_array(row->type)) {
        if (!line_.printf(" %s:", row->name)) return false;
        return write_value(unit, row, false, 0);
    }
    unsigned size = 0;
    if (!unit->get_size(row, &size)) return false;
    // The size goes on a line of its own ahead of the elements: an array "a" of two gives " a: 2",
    // then lines starting " a[0]:" and " a[1]:". An empty array leaves just the first line.
    if (!line_.printf(" %s: %u", row->name, size) || !put_line()) return false;
    for (unsigned i = 0; i < size; ++i) {
        if (!line_.printf(" %s[%u]:", row->name, i)) return false;
        if (!write_value(unit, row, true, i)) return false;
    }
    return true;
}

// Appends " value" of the row (element index when element) to the line that holds the
// attribute's head and writes it; a matrix writes its head alone and four column lines.
bool unit_save_t::write_value(unit_base_t* unit, const unit_attribute_t* row, bool element, unsigned index)
{
    mstring_t& line = line_;
    mstring_t& v = value_;
    v.truncate(0);
    switch (unit_attr_code_element(row->type)) {
    case UNIT_ATTR_TEXT:
    case UNIT_ATTR_TOKEN: {
        if (!get_typed<mstring_t>(unit, row, element, index, &v)) return false;
        if (!line.append(" ")) return false;
        if (v.is_empty()) {
            if (!line.append("\"\"")) return false;
        } else if (!unit_text_append_text(&line, v)) {
            return false;
        }
        return put_line();
    }
    case UNIT_ATTR_MAT4: {
        // Its four columns, one line each (the raw files store its rows).
        mat4_t value;
        if (!get_typed(unit, row, element, index, &value)) return false;
        if (!put_line()) return false;
        for (unsigned column = 0; column < 4; ++column) {
            // The matrix is stored row by row, so a column takes every fourth value: column 1 is
            // m[1], m[5], m[9] and m[13].
            const float values[4] = {value.m[column], value.m[4 + column], value.m[8 + column],
                                     value.m[12 + column]};
            line.truncate(0);
            if (!line.append("  ") || !append_tuple(&line, values, 4) || !put_line()) return false;
        }
        return true;
    }
    case UNIT_ATTR_INT:
    case UNIT_ATTR_INT32: {
        int32_t value;
        if (!get_typed(unit, row, element, index, &value)) return false;
        return v.printf(" %d", static_cast<int>(value)) && line.append(v) && put_line();
    }
    case UNIT_ATTR_UINT:
    case UNIT_ATTR_UINT32:
    case UNIT_ATTR_UINT_NO_RANGE: {
        uint32_t value;
        if (!get_typed(unit, row, element, index, &value)) return false;
        return v.printf(" %u", static_cast<unsigned>(value)) && line.append(v) && put_line();
    }
    case UNIT_ATTR_INT64: {
        int64_t value;
        if (!get_typed(unit, row, element, index, &value)) return false;
        return v.printf(" %lld", static_cast<long long>(value)) && line.append(v) && put_line();
    }
    case UNIT_ATTR_UINT64: {
        uint64_t value;
        if (!get_typed(unit, row, element, index, &value)) return false;
        return v.printf(" %llu", static_cast<unsigned long long>(value)) && line.append(v) && put_line();
    }
    case UNIT_ATTR_BOOL: {
        bool value;
        if (!get_typed(unit, row, element, index, &value)) return false;
        return line.append(value ? " true" : " false") && put_line();
    }
    case UNIT_ATTR_ENUM: {
        int32_t value;
        if (!get_typed(unit, row, element, index, &value)) return false;
        const auto* domain = static_cast<const unit_attr_t<UNIT_ATTR_ENUM>*>(row->domain);
        // Three outcomes: a bare symbol as it is, a word that looks like a number in quotes, and
        // the plain number for the rest. The last covers a missing domain, a value without a
        // symbol, which also logs a warning, and a symbol with characters other than letters,
        // digits and "_".
        if (domain && domain->by_value) {
            const string* symbol = unit_base_t::lookup_enum_symbol(domain, value);
            if (symbol && symbol_is_bare(symbol->c_str()))
                return line.append(" ") && line.append(*symbol) && put_line();
            // A symbol that would read back as a number is quoted.
            if (symbol && symbol_is_word(symbol->c_str()))
                return line.append(" \"") && line.append(*symbol) && line.append("\"") && put_line();
            if (!symbol) {
                unit_name(unit, &name_);
                warning("[unit] Unit '%s' (type '%s') attribute '%s' value is outside its domain - %d!",
                        name_.c_str(), unit->get_descriptor()->get_name(), row->name, static_cast<int>(value));
            }
        }
        return v.printf(" %d", static_cast<int>(value)) && line.append(v) && put_line();
    }
    case UNIT_ATTR_OWNED_UNIT:
    case UNIT_ATTR_LINKED_UNIT: {
        unit_base_t* value = nullptr;
        if (!get_typed(unit, row, element, index, &value)) return false;
        // Only the name is written, also for owned units; an owned unit's own attributes appear in
        // its separate block if it was listed.
        unit_name(value, &v);
        return line.append(" ") && line.append(v) && put_line();
    }
    case UNIT_ATTR_RESOURCE_TIE: {
        unit_base_t* value = nullptr;
        if (!get_typed(unit, row, element, index, &value)) return false;
        // A tie is always quoted, the null one included, unlike the bare null of unit references
        // above.
        if (!value) return line.append(" \"null\"") && put_line();
        unit_resource_tie_t* handler = unit_resource_tie_t::get_instance();
        if (!handler || !handler->get_resource_name(&v, value)) return false;
        return line.append(" ") && unit_text_append_quoted(&line, v) && put_line();
    }
    default:
        // The values made of fields (unit_attr_fields.h), the fields after a blank each.
        return visit_attr_code(row->type, [&](auto code) {
            using value_t = unit_attr_element_t<decltype(code)::value>;
            // Decided at compile time for each attribute code, because the field walk is only
            // meant for value types that have fields. The other branch serves codes that have
            // neither fields nor a case above.
            if constexpr (unit_has_fields<value_t>) {
                value_t value{};
                if (!get_typed(unit, row, element, index, &value)) return false;
                return for_each_field(value, [&](const unit_field_t& field) {
                           return line.append(" ") && append_field(&line, field);
                       }) &&
                       put_line();
            } else {
                error("[unit] Unknown unit attribute type.");
                return false;
            }
        });
    }
}

}  // namespace zelvo
