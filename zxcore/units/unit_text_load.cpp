/*
 * Turns a text file of serialised units into live units of one system. The whole text is read
 * first, and each name met in it, whether defined or only referred to, is represented by a proxy,
 * so a reference may come before its definition. Once the text is read, the binding phases swap
 * the proxies in the attributes for the real units, in a fixed order that later phases rely on.
 * Until an attribute or the root list takes a unit over, its proxy owns it through target_owner. A
 * failed load destroys what it created; after a good one the roots stay here until a caller takes
 * them or the next load or the destructor drops them.
 */
#include "zxcore/units/unit_text_load.h"

#include <cstdarg>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "zxcore/files/file.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit.h"
#include "zxcore/units/unit_attr_fields.h"
#include "zxcore/units/unit_name.h"
#include "zxcore/units/unit_proxy.h"
#include "zxcore/units/unit_resource_tie.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_scanner.h"

namespace zelvo {

namespace {

// Eight characters without a terminating zero, so sizeof MAGIC is exactly the number of bytes that
// load() compares and the smallest file size it accepts.
constexpr char MAGIC[8] = {'K', 'v', 'i', 'N', 'u', 'n', 'i', 't'};

// Whether the first component of name is "_nameless" (any letter case).
bool is_nameless_name(const string& name)
{
    // The character at index 9 decides where the component ends: "_nameless" and "_NAMELESS.4"
    // match, "_namelessly" does not. It is read only after the first nine characters matched, so a
    // shorter name is not read past its end.
    return name.icompare(string("_nameless"), 9) == 0 && (name.c_str()[9] == '\0' || name.c_str()[9] == '.');
}

// A null with the unit pointer type. A bare nullptr would make store() deduce std::nullptr_t as
// its value type instead of a unit pointer.
unit_base_t* const NO_UNIT = nullptr;

// The name the file wrote for the unit a proxy stands for: a named unit takes its name
// over from its proxy in the first binding phase and carries it from then on.
void get_written_name(unit_proxy_u* proxy, mstring_t* out)
{
    // After take_name the proxy is nameless and the target carries the name, so the target is
    // asked first. In other cases, such as a target that is anonymous or not yet bound, the
    // proxy's own record is the one to quote.
    const unit_base_t* target = proxy->target;
    if (proxy->get_name_record().is_nameless() && target && !target->is_anonymous())
        target->get_name(out);
    else
        proxy->get_name(out);
}

// Calls visit(row, index, array, proxy) for every slot of the unit's attributes of the two
// types (one value, an array of them) that holds a proxy; stops when visit answers false
// and answers whether it went through.
template <class Visit>
bool visit_proxy_slots(unit_base_t* unit, unit_attr_type_t single, unit_attr_type_t many, Visit&& visit)
{
    // The rows of the unit's own class come first, then those of each parent. The size of an array
    // is read once before its slots are visited, so visit may replace a slot's value but must not
    // add or remove elements.
    for (const unit_descriptor_t* d = unit->get_descriptor(); d; d = d->parent) {
        for (const unit_attribute_t* row = d->attributes; row && row->type != UNIT_ATTR_END; ++row) {
            if (row->type != single && row->type != many) continue;
            const bool array = row->type == many;
            unsigned size = 1;
            // An array whose size can not be read is treated as empty: its slots are passed over
            // without a message.
            if (array && !unit->get_size(row, &size)) size = 0;
            for (unsigned i = 0; i < size; ++i) {
                unit_base_t* held = nullptr;
                if (!(array ? unit->get_value(row, i, &held) : unit->get_value(row, &held))) continue;
                // Slots that are null or already hold a real unit are passed over. Each phase
                // therefore sees just what is still unbound, and a slot bound by one phase does
                // not come up again in a later one.
                if (!held || !held->is_proxy()) continue;
                if (!visit(row, i, array, static_cast<unit_proxy_u*>(held))) return false;
            }
        }
    }
    return true;
}

// Sets one slot of an attribute: element index of an array, else the one value.
bool set_slot(unit_base_t* unit, const unit_attribute_t* row, unsigned index, bool array, unit_base_t* value)
{
    return array ? unit->set_value(row, index, value) : unit->set_value(row, value);
}

}  // namespace

// Only the two addresses are kept, so file and system must outlive the loader. Nothing is read
// before load().
unit_load_t::unit_load_t(file_t& file, unit_system_t& system) : file_(&file), system_(&system) {}

unit_load_t::~unit_load_t()
{
    // Roots that were not taken out by then are destroyed with the loader.
    reset();
}

const char* unit_load_t::class_of(const unit_base_t* unit) const
{
    // The empty string for null lets the messages pass the result straight to %s.
    return unit ? unit->get_descriptor()->get_name() : "";
}

void unit_load_t::fail(const char* format, ...)
{
    // This only reports; the caller still has to return false or note the failure. While a scanner
    // exists the message goes through it, otherwise to the plain error log. That is why scanner_
    // must be null whenever the scanner has been deleted.
    va_list args;
    va_start(args, format);
    if (scanner_)
        scanner_->vreport(format, args);
    else
        verror(format, args);
    va_end(args);
}

bool unit_load_t::is_own_proxy(const unit_base_t* unit) const
{
    // The key is the pointer's own bytes, not the object, so the lookup must use the same
    // unit_base_t address that bind_name entered. A proxy made by another loader is not in the
    // table and gives false.
    return unit && unit->is_proxy() && own_proxies_.find(&unit, sizeof unit) != nullptr;
}

// --- the load ---------------------------------------------------------------------------

bool unit_load_t::load()
{
    // A loader can be used again: what the previous load left, including roots nobody took, is
    // destroyed before the new text is read.
    reset();
    const char* path = file_->path.c_str();
    const uint32_t size = file_->size();
    if (size < 8) {
        error("[unit] The file '%s' does not contain serialised units. (reported size %u < 8)", path, size);
        return false;
    }
    // Two bytes more than the file, for the zeros written below: a file of 100 bytes gets a buffer
    // of 102, with zeros at 100 and 101. The size is widened before the addition, so that on a
    // 64-bit platform it can not wrap for a file close to 4 GB.
    char* buffer = static_cast<char*>(zx_alloc_vector(size_t(size) + 2));
    if (!buffer) {
        error("[unit] Error while reading units from file '%s'", path);
        return false;
    }
    // size() bytes are read, which is the whole file only when reading starts at position 0.
    if (file_->position != 0) file_->seek(0, FS_SEEK_SET);
    if (!file_->read(buffer, size)) {
        zx_free_vector(buffer);
        error("[unit] Error while reading units from file '%s'", path);
        return false;
    }
    buffer[size] = '\0';
    buffer[size + 1] = '\0';
    // The mark is compared on the raw bytes before a scanner exists, so a foreign file is refused
    // with a plain message naming the path. The scanner then passes over the same mark itself with
    // scan_file_magic.
    if (std::memcmp(buffer, MAGIC, sizeof MAGIC) != 0) {
        zx_free_vector(buffer);
        error("[unit] The file '%s' does not contain serialised units - missing magic mark.", path);
        return false;
    }
    string_dyn_t location;
    if (!file_->get_location(&location)) location.assign(file_->path);
    // The buffer still belongs to load(), which frees it on each way out. The scanner works on
    // that memory, so it has to be deleted before the buffer is freed.
    scanner_ = new unit_scanner_t(file_->path, location, file_->get_fs_type(), buffer, size);
    if (!scanner_) {
        zx_free_vector(buffer);
        error("[unit] Error while reading units from file '%s'", path);
        return false;
    }
    // Holds the name of the scan step that failed, which the message quotes in brackets.
    const char* refused = nullptr;
    if (!scanner_->scan_file_magic())
        refused = "scan_file_magic";
    else if (!scanner_->scan_open())
        refused = "scan_open";
    if (refused) {
        error("[unit] The file '%s' does not contain serialised units. (%s)", path, refused);
        delete scanner_;
        scanner_ = nullptr;
        zx_free_vector(buffer);
        return false;
    }

    bool ok = true;
    // One round per unit. An empty text after scan_name_or_close means the closing mark was read,
    // so a file with no units between the marks is a successful load without roots; the tree
    // functions report that case themselves.
    for (;;) {
        if (!scanner_->scan_name_or_close()) {
            ok = false;
            break;
        }
        if (scanner_->get_text().is_empty()) break;
        if (!read_unit()) {
            ok = false;
            break;
        }
    }
    // No unit is being read any more. The phases below name the units in their messages from the
    // units themselves, not from unit_ and unit_name_.
    unit_ = nullptr;
    if (ok) {
        scanner_->scan_end();  // trailing text is reported but does not fail the load
        // The order matters, and && stops at the first phase that fails. bind_links moves the
        // names to the units; the cycle check reads the proxies in owned attributes, so it must
        // run before bind_owned replaces them; the roots are what bind_owned left over; and the
        // post-load hooks run last, when links and owners are in place.
        ok = bind_links() && check_ownership_cycles() && bind_owned() && collect_roots() && run_post_load();
    }
    // Success drops only the proxies and the scanner and keeps the roots; failure also destroys
    // the units. Both ways delete the scanner, so the buffer can be freed after them.
    if (ok)
        release_proxies();
    else
        reset();
    zx_free_vector(buffer);
    return ok;
}

bool unit_load_t::read_unit()
{
    // The scanned texts are used before the next scan, which replaces them: no copies.
    const string& class_name = scanner_->get_text();
    // The proxy class is in reach of a lookup by name but is refused here: proxies are made by
    // bind_name alone, and one written as a unit would not be in own_proxies_.
    const unit_descriptor_t* descriptor = system_->find_unit_type(class_name);
    if (!descriptor || descriptor == &unit_proxy_u::unit_descriptor) {
        fail("[unit] The '%s' is not a unit type name.", class_name.c_str());
        return false;
    }
    // Tested before create_unit, which would also refuse an abstract class, but with a message
    // that does not name the type.
    if (!descriptor->create_instance) {
        fail("[unit] The unit type '%s' is abstract; its units can not be created.", class_name.c_str());
        return false;
    }
    unit_base_t* unit = system_->create_unit(*descriptor);
    // created_ holds plain pointers without a count. What keeps the units alive during the load is
    // the references bind_name takes for the proxy.
    if (!unit || !created_.append(unit)) {
        unit_base_t::discard(unit);
        fail("[unit] Creation of unit instance of type '%s' failed.", class_name.c_str());
        return false;
    }
    // The pre-load hook runs before the unit has a name or any attribute from the file.
    unit->_call_pre_load();
    unit_base_t* proxy = nullptr;
    if (!scanner_->scan_colon() || !scanner_->scan_unit_name() ||
        !bind_name(scanner_->get_text(), unit, &proxy)) {
        // Until bind_name succeeds no proxy refers to the unit, so it is taken off created_ and
        // discarded here; otherwise reset() would touch a deleted unit. After that point a failure
        // simply returns false, and reset() destroys the unit through created_.
        created_.resize(created_.count - 1);
        unit_base_t::discard(unit);
        return false;
    }
    unit_ = unit;
    // unit_name_ is the full name for messages while the attributes are read. The short form of a
    // nameless unit is completed as in bind_name: ".3" becomes "_nameless.3". The scanner's text
    // still holds the unit name here, since nothing was scanned after it.
    if (scanner_->get_text().c_str()[0] == '.') {
        unit_name_.assign(string("_nameless"));
        unit_name_.append(scanner_->get_text());
    } else {
        unit_name_.assign(scanner_->get_text());
    }
    if (!scanner_->scan_open()) return false;
    // Attributes are stored as they are read, so the unit is partly filled if one of them fails;
    // the failed load then destroys it. The closing mark, seen as an empty text, ends the unit.
    for (;;) {
        if (!scanner_->scan_name_or_close()) return false;
        if (scanner_->get_text().is_empty()) return true;
        if (!read_attribute(scanner_->get_text())) return false;
    }
}

// Connects a written name with a unit. With defined set, the name is being defined: its proxy
// receives the unit, and a name that already stands for something else is refused. With defined
// null, the name is only referred to, and result is the proxy of this load or an existing unit.
// Example: a link to "a" creates an empty proxy, the later definition of "a" fills it, and a
// second definition of "a" fails because the proxy has a target.
bool unit_load_t::bind_name(const string& written, unit_base_t* defined, unit_base_t** result)
{
    // Names that fit stay on the stack.
    const bool is_nameless = written.c_str()[0] == '.';
    string_fixed_t<128> short_name;
    string_dyn_t long_name;
    // The 9 is the length of the "_nameless" prefix. A nameless text of 118 characters makes 127
    // and stays on the stack; one of 119 makes 128 and uses the dynamic string. The cast gives
    // both branches the type mstring_t&, so name refers to one of the two strings and not to a
    // copy.
    mstring_t& name = written.length() + (is_nameless ? 9 : 0) < 128 ? static_cast<mstring_t&>(short_name) : long_name;
    if (is_nameless) {
        name.assign(string("_nameless"));
        name.append(written);
    } else {
        name.assign(written);
    }
    if (!unit_name_is_valid(name, false)) {
        fail("[unit] The unit name '%s' is in wrong format.", name.c_str());
        return false;
    }
    // The lookup is not limited to this file or this system, so a name in the text can meet a unit
    // that existed before the load. The cases below tell such units from the proxies of this load.
    unit_t* found = unit_system_t::find_unit(name);
    if (found) {
        const bool own = is_own_proxy(found);
        unit_proxy_u* proxy = found->is_proxy() ? static_cast<unit_proxy_u*>(static_cast<unit_base_t*>(found))
                                                : nullptr;
        if (defined) {
            // The name was referred to earlier and is defined now. Two references are taken, one
            // for target_owner and one for target, because bind_owned and collect_roots give the
            // first away while the second still keeps the unit alive until the proxies are
            // released.
            if (own && !proxy->target && !proxy->target_owner) {
                defined->set_owned(true);
                defined->add_ref();
                proxy->target_owner = defined;
                defined->add_ref();
                proxy->target = defined;
                *result = proxy;
                return true;
            }
            // The message quotes the class of the unit that holds the name: the target of a proxy,
            // or the found unit itself. A proxy without target is quoted with its own class.
            const unit_base_t* holder = proxy ? proxy->target : found;
            fail("[unit] The unit name '%s' is already taken by an existing unit (of type '%s').", name.c_str(),
                 holder ? class_of(holder) : class_of(found));
            return false;
        }
        if (proxy && !own) {
            // A proxy of another load in progress (one started by a post-load hook) stands for
            // its target only.
            if (proxy->target && proxy->target->is_alive()) {
                *result = proxy->target;
                return true;
            }
            fail("[unit] The unit name '%s' is already taken by an existing unit (of type '%s').", name.c_str(),
                 class_of(found));
            return false;
        }
        *result = found;
        // Either the proxy of this load, which the phases replace later, or a real unit from
        // outside the file, which goes into the attribute at once and needs no binding.
        return true;
    }
    unit_base_t* created = system_->create_unit(unit_proxy_u::unit_descriptor);
    if (!created) {
        fail("[unit] Creation of unit instance of type '%s' failed.", unit_proxy_u::class_name.c_str());
        return false;
    }
    unit_proxy_u* proxy = static_cast<unit_proxy_u*>(created);
    // Setting the name is what lets find_unit return this proxy at the next mention, so one name
    // gets one proxy per load.
    if (!proxy->get_name_record().set_name(name, false)) {
        unit_base_t::discard(proxy);
        fail("[unit] Failed to set the name '%s' to proxy.", name.c_str());
        return false;
    }
    if (!proxies_.append(proxy)) {
        unit_base_t::discard(proxy);
        fail("[unit] Failed to set the name '%s' to proxy.", name.c_str());
        return false;
    }
    // If the table can not take the entry, the append is undone first, because release_proxies
    // walks proxies_ and would otherwise release a discarded proxy.
    if (!own_proxies_.put(&created, sizeof created, created)) {
        proxies_.resize(proxies_.count - 1);
        unit_base_t::discard(proxy);
        fail("[unit] Failed to set the name '%s' to proxy.", name.c_str());
        return false;
    }
    // The loader's own reference, given back in release_proxies. It is taken only after the last
    // step that can fail, since the failure paths above discard a proxy that has no references.
    proxy->add_ref();
    // A definition that is the first mention of its name: the same pair of references as for a
    // proxy that was waiting for it.
    if (defined) {
        defined->set_owned(true);
        defined->add_ref();
        proxy->target_owner = defined;
        defined->add_ref();
        proxy->target = defined;
    }
    *result = proxy;
    return true;
}

bool unit_load_t::read_attribute(const string& attribute)
{
    // The search goes from the unit's class up through its parents, so a row of the class hides a
    // parent's row of the same name.
    const unit_attribute_t* row = unit_system_t::get_attribute_descriptor(unit_->get_descriptor(), attribute);
    if (!row) {
        fail("[unit] The unit '%s' of type '%s' has no attribute named '%s'.", unit_name_.c_str(), class_of(unit_),
             attribute.c_str());
        return false;
    }
    // The type is checked before it is passed on to the array and element helpers and to the
    // dispatch in read_value.
    if (row->type >= UNIT_ATTR_TYPE_COUNT || row->type == UNIT_ATTR_END) {
        fail("[unit] Unknown unit attribute type.");
        return false;
    }
    const bool array = unit_attr_code_is_array(row->type);
    bool count_entry = false;
    index_ = UNIT_ATTR_END_POSITION;
    // An array entry has three forms. Without an index it gives the expected count; with the
    // append mark it adds an element; with a number it also adds one, but the number must be the
    // next free index.
    if (array) {
        if (!scanner_->scan_index()) return false;
        if (!scanner_->has_index()) {
            count_entry = true;
        } else if (!scanner_->is_append()) {
            unsigned size = 0;
            if (!unit_->get_size(row, &size)) {
                fail("[unit] Failed to get the size of array attribute '%s' of unit '%s' (of type '%s').", row->name,
                     unit_name_.c_str(), class_of(unit_));
                return false;
            }
            // Elements can be neither overwritten nor skipped: with two elements stored, index 2
            // is accepted while 1 and 3 are refused.
            if (scanner_->get_index() != size) {
                fail("[unit] The values in array attribute '%s' of unit '%s' (of type '%s') must be specified in "
                     "order - trying to set the element %llu of array of size %u.",
                     row->name, unit_name_.c_str(), class_of(unit_),
                     static_cast<unsigned long long>(scanner_->get_index()), size);
                return false;
            }
            index_ = size;
        }
    }
    if (!scanner_->scan_colon()) return false;
    if (count_entry) {
        if (!scanner_->scan_unsigned()) return false;
        const uint64_t count = scanner_->get_unsigned();
        // request_capacity takes an unsigned, so a count that does not fit 32 bits is refused even
        // though the hint would be cut down below.
        if (count > 0xFFFFFFFFull) {
            fail("[unit] The requested length of the array attribute '%s' of unit '%s' (of type '%s') is too large.",
                 row->name, unit_name_.c_str(), class_of(unit_));
            return false;
        }
        // Only a hint: no more is reserved than the text read so far could describe, so a
        // damaged count cannot make the reader claim gigabytes.
        uint64_t hint = count;
        // After 4000 bytes the limit is 1016: a count of 10 reserves 10, a count of 1000000
        // reserves 1016. The count is not compared with the number of elements that follow; they
        // are appended one by one in any case.
        const uint64_t limit = scanner_->get_bytes_read() / 4 + 16;
        if (hint > limit) hint = limit;
        if (!unit_->request_capacity(row, static_cast<unsigned>(hint))) {
            fail("[unit] Failed to set the requested length of the array attribute '%s' of unit '%s' (of type "
                 "'%s').",
                 row->name, unit_name_.c_str(), class_of(unit_));
            return false;
        }
        return true;
    }
    return read_value(row, array);
}

template <class T>
bool unit_load_t::store(const unit_attribute_t* row, bool array, const T& value)
{
    // Array elements go to the end whatever index_ says; read_attribute has already made sure that
    // a written index is the end. index_ is used for the failure message only.
    const bool ok = array ? unit_->append_value(row, UNIT_ATTR_END_POSITION, value) : unit_->set_value(row, value);
    if (!ok) store_failed(row, array);
    return ok;
}

void unit_load_t::store_failed(const unit_attribute_t* row, bool array)
{
    if (array)
        fail("[unit] The unit '%s' (of type '%s') could not set the value of attribute '%s[%u].", unit_name_.c_str(),
             class_of(unit_), row->name, index_);
    else
        fail("[unit] The unit '%s' (of type '%s') could not set the value of attribute '%s'.", unit_name_.c_str(),
             class_of(unit_), row->name);
}

// The refusal of a value given as text (also Booleans, unit names and resource names).
void unit_load_t::out_of_domain(const unit_attribute_t* row, const char* value_text)
{
    fail("[unit] The requested value '%s' of the attribute '%s' of unit '%s' (of type '%s') is out of the attribute "
         "domain.",
         value_text, row->name, unit_name_.c_str(), class_of(unit_));
}

bool unit_load_t::read_value(const unit_attribute_t* row, bool array)
{
    unit_scanner_t& s = *scanner_;
    // Both pointers stay good for the whole call, because unit_name_ and unit_ do not change while
    // a value is read.
    const char* name = unit_name_.c_str();
    const char* type = class_of(unit_);
    // Each case scans the value, checks it against the row's domain and stores it, in that order,
    // so a refused value does not reach the unit. The switch uses the element code, which lets
    // single values and arrays share a case.
    switch (unit_attr_code_element(row->type)) {
    case UNIT_ATTR_TEXT:
    case UNIT_ATTR_TOKEN: {
        if (!s.scan_text()) return false;
        // Kept in text_, because the message and read_text_element need the text after the scan.
        text_.assign(s.get_text());
        if (unit_->check_value(row, static_cast<const string&>(text_)) != UNIT_CHECK_OK) {
            out_of_domain(row, text_.c_str());
            return false;
        }
        // Only text arrays take this way; token arrays are appended through store() like other
        // values.
        if (row->type == UNIT_ATTR_TEXT_ARRAY) return read_text_element(row);
        return store(row, array, static_cast<string>(text_));
    }
    case UNIT_ATTR_MAT4: {
        // The text gives a matrix as its four columns (the raw files store its rows).
        mat4_t m{};
        for (unsigned column = 0; column < 4; ++column) {
            if (!s.scan_vec4()) return false;
            const float* v = s.get_vec();
            // One scanned vector fills a column, so its components land four apart: the second
            // vector goes to elements 1, 5, 9 and 13.
            m.m[column] = v[0];
            m.m[4 + column] = v[1];
            m.m[8 + column] = v[2];
            m.m[12 + column] = v[3];
        }
        if (unit_->check_value(row, m) != UNIT_CHECK_OK) {
            refused_fields(row, m);
            return false;
        }
        return store(row, array, m);
    }
    case UNIT_ATTR_INT:
    case UNIT_ATTR_INT32:
    case UNIT_ATTR_INT64: {
        if (!s.scan_signed()) return false;
        const int64_t v = s.get_signed();
        // The check sees the full 64-bit number and the cast comes after it. Cut to 32 bits first,
        // 5000000000 would be judged as 705032704.
        if (unit_->check_value(row, v) != UNIT_CHECK_OK) {
            fail("[unit] The requested value %lld of the attribute '%s' of unit '%s' (of type '%s') is out of the "
                 "attribute domain.",
                 static_cast<long long>(v), row->name, name, type);
            return false;
        }
        if (unit_attr_code_element(row->type) == UNIT_ATTR_INT64) return store(row, array, v);
        return store(row, array, static_cast<int32_t>(v));
    }
    case UNIT_ATTR_UINT:
    case UNIT_ATTR_UINT32:
    case UNIT_ATTR_UINT_NO_RANGE:
    case UNIT_ATTR_UINT64: {
        if (!s.scan_unsigned()) return false;
        const uint64_t v = s.get_unsigned();
        // As with the signed kinds, the domain is checked on 64 bits; all the kinds of this case
        // but the 64-bit one are then stored as uint32_t.
        if (unit_->check_value(row, v) != UNIT_CHECK_OK) {
            fail("[unit] The requested value %llu of the attribute '%s' of unit '%s' (of type '%s') is out of the "
                 "attribute domain.",
                 static_cast<unsigned long long>(v), row->name, name, type);
            return false;
        }
        if (unit_attr_code_element(row->type) == UNIT_ATTR_UINT64) return store(row, array, v);
        return store(row, array, static_cast<uint32_t>(v));
    }
    case UNIT_ATTR_BOOL: {
        if (!s.scan_bool()) return false;
        const bool v = s.get_bool();
        if (unit_->check_value(row, v) != UNIT_CHECK_OK) {
            out_of_domain(row, v ? "true" : "false");
            return false;
        }
        return store(row, array, v);
    }
    case UNIT_ATTR_ENUM: {
        if (!s.scan_enum()) return false;
        int value = 0;
        // A value may be written as a symbol, looked up in the row's domain, or as a number. Both
        // ways meet in the check_value below, so a number is held to the domain too.
        if (s.is_enum_symbol()) {
            const auto* domain = static_cast<const unit_attr_t<UNIT_ATTR_ENUM>*>(row->domain);
            if (!unit_base_t::lookup_enum_value(domain, s.get_text(), &value)) {
                fail("[unit] The requested value '%s' is outside the domain of the attribute '%s' of unit '%s' (of "
                     "type '%s').",
                     s.get_text().c_str(), row->name, name, type);
                return false;
            }
        } else {
            const int64_t number = s.get_signed();
            // Tested before the cast, because a wrapped number could hit a valid constant:
            // 4294967297 would become 1.
            if (number < INT32_MIN || number > INT32_MAX) {
                fail("[unit] The requested value %lld of the attribute '%s' of unit '%s' (of type '%s') is too large.",
                     static_cast<long long>(number), row->name, name, type);
                return false;
            }
            value = static_cast<int>(number);
        }
        const int32_t v = value;
        if (unit_->check_value(row, v) != UNIT_CHECK_OK) {
            fail("[unit] The requested value '%d' is outside the domain of the attribute '%s' of unit '%s' (of type "
                 "'%s').",
                 value, row->name, name, type);
            return false;
        }
        return store(row, array, v);
    }
    case UNIT_ATTR_OWNED_UNIT:
    case UNIT_ATTR_LINKED_UNIT:
        return read_unit_value(row, array);
    case UNIT_ATTR_RESOURCE_TIE:
        return read_tie_value(row, array);
    default:
        // The values made of fields (unit_attr_fields.h).
        return visit_attr_code(row->type, [&](auto code) {
            using value_t = unit_attr_element_t<decltype(code)::value>;
            // visit_attr_code turns the run-time code into a compile-time one, so this lambda is
            // compiled for many codes. The if constexpr keeps read_fields from being instantiated
            // for value types without fields; a code of such a type that gets here is an error.
            if constexpr (unit_has_fields<value_t>) {
                return read_fields<value_t>(row, array);
            } else {
                fail("[unit] Unknown unit attribute type.");
                return false;
            }
        });
    }
}

// A value read field by field: refused when out of the domain, else stored.
template <class T>
bool unit_load_t::read_fields(const unit_attribute_t* row, bool array)
{
    T value{};
    // Fields are scanned in the order for_each_field gives them, each written straight into value.
    // A failed scan ends the read before anything is stored.
    if (!for_each_field(value, [&](const unit_field_t& field) { return scan_field(field); })) return false;
    // Called before the check, so that the check and the store see the same finished value.
    fields_read(value);
    if (unit_->check_value(row, value) != UNIT_CHECK_OK) {
        refused_fields(row, value);
        return false;
    }
    return store(row, array, value);
}

// Writes one scanned field through the slot pointers, which point into the value being built in
// read_fields.
bool unit_load_t::scan_field(const unit_field_t& field)
{
    unit_scanner_t& s = *scanner_;
    switch (field.kind) {
    case UNIT_FIELD_REAL:
        if (!s.scan_real()) return false;
        *field.slots[0] = s.get_real();
        return true;
    // The slots of a quaternion are w, x, y, z, the same order in which refused_fields prints it,
    // with w before the semicolon.
    case UNIT_FIELD_QUAT: {
        if (!s.scan_quat()) return false;
        const quat_t q = s.get_quat();
        *field.slots[0] = q.w;
        *field.slots[1] = q.x;
        *field.slots[2] = q.y;
        *field.slots[3] = q.z;
        return true;
    }
    case UNIT_FIELD_VEC2:
    case UNIT_FIELD_VEC3:
    case UNIT_FIELD_VEC4: {
        const bool scanned = field.kind == UNIT_FIELD_VEC2   ? s.scan_vec2()
                             : field.kind == UNIT_FIELD_VEC3 ? s.scan_vec3()
                                                             : s.scan_vec4();
        if (!scanned) return false;
        for (unsigned i = 0; i < field.count(); ++i) *field.slots[i] = s.get_vec()[i];
        return true;
    }
    }
    // Reached only for a field kind without a case above; false makes read_fields give up.
    return false;
}

// The refusal of a value read as numbers. A value of one field is quoted as it was read
// ("'%g'", "'(%g, %g)'", "'(%g; %g, %g, %g)'"); a value of several fields is not.
template <class T>
void unit_load_t::refused_fields(const unit_attribute_t* row, T& value)
{
    // Room enough: four numbers in %g form take about 12 characters each, plus the brackets and
    // commas. The string stays empty for a value of several fields, and a quoted value brings its
    // own leading space, so "value%s of" reads correctly both ways.
    string_fixed_t<160> quoted;
    if (unit_field_count<T>() == 1) {
        for_each_field(value, [&](const unit_field_t& field) {
            const float* const* f = field.slots;
            switch (field.kind) {
            case UNIT_FIELD_REAL:
                return quoted.printf(" '%g'", double(*f[0]));
            case UNIT_FIELD_VEC2:
                return quoted.printf(" '(%g, %g)'", double(*f[0]), double(*f[1]));
            case UNIT_FIELD_VEC3:
                return quoted.printf(" '(%g, %g, %g)'", double(*f[0]), double(*f[1]), double(*f[2]));
            case UNIT_FIELD_VEC4:
                return quoted.printf(" '(%g, %g, %g, %g)'", double(*f[0]), double(*f[1]), double(*f[2]),
                                     double(*f[3]));
            case UNIT_FIELD_QUAT:
                return quoted.printf(" '(%g; %g, %g, %g)'", double(*f[0]), double(*f[1]), double(*f[2]),
                                     double(*f[3]));
            }
            return false;
        });
    }
    fail("[unit] The requested value%s of the attribute '%s' of unit '%s' (of type '%s') is out of the attribute "
         "domain.",
         quoted.c_str(), row->name, unit_name_.c_str(), class_of(unit_));
}

// Text arrays have no text append among the accessors; the element is appended to the
// member directly (the row belongs to the unit's class chain).
bool unit_load_t::read_text_element(const unit_attribute_t* row)
{
    // The element is appended first and filled afterwards, which avoids building a temporary
    // string to copy in.
    auto& texts = unit_->attribute_member<array_dyn_t<string_dyn_t>>(row);
    string_dyn_t* element = texts.append();
    if (!element) {
        store_failed(row, true);
        return false;
    }
    // An empty text needs no assignment. When the assignment fails the new element is removed
    // again, so the array does not keep an element without its text.
    if (!text_.is_empty() && !element->assign(text_)) {
        texts.resize(texts.count - 1);
        store_failed(row, true);
        return false;
    }
    return true;
}

// Reads a reference to a unit by name. What is stored here is often a proxy, which bind_links or
// bind_owned replaces once the whole text is read.
bool unit_load_t::read_unit_value(const unit_attribute_t* row, bool array)
{
    if (!scanner_->scan_unit_name()) return false;
    text_.assign(scanner_->get_text());
    // "null", in exactly this spelling, stands for no unit and is stored without looking up a
    // name.
    if (text_ == "null") return store(row, array, NO_UNIT);
    unit_base_t* value = nullptr;
    if (!bind_name(text_, nullptr, &value)) return false;
    const bool own = is_own_proxy(value);
    // The real class behind a proxy may not be known yet, so its domain check is left to the
    // binding phases, which repeat it on the target. A unit from outside the file is checked now,
    // since no phase will look at it again.
    if (!own && unit_->check_value(row, value) != UNIT_CHECK_OK) {
        out_of_domain(row, text_.c_str());
        return false;
    }
    const unsigned element = unit_attr_code_element(row->type);
    if (element == UNIT_ATTR_OWNED_UNIT) {
        // Only units of this file can be owned by an attribute of this file; a unit that existed
        // before may be linked but not taken over.
        if (!own) {
            fail("[unit] The unit name '%s', referenced in the attribute '%s' of unit '%s' (of type '%s') is already "
                 "taken.",
                 text_.c_str(), row->name, unit_name_.c_str(), class_of(unit_));
            return false;
        }
        // An owned attribute that stores a proxy marks it as owned, so a second owned attribute
        // naming the same unit is refused here. This also gives check_ownership_cycles at most one
        // holder per unit.
        if (value->is_owned()) {
            fail("[unit] The unit '%s', referenced in the attribute '%s' of unit '%s' (of type '%s') is already "
                 "owned by something else.",
                 text_.c_str(), row->name, unit_name_.c_str(), class_of(unit_));
            return false;
        }
    }
    unit_base_t* const stored = value;
    return store(row, array, stored);
}

bool unit_load_t::read_tie_value(const unit_attribute_t* row, bool array)
{
    if (!scanner_->scan_text()) return false;
    text_.assign(scanner_->get_text());
    if (text_ == "null") return store(row, array, NO_UNIT);
    // Resource names are resolved by the installed handler. Without one, only "null" can be stored
    // in such an attribute.
    unit_resource_tie_t* handler = unit_resource_tie_t::get_instance();
    if (!handler) {
        store_failed(row, array);
        return false;
    }
    unit_base_t* const value = handler->load(text_, unit_, row);
    // The result of load is not tested separately; whether it is acceptable is left to the
    // attribute's check. A refused value is handed back to the handler with the same unit and row
    // it was loaded for.
    if (unit_->check_value(row, value) != UNIT_CHECK_OK) {
        out_of_domain(row, text_.c_str());
        handler->unload(value, unit_, row);
        return false;
    }
    // Written out instead of calling store(), because a value that could not be stored must also
    // be unloaded.
    const bool ok = array ? unit_->append_value(row, UNIT_ATTR_END_POSITION, value) : unit_->set_value(row, value);
    if (!ok) {
        handler->unload(value, unit_, row);
        store_failed(row, array);
    }
    return ok;
}

// --- binding phases ---------------------------------------------------------------------

// Phase 1: named units take their names from their proxies; links that hold a proxy are
// pointed at its unit.
bool unit_load_t::bind_links()
{
    // Failures are collected here and do not end the loop, so one run reports all the bad links of
    // a file. The visitor returns true even after an error for the same reason.
    bool ok = true;
    string_dyn_t proxy_name;
    string_dyn_t holder_name;
    for (unsigned p = 0; p < proxies_.count; ++p) {
        unit_proxy_u* proxy = static_cast<unit_proxy_u*>(proxies_.data[p]);
        if (!proxy->is_alive()) continue;
        unit_base_t* target = proxy->target;
        // The name was referred to but has no live unit. This is only a warning: links to a name
        // that was not defined are set to null further down, while an owned attribute holding such
        // a proxy fails the load in bind_owned.
        if (!target || !target->is_alive()) {
            proxy->get_name(&proxy_name);
            warning("[unit] The pointer to '%s' looks like dangling pointer.", proxy_name.c_str());
            continue;
        }
        // Moves the name from the proxy to the unit, so that the name leads to the unit after the
        // proxies are gone. Anonymous units can not carry a name, and a reserved name stays with
        // the proxy.
        if (!target->is_anonymous() && !proxy->get_name_record().is_reserved_name())
            static_cast<unit_t*>(target)->take_name(proxy);
        // Names are composed for messages only.
        visit_proxy_slots(
            target, UNIT_ATTR_LINKED_UNIT, UNIT_ATTR_LINKED_UNIT_ARRAY,
            [&](const unit_attribute_t* row, unsigned i, bool array, unit_proxy_u* link) {
                unit_base_t* bound = nullptr;
                if (link->target && link->target->is_alive()) {
                    bound = link->target;
                    if (target->check_value(row, bound) != UNIT_CHECK_OK) {
                        get_written_name(link, &proxy_name);
                        target->get_name(&holder_name);
                        fail(
                            "[unit] The requested value '%s' of the attribute '%s' of unit '%s' (of type '%s') "
                            "is out of the attribute domain.",
                            proxy_name.c_str(), row->name, holder_name.c_str(), class_of(target));
                        ok = false;
                        return true;
                    }
                } else if (!(link->is_alive() && !link->target && is_own_proxy(link))) {
                    get_written_name(link, &proxy_name);
                    target->get_name(&holder_name);
                    fail(
                        "[unit] The unit '%s' of type '%s' has dangling pointer (to '%s') in the attribute "
                        "named '%s'.",
                        holder_name.c_str(), class_of(target), proxy_name.c_str(), row->name);
                    ok = false;
                    return true;
                }
                // A name the file never defines: the link becomes null rather than keep a
                // proxy that is released after the load.
                if (!set_slot(target, row, i, array, bound)) {
                    target->get_name(&holder_name);
                    fail("[unit] The unit '%s' (of type '%s') could not set the value of attribute '%s'.",
                         holder_name.c_str(), class_of(target), row->name);
                    ok = false;
                }
                return true;
            });
    }
    return ok;
}

// Before phase 2: the owners the file gives form no cycle (a unit owning itself, or two
// units owning each other, could neither be reached from a root nor be destroyed).
bool unit_load_t::check_ownership_cycles()
{
    struct owner_t {
        unit_base_t* holder;
        const unit_attribute_t* row;
    };
    // Maps an owned unit to its holder and the attribute that holds it. The proxies are still in
    // the owned attributes at this point, which is what makes the map possible.
    std::unordered_map<const unit_base_t*, owner_t> owners;
    for (unsigned c = 0; c < created_.count; ++c) {
        unit_base_t* unit = created_.data[c];
        if (!unit->is_alive()) continue;
        visit_proxy_slots(unit, UNIT_ATTR_OWNED_UNIT, UNIT_ATTR_OWNED_UNIT_ARRAY,
                          [&](const unit_attribute_t* row, unsigned, bool, unit_proxy_u* proxy) {
                              // Proxies without a target are left out; bind_owned reports them.
                              if (proxy->target) owners[proxy->target] = owner_t{unit, row};
                              return true;
                          });
    }
    // 0 unvisited, 1 on the current path, 2 known to end at a unit without owner.
    std::unordered_map<const unit_base_t*, int> state;
    std::vector<const unit_base_t*> path;
    // From each owned unit the walk goes up from owned to holder. If a owns b and b owns a, a walk
    // from b marks b, then a, then meets b again with state 1: a cycle. If a has no owner, the
    // walk ends at a and both become 2.
    for (const auto& entry : owners) {
        const unit_base_t* start = entry.first;
        if (state[start] != 0) continue;
        path.clear();
        const unit_base_t* at = start;
        for (;;) {
            int& s = state[at];
            // The rest of the way is already known to end well. Stopping here keeps the work
            // proportional to the number of units, also for long chains.
            if (s == 2) break;
            if (s == 1) {
                // The entry exists, because a unit already on the path can be reached again only
                // by following its own owner. Reading it with [] therefore does not insert into
                // the map being iterated.
                const owner_t& owner = owners[at];
                string_dyn_t holder;
                owner.holder->get_name(&holder);
                fail("[unit] The unit '%s' of type '%s' would own itself through the attribute named '%s'.",
                     holder.c_str(), class_of(owner.holder), owner.row->name);
                return false;
            }
            s = 1;
            path.push_back(at);
            const auto next = owners.find(at);
            if (next == owners.end()) break;
            at = next->second.holder;
        }
        for (const unit_base_t* visited : path) state[visited] = 2;
    }
    return true;
}

// Phase 2: owned attributes that hold a proxy take its unit over.
bool unit_load_t::bind_owned()
{
    string_dyn_t proxy_name;
    string_dyn_t holder_name;
    for (unsigned c = 0; c < created_.count; ++c) {
        unit_base_t* unit = created_.data[c];
        if (!unit->is_alive()) continue;
        const bool bound = visit_proxy_slots(
            unit, UNIT_ATTR_OWNED_UNIT, UNIT_ATTR_OWNED_UNIT_ARRAY,
            [&](const unit_attribute_t* row, unsigned i, bool array, unit_proxy_u* proxy) {
                unit_base_t* owned = proxy->target_owner;
                get_written_name(proxy, &proxy_name);
                unit->get_name(&holder_name);
                // Covers a name without definition, a unit that has died, and a unit whose
                // ownership the proxy has already given away.
                if (!proxy->target || !proxy->target->is_alive() || !owned || !owned->is_alive()) {
                    fail(
                        "[unit] The unit '%s' of type '%s' has dangling pointer (to '%s') in the attribute "
                        "named '%s'.",
                        holder_name.c_str(), class_of(unit), proxy_name.c_str(), row->name);
                    return false;
                }
                if (unit->check_value(row, owned) != UNIT_CHECK_OK) {
                    fail(
                        "[unit] The requested value '%s' of the attribute '%s' of unit '%s' (of type '%s') is "
                        "out of the attribute domain.",
                        proxy_name.c_str(), row->name, holder_name.c_str(), class_of(unit));
                    return false;
                }
                // The proxy gives up its ownership before the attribute takes the unit, so the
                // setter sees a unit nobody owns. proxy->target still holds a reference, so the
                // unit survives the moment between the two.
                proxy->target_owner = nullptr;
                owned->set_owned(false);
                owned->release_ref_no_garbage();
                if (!set_slot(unit, row, i, array, owned)) {
                    // The attribute did not take the unit, so the proxy becomes its owner again
                    // with flag and reference, and the unit is not left without an owner while the
                    // failed load is cleaned up.
                    owned->set_owned(true);
                    owned->add_ref();
                    proxy->target_owner = owned;
                    fail("[unit] The unit '%s' (of type '%s') could not set the value of attribute '%s'.",
                         holder_name.c_str(), class_of(unit), row->name);
                    return false;
                }
                return true;
            });
        // Unlike the links, the first bad owned attribute ends the phase.
        if (!bound) return false;
    }
    return true;
}

// Phase 3: the units no attribute took become the roots.
bool unit_load_t::collect_roots()
{
    destroy_roots();
    for (unsigned p = 0; p < proxies_.count; ++p) {
        unit_proxy_u* proxy = static_cast<unit_proxy_u*>(proxies_.data[p]);
        if (!proxy->is_alive()) continue;
        // bind_owned cleared target_owner for each unit an attribute took, so the ones still set
        // are the roots. They come in the order in which their names were first mentioned, not
        // defined: if a links to c before b is defined, the roots are a, c, b.
        unit_base_t* unit = proxy->target_owner;
        if (!unit || !unit->is_alive()) continue;
        // The proxy's reference and owned flag pass to the root list as they are, so no count
        // changes here. If the append fails, nothing holds that reference any more, and the unit
        // is destroyed and released on the spot.
        proxy->target_owner = nullptr;
        if (!roots_.append(unit)) {
            unit->destroy();
            unit->release_ref();
            fail("[unit] Out of memory while collecting the root units.");
            return false;
        }
    }
    return true;
}

// Phase 4: the post-load hooks, in creation order.
bool unit_load_t::run_post_load()
{
    string_dyn_t name;
    for (unsigned c = 0; c < created_.count; ++c) {
        unit_base_t* unit = created_.data[c];
        // Units that are no longer alive are skipped, since a hook may have destroyed a unit that
        // comes later. Their objects can still be read, because the proxies keep their references
        // until release_proxies. One failing hook fails the whole load, including the units whose
        // hooks succeeded.
        if (!unit->is_alive() || unit->_call_post_load()) continue;
        unit->get_name(&name);
        fail("[unit] The unit '%s' of type '%s' failed in its post-load hook.", name.c_str(), class_of(unit));
        return false;
    }
    return true;
}

void unit_load_t::release_proxies()
{
    delete scanner_;
    scanner_ = nullptr;
    // Cleared together with the proxies, since the plain pointers in it are no longer backed by
    // their references afterwards.
    created_.clear();
    for (unsigned p = 0; p < proxies_.count; ++p) {
        unit_base_t* proxy = proxies_.data[p];
        // A proxy still held by an owned attribute, as after a failed load, is left for its owner
        // to destroy.
        if (proxy->is_alive() && !proxy->is_owned()) proxy->destroy();
    }
    // A second loop, so that each proxy object stays valid while the others are being destroyed.
    for (unsigned p = 0; p < proxies_.count; ++p) proxies_.data[p]->release_ref();
    proxies_.clear();
    own_proxies_.clear();
}

void unit_load_t::destroy_roots()
{
    while (roots_.count > 0) {
        unit_base_t* root = roots_.data[roots_.count - 1];
        // The entry leaves the list before the unit is destroyed, so the list does not show a unit
        // that is already going away.
        roots_.resize(roots_.count - 1);
        if (!root) continue;  // handed out with take_root
        root->destroy();
        root->release_ref();
    }
}

void unit_load_t::reset()
{
    // Units of a load that did not finish: every one is destroyed, so that none survives
    // through an ownership that was still being bound.
    for (unsigned c = created_.count; c-- > 0;)
        if (created_.data[c]->is_alive()) created_.data[c]->destroy();
    // Comes after the loop above, because the references of the proxies keep the objects in
    // created_ readable until here. After a successful load created_ is already empty, and only
    // the roots below remain to be dropped.
    release_proxies();
    destroy_roots();
    unit_ = nullptr;
}

// --- trees ------------------------------------------------------------------------------

owner_ptr_t<unit_base_t>::ret_t unit_load_t::load_tree_generic()
{
    if (!load()) return owner_ptr_t<unit_base_t>::ret_t();
    if (roots_.count == 0) {
        error("[unit] There were no units in the file '%s'.", file_->path.c_str());
        return owner_ptr_t<unit_base_t>::ret_t();
    }
    // A file with several trees does not fit this call, so all of them are destroyed and the
    // caller gets an empty result. load() with take_root can handle such a file.
    if (roots_.count > 1) {
        error("[unit] There are multiple unit trees in the file '%s'.", file_->path.c_str());
        destroy_roots();
        return owner_ptr_t<unit_base_t>::ret_t();
    }
    unit_base_t* root = roots_.data[0];
    roots_.clear();
    // The list's ownership is undone so the returned pointer can take it over. The count may fall
    // to 0 for a moment; release_ref would then put the unit on the garbage list, which
    // release_ref_no_garbage avoids.
    root->set_owned(false);
    root->release_ref_no_garbage();
    return owner_ptr_t<unit_base_t>::ret_t(root);
}

owner_ptr_t<unit_base_t>::ret_t unit_load_t::take_root(unsigned i)
{
    unit_base_t* root = get_root(i);
    if (!root) return owner_ptr_t<unit_base_t>::ret_t();
    // The entry is set to null and not removed, so the indexes of the other roots stay the same
    // while a caller takes them one after another.
    roots_.data[i] = nullptr;
    root->set_owned(false);
    root->release_ref_no_garbage();
    return owner_ptr_t<unit_base_t>::ret_t(root);
}

owner_ptr_t<unit_base_t>::ret_t unit_load_t::load_named_tree_generic(const string& name)
{
    // Refused before the file is read. Both spellings are covered, because bind_name turns a
    // leading dot into the "_nameless" form.
    if (name.c_str()[0] == '.' || is_nameless_name(name)) {
        error("[unit] Can not filter nameless units based on name.");
        return owner_ptr_t<unit_base_t>::ret_t();
    }
    if (!load()) return owner_ptr_t<unit_base_t>::ret_t();
    if (roots_.count == 0) {
        error("[unit] There were no units in the file '%s'.", file_->path.c_str());
        return owner_ptr_t<unit_base_t>::ret_t();
    }
    // Keeps the root whose name matches in any letter case and destroys the others in the same
    // pass. With roots A, B, C and the name "b", A is dropped, B becomes match, and C is dropped.
    unit_base_t* match = nullptr;
    string_dyn_t root_name;
    for (unsigned i = 0; i < roots_.count; ++i) {
        unit_base_t* root = roots_.data[i];
        const bool hit = root->is_alive() && root->get_name(&root_name) && root_name.icompare(name) == 0;
        // On a hit the root to drop is the earlier match, if there is one, so at most one root is
        // left after the loop.
        unit_base_t* dropped = hit ? match : root;
        if (hit) match = root;
        if (dropped) {
            dropped->destroy();
            dropped->release_ref();
        }
    }
    // The entries are either destroyed or kept in match, so clearing the list must not destroy
    // anything, as destroy_roots would.
    roots_.clear();
    if (!match) {
        error("[unit] There was not a root unit '%s' in the file '%s'.", name.c_str(), file_->path.c_str());
        return owner_ptr_t<unit_base_t>::ret_t();
    }
    // The same handover as in load_tree_generic: flag and reference go without queuing the unit,
    // and the returned pointer becomes the owner.
    match->set_owned(false);
    match->release_ref_no_garbage();
    return owner_ptr_t<unit_base_t>::ret_t(match);
}

void unit_load_t::report_bad_type(unit_base_t* unit, const unit_descriptor_t* expected)
{
    // A null descriptor is quoted as an empty class name.
    report_bad_type(unit, expected ? expected->get_name() : "");
}

void unit_load_t::report_bad_type(unit_base_t* unit, const char* expected_class)
{
    // Only reports: the unit is neither released nor destroyed here. For a null unit both its name
    // and its class are quoted as empty.
    string_dyn_t name;
    if (unit) unit->get_name(&name);
    error("[unit] The unit '%s' in file '%s' has type '%s', but the code expected '%s' type.", name.c_str(),
          file_->path.c_str(), class_of(unit), expected_class ? expected_class : "");
}

}  // namespace zelvo
