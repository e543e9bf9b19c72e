// Helpers of the unit text tests: an in-memory file with a size, a resource-tie handler
// that names its resources, a native folder mounted into the tree, and a fixture that
// loads and saves text.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "zxcore/files/ufs.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/testing/temp_dir.h"
#include "zxcore/units/tests/unit_world.h"
#include "zxcore/units/unit_text_load.h"
#include "zxcore/units/unit_text_save.h"

namespace zelvo::kvi_test {

// A memory file holding a text, with the name the reader reports it by.
class text_file_t : public memory_file_t {
public:
    explicit text_file_t(const std::string& text = std::string(), const char* name = "memory.kvi")
    {
        path.assign(string(name));
        bytes.assign(text.begin(), text.end());
    }
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

// A tie handler whose resources are units registered by name; tie values are those units.
// Attributes: tied_u::material (51) and tied_u::textures (52).
class named_tie_t : public unit_resource_tie_t {
public:
    std::map<std::string, unit_base_t*> resources;
    int unloads = 0;

    static unit_base_t*& single(unit_base_t* unit, const unit_attribute_t* attr)
    {
        return unit->attribute_member<unit_base_t*>(attr);
    }
    static array_dyn_t<unit_base_t*>& many(const unit_base_t* unit, const unit_attribute_t* attr)
    {
        return const_cast<unit_base_t*>(unit)->attribute_member<array_dyn_t<unit_base_t*>>(attr);
    }

    bool get_resource_name(mstring_t* out, unit_base_t* value) override
    {
        for (const auto& r : resources)
            if (r.second == value) return out->assign(string(r.first.c_str()));
        return false;
    }
    bool check_resource_type(unit_base_t* value) override
    {
        if (!value) return true;
        for (const auto& r : resources)
            if (r.second == value) return true;
        return false;
    }
    void destroy_value(unit_base_t* unit, const unit_attribute_t* attr) override { single(unit, attr) = nullptr; }
    void destroy_array(unit_base_t* unit, const unit_attribute_t* attr) override { many(unit, attr).clear(); }
    bool clone_value(const unit_base_t* s, const unit_attribute_t* a, unit_base_t* t) override
    {
        single(t, a) = const_cast<unit_base_t*>(s)->attribute_member<unit_base_t*>(a);
        return true;
    }
    bool clone_array(const unit_base_t* s, const unit_attribute_t* a, unit_base_t* t) override
    {
        many(t, a) = many(s, a);
        return true;
    }
    unit_base_t* load(const string& name, unit_base_t*, const unit_attribute_t*) override
    {
        const auto found = resources.find(name.c_str());
        return found == resources.end() ? nullptr : found->second;
    }
    void unload(unit_base_t*, unit_base_t*, const unit_attribute_t*) override { ++unloads; }
    bool remove_element(unit_base_t* unit, const unit_attribute_t* attr, unsigned index) override
    {
        auto& a = many(unit, attr);
        if (index == ~0u) index = a.count - 1;
        return index < a.count && a.remove(index) != nullptr;
    }
    bool get_array_size(const unit_base_t* unit, const unit_attribute_t* attr, unsigned* out) override
    {
        *out = many(unit, attr).count;
        return true;
    }
    bool set_array_capacity(unit_base_t* unit, const unit_attribute_t* attr, unsigned capacity) override
    {
        many(unit, attr).reserve(capacity);
        return true;
    }
    bool get_value(const unit_base_t* unit, const unit_attribute_t* attr, unit_base_t** out) override
    {
        *out = const_cast<unit_base_t*>(unit)->attribute_member<unit_base_t*>(attr);
        return true;
    }
    bool get_element(const unit_base_t* unit, const unit_attribute_t* attr, unsigned index,
                     unit_base_t** out) override
    {
        const auto& a = many(unit, attr);
        if (index >= a.count) return false;
        *out = a.data[index];
        return true;
    }
    bool set_value(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* value) override
    {
        single(unit, attr) = value;
        return true;
    }
    bool append_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned position,
                      unit_base_t* value) override
    {
        if (position != ~0u) return false;
        return many(unit, attr).append(value) != nullptr;
    }
};

// A fresh native folder mounted at "/kvi" in the tree; files written into it are read by
// tree paths "/kvi/...". Unmounted and removed at destruction.
class mounted_dir_t {
public:
    mounted_dir_t()
    {
        root_ = test::temp_dir_create("zx_kvi");
        device_ = ufs_mount(FS_DEVICE_DIRECTORY, root_.c_str(), "/kvi", false, 100);
    }
    ~mounted_dir_t()
    {
        ufs_unmount(device_);
        test::temp_dir_remove(root_);
    }
    bool ok() const { return device_ != nullptr && !root_.empty(); }
    void write(const std::string& relative, const std::string& bytes) const
    {
        test::write_file(root_ + "/" + relative, bytes);
    }
    const std::string& root() const { return root_; }

    mounted_dir_t(const mounted_dir_t&) = delete;
    mounted_dir_t& operator=(const mounted_dir_t&) = delete;

private:
    std::string root_;
    ufs_device_t* device_ = nullptr;
};

// The error texts of a log, in order.
inline std::vector<std::string> errors(const capture_log_t& log)
{
    std::vector<std::string> out;
    for (const auto& e : log.entries)
        if (e.type == message_t::TYPE_ERROR) out.push_back(e.text);
    return out;
}

// The world of the text tests: the test classes, a naming tie handler, and load and save
// helpers.
class kvi_world_t : public unit_world_t {
protected:
    void SetUp() override
    {
        unit_world_t::SetUp();
        ties = new named_tie_t;
    }
    void TearDown() override
    {
        delete ties;
        unit_resource_tie_startup();
        unit_world_t::TearDown();
    }

    // Loads text as one tree.
    owner_ptr_t<unit_base_t>::ret_t load_tree(const std::string& text, const char* name = "memory.kvi")
    {
        text_file_t file(text, name);
        unit_load_t reader(file, *system);
        return reader.load_tree_generic();
    }
    // Whether text loads; the roots are destroyed with the reader.
    bool loads(const std::string& text, const char* name = "memory.kvi")
    {
        text_file_t file(text, name);
        unit_load_t reader(file, *system);
        return reader.load();
    }
    // The text of the units added in mode.
    std::string save(const std::vector<unit_base_t*>& units, unit_traversal_mode_t mode = UNIT_TRAVERSE_OWNED,
                     bool* ok = nullptr)
    {
        text_file_t file;
        unit_save_t writer(file, mode);
        for (unit_base_t* u : units) writer.add(u);
        const bool saved = writer.save(UNIT_PAYLOAD_TEXT);
        if (ok) *ok = saved;
        return file.text();
    }

    named_tie_t* ties = nullptr;
};

}  // namespace zelvo::kvi_test
