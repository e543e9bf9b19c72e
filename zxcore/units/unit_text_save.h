// The writer of unit text files (".kvi").
//
// A unit text file is "KviNunit", then "{", then the units, each written as
//
//   class : name {
//    attribute: value
//    array: 2
//    array[0]: value
//    array[1]: value
//   }
//
// and a final "}"; every line ends with CR LF. `unit_save_t` collects the units to write
// with `add`, following owned (and, by mode, linked) units from the ones given, runs their
// save hooks and writes them in the order they were added, which is depth first: a unit
// comes before everything it reaches. Values are read through the attribute accessors;
// references to units are written as their names, so a unit that is referenced but not
// written must have a name.
//
// Value forms: texts bare when made only of letters, digits and "_", otherwise quoted with
// escapes; reals as "%g" when they are whole numbers that "%g" gives back exactly (below
// 8000001 in magnitude), otherwise as "&" and the 8 hexadecimal digits of their bits, so
// every value reads back with the same bits.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

class file_t;
class unit_base_t;
class unit_system_t;
struct unit_attribute_t;
struct unit_descriptor_t;

// Which units `add` takes besides the unit given.
enum unit_traversal_mode_t : int32_t {
    UNIT_TRAVERSE_NONE = 0,             // the unit only
    UNIT_TRAVERSE_OWNED = 1,            // and what it owns (47/48), in its own unit system
    UNIT_TRAVERSE_OWNED_LINKED = 2,     // and what it owns or links (47-50), in its own system
    UNIT_TRAVERSE_OWNED_ANY = 3,        // as 1, in any unit system
    UNIT_TRAVERSE_OWNED_LINKED_ANY = 4  // as 2, in any unit system
};

// The payload of `save`; the text format is the only one.
enum unit_payload_format_t : int32_t {
    UNIT_PAYLOAD_TEXT = 0,
};

// Writes units to one file. The file is the caller's. Listed units carry the visited flag
// and one reference of the writer until `reset` or destruction, so a unit can be listed by
// one writer at a time.
class unit_save_t : public zx_object_t {
public:
    unit_save_t(file_t& file, unit_traversal_mode_t mode);
    // reset, then the buffers are freed.
    ~unit_save_t();

    // Lists unit (nothing for null or a unit already visited) and follows its attributes by
    // the current mode.
    void add(unit_base_t* unit);
    // The same with mode; the current mode comes back afterwards.
    void add(unit_base_t* unit, unit_traversal_mode_t mode);
    // Checks references, runs the pre-save hooks, writes every alive listed unit and runs
    // the post-save hooks. False, with the failure logged, when a referenced unit cannot be
    // named, a hook fails, the format is unknown or a write fails; the file may then hold
    // part of the text.
    bool save(unit_payload_format_t format);
    // Clears the visited flag of every listed unit that is alive and forgets the list.
    void reset();

    // The units listed so far, in order.
    unsigned get_count() const { return units_.count; }
    unit_base_t* get_unit(unsigned i) const { return i < units_.count ? units_.data[i] : nullptr; }

    unit_save_t(const unit_save_t&) = delete;
    unit_save_t& operator=(const unit_save_t&) = delete;

private:
    // One unit whose attributes add is following.
    struct follow_frame_t {
        unit_base_t* unit;
        const unit_descriptor_t* level;  // the class whose rows are being followed
        const unit_attribute_t* row;     // the row being followed, null before the first
        unsigned element;                // the next element of an array row
        unsigned size;                   // the element count of an array row
    };

    bool accepts(const unit_base_t* unit) const;
    bool list(unit_base_t* unit);
    bool next_reached(follow_frame_t& frame, unit_base_t** out);
    bool check_references();
    bool write_text();
    bool write_unit(unit_base_t* unit);
    bool write_row(unit_base_t* unit, const unit_attribute_t* row);
    bool write_value(unit_base_t* unit, const unit_attribute_t* row, bool element, unsigned index);
    bool put_line();
    void unit_name(const unit_base_t* unit, mstring_t* out);

    file_t* file_;
    unit_traversal_mode_t mode_;
    array_dyn_t<unit_base_t*> units_;    // counted links, in the order added
    unit_system_t* traversal_system_ = nullptr;
    unsigned depth_ = 0;
    string_dyn_t line_;
    string_dyn_t value_;
    string_dyn_t name_;
    unit_payload_format_t format_ = UNIT_PAYLOAD_TEXT;
};

// Text writing helpers of the format, shared with the tests.

// value as written: "%g" for whole numbers below 8000001 in magnitude that read back with
// the same bits, otherwise "&" and the 8 lower-case hexadecimal digits of the bits.
bool unit_text_format_real(mstring_t* out, float value);
// text appended to out bare (not empty, only ASCII letters, digits and "_") or quoted with
// escapes.
bool unit_text_append_text(mstring_t* out, const string& text);
// text appended to out always quoted with escapes.
bool unit_text_append_quoted(mstring_t* out, const string& text);

}  // namespace zelvo
