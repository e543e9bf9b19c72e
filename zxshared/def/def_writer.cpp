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
// that sibling.
#include <algorithm>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "zxcore/files/fs_replace.h"
#include "zxcore/log/message.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"

namespace zelvo {

namespace {

constexpr int DEF_WRITE_MAX_TABS = 43;
const char TABS[DEF_WRITE_MAX_TABS + 1] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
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
        if (is_written_ && !buffer_.empty()) is_written_ = file_.write(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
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

// Writes the entries of the object at the indentation; false when a value was left out.
bool write_entries(def_output_t& out, const def_obj_t& object, const char* indent)
{
    std::vector<std::pair<std::string, const char*>> entries;
    def_obj_t::iterator_t it;
    for (const char* key = object.get_entry_first(&it); key; key = object.get_entry_next(&it)) {
        entries.emplace_back(key, nullptr);
    }
    for (auto& entry : entries) entry.second = object.get_value(entry.first.c_str());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return less_without_case(a.first.c_str(), b.first.c_str()); });
    bool is_complete = true;
    for (const auto& [key, value] : entries) {
        if (std::strchr(value, '"')) {
            error("[def] '%s' cannot be written: the value of '%s' holds a double quote", object_path(&object).c_str(),
                  key.c_str());
            is_complete = false;
            continue;
        }
        out.put(indent);
        out.put(key.c_str(), key.size());
        out.put(":\"", 2);
        out.put(value);
        out.put("\"", 1);
        out.put(LINE_END, 2);
    }
    return is_complete;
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

// Adds to after the siblings (objects of pool other than top) that hold the bases of
// object and of the objects inside it; holder is the pool that holds object.
void collect_bases(const def_pool_t& pool, const def_obj_t* top, const def_pool_t& holder, const def_obj_t& object,
                   std::vector<const def_obj_t*>* after)
{
    if (object.get_base_count() > 0) {
        const def_obj_t* sibling = sibling_holding(pool, holder.find(object.get_base(0), DEF_NO_INDEX, true));
        if (sibling && sibling != top) after->push_back(sibling);
    }
    const def_pool_t* children = object.get_children();
    if (!children) return;
    def_pool_t::iterator_t it;
    for (const def_obj_t* child = children->get_object_first(&it); child; child = children->get_object_next(&it)) {
        collect_bases(pool, top, *children, *child, after);
    }
}

// The pool's objects sorted by name, each moved behind the siblings its bases lie in.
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
    // Places the object after its bases' siblings; a sibling already being placed (bases
    // that lead round in a circle) is left where the names put it.
    const auto place = [&](const def_obj_t* object, const auto& self) -> void {
        if (states[object] != UNSEEN) return;
        states[object] = PLACING;
        std::vector<const def_obj_t*> after;
        collect_bases(pool, object, pool, *object, &after);
        std::sort(after.begin(), after.end(), by_name);
        for (const def_obj_t* sibling : after) self(sibling, self);
        states[object] = PLACED;
        order.push_back(object);
    };
    for (const def_obj_t* object : sorted) place(object, place);
    return order;
}

// Writes the pool's objects at the indentation; false when a value was left out.
bool write_pool(def_output_t& out, const def_pool_t& pool, const char* indent, int depth)
{
    const char* inner = tabs_after(depth);
    bool is_complete = true;
    for (const def_obj_t* object : writing_order(pool)) {
        out.put(indent);
        out.put("def ", 4);
        out.put(object->get_name());
        if (object->get_base_count() > 0) {
            out.put(":", 1);
            out.put(object->get_base(0));
        }
        out.put(" {", 2);
        out.put(LINE_END, 2);
        is_complete = write_entries(out, *object, inner) && is_complete;
        if (object->get_children()) is_complete = write_pool(out, *object->get_children(), inner, depth + 1) && is_complete;
        out.put(indent);
        out.put("}", 1);
        out.put(LINE_END, 2);
    }
    return is_complete;
}

}  // namespace

bool def_pool_t::write_to(file_t& file, const char* indent, int depth) const
{
    def_output_t out(file);
    const bool is_complete = write_pool(out, *this, indent ? indent : "", depth);
    return out.flush() && is_complete;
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
        def_output_t out(*file);
        is_complete = write_pool(out, *this, "", -1);
        is_written = out.flush();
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
