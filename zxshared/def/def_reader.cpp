#include "zxshared/def/def_reader.h"

#include <cstdlib>
#include <cstring>

#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxshared/def/def_arena.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/def/def_scanner.h"

namespace zelvo {

namespace {

const char MEMORY_SOURCE[] = "(mem buffer)";

// The objects and values that copying the object makes: its entries and, for each child,
// the child and what copying it makes.
size_t copied_items(const def_obj_t& object)
{
    size_t count = object.get_entry_count();
    const def_pool_t* children = object.find_children();
    if (!children) return count;
    def_pool_t::iterator_t it;
    for (const def_obj_t* child = children->get_object_first(&it); child; child = children->get_object_next(&it))
        count += 1 + copied_items(*child);
    return count;
}

// A read in progress: a recursive-descent parser over the scanner. It asks for the next
// token only where the grammar must look at it to go on, so that each construct takes
// effect before the token after it is scanned; messages name the last token scanned.
class def_parser_t {
public:
    def_parser_t(def_pool_t& pool, def_scanner_t& scanner, const string& directory, size_t length)
        : scanner_(scanner), directory_(directory), pool_(&pool), max_items_(DEF_READ_BASE_ITEMS + length / 2)
    {}

    // file = [ content ]
    bool parse_file()
    {
        const def_token_t token = peek();
        if (token == DEF_TOKEN_END) return true;
        if (token != DEF_TOKEN_EXTDEFS && token != DEF_TOKEN_DEF) return syntax_error();
        return parse_content() && expect(DEF_TOKEN_END);
    }

private:
    struct open_object_t {
        def_pool_t* pool;
        def_obj_t* object;
    };

    def_token_t peek()
    {
        if (!has_token_) {
            token_ = scanner_.next();
            has_token_ = true;
        }
        return token_;
    }

    void take() { has_token_ = false; }

    bool report(const char* reason)
    {
        error("[def parse] %s:%u %s [ token '%s' ]\n", scanner_.get_file_name(), scanner_.get_line(), reason,
              scanner_.get_text());
        return false;
    }

    bool syntax_error() { return report("syntax error"); }

    bool expect(def_token_t token)
    {
        if (peek() != token) return syntax_error();
        take();
        return true;
    }

    // Takes a name-like token into out.
    bool take_name(char* out, bool allow_root)
    {
        const def_token_t token = peek();
        if (token != DEF_TOKEN_NAME && !(allow_root && token == DEF_TOKEN_ROOT_NAME)) return syntax_error();
        std::strcpy(out, scanner_.get_text());
        take();
        return true;
    }

    // content = extdefs { extdefs } { object } | object { object }; the caller has seen
    // the first token.
    bool parse_content()
    {
        while (peek() == DEF_TOKEN_EXTDEFS) {
            take();
            if (peek() != DEF_TOKEN_STRING) return syntax_error();
            take();
            if (!add_extdefs(scanner_.get_text())) return false;
        }
        while (peek() == DEF_TOKEN_DEF) {
            if (!parse_object()) return false;
        }
        return true;
    }

    // object = header "{" [ body ] "}"
    bool parse_object()
    {
        take();
        char name[DEF_NAME_SIZE];
        if (!take_name(name, false)) return false;
        if (peek() == DEF_TOKEN_COLON) {
            take();
            char base[DEF_NAME_SIZE];
            if (!take_name(base, true) || !open_derived(name, base)) return false;
        } else if (!open(name)) {
            return false;
        }
        if (!expect(DEF_TOKEN_OPEN)) return false;
        const def_token_t token = peek();
        if (token == DEF_TOKEN_NAME) {
            if (!parse_pairs()) return false;
            const def_token_t after = peek();
            if ((after == DEF_TOKEN_EXTDEFS || after == DEF_TOKEN_DEF) && !parse_content()) return false;
        } else if (token == DEF_TOKEN_EXTDEFS || token == DEF_TOKEN_DEF) {
            if (!parse_content()) return false;
        } else if (token != DEF_TOKEN_CLOSE) {
            return syntax_error();
        }
        if (!expect(DEF_TOKEN_CLOSE)) return false;
        close();
        return true;
    }

    // pair { pair }, pair = name ":" ( string | name )
    bool parse_pairs()
    {
        while (peek() == DEF_TOKEN_NAME) {
            char key[DEF_NAME_SIZE];
            take_name(key, false);
            if (!expect(DEF_TOKEN_COLON)) return false;
            const def_token_t value = peek();
            if (value != DEF_TOKEN_STRING && value != DEF_TOKEN_NAME) return syntax_error();
            take();
            if (!count_items(1)) return false;
            if (!object_->set_value(key, scanner_.get_text())) {
                error("[def parse] %s:%u no memory for the value of '%s'", scanner_.get_file_name(),
                      scanner_.get_line(), key);
                return false;
            }
        }
        return true;
    }

    // The object named by a header: found in the current pool, else made (and added when
    // add is true). Null only without memory.
    def_obj_t* header_object(const char* name, bool add, bool* made)
    {
        *made = false;
        def_pool_t* pool = current_pool();
        if (!pool) return nullptr;
        if (def_obj_t* object = pool->find(name, DEF_NO_INDEX, false)) return object;
        def_obj_t* object = pool->new_object(name);
        if (!object) return nullptr;
        *made = true;
        if (add && !pool->add_object(object)) {
            delete object;
            return nullptr;
        }
        return object;
    }

    // Counts what the read creates; false, with an error, past the read's bound.
    bool count_items(size_t count)
    {
        items_ += count;
        if (items_ <= max_items_) return true;
        error("[def parse] %s:%u more than %zu objects and values in one read", scanner_.get_file_name(),
              scanner_.get_line(), max_items_);
        return false;
    }

