// The writer of definition text: def_pool_t::write_to and write_to_file.
//
// Layout, every line ended by carriage return and line feed:
//   extdefs"<path>"                 one line for each external definition, unindented
//   def <name>[:<first base>] {     each object, sorted by name without regard to case,
//                                   except that bases come before what derives from them
//   <tab>key:"value"                its entries, sorted by key, one tab deeper
//   ...                             its children, one tab deeper
//   }
// Indentation is tabs, none at the top level and at most DEF_WRITE_MAX_TABS. Values are
// written as the reader reads them: the format has no escapes, so a value that holds a
// double quote cannot be written; it is reported and left out, and the rest of the file
// stays readable. The reader needs a base before the objects that name it, so an object
// whose subtree derives from a sibling (or from something inside one) is written after
// that sibling; a base that cannot come first (missing, the object itself, inside it or
// holding it, or bases that lead round in a circle) is reported and left out of the
// header, the values it gave staying written. So is a base that holds a value or an object
// the derived object lacks (the base was changed after the object inherited from it):
// read back, the object would inherit what it never had. A name or key that reads as a keyword ("def",
// "extdefs") is written in capitals, which the reader lower-cases again. What the layout
// cannot say so that it reads back (objects nested deeper than the reader goes, dotted
// names that read as paths) is written as it stands and reported.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zxcore/files/fs_replace.h"
#include "zxcore/log/message.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/def/def_reader.h"

namespace zelvo {

namespace {

constexpr int DEF_WRITE_MAX_TABS = 43;
const char TABS[DEF_WRITE_MAX_TABS + 1] =
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
const char LINE_END[] = "\r\n";
// Bytes gathered before they are written.
constexpr size_t WRITE_BLOCK = 65536;

// Gathers the text and writes it in blocks; remembers a failed write.
class def_output_t {
public:
    explicit def_output_t(file_t& file) : file_(file) {}
    ~def_output_t() { flush(); }

    void put(const char* text) { put(text, std::strlen(text)); }
    void put(const char* text, size_t length)
    {
        buffer_.append(text, length);
        if (buffer_.size() >= WRITE_BLOCK) flush();
    }
    // Writes what is gathered; false once any write has failed.
    bool flush()
    {
        if (is_written_ && !buffer_.empty())
            is_written_ = file_.write(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
        buffer_.clear();
        return is_written_;
    }

private:
    file_t& file_;
    std::string buffer_;
    bool is_written_ = true;
};

bool less_without_case(const char* a, const char* b)
{
    const int order = string(a).icompare(string(b));
    return order != 0 ? order < 0 : std::strcmp(a, b) < 0;
}

// The object's names from the top of its tree down, joined by dots (for messages).
std::string object_path(const def_obj_t* object)
{
    std::string path = object->get_name();
    for (const def_pool_t* pool = object->get_owner(); pool && pool->get_owner_object();) {
        const def_obj_t* holder = pool->get_owner_object();
        path = std::string(holder->get_name()) + "." + path;
        pool = holder->get_owner();
    }
    return path;
}

// The indentation one tab deeper than depth (the tabs of a pool at depth).
const char* tabs_after(int depth)
{
    const int count = std::min(depth + 2, DEF_WRITE_MAX_TABS);
    return TABS + (DEF_WRITE_MAX_TABS - count);
}

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '(' ||
           c == ')' || c == '-';
}

// Whether the text reads back as one name: groups of name characters joined by single
// dots (a name cut to its length may end with a dot).
bool reads_as_name(const char* text)
{
    bool after_dot = true;
    for (; *text; ++text) {
        if (*text == '.') {
            if (after_dot) return false;
            after_dot = true;
        } else if (is_name_char(*text)) {
            after_dot = false;
        } else {
            return false;
        }
    }
    return !after_dot;
}

// The object of pool that is target or holds it, following the pools that made the
// objects; null when there is none.
const def_obj_t* sibling_holding(const def_pool_t& pool, const def_obj_t* target)
{
    for (const def_obj_t* object = target; object;) {
        const def_pool_t* holder = object->get_owner();
        if (!holder) return nullptr;
        if (holder == &pool) return pool.find(object->get_name()) == object ? object : nullptr;
        object = holder->get_owner_object();
    }
    return nullptr;
}

// Whether object holds every key of base and, for each child of base, a child of the same
// name holding all of that child's: only then does inheriting base, which the reader does
// before it reads the object's own values, give the object nothing it lacks.
bool holds_all_of(const def_obj_t& object, const def_obj_t& base)
{
    def_obj_t::iterator_t it;
    for (const char* key = base.get_entry_first(&it); key; key = base.get_entry_next(&it))
        if (!object.find(key)) return false;
    const def_pool_t* children = base.find_children();
    if (!children || children->get_object_count() == 0) return true;
    const def_pool_t* mine = object.find_children();
    if (!mine) return false;
    def_pool_t::iterator_t child_it;
    for (const def_obj_t* child = children->get_object_first(&child_it); child;
         child = children->get_object_next(&child_it)) {
        const def_obj_t* own = mine->find(child->get_name());
        if (!own || !holds_all_of(*own, *child)) return false;
    }
    return true;
}

// Writes one pool with everything in it.
class def_text_writer_t {
public:
    explicit def_text_writer_t(file_t& file) : out_(file) {}

