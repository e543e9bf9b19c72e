// The reader of unit text files (".kvi").
//
// `unit_load_t` reads a unit text file (unit_text_save.h) into a unit system: it creates
// every unit the file defines, checks each value with check_value before storing it, binds
// names and references across the file (also references written before the unit they
// name) through unit proxies, gives each unit to the unit that owns it in the file or to
// the list of roots, runs the post-load hooks and hands the caller the one root (or the
// root of a given name).
//
// All or nothing: when anything fails, every unit the load created is destroyed and no
// name it bound stays bound to a live unit. Failures are logged with the scanner's
// location prefix (unit_text_scanner.h).
//
// Beyond the checks of each value, the reader refuses what would leave a broken graph: a
// unit that would own itself (directly or through others), a unit referenced by an owned
// or linked attribute whose class the attribute's domain does not take, and class
// "unit_proxy". Links to names the file never defines are set to null (with a warning).
// Text arrays (type 2) are read element by element like every other array.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxcore/collections/vptrhash.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

struct unit_field_t;

class file_t;
class unit_base_t;
class unit_proxy_u;
class unit_scanner_t;
class unit_system_t;
struct unit_attribute_t;
struct unit_descriptor_t;

// Reads one file into one unit system, once. The file and the system are the caller's; the
// roots of a successful load are the reader's until a tree function hands one out, and
// destroying the reader destroys the roots it still holds.
class unit_load_t : public zx_object_t {
public:
    unit_load_t(file_t& file, unit_system_t& system);
    // reset.
    ~unit_load_t();

    // Reads and binds the whole file; on success the roots are held by the reader.
    bool load();
    // load, then the single root handed to the caller; null after a failed load, for a
    // file without units or with more than one root (all roots destroyed).
    owner_ptr_t<unit_base_t>::ret_t load_tree_generic();
    // load, then the root whose name equals name ignoring letter case (a later match wins);
    // every other root is destroyed. A name of the nameless form is refused before
    // reading.
    owner_ptr_t<unit_base_t>::ret_t load_named_tree_generic(const string& name);
    // Releases the proxies, destroys every unit of an unfinished load and the roots held.
    void reset();
    // Logs that unit (a root of this file) is not of the expected class.
    void report_bad_type(unit_base_t* unit, const unit_descriptor_t* expected);
    // The same with the expected class by name (a class that may not be registered).
    void report_bad_type(unit_base_t* unit, const char* expected_class);

    // The roots held after load, in the order of their definitions.
    unsigned get_root_count() const { return roots_.count; }
    unit_base_t* get_root(unsigned i) const { return i < roots_.count ? roots_.data[i] : nullptr; }
    // Hands root i to the caller as load_tree_generic does and leaves its place empty (a
    // null root from then on); null for an index out of range or a place emptied before.
    owner_ptr_t<unit_base_t>::ret_t take_root(unsigned i);

    unit_load_t(const unit_load_t&) = delete;
    unit_load_t& operator=(const unit_load_t&) = delete;

private:
    void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool read_unit();
    bool read_attribute(const string& attribute);
    bool read_value(const unit_attribute_t* row, bool array);
    template <class T>
    bool read_fields(const unit_attribute_t* row, bool array);
    bool scan_field(const unit_field_t& field);
    template <class T>
    void refused_fields(const unit_attribute_t* row, T& value);
    bool read_unit_value(const unit_attribute_t* row, bool array);
    bool read_tie_value(const unit_attribute_t* row, bool array);
    bool read_text_element(const unit_attribute_t* row);
    bool bind_name(const string& written, unit_base_t* defined, unit_base_t** result);
    bool is_own_proxy(const unit_base_t* unit) const;
    template <class T>
    bool store(const unit_attribute_t* row, bool array, const T& value);
    void store_failed(const unit_attribute_t* row, bool array);
    void out_of_domain(const unit_attribute_t* row, const char* value_text);
    bool bind_links();
    bool check_ownership_cycles();
    bool bind_owned();
    bool collect_roots();
    bool run_post_load();
    void release_proxies();
    void destroy_roots();
    const char* class_of(const unit_base_t* unit) const;

    file_t* file_;
    unit_system_t* system_;
    unit_scanner_t* scanner_ = nullptr;
    array_dyn_t<unit_base_t*> roots_;    // owned: each carries the owned flag and a reference
    array_dyn_t<unit_base_t*> created_;  // in creation order, not counted
    array_dyn_t<unit_base_t*> proxies_;  // counted links, in creation order
    vptrhash_t own_proxies_;             // the same proxies, keyed by their addresses
    unit_base_t* unit_ = nullptr;        // the unit being read
    string_dyn_t unit_name_;
    uint32_t index_ = 0;                 // the element index read, or all bits for "[]"
    string_dyn_t text_;
};

}  // namespace zelvo