    // Whether the object is open: the current one or one around it.
    bool is_open(const def_obj_t* object) const
    {
        if (object == object_) return true;
        for (unsigned i = 0; i < depth_; ++i)
            if (open_[i].object == object) return true;
        return false;
    }

    bool no_memory(const char* name)
    {
        error("[def parse] %s:%u no memory for the object '%s'", scanner_.get_file_name(), scanner_.get_line(), name);
        return false;
    }

    // def N
    bool open(const char* name)
    {
        bool made = false;
        def_obj_t* object = header_object(name, true, &made);
        if (!object) return no_memory(name);
        return (!made || count_items(1)) && push(object);
    }

    // def N : B
    bool open_derived(const char* name, const char* base_name)
    {
        bool made = false;
        def_obj_t* object = header_object(name, false, &made);
        if (!object) return no_memory(name);
        const def_obj_t* base = pool_->find(base_name, DEF_NO_INDEX, true);
        // An open base holds the object being read, though the object is not added yet.
        if (!base || object->lies_inside(*base) || is_open(base)) {
            if (!base) {
                error("[def parse] %s:%u inheritance from non-existing object '%s'", scanner_.get_file_name(),
                      scanner_.get_line(), base_name);
            } else {
                error("[def parse] %s:%u object '%s' cannot inherit from '%s', which holds it",
                      scanner_.get_file_name(), scanner_.get_line(), name, base_name);
            }
            if (made) delete object;
            return false;
        }
        if (!count_items(copied_items(*base) + (made ? 1 : 0))) {
            if (made) delete object;
            return false;
        }
        object->inherit_from(*base, base_name);
        if (made && !pool_->add_object(object)) {
            delete object;
            return no_memory(name);
        }
        return push(object);
    }

    bool push(def_obj_t* object)
    {
        if (depth_ == DEF_READ_DEPTH) return report("dpair stack overflow");
        open_[depth_++] = {pool_, object_};
        object_ = object;
        pool_ = nullptr;  // made by current_pool for the first nested object
        return true;
    }

    // The pool nested objects go into: the current object's children, made when first
    // needed so that an object without nested ones gets no pool; null without memory.
    def_pool_t* current_pool()
    {
        if (!pool_) pool_ = object_->get_children();
        return pool_;
    }

    // "}": the enclosing pool and object are current again.
    void close()
    {
        const open_object_t& outer = open_[--depth_];
        pool_ = outer.pool;
        object_ = outer.object;
    }

    bool add_extdefs(const char* name)
    {
        string_dyn_t path;
        if (name[0] != '/') {
            path.assign(directory_);
            path.append("/");
        }
        path.append(name);
        bool is_added = false;
        if (path.length() > DEF_NAME_MAX) {
            error("[def] the path '%s' is longer than %u characters", path.c_str(), DEF_NAME_MAX);
        } else {
            def_pool_t* pool = current_pool();
            is_added = pool && pool->add_extdefs(path.c_str()) != 0;
        }
        if (is_added) return true;
        error("[def parse] %s:%u error loading external definitions from '%s'", scanner_.get_file_name(),
              scanner_.get_line(), path.c_str());
        return false;
    }

    def_scanner_t& scanner_;
    const string& directory_;
    def_pool_t* pool_;             // the current pool; null until current_pool makes it
    def_obj_t* object_ = nullptr;  // the current object
    open_object_t open_[DEF_READ_DEPTH];
    unsigned depth_ = 0;
    size_t max_items_;  // what the read may create
    size_t items_ = 0;  // objects and values created so far
    def_token_t token_ = DEF_TOKEN_END;
    bool has_token_ = false;
};

// Reads a whole tree file with the C runtime's memory; null (and an error) when it
// cannot be opened, is empty or cannot be read.
char* read_whole_file(const string& path, uint32_t* size)
{
    file_t* file = fs_open(path, FS_TYPE_TREE);
    if (!file) {
        error("Can not open file '%s'.", path.c_str());
        return nullptr;
    }
    *size = file->size();
    char* text = nullptr;
    if (*size == 0) {
        error("The file '%s' is malformed - it has zero size.", path.c_str());
    } else {
        text = static_cast<char*>(std::malloc(*size));
        if (!text || !file->read(text, *size)) {
            error("Failed to read the complete file '%s'.", path.c_str());
            std::free(text);
            text = nullptr;
        }
    }
    delete file;
    return text;
}

}  // namespace

bool def_read_text(def_pool_t& pool, const char* text, size_t length, const string& directory, const string& file_name)
{
    pool.clear();
    def_arena_t own_arena;
    def_arena_t* arena = def_arena_get();
    if (!arena) arena = &own_arena;
    const def_arena_t::mark_t mark = arena->get_mark();
    bool is_read;
    {
        def_scanner_t scanner(text, length, directory, file_name, *arena);
        def_parser_t parser(pool, scanner, directory, length);
        is_read = parser.parse_file();
    }
    arena->release(mark);
    return is_read;
}

bool def_pool_t::read_from(const char* text, size_t length, const string& directory)
{
    return def_read_text(*this, text, length, directory, MEMORY_SOURCE);
}

bool def_pool_t::read_from_file(const string& path)
{
    clear();
    uint32_t size = 0;
    char* text = read_whole_file(path, &size);
    if (!text) return false;
    const bool is_read = def_read_text(*this, text, size, string::EMPTY, MEMORY_SOURCE);
    std::free(text);
    if (is_read) return true;
    error("Malformed definition file '%s'.", path.c_str());
    clear();
    return false;
}

}  // namespace zelvo