    // Writes the pool's objects at the indentation; false when something was left out.
    bool write_pool(const def_pool_t& pool, const char* indent, int depth)
    {
        const char* inner = tabs_after(depth);
        for (unsigned i = 0; i < pool.get_extdefs_count(); ++i) {
            out_.put("extdefs\"", 8);
            out_.put(pool.get_extdefs_path(i));
            out_.put("\"", 1);
            out_.put(LINE_END, 2);
        }
        for (const def_obj_t* object : writing_order(pool)) {
            check_readable(pool, *object, depth + 2);
            out_.put(indent);
            out_.put("def ", 4);
            put_name(object->get_name());
            if (object->get_base_count() > 0) write_base(*object);
            out_.put(" {", 2);
            out_.put(LINE_END, 2);
            write_entries(*object, inner);
            if (const def_pool_t* children = object->find_children()) write_pool(*children, inner, depth + 1);
            out_.put(indent);
            out_.put("}", 1);
            out_.put(LINE_END, 2);
        }
        return is_complete_;
    }

    // Writes what is gathered; false once a write failed.
    bool flush() { return out_.flush(); }

private:
    // Reports what makes the text fail to read back as the pool: an object nested deeper
    // than the reader goes (once a write), a name or key that does not read as one name
    // (a cut one ending with a dot), a dotted name that the reader takes for the path of
    // another object. The object is written all the same.
    void check_readable(const def_pool_t& pool, const def_obj_t& object, int level)
    {
        if (!reads_as_name(object.get_name())) {
            error("[def] the name '%s' does not read back as a name: the file will not read back",
                  object_path(&object).c_str());
            is_complete_ = false;
        }
        if (level > int(DEF_READ_DEPTH) && !is_too_deep_) {
            error("[def] '%s' lies deeper than %u objects: the file will not read back", object_path(&object).c_str(),
                  DEF_READ_DEPTH);
            is_too_deep_ = true;
            is_complete_ = false;
        }
        const char* name = object.get_name();
        if (std::strchr(name, '.') && pool.find(name) && pool.find(name) != &object) {
            error("[def] the name of '%s' reads as another object's path: the file will not read back as written",
                  object_path(&object).c_str());
            is_complete_ = false;
        }
    }

    // A name that reads as a keyword goes in capitals, which the reader lower-cases.
    void put_name(const char* name)
    {
        if (std::strcmp(name, "def") == 0) return out_.put("DEF", 3);
        if (std::strcmp(name, "extdefs") == 0) return out_.put("EXTDEFS", 7);
        out_.put(name);
    }

    void write_base(const def_obj_t& object)
    {
        if (grown_bases_.count(&object)) {
            error("[def] the base '%s' of '%s' is left out: it holds values that '%s' lacks", object.get_base(0),
                  object_path(&object).c_str(), object_path(&object).c_str());
            is_complete_ = false;
            return;
        }
        if (dropped_bases_.count(&object)) {
            error("[def] the base '%s' of '%s' is left out: it cannot be written before the object", object.get_base(0),
                  object_path(&object).c_str());
            is_complete_ = false;
            return;
        }
        out_.put(":", 1);
        put_name(object.get_base(0));
    }

    void write_entries(const def_obj_t& object, const char* indent)
    {
        std::vector<std::pair<std::string, const char*>> entries;
        def_obj_t::iterator_t it;
        for (const char* key = object.get_entry_first(&it); key; key = object.get_entry_next(&it)) {
            entries.emplace_back(key, nullptr);
        }
        for (auto& entry : entries) entry.second = object.get_value(entry.first.c_str());
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return less_without_case(a.first.c_str(), b.first.c_str()); });
        for (const auto& [key, value] : entries) {
            if (!reads_as_name(key.c_str())) {
                error("[def] the key '%s' of '%s' does not read back as a name: the file will not read back",
                      key.c_str(), object_path(&object).c_str());
                is_complete_ = false;
            }
            if (std::strchr(value, '"')) {
                error("[def] '%s' cannot be written: the value of '%s' holds a double quote",
                      object_path(&object).c_str(), key.c_str());
                is_complete_ = false;
                continue;
            }
            out_.put(indent);
            put_name(key.c_str());
            out_.put(":\"", 2);
            out_.put(value);
            out_.put("\"", 1);
            out_.put(LINE_END, 2);
        }
    }

