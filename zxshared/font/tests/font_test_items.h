// Stand-ins for the host's items and system heap in the font and markup tests that run
// without the host: items that only count their references, obtained by name from a
// table the test fills, and a system heap over the C runtime that counts its live blocks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zxshared/resource/c_item.h"

namespace zelvo::test {

// An item that does nothing but count; its name is the one it was obtained by.
class counted_item_t : public c_item_t {
public:
    explicit counted_item_t(std::string name) : c_item_t(nullptr), name_(std::move(name)) {}
    const char* get_name() const override { return name_.c_str(); }
    void lru_enter() override {}
    void lru_leave() override {}
    void lru_touch() override {}
    void on_unreferenced() override {}
    void destroy() override {}

private:
    std::string name_;
};

// Binds the library's _mm_obtain_resource, mem_sys_alloc, mem_sys_realloc and mem_sys_free
// to the stand-ins while it lives. Items come from known (by name; a missing name answers
// null) and are of the material kind, as a font's images are; every request is recorded.
class font_host_t {
public:
    font_host_t();
    ~font_host_t();

    counted_item_t* add(const std::string& name);
    static int live_blocks();

    std::map<std::string, std::unique_ptr<counted_item_t>> known;
    std::vector<std::string> requests;
};

}  // namespace zelvo::test
