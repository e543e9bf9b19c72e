/*
 * Turns a pool into one line of text that does not depend on the order of its objects or keys. The
 * pool form sorts the dumps of its objects, and the object form calls the pool form for its
 * children, so nesting is followed to the end. Bases keep their own order.
 */
#include "def_test_util.h"

#include <algorithm>
#include <map>
#include <vector>

namespace zelvo::test {

std::string dump(const def_obj_t& object)
{
    std::string text = object.get_name();
    if (object.get_base_count() > 0) {
        text += "(";
        for (unsigned i = 0; i < object.get_base_count(); ++i) text += (i ? "," : "") + std::string(object.get_base(i));
        text += ")";
    }
    // The map sorts the keys, so the order in which the iterator yields them cannot change the
    // text.
    std::map<std::string, std::string> entries;
    def_obj_t::iterator_t it;
    for (const char* key = object.get_entry_first(&it); key; key = object.get_entry_next(&it)) {
        entries[key] = object.get_value(key);
    }
    text += "{";
    for (const auto& [key, value] : entries) text += key + "=" + value + ";";
    if (object.get_children()) text += dump(*object.get_children());
    return text + "}";
}

std::string dump(const def_pool_t& pool)
{
    std::vector<std::string> objects;
    def_pool_t::iterator_t it;
    for (const def_obj_t* object = pool.get_object_first(&it); object; object = pool.get_object_next(&it)) {
        objects.push_back(dump(*object));
    }
    std::sort(objects.begin(), objects.end());
    std::string text;
    for (const std::string& object : objects) text += (text.empty() ? "" : " ") + object;
    return text;
}

}  // namespace zelvo::test