    // One base that an object of the subtree needs written before it: the object and the
    // sibling holding its base.
    struct need_t {
        const def_obj_t* object;
        const def_obj_t* sibling;
    };

    // The needs of object and of the objects inside it (holder holds object) on siblings
    // of pool other than top. A base that is missing, is the object, lies inside it or
    // holds it (the reader, copying it, may then meet the object again inside the copy),
    // or does not read as a name, cannot be written before the object: it is dropped.
    void collect_needs(const def_pool_t& pool, const def_obj_t* top, const def_pool_t& holder, const def_obj_t& object,
                       std::vector<need_t>* needs)
    {
        if (object.get_base_count() > 0) {
            const char* base_name = object.get_base(0);
            const def_obj_t* base = holder.find(base_name, DEF_NO_INDEX, true);
            if (!base || base == &object || base->lies_inside(object) || object.lies_inside(*base) ||
                !reads_as_name(base_name[0] == '/' ? base_name + 1 : base_name)) {
                dropped_bases_.insert(&object);
            } else if (!holds_all_of(object, *base)) {
                grown_bases_.insert(&object);
            } else {
                const def_obj_t* sibling = sibling_holding(pool, base);
                if (sibling && sibling != top) needs->push_back({&object, sibling});
            }
        }
        const def_pool_t* children = object.find_children();
        if (!children) return;
        def_pool_t::iterator_t it;
        for (const def_obj_t* child = children->get_object_first(&it); child; child = children->get_object_next(&it)) {
            collect_needs(pool, top, *children, *child, needs);
        }
    }

    // The pool's objects sorted by name, each moved behind the siblings its bases lie in.
    // Bases that lead round in a circle are dropped where the circle closes.
    std::vector<const def_obj_t*> writing_order(const def_pool_t& pool)
    {
        std::vector<const def_obj_t*> sorted;
        def_pool_t::iterator_t it;
        for (const def_obj_t* object = pool.get_object_first(&it); object; object = pool.get_object_next(&it)) {
            sorted.push_back(object);
        }
        const auto by_name = [](const def_obj_t* a, const def_obj_t* b) {
            return less_without_case(a->get_name(), b->get_name());
        };
        std::sort(sorted.begin(), sorted.end(), by_name);

        enum state_t { UNSEEN, PLACING, PLACED };
        std::map<const def_obj_t*, state_t> states;
        std::vector<const def_obj_t*> order;
        const auto place = [&](const def_obj_t* object, const auto& self) -> void {
            if (states[object] != UNSEEN) return;
            states[object] = PLACING;
            std::vector<need_t> needs;
            collect_needs(pool, object, pool, *object, &needs);
            std::sort(needs.begin(), needs.end(),
                      [&](const need_t& a, const need_t& b) { return by_name(a.sibling, b.sibling); });
            for (const need_t& need : needs) {
                if (states[need.sibling] == PLACING) {
                    dropped_bases_.insert(need.object);
                } else {
                    self(need.sibling, self);
                }
            }
            states[object] = PLACED;
            order.push_back(object);
        };
        for (const def_obj_t* object : sorted) place(object, place);
        return order;
    }

    def_output_t out_;
    std::set<const def_obj_t*> dropped_bases_;
    std::set<const def_obj_t*> grown_bases_;  // bases holding what the object lacks
    bool is_complete_ = true;
    bool is_too_deep_ = false;
};

}  // namespace

bool def_pool_t::write_to(file_t& file, const char* indent, int depth) const
{
    def_text_writer_t writer(file);
    const bool is_complete = writer.write_pool(*this, indent ? indent : "", depth);
    return writer.flush() && is_complete;
}

bool def_pool_t::write_to_file(const string& path) const
{
    file_t* file = fs_create_replacement(path);
    if (!file) {
        error("Can not open file '%s'.", path.c_str());
        return false;
    }
    bool is_complete;
    bool is_written;
    {
        def_text_writer_t writer(*file);
        is_complete = writer.write_pool(*this, "", -1);
        is_written = writer.flush();
    }
    if (is_written) {
        is_written = fs_replace_file(file, path);
    } else {
        fs_discard_replacement(file, path);
    }
    if (!is_written) error("Failed to write the complete file '%s'.", path.c_str());
    return is_written && is_complete;
}

}  // namespace zelvo
