/*
 * Resolves sampler names to textures for drawing. Loading reads the file whole and lets the parser
 * push each line through binding_sink_t into two lists, bindings and items. A binding to an own
 * texture refers to items by index, which stays valid because this code only appends to that list
 * until destroy() empties it. Callers turn a name into an index with binding_index, which may
 * append a special sampler, and later pass that index to binding_texture for each proto.
 */
#include "zxshared/effect/t_state.h"

#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/material.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/loaded_resource.h"
#include "zxshared/resource/resource_loader.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(t_state_u);

namespace {

resource_loader_t t_state_loader(".ts", &t_state_u::unit_descriptor);

constexpr unsigned REQUEST_NAMED = 1;  // the named item, created when absent, not loaded

// The texture objects the special sampler names stand for.
const struct {
    const char* sampler;
    const char* texture;
} SPECIAL_SAMPLERS[] = {
    {"normcube", "/system/special/normcube.tobj"},
    {"exponent_map", "/system/special/exponent.tobj"},
};

// Turns the lines of a file into the state's bindings.
class binding_sink_t : public t_state_parse_sink_t {
public:
    explicit binding_sink_t(t_state_u& state) : state_(state) {}

    void add_material_line(const string& sampler, t_state_kind_t kind, uint32_t slot) override
    {
        // The slot is stored as read, without a range check; binding_texture hands it to the
        // material later.
        add_binding(sampler, kind, slot);
    }
    // The texture object is loaded now; one that cannot be had is kept as a null item.
    void add_texture_line(const string& sampler, const string& texture) override
    {
        c_item_t* item = obtain_loaded_resource(texture, nullptr, 0);
        if (!state_.items.append(item)) return;
        // The reference is taken only after the list holds the pointer, so each non-null entry is
        // matched by one release in destroy() or the destructor. A null entry still uses up an
        // index and still gets a binding: if the second texture line of a fresh state cannot be
        // loaded, its binding has index 1 and yields null.
        if (item) item->add_ref();
        add_binding(sampler, T_STATE_OWN_TEXTURE, state_.items.count - 1);
    }

private:
    void add_binding(const string& sampler, uint32_t kind, uint32_t index)
    {
        t_state_binding_t* binding = state_.bindings.append();
        if (!binding) return;
        binding->name.assign(sampler);
        binding->kind = kind;
        binding->index = index;
    }

    t_state_u& state_;
};

// The whole file, or false after reporting why; an empty file reads as empty.
bool read_whole_file(const char* name, array_dyn_t<char>* bytes)
{
    file_t* file = fs_open(string(name), FS_TYPE_TREE);
    if (!file) {
        error("can't open texturestate file: %s", name);
        return false;
    }
    const uint32_t size = file->size();
    // A size of 0 skips the read call, so an empty file succeeds here and is turned down by
    // load_memory instead.
    const bool is_read = bytes->resize(size) && (size == 0 || file->read(bytes->data, size));
    delete file;
    if (!is_read) error("can't read texturestate file: %s", name);
    return is_read;
}

}  // namespace

void t_state_u::bind_item(c_item_t* bound)
{
    // The lock is taken before binding and, in unbind_item, given back after unbinding, so the
    // whole bound period lies inside it.
    zxshared_dl_lock();
    resource_unit_u::bind_item(bound);
}

void t_state_u::unbind_item(c_item_t* bound)
{
    resource_unit_u::unbind_item(bound);
    zxshared_dl_unlock();
}

bool t_state_u::load_memory()
{
    if (!item) return false;
    const char* name = item->get_name();
    array_dyn_t<char> bytes;
    if (!read_whole_file(name, &bytes)) return false;
    binding_sink_t sink(*this);
    // The count is tested separately because t_state_parse accepts an empty text as zero lines. A
    // file holding nothing but comments, each ended by a line feed, therefore loads with no
    // bindings.
    if (bytes.count == 0 || !t_state_parse(bytes.data, bytes.count, sink)) {
        error("t_state_parse: error parsing: %s", name);
        return false;
    }
    item->flags |= C_ITEM_RESIDENT;
    return true;
}

void t_state_u::unload_memory()
{
    if (item) item->flags &= ~C_ITEM_RESIDENT;
}

uint32_t t_state_u::binding_index(const string& name)
{
    for (unsigned i = 0; i < bindings.count; ++i) {
        if (bindings.data[i].name == name) return i;
    }
    // Reached only when no binding has the name, so a file that defines "normcube" itself
    // overrides the built-in texture.
    for (const auto& special : SPECIAL_SAMPLERS) {
        if (name != special.sampler) continue;
        c_item_t* texture = host_api::_mm_obtain_resource(REQUEST_NAMED, special.texture, nullptr, 0);
        if (!texture || !items.append(texture)) return NO_BINDING;
        texture->add_ref();
        t_state_binding_t* binding = bindings.append();
        if (!binding) return NO_BINDING;
        binding->name.assign(name);
        binding->kind = T_STATE_OWN_TEXTURE;
        binding->index = items.count - 1;
        return bindings.count - 1;
    }
    return NO_BINDING;
}

c_item_t* t_state_u::binding_texture(uint32_t index, const r_proto_t* proto) const
{
    // A bad index is reported by the array's check, whose stand-in element is not used.
    const t_state_binding_t& binding = bindings[index];
    if (index >= bindings.count) return nullptr;
    if (binding.kind == T_STATE_OWN_TEXTURE) {
        if (binding.index >= items.count) return items[binding.index];
        return items.data[binding.index];
    }
    if (binding.kind != T_STATE_MATERIAL_TEXTURE && binding.kind != T_STATE_MATERIAL_NORMALMAP) {
        error("error: unknown texture state binding (%s)", item ? item->get_name() : "");
        return nullptr;
    }
    // The kind of item is checked before its data is cast to material_t below.
    if (!proto || !is_material_item(proto->material)) return nullptr;
    // The lock lasts until the function returns; the slot is looked up in the return expression,
    // thus while access is still held.
    c_item_lock_t access(proto->material);
    const material_t* material = static_cast<const material_t*>(access.get_data());
    if (!material) return nullptr;
    return binding.kind == T_STATE_MATERIAL_TEXTURE ? material->get_texture(binding.index)
                                                    : material->get_normal_map(binding.index);
}

void t_state_u::destroy()
{
    for (c_item_t* texture : items) {
        if (texture) texture->release();
    }
    // Emptying the list keeps the destructor, which walks it again, from releasing the same
    // references twice.
    items.clear();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

// Releases what is left when the unit is deleted without destroy() having run; after destroy() the
// loop finds nothing.
t_state_u::~t_state_u()
{
    for (c_item_t* texture : items) {
        if (texture) texture->release();
    }
}

void t_state_register_loader()
{
    if (host_api::mm_register_loader) host_api::mm_register_loader(&t_state_loader);
}

void t_state_free_unreferenced()
{
    if (!host_api::_mm_hw_free_unreferenced) return;
    host_api::_mm_hw_free_unreferenced(-1, &t_state_u::unit_descriptor);
    host_api::_mm_mem_free_unreferenced(-1, &t_state_u::unit_descriptor);
    host_api::_mm_remove_unreferenced(-1, &t_state_u::unit_descriptor);
}

void t_state_unregister_loader()
{
    if (host_api::mm_unregister_loader) host_api::mm_unregister_loader(&t_state_loader);
}

}  // namespace zelvo
