// A definition file held while it is read.
//
// The game reads its static data (world definitions, the sun and fog files) from ".def"
// files that the memory manager loads at once and keeps as definition resources
// (zxshared/def/def_unit.h). def_file_t obtains such a file, holds a reference and a lock
// on it for its own lifetime, and gives its objects by name.
#pragma once

namespace zelvo {
class c_item_t;
class def_obj_t;
class def_pool_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Lives on the reader's stack; the file is released when it goes.
class def_file_t {
public:
    // Obtains the tree path as a resource loaded at once; a missing or unreadable file
    // leaves the holder empty (the loader reports its own failures).
    explicit def_file_t(const char* path);
    ~def_file_t();

    // The object of that name, or null when the file or the object is missing.
    const def_obj_t* find(const char* name) const;
    const char* path() const { return path_; }

    def_file_t(const def_file_t&) = delete;
    def_file_t& operator=(const def_file_t&) = delete;

private:
    const char* path_;  // the caller's text; must outlive the holder
    c_item_t* item_ = nullptr;
    void* data_ = nullptr;
    def_pool_t* pool_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
