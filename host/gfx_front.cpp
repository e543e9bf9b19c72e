/*
 * Holds the graphics front end's shared state and the C functions through which the rest of the
 * program reaches drivers, devices and contexts. gfx_register comes first, then gfx_init_devices,
 * which creates the cache for transient geometry; gfx_shutdown_devices and gfx_unregister undo
 * them in the reverse order. Geometry is written into that cache behind a small header, wrapped in
 * packets and a proto, and stays valid until the cache is popped or swept. Live buffers sit in a
 * circular list so that a change of rendering device can detach and attach them all. The last part
 * of the code forwards calls to the device or context it is given.
 */
#include "host/gfx_front.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "host/cvar_registry.h"
#include "host/gfx_bitmap.h"
#include "host/hw_device_table.h"
#include "host/mm_api.h"
#include "host/mm_loaders.h"
#include "host/oswindow.h"
#include "platform/os/os_display.h"
#include "rendbase/r_context.h"
#include "rendbase/r_device.h"
#include "rendbase/r_drawable.h"
#include "rendbase/r_driver.h"
#include "rendbase/rend_proc.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/geometry/projection.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_base.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cvar.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/r_buffer.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/render/viewport.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// A live buffer with the host's own fields: its place in the list, its kind and size.
struct gfx_buffer_t : r_buffer_t {
    // Both links are null while the buffer is in no list; buffer_unlink puts them back to that.
    gfx_buffer_t* previous = nullptr;
    gfx_buffer_t* next = nullptr;
    int kind = 0;
    int size = 0;
};

bool on_purge_variable(cvar_t*, const char*);

cvar_t texture_detail = {"r_texture_detail", "0", cvar_t::TYPE_INT, on_purge_variable, true};
cvar_t anisotropy_factor = {"r_anisotropy_factor", "0.25", cvar_t::TYPE_FLOAT, on_purge_variable, true};
// Has no callback, unlike the two above: a change is seen at the next gfx_quirks_enabled and
// leaves the hardware copies alone.
cvar_t quirks = {"r_quirks", "0", cvar_t::TYPE_INT, nullptr, true};

// A pool of objects of T: freed objects are destroyed and their memory kept for the next
// allocation.
template <class T>
class object_pool_t {
public:
    ~object_pool_t() { clear(); }
    T* take()
    {
        // Reuses the memory given back last, or allocates when none is spare. Either way the
        // object is constructed afresh, so nothing of its former life shows.
        void* memory;
        if (spare.empty()) {
            memory = ::operator new(sizeof(T));
        } else {
            memory = spare.back();
            spare.pop_back();
        }
        return new (memory) T();
    }
    void give(T* object)
    {
        // The destructor runs now and only raw memory is kept, which is why clear can free the
        // blocks without destroying anything. The pointer must not be used after this, since the
        // next take may hand out the same address.
        object->~T();
        spare.push_back(object);
    }
    void clear()
    {
        // Frees spare memory only; objects still in use are not tracked by the pool.
        for (void* memory : spare) ::operator delete(memory);
        spare.clear();
    }

private:
    std::vector<void*> spare;
};

struct gfx_state_t {
    r_driver_t* drivers[GFX_DRIVER_MAX] = {};
    // Slots below this count are filled without gaps; gfx_driver_unregister closes the hole it
    // makes.
    unsigned driver_count = 0;
    r_device_t* rendering_device = nullptr;
    // Never freed and never passed to a visitor; its null links before the first buffers_reset
    // mean that the list is not set up yet.
    gfx_buffer_t buffers;  // the sentinel of the circular list
    gfx_buffer_t* default_buffer = nullptr;
    object_pool_t<r_proto_t> protos;
    object_pool_t<r_packet_t> packets;
    // Its size changes only in gfx_init_devices, gfx_cache_sweep and the shutdown functions,
    // because headers and protos hold plain addresses into it.
    std::vector<uint8_t> cache;
    // Each mark is a byte offset into cache. gfx_cache_push copies the last one and gfx_cache_pop
    // drops it, but the base mark stays.
    std::vector<size_t> marks;  // fill marks; the last is the current one
    // Once set, every allocation fails until the next sweep enlarges the cache, even one small
    // enough to fit.
    bool is_overflowed = false;
    gfx_capture_fn captures[GFX_CAPTURE_MAX] = {};
    unsigned capture_count = 0;
    gfx_desktop_mode_t desktop_mode;
    bool is_active = true;
    // Set by a variable's callback and taken up by gfx_swapbuffers.
    bool is_purge_requested = false;
};

gfx_state_t& state()
{
    // Constructed on first use, so a variable's callback may call this before gfx_register has
    // run.
    static gfx_state_t s;
    return s;
}

bool on_purge_variable(cvar_t*, const char*)
{
    // Only raises a flag, since the variable may change in the middle of a frame. Several changes
    // before the next swap cost one purge.
    state().is_purge_requested = true;
    return true;
}

void buffers_reset()
{
    // A sentinel that points at itself is an empty list, so linking and unlinking need no special
    // case for the first or last buffer.
    state().buffers.previous = &state().buffers;
    state().buffers.next = &state().buffers;
}

void buffer_link(gfx_buffer_t* buffer)
{
    gfx_buffer_t& head = state().buffers;
    // Sets the list up if a buffer arrives before gfx_register did it; otherwise head.previous
    // would be null below.
    if (!head.next) buffers_reset();
    // The new buffer goes between the last one and the sentinel, so walks visit buffers in the
    // order they were linked.
    buffer->previous = head.previous;
    buffer->next = &head;
    head.previous->next = buffer;
    head.previous = buffer;
}

void buffer_unlink(gfx_buffer_t* buffer)
{
    // The null tests make unlinking a buffer that is in no list harmless.
    if (buffer->previous) buffer->previous->next = buffer->next;
    if (buffer->next) buffer->next->previous = buffer->previous;
    buffer->previous = nullptr;
    buffer->next = nullptr;
}

template <class F>
void for_each_buffer(F f)
{
    gfx_buffer_t& head = state().buffers;
    if (!head.next) return;
    for (gfx_buffer_t* b = head.next; b != &head;) {
        // Read before the call, because f may free b, as gfx_unregister does.
        gfx_buffer_t* next = b->next;
        f(b);
        b = next;
    }
}

// 8-byte steps keep the headers taken from the cache aligned for their addresses.
constexpr size_t CACHE_ALIGN = 8;

void free_hw_copies()
{
    _mm_hw_free_all(5, nullptr);
}

// The context through which hardware copies are made: the rendering device's current one.
r_context_t* hw_context()
{
    // Null both without a rendering device and when that device has no current context; callers
    // have to test for it.
    r_device_t* device = state().rendering_device;
    return device ? device->current_context : nullptr;
}

// The header of cached geometry: the data of its vertex (and index) packet, read by the
// fetch functions of the formats below.
struct gfx_cache_header_t {
    // Addresses either inside the cache, right behind this header, or in the caller's own arrays
    // with GFX_CACHE_IN_PLACE. The header does not own them.
    const void* positions;
    const void* colours;
    const void* texcoords;
    const void* unused_a;
    const void* normals;
    const void* indices;
    uintptr_t unused_words[6];
    uint32_t vertex_count;
    uint32_t index_count;
    const void* extras;
    uint32_t extra_count;
};

const gfx_cache_header_t* header_of(const r_packet_t* packet)
{
    // Valid only for packets whose data make_proto set; both the vertex and the index packet of a
    // proto point at the same header.
    return static_cast<const gfx_cache_header_t*>(packet->data);
}

// Passes an array's address as an integer through the caller's scratch word. The result points at
// scratch, not at the array, so it is good only as long as that word is.
const uintptr_t* address_of(uintptr_t* scratch, const void* address)
{
    *scratch = reinterpret_cast<uintptr_t>(address);
    return scratch;
}

const uintptr_t* fetch_positions(uintptr_t* scratch, const r_packet_t* p)
{
    return address_of(scratch, header_of(p)->positions);
}
const uintptr_t* fetch_normals(uintptr_t* scratch, const r_packet_t* p)
{
    return address_of(scratch, header_of(p)->normals);
}
const uintptr_t* fetch_colours(uintptr_t* scratch, const r_packet_t* p)
{
    return address_of(scratch, header_of(p)->colours);
}
const uintptr_t* fetch_texcoords(uintptr_t* scratch, const r_packet_t* p)
{
    return address_of(scratch, header_of(p)->texcoords);
}
const uintptr_t* fetch_indices(uintptr_t* scratch, const r_packet_t* p)
{
    return address_of(scratch, header_of(p)->indices);
}
unsigned count_vertices(const r_packet_t* p)
{
    return header_of(p)->vertex_count;
}
unsigned count_indices(const r_packet_t* p)
{
    return header_of(p)->index_count;
}

// Fibres of the immediate formats: 0 positions, 2 normals, 3 colours, 8 texture coordinates.
constexpr r_fibre_t NO_FIBRE = {nullptr, nullptr};

r_vertex_fibre_table_t vertex_format(bool normals, const uint32_t* colour, bool texcoords)
{
    // Every fibre starts as NO_FIBRE, so a reader can tell an absent one by its null pointers.
    // Positions are always present, whatever the arguments.
    r_vertex_fibre_table_t table = {};
    for (r_fibre_t& f : table.fibres) f = NO_FIBRE;
    table.fibres[0] = {&packet_float3, fetch_positions};
    if (normals) table.fibres[2] = {&packet_float3, fetch_normals};
    if (colour) table.fibres[3] = {colour, fetch_colours};
    if (texcoords) table.fibres[8] = {&packet_float2, fetch_texcoords};
    table.count = count_vertices;
    return table;
}

// These tables are filled once at program start. They take only the addresses of the packet
// formats, not their values, so it does not matter which source file is initialised first. Packets
// keep pointers to them, so they must live as long as any packet.
const r_vertex_fibre_table_t format_p = vertex_format(false, nullptr, false);
const r_vertex_fibre_table_t format_pt = vertex_format(false, nullptr, true);
const r_vertex_fibre_table_t format_pct = vertex_format(false, &packet_ubyte4, true);
const r_vertex_fibre_table_t format_p1c = vertex_format(false, &packet_ubyte4_const, false);
const r_vertex_fibre_table_t format_p1ct = vertex_format(false, &packet_ubyte4_const, true);
const r_vertex_fibre_table_t format_pnt = vertex_format(true, nullptr, true);
const r_vertex_fibre_table_t format_pnct = vertex_format(true, &packet_ubyte4, true);
const r_vertex_fibre_table_t format_pn1ct = vertex_format(true, &packet_ubyte4_const, true);
const r_index_fibre_table_t format_indices = {{{&packet_ushort1, fetch_indices}}, count_indices};

// The vertex format of a description's flags, or null for a combination without one.
const r_vertex_fibre_table_t* format_of(uint32_t flags)
{
    if (!(flags & GFX_CACHE_POSITIONS)) return nullptr;
    const bool normals = flags & GFX_CACHE_NORMALS;
    const bool colours = flags & GFX_CACHE_COLOURS;
    const bool one_colour = flags & GFX_CACHE_ONE_COLOUR;
    const bool texcoords = flags & GFX_CACHE_TEXCOORDS;
    // Colours for each vertex and one colour for all exclude each other, since both would fill
    // fibre 3.
    if (colours && one_colour) return nullptr;
    // Without texture coordinates only plain positions or positions with one colour have a table.
    // Positions with normals alone, for example, give null, and gfx_cache_data reports the flags.
    if (!texcoords) {
        if (normals || colours) return nullptr;
        return one_colour ? &format_p1c : &format_p;
    }
    if (normals) return colours ? &format_pnct : one_colour ? &format_pn1ct : &format_pnt;
    return colours ? &format_pct : one_colour ? &format_p1ct : &format_pt;
}

// The UI's parameter packets handed to every transient proto: the "ui_packet" unit (held
// with a reference) once it has been made.
array_dyn_t<unit_base_t*> ui_packets;
// Kept beside the array so that its reference can be released and its life tested; the array holds
// the same pointer.
unit_base_t* ui_packet = nullptr;

// Where the packet's class keeps its projection: its first 4 x 4 matrix attribute, from
// its own class towards the root; 0 (logged once) for a class without one.
uint32_t projection_offset(const unit_base_t* packet)
{
    // Starts at the object's own class, so a matrix declared there wins over one inherited from a
    // parent.
    for (const unit_descriptor_t* d = packet->get_descriptor(); d; d = d->parent) {
        for (const unit_attribute_t* a = d->attributes; a && a->type != UNIT_ATTR_END; ++a) {
            if (a->type == UNIT_ATTR_MAT4) return a->offset;
        }
    }
    // The search runs again each time the parameter array is fetched; the static flag keeps the
    // message from repeating.
    static bool is_reported = false;
    if (!is_reported) error("[gfx] the \"ui_packet\" class has no 4 x 4 matrix for the projection");
    is_reported = true;
    return 0;
}

void ui_packets_release()
{
    // The reference taken in ui_get_parameter_packet_array is given back here. The array is
    // emptied but stays in place, because protos hold its address.
    if (ui_packet) ui_packet->release_ref();
    ui_packet = nullptr;
    ui_packets.clear();
}

size_t aligned(size_t size)
{
    // Rounds up to a multiple of 8: 0 stays 0, 12 becomes 16 and 16 stays 16.
    return (size + CACHE_ALIGN - 1) / CACHE_ALIGN * CACHE_ALIGN;
}

// Copies bytes of source to the block at *cursor and advances it; the copy's address.
const void* copy_into(uint8_t** cursor, const void* source, size_t bytes)
{
    // An absent array gives a null address and takes no room, so the header shows it as missing.
    if (!bytes) return nullptr;
    uint8_t* target = *cursor;
    // With a null source the room is still set aside but nothing is written, and the caller gets
    // its address.
    if (source) std::memcpy(target, source, bytes);
    *cursor += aligned(bytes);
    return target;
}

// A proto on a vertex packet of format over header (and an index packet on it too).
r_proto_t* make_proto(const r_vertex_fibre_table_t* format, gfx_cache_header_t* header, bool is_indexed,
                      c_item_t* material, uint32_t flags, uintptr_t draw_value)
{
    r_proto_t* proto = gfx_alloc_proto();
    r_packet_t* vertices = gfx_alloc_packet();
    vertices->vertex_fibres = format;
    vertices->data = header;
    proto->set_vpacket(0, vertices);
    // The packet is attached first and only then is the local hold on it given up; the other order
    // could free it before the proto has it.
    vertices->release();
    if (is_indexed) {
        r_packet_t* indices = gfx_alloc_packet();
        indices->index_fibres = &format_indices;
        // Shares the header with the vertex packet: count_indices and fetch_indices read other
        // fields of it than the vertex functions do.
        indices->data = header;
        proto->set_ipacket(indices);
        indices->release();
    }
    proto->set_material(material);
    proto->flags = flags;
    proto->draw_value = draw_value;
    // All protos share one array, so the projection they see is the one written by the latest
    // ui_get_parameter_packet_array.
    proto->parameter_packets = &ui_packets;
    return proto;
}

}  // namespace

void gfx_register()
{
    gfx_state_t& s = state();
    _cvar_register_variable(&texture_detail, false);
    _cvar_register_variable(&anisotropy_factor, false);
    _cvar_register_variable(&quirks, false);
    // State is reset by hand because the state object outlives gfx_unregister and may hold values
    // from an earlier run.
    std::fill(std::begin(s.drivers), std::end(s.drivers), nullptr);
    s.driver_count = 0;
    s.rendering_device = nullptr;
    s.is_active = true;
    s.is_purge_requested = false;
    s.capture_count = 0;
    // Must precede buffer_link; a reset after it would lose the default buffer from the list.
    buffers_reset();
    s.default_buffer = new gfx_buffer_t();
    s.default_buffer->kind = GFX_BUFFER_DEFAULT;
    s.default_buffer->size = 12;
    s.default_buffer->ref_count = 1;
    s.default_buffer->flags = R_BUFFER_STATIC;
    buffer_link(s.default_buffer);
    // Lets items named by ".tga" files be created as bitmaps; gfx_unregister takes the loader out
    // again.
    mm_register_loader(&bitmap_loader());
    s.desktop_mode = gfx_desktop_mode_t();
    os_display_mode_t mode;
    // If the platform cannot tell its mode, the desktop mode keeps its default values.
    if (os_display_desktop_mode(&mode)) {
        s.desktop_mode.width = mode.width;
        s.desktop_mode.height = mode.height;
        s.desktop_mode.bits_per_pixel = mode.bits_per_pixel;
        s.desktop_mode.refresh = mode.refresh_hz;
    }
}

void gfx_unregister()
{
    gfx_state_t& s = state();
    // Freed ahead of the others so that its pointer is cleared along with it. The rendering device
    // is still set at this point, so each buffer is detached from it before it is deleted.
    if (s.default_buffer) {
        gfx_free_buffer(s.default_buffer);
        s.default_buffer = nullptr;
    }
    // Buffers nobody freed would point at a list that is gone.
    for_each_buffer([](gfx_buffer_t* b) { gfx_free_buffer(b); });
    ui_packets_release();
    s.protos.clear();
    s.packets.clear();
    // Swapping with an empty vector gives the memory back, which clear alone need not do.
    std::vector<uint8_t>().swap(s.cache);
    s.marks.clear();
    s.is_overflowed = false;
    s.rendering_device = nullptr;
    s.driver_count = 0;
    s.capture_count = 0;
    // The test avoids removing a loader that is not registered.
    if (bitmap_loader().is_registered) mm_unregister_loader(&bitmap_loader());
    cvar_unregister_variable(&quirks);
    cvar_unregister_variable(&anisotropy_factor);
    cvar_unregister_variable(&texture_detail);
}

int gfx_buffer_kind(const r_buffer_t* buffer)
{
    // The cast holds because buffers come from gfx_alloc_buffer or gfx_register, and both make a
    // gfx_buffer_t. Null gives 0.
    return buffer ? static_cast<const gfx_buffer_t*>(buffer)->kind : 0;
}
int gfx_buffer_size(const r_buffer_t* buffer)
{
    return buffer ? static_cast<const gfx_buffer_t*>(buffer)->size : 0;
}
size_t gfx_cache_size()
{
    return state().cache.size();
}
unsigned gfx_cache_depth()
{
    return static_cast<unsigned>(state().marks.size());
}

extern "C" {

r_driver_t* gfx_driver_register(r_driver_t* driver)
{
    gfx_state_t& s = state();
    if (!driver) {
        error("[gfx] no driver given");
        return nullptr;
    }
    if (s.driver_count >= GFX_DRIVER_MAX) {
        error("[gfx] Driver table overflow.");
        return nullptr;
    }
    // A driver registered twice takes two slots, and each needs its own gfx_driver_unregister.
    s.drivers[s.driver_count++] = driver;
    return driver;
}

void gfx_driver_unregister(r_driver_t* driver)
{
    gfx_state_t& s = state();
    r_driver_t** end = s.drivers + s.driver_count;
    r_driver_t** found = std::find(s.drivers, end, driver);
    if (!driver || found == end) {
        error("[gfx] Driver not in driver table.");
        return;
    }
    // Later drivers move down one slot, so an index from before this call may name another driver.
    // With three drivers, removing index 0 turns 1 and 2 into 0 and 1 and empties slot 2.
    std::copy(found + 1, end, found);
    s.drivers[--s.driver_count] = nullptr;
}

unsigned gfx_driver_count()
{
    return state().driver_count;
}

r_driver_t* gfx_driver_get(unsigned index)
{
    if (index >= state().driver_count) {
        error("[gfx] Driver not in driver table.");
        return nullptr;
    }
    return state().drivers[index];
}

r_driver_t* gfx_driver_enum(const string& name)
{
    gfx_state_t& s = state();
    for (unsigned i = 0; i < s.driver_count; ++i) {
        // A driver without a name is passed over; among equal names the one registered first is
        // returned.
        if (s.drivers[i]->name && std::strcmp(s.drivers[i]->name, name.c_str()) == 0) return s.drivers[i];
    }
    error("[gfx] Driver (%s) not in driver table.", name.c_str());
    return nullptr;
}

const char* gfx_driver_name(r_driver_t* driver)
{
    return driver ? driver->name : nullptr;
}

unsigned gfx_device_count(r_driver_t* driver)
{
    return driver ? driver->device_count() : 0;
}

r_device_t* gfx_device_get(r_driver_t* driver, unsigned index)
{
    return driver ? driver->device_get(index) : nullptr;
}

r_device_t* gfx_device_enum(r_driver_t* driver, const string& name)
{
    if (!driver) {
        error("[gfx] device enum: NULL driver provided!");
        return nullptr;
    }
    for (unsigned i = 0; i < driver->device_count(); ++i) {
        r_device_t* device = driver->device_get(i);
        // Empty device slots and unnamed devices are skipped, so a gap does not end the search.
        if (device && device->name && std::strcmp(device->name, name.c_str()) == 0) return device;
    }
    error("[gfx] Unrecognized device (%s) in driver (%s).", name.c_str(), driver->name);
    return nullptr;
}

bool gfx_device_init(r_device_t* device)
{
    if (!device || !device->init()) {
        error("[gfx] failed to create & init device");
        return false;
    }
    return true;
}

void gfx_device_shutdown(r_device_t* device)
{
    if (device) device->shutdown();
}

int gfx_device_get_hw_state(r_device_t* device)
{
    // No device counts as one that is shut down, so callers need no null test.
    return device ? device->state : hw_device_t::STATE_SHUT_DOWN;
}

void gfx_init_devices()
{
    gfx_state_t& s = state();
    // Runs before any driver's init.
    rend_proc_init();
    // A driver's init may register more; the count is read at every step.
    for (unsigned i = 0; i < s.driver_count; ++i) s.drivers[i]->init();
    // Until this line the cache is empty and allocations fail. Clearing the overflow flag below
    // forgets such early failures, so the first sweep does not enlarge the cache because of them.
    s.cache.assign(GFX_CACHE_FIRST_SIZE, 0);
    s.marks.assign(1, 0);
    s.is_overflowed = false;
}

void gfx_shutdown_devices()
{
    gfx_state_t& s = state();
    for (int i = 0; i < hw_device_count(); ++i) {
        hw_device_t* device = hw_device_get(i);
        // The table holds devices of other kinds too; only graphics devices that are still up are
        // shut down.
        if (device && device->kind == hw_device_t::KIND_GRAPHICS && device->state != hw_device_t::STATE_SHUT_DOWN) {
            hw_shutdown(device);
        }
    }
    ui_packets_release();
    // Geometry addresses handed out earlier are dead from here on, so no proto made from the cache
    // may be drawn any more.
    std::vector<uint8_t>().swap(s.cache);
    s.marks.clear();
    s.is_overflowed = false;
}

array_t<unit_base_t*>* ui_get_parameter_packet_array()
{
    // The unit can die although a reference is held; it is then let go and a new one is made
    // below.
    if (ui_packet && !ui_packet->is_alive()) ui_packets_release();
    if (!ui_packet) {
        unit_system_t* system = get_engine_usystem();
        ui_packet = system ? system->create_unit(string("ui_packet")) : nullptr;
        if (!ui_packet) {
            error("[gfx] no \"ui_packet\" unit can be made: the UI's parameter packets stay empty");
            // Callers get a valid, empty array rather than null, and the next call tries again.
            return &ui_packets;
        }
        ui_packet->add_ref();
        ui_packets.clear();
        ui_packets.append(ui_packet);
    }
    const uint32_t offset = projection_offset(ui_packet);
    if (!offset) return &ui_packets;
    const viewport_t& view = gfx_view_get();
    mat4_t projection;
    // An orthographic view supplies its own projection. For any other view, a flat one is built
    // from its rectangle and depth range, so the UI does not inherit the scene's perspective.
    if (view.orthographic)
        gfx_view_projection(view, &projection);
    else
        r_ortho_projection_matrix(&projection, view.rect, view.depth_near, view.depth_far);
    // The offset comes from the class's attribute table and counts bytes from the start of the
    // unit. The matrix is written afresh on every call because the current view may have changed.
    std::memcpy(reinterpret_cast<uint8_t*>(ui_packet) + offset, &projection, sizeof projection);
    return &ui_packets;
}

r_device_t* gfx_set_rendering_device(r_device_t* device)
{
    gfx_state_t& s = state();
    r_device_t* previous = s.rendering_device;
    // The old device lets go of every buffer before the new one sees it, so no buffer is attached
    // to two devices. Passing null only detaches. The previous device is returned so that the
    // caller can put it back.
    if (previous) for_each_buffer([previous](gfx_buffer_t* b) { previous->buffer_detach(b); });
    s.rendering_device = device;
    if (device) for_each_buffer([device](gfx_buffer_t* b) { device->buffer_attach(b); });
    return previous;
}

r_buffer_t* gfx_get_default_buffer()
{
    return state().default_buffer;
}

r_buffer_t* gfx_alloc_buffer(int kind, int size)
{
    // The nothrow form returns null on failure, which is reported here instead of raising an
    // exception through a C interface.
    gfx_buffer_t* buffer = new (std::nothrow) gfx_buffer_t();
    if (!buffer) {
        error("[gfx] no memory for a buffer of %d bytes", size);
        return nullptr;
    }
    // Set before buffer_attach, so gfx_buffer_kind and gfx_buffer_size already answer for this
    // buffer while the device attaches it.
    buffer->kind = kind;
    buffer->size = size;
    // Without a rendering device the buffer is only linked; gfx_set_rendering_device attaches it
    // later.
    if (state().rendering_device) state().rendering_device->buffer_attach(buffer);
    buffer_link(buffer);
    return buffer;
}

void gfx_free_buffer(r_buffer_t* buffer)
{
    if (!buffer) return;
    gfx_buffer_t* own = static_cast<gfx_buffer_t*>(buffer);
    // Detached while the buffer is still whole, and unlinked before the delete so that no later
    // walk meets it. The reference count is not looked at: the caller decides when the buffer
    // goes.
    if (state().rendering_device) state().rendering_device->buffer_detach(own);
    buffer_unlink(own);
    if (own == state().default_buffer) state().default_buffer = nullptr;
    delete own;
}

r_proto_t* gfx_alloc_proto()
{
    return state().protos.take();
}

void gfx_free_proto(r_proto_t* proto)
{
    if (!proto) return;
    // free runs on the living object; the pool then destroys it and keeps the memory for the next
    // gfx_alloc_proto.
    proto->free();
    state().protos.give(proto);
}

r_packet_t* gfx_alloc_packet()
{
    return state().packets.take();
}

void gfx_free_packet(r_packet_t* packet)
{
    if (!packet) return;
    packet->free();
    state().packets.give(packet);
}

void gfx_cache_sweep()
{
    gfx_state_t& s = state();
    if (s.is_overflowed) {
        // Grows by half: 1000 bytes become 1500. One sweep may not be enough for a large request,
        // and the next overflow then grows the cache again.
        const size_t size = s.cache.size() + s.cache.size() / 2;
        message("[r_cache] resizing immediate cache to %zu bytes", size);
        // A new block replaces the old one instead of being resized, as nothing in it has to
        // survive. This is the only place where the cache grows, since growing during an
        // allocation would move geometry already handed out.
        std::vector<uint8_t>(size, 0).swap(s.cache);
        s.is_overflowed = false;
    }
    // Drops open pushes too, so a pop left over from before the sweep is reported and ignored.
    s.marks.assign(1, 0);
}

void* gfx_cache_alloc(unsigned size)
{
    gfx_state_t& s = state();
    if (s.marks.empty()) s.marks.assign(1, 0);
    // Works in size_t, so rounding cannot wrap for sizes near the top of unsigned. A request for
    // 20 bytes takes 24.
    const size_t step = (static_cast<size_t>(size) + CACHE_ALIGN - 1) / CACHE_ALIGN * CACHE_ALIGN;
    // Taken after the marks are known to exist; the reference lets the current level advance in
    // place.
    size_t& mark = s.marks.back();
    // The mark does not move on failure, so what was allocated before stays usable until the
    // sweep.
    if (s.is_overflowed || mark + step > s.cache.size()) {
        s.is_overflowed = true;
        return nullptr;
    }
    void* address = s.cache.data() + mark;
    mark += step;
    return address;
}

void gfx_cache_push()
{
    gfx_state_t& s = state();
    if (s.marks.empty()) s.marks.assign(1, 0);
    // The new level starts where the current one ends: with the mark at 64, a push and 40 bytes
    // lead to 104, and the pop returns to 64.
    s.marks.push_back(s.marks.back());
}

void gfx_cache_pop()
{
    gfx_state_t& s = state();
    if (s.marks.size() <= 1) {
        error("[r_cache] pop without a push: the frame's base mark is kept");
        return;
    }
    // Everything allocated since the matching push may now be overwritten, so protos built on it
    // must be finished with. An overflow stays recorded for the sweep.
    s.marks.pop_back();
}

r_proto_t* gfx_cache_data(const gfx_cache_desc_t* desc)
{
    if (!desc) {
        error("[gfx] cache data: no description given");
        return nullptr;
    }
    const uint32_t f = desc->flags;
    const bool is_indexed = f & GFX_CACHE_INDICES;
    // An empty index list is nothing to draw, so it returns null without a message.
    if (is_indexed && desc->index_count == 0) return nullptr;
    const r_vertex_fibre_table_t* format = format_of(f);
    if (!format) {
        error("[gfx] cache data: no vertex format for the flags 0x%x", f);
        return nullptr;
    }
    const size_t n = desc->vertex_count;
    const bool has_colour = f & (GFX_CACHE_COLOURS | GFX_CACHE_ONE_COLOUR);
    const bool has_extras = f & GFX_CACHE_EXTRAS;
    // Sizes per vertex are three floats for positions and normals, two floats for texture
    // coordinates and four bytes for a colour. One colour for all takes 4 bytes whatever the
    // vertex count.
    const size_t position_bytes = 12 * n;
    const size_t normal_bytes = (f & GFX_CACHE_NORMALS) ? 12 * n : 0;
    const size_t texcoord_bytes = (f & GFX_CACHE_TEXCOORDS) ? 8 * n : 0;
    const size_t colour_bytes = (f & GFX_CACHE_COLOURS) ? 4 * n : (f & GFX_CACHE_ONE_COLOUR) ? 4 : 0;
    const size_t index_bytes = is_indexed ? 2 * size_t(desc->index_count) : 0;
    const size_t extra_bytes = has_extras ? 16 * size_t(desc->extra_count) : 0;
    const bool in_place = f & GFX_CACHE_IN_PLACE;
    size_t total = aligned(sizeof(gfx_cache_header_t));
    if (!in_place) {
        // Each array is rounded up on its own, matching the steps copy_into takes. Four vertices
        // with positions, texture coordinates and colours add 48 + 32 + 16 = 96 bytes to the
        // header; six indices add 12, rounded to 16.
        for (size_t bytes : {position_bytes, normal_bytes, texcoord_bytes, colour_bytes, index_bytes, extra_bytes}) {
            total += aligned(bytes);
        }
    }
    // gfx_cache_alloc takes an unsigned size; a larger total would be cut short by the cast and
    // the copies would run past the block.
    if (total > UINT32_MAX) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(gfx_cache_alloc(static_cast<unsigned>(total)));
    // A full cache is an ordinary result: the geometry is dropped now and the next sweep makes
    // more room.
    if (!block) return nullptr;
    gfx_cache_header_t* header = new (block) gfx_cache_header_t{};
    header->vertex_count = desc->vertex_count;
    header->index_count = is_indexed ? desc->index_count : 0;
    // Only the header lives in the cache here. The caller's arrays are used where they are and
    // must stay unchanged until the proto has been drawn.
    if (in_place) {
        header->positions = desc->positions;
        header->normals = (f & GFX_CACHE_NORMALS) ? desc->normals : nullptr;
        header->texcoords = (f & GFX_CACHE_TEXCOORDS) ? desc->texcoords : nullptr;
        header->colours = has_colour ? desc->colours : nullptr;
        header->indices = is_indexed ? desc->indices : nullptr;
        header->extras = has_extras ? desc->extras : nullptr;
        header->extra_count = has_extras ? desc->extra_count : 0;
    } else {
        // The sizes are 0 for parts whose flag is not set, so copy_into returns null for them even
        // if the description gives an address.
        uint8_t* cursor = block + aligned(sizeof(gfx_cache_header_t));
        header->positions = copy_into(&cursor, desc->positions, position_bytes);
        header->normals = copy_into(&cursor, desc->normals, normal_bytes);
        header->texcoords = copy_into(&cursor, desc->texcoords, texcoord_bytes);
        header->colours = copy_into(&cursor, desc->colours, colour_bytes);
        header->indices = copy_into(&cursor, desc->indices, index_bytes);
        header->extras = copy_into(&cursor, desc->extras, extra_bytes);
        header->extra_count = has_extras ? desc->extra_count : 0;
    }
    return make_proto(format, header, is_indexed, desc->material, desc->proto_flags, desc->draw_value);
}

r_proto_t* gfx_sub_bitmap(c_item_t* material, const rect_t& rect, const rect_t& source, uint32_t colour)
{
    if (material) {
        // Held over the lock and the building of the proto; each way out below releases it once.
        material->add_ref();
        if (!c_item_lock(material)) {
            error("[gfx] bitmap: '%s' cannot be loaded", material->get_name());
            material->release();
            return nullptr;
        }
    }
    r_proto_t* proto = nullptr;
    // Rounded like aligned, but as a constant. Behind the header come 96 bytes: 12 position
    // floats, 4 colours and 8 texture coordinate floats, each 4 bytes.
    constexpr size_t header_bytes = (sizeof(gfx_cache_header_t) + CACHE_ALIGN - 1) / CACHE_ALIGN * CACHE_ALIGN;
    if (uint8_t* block = static_cast<uint8_t*>(gfx_cache_alloc(header_bytes + 4 * (12 + 4 + 8)))) {
        gfx_cache_header_t* header = new (block) gfx_cache_header_t{};
        float* positions = reinterpret_cast<float*>(block + header_bytes);
        uint32_t* colours = reinterpret_cast<uint32_t*>(positions + 12);
        float* texcoords = reinterpret_cast<float*>(colours + 4);
        // The corners run round the rectangle from left bottom over left top and right top to
        // right bottom, each with the matching corner of source.
        const float corners[4][4] = {
            {rect.left, rect.bottom, source.left, source.bottom},
            {rect.left, rect.top, source.left, source.top},
            {rect.right, rect.top, source.right, source.top},
            {rect.right, rect.bottom, source.right, source.bottom},
        };
        for (unsigned i = 0; i < 4; ++i) {
            // Corner 2, for example, fills positions 6 to 8 and texture coordinates 4 and 5.
            positions[3 * i] = corners[i][0];
            positions[3 * i + 1] = corners[i][1];
            positions[3 * i + 2] = 0.0f;
            // The one colour is repeated for each corner because format_pct reads a colour per
            // vertex.
            colours[i] = colour;
            texcoords[2 * i] = corners[i][2];
            texcoords[2 * i + 1] = corners[i][3];
        }
        header->positions = positions;
        header->colours = colours;
        header->texcoords = texcoords;
        header->vertex_count = 4;
        proto = make_proto(&format_pct, header, false, material, 0, 2);
    }
    // Also reached when the cache was full and proto is still null, so the lock and the reference
    // are undone in both cases.
    if (material) {
        c_item_unlock(material);
        material->release();
    }
    return proto;
}

r_proto_t* gfx_bitmap(c_item_t* material, const rect_t& rect, uint32_t colour)
{
    // Texture coordinates from 0 to 1 on both axes cover the entire image.
    rect_t whole;
    whole.left = 0.0f;
    whole.right = 1.0f;
    whole.top = 0.0f;
    whole.bottom = 1.0f;
    return gfx_sub_bitmap(material, rect, whole, colour);
}

void gfx_swapbuffers(r_context_t* context)
{
    if (!context || !context->device) {
        error("[gfx] swapbuffers: no context given");
        return;
    }
    context->device->swap_buffers(context);
    // Done after the swap, so the copies used by the finished frame are not freed while it is
    // being drawn.
    if (state().is_purge_requested) {
        free_hw_copies();
        state().is_purge_requested = false;
    }
}

void gfx_hw_flush()
{
    // Frees at once, without waiting for a swap as a changed variable does.
    free_hw_copies();
}

bool gfx_hw_load(c_item_t* item)
{
    r_context_t* context = hw_context();
    // False means either that no context is current or that the context could not load the item.
    return context ? context->hw_load(item) : false;
}

void gfx_hw_free(c_item_t* item)
{
    if (r_context_t* context = hw_context()) context->hw_free(item);
}

int gfx_get_texture_detail()
{
    if (!state().rendering_device) return 0;
    // Values outside the range are pulled in without changing the variable itself: 5 reads as 2
    // and -1 as 0.
    return std::clamp(texture_detail.get_int(), 0, 2);
}

float gfx_get_anisotropy_factor()
{
    if (!state().rendering_device) return 0.0f;
    return std::clamp(anisotropy_factor.get_float(), 0.0f, 1.0f);
}

bool gfx_quirks_enabled()
{
    return quirks.get_int() != 0;
}

int gfx_suggest_format(int format)
{
    // Palette formats are replaced by their direct counterparts, with alpha kept where there was
    // alpha; other formats pass unchanged.
    if (format == HBMP_PAL_RGB) return HBMP_RGB;
    if (format == HBMP_PAL_RGBA) return HBMP_RGBA;
    return format;
}

const gfx_desktop_mode_t* gfx_get_desktop_mode()
{
    // Points into the shared state: the caller must not free it, and a later gfx_register rewrites
    // it.
    return &state().desktop_mode;
}

bool gfx_mode_current(void*, uint32_t* record)
{
    // The record must have room for five 32-bit words; null is accepted and skipped.
    if (record) std::memset(record, 0, 5 * sizeof(uint32_t));
    return true;
}

bool gfx_is_active()
{
    return state().is_active;
}
void gfx_set_active(bool is_active)
{
    state().is_active = is_active;
}

void gfx_set_win_properties(void*, unsigned width, unsigned height)
{
    oswindow_set_properties(oswindow_get_window(OSWINDOW_RENDER), width, height);
}

bool gfx_screen_capture(gfx_capture_fn callback)
{
    gfx_state_t& s = state();
    if (!callback) {
        error("[gfx] screen capture: no callback given");
        return false;
    }
    if (s.capture_count >= GFX_CAPTURE_MAX) {
        error("[gfx] screen capture: %u requests are pending already", GFX_CAPTURE_MAX);
        return false;
    }
    // Only queued: the callback runs when gfx_try_capture next manages to read a frame.
    s.captures[s.capture_count++] = callback;
    return true;
}

void gfx_try_capture(r_context_t* context)
{
    gfx_state_t& s = state();
    // Leaves early so that a frame without requests pays nothing for the read-back.
    if (s.capture_count == 0) return;
    if (!context || !context->device) {
        error("[gfx] screen capture: no context given");
        return;
    }
    int width = 0;
    int height = 0;
    context->get_window_size(&width, &height);
    // The image header stores its sides in 16 bits, so larger windows cannot be described. On this
    // and the other failures the requests stay queued for a later try.
    if (width <= 0 || height <= 0 || width > 0xffff || height > 0xffff) {
        error("[gfx] screen capture: the window is %d x %d pixels", width, height);
        return;
    }
    // Three bytes a pixel: a window of 640 x 480 takes 921600 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    if (!context->device->get_image(pixels.data(), nullptr)) {
        error("[gfx] screen capture: the frame cannot be read");
        return;
    }
    hbmp_t image;
    image.width = static_cast<uint16_t>(width);
    image.height = static_cast<uint16_t>(height);
    image.depth = 1;
    image.mip_count = 1;
    image.type = HBMP_RGB;
    image.data = pixels.data();
    while (s.capture_count > 0) {
        // Requests are served from the newest to the oldest. The slot is emptied before the call,
        // so a callback may queue another request, which this same loop then serves.
        gfx_capture_fn callback = s.captures[--s.capture_count];
        s.captures[s.capture_count] = nullptr;
        // All callbacks see the same pixels, which are freed when this function returns; a
        // callback that needs them longer must copy them.
        callback(&image);
    }
}

void* gfx_get_stats()
{
    return nullptr;
}
void* gfx_get_stats_cur()
{
    return nullptr;
}
void* _gfx_sprite()
{
    return nullptr;
}
void gfx_line_plain()
{}
void gfx_line_strip()
{}
void gfx_render_pool()
{}

r_device_t* gfx_get_device(r_context_t* context)
{
    // From here on the functions use their device, context or drawable without a null test, so the
    // caller must pass a live one.
    return context->device;
}
r_context_t* gfx_drawable_context(r_drawable_t* drawable)
{
    return drawable->context;
}
float gfx_texel_offset(r_device_t* device)
{
    return device->texel_offset;
}
void gfx_set_time(r_context_t* context, float time)
{
    context->time = time;
}
float gfx_get_time(r_context_t* context)
{
    return context->time;
}
gfx_path_t gfx_get_path(r_context_t* context)
{
    return context->render_path;
}
unsigned gfx_available_path_count(r_device_t* device)
{
    return device->path_count;
}

gfx_path_t gfx_available_path(r_device_t* device, unsigned index)
{
    // Tested against the count and the array's capacity, so a device that reports more paths than
    // it can store is not read past its end. An index out of range gives GFX_PATH_NONE.
    return index < device->path_count && index < r_device_t::PATH_CAPACITY ? device->paths[index] : GFX_PATH_NONE;
}

bool gfx_is_path_available(r_device_t* device, gfx_path_t path)
{
    // Limits the search to stored entries in the same way as gfx_available_path.
    const unsigned count = std::min<unsigned>(device->path_count, r_device_t::PATH_CAPACITY);
    return std::find(device->paths, device->paths + count, path) != device->paths + count;
}

void gfx_reset_stats(r_context_t* context)
{
    context->reset_stats();
}

void gfx_begin_frame(r_device_t* device)
{
    device->begin_frame();
}
void gfx_end_frame(r_device_t* device)
{
    device->end_frame();
}
void gfx_set_gamma(r_device_t* device, float gamma)
{
    device->set_gamma(gamma);
}
unsigned gfx_mode_count(r_device_t* device)
{
    return device->mode_count();
}
bool gfx_mode_get(r_device_t* device, unsigned index, gfx_mode_info_t* mode)
{
    return device->mode_get(index, mode);
}

bool gfx_mode_init(r_device_t* device, int index, unsigned refresh, bool full_screen)
{
    return device->mode_init(index, refresh, full_screen);
}

void gfx_mode_shutdown(r_device_t* device)
{
    device->mode_shutdown();
}
bool gfx_get_image(r_device_t* device, uint8_t* rgb, const rect_t* area)
{
    return device->get_image(rgb, area);
}

bool gfx_pixelformat_choose(r_device_t* device, const uint8_t* request, uint32_t* format)
{
    return device->pixelformat_choose(request, format);
}

r_context_t* gfx_fbuffer_create(r_device_t* device, oswindow_t* window, uint32_t format)
{
    return device->fbuffer_create(window, format);
}

r_drawable_t* gfx_drawable_create(r_device_t* device, int kind, c_item_t* item)
{
    return device->drawable_create(kind, item);
}

void gfx_fbuffer_destroy(r_context_t* context)
{
    // The device is found through the context, so a framebuffer has to be destroyed while its
    // device still exists.
    context->device->fbuffer_destroy(context);
}
void gfx_drawable_destroy(r_drawable_t* drawable)
{
    // Goes from the drawable to its context and on to the device; both must outlive the drawable.
    drawable->context->device->drawable_destroy(drawable);
}

void gfx_drawable_get_size(r_drawable_t* drawable, unsigned* width, unsigned* height)
{
    drawable->get_size(width, height);
}

void gfx_drawable_begin_update(r_drawable_t* drawable, int target)
{
    drawable->begin_update(target);
}
void gfx_drawable_end_update(r_drawable_t* drawable, int target)
{
    drawable->end_update(target);
}

void gfx_reset_state(r_context_t* context)
{
    context->reset_state();
}
void gfx_flush(r_context_t* context)
{
    context->flush();
}
void gfx_begin_statechange(r_context_t* context)
{
    context->begin_statechange();
}
void gfx_end_statechange(r_context_t* context)
{
    context->end_statechange();
}

void gfx_blend_func(r_context_t* context, unsigned source, unsigned destination)
{
    context->blend_func(source, destination);
}

void gfx_blend_color(r_context_t* context, const vec4_t& color)
{
    context->blend_color(color);
}
void gfx_alpha_func(r_context_t* context, unsigned function, float reference)
{
    context->alpha_func(function, reference);
}
void gfx_polygon_mode(r_context_t* context, unsigned mode)
{
    context->polygon_mode(mode);
}
void gfx_cull_mode(r_context_t* context, unsigned face)
{
    context->cull_mode(face);
}
void gfx_front_face(r_context_t* context, unsigned winding)
{
    context->front_face(winding);
}

void gfx_color_mask(r_context_t* context, bool red, bool green, bool blue, bool alpha)
{
    context->color_mask(red, green, blue, alpha);
}

void gfx_depth_func(r_context_t* context, unsigned function)
{
    context->depth_func(function);
}
void gfx_depth_mask(r_context_t* context, bool write)
{
    context->depth_mask(write);
}
void gfx_depth_range(r_context_t* context, float near, float far)
{
    context->depth_range(near, far);
}
void gfx_depth_offset(r_context_t* context, float factor, float units)
{
    context->depth_offset(factor, units);
}
void gfx_enable(r_context_t* context, unsigned capability)
{
    context->enable(capability);
}
void gfx_disable(r_context_t* context, unsigned capability)
{
    context->disable(capability);
}
void gfx_render_state(r_context_t* context, c_item_t* item)
{
    context->render_state(item);
}
void gfx_fog(r_context_t* context, const r_fog_t* fog)
{
    context->fog(fog);
}
void gfx_light(r_context_t* context, unsigned index, const r_light_t* light)
{
    context->light(index, light);
}
void _gfx_material(r_context_t* context, const r_fixed_material_t* material)
{
    context->material(material);
}
void gfx_color_material(r_context_t* context, bool on)
{
    context->color_material(on);
}
void gfx_light_model_color(r_context_t* context, bool on)
{
    context->light_model_color(on);
}
void gfx_light_model_local_viewer(r_context_t* context, bool on)
{
    context->light_model_local_viewer(on);
}
void gfx_query(r_context_t* context, int code, void* answer)
{
    context->query(code, answer);
}
void gfx_clear_color(r_context_t* context, const vec4_t& color)
{
    context->clear_color(color);
}
void gfx_clear_depth(r_context_t* context, float depth)
{
    context->clear_depth(depth);
}
void gfx_clear(r_context_t* context, bool color, bool depth, bool stencil)
{
    context->clear(color, depth, stencil);
}

void gfx_texgen(r_context_t* context, unsigned stage, unsigned coordinate, unsigned mode)
{
    context->texgen(stage, coordinate, mode);
}

void gfx_texgen_plane(r_context_t* context, unsigned stage, unsigned coordinate, unsigned space, const vec4_t& plane)
{
    context->texgen_plane(stage, coordinate, space, plane);
}

void gfx_sampler_object(r_context_t* context, c_item_t* texture, c_item_t* fragment_program, int address)
{
    context->sampler_object(texture, fragment_program, address);
}

void gfx_vertex_shader(r_context_t* context, c_item_t* program)
{
    context->vertex_shader(program);
}
void gfx_fragment_shader(r_context_t* context, c_item_t* program)
{
    context->fragment_shader(program);
}

bool gfx_program_create(r_context_t* context, c_item_t* program, unsigned stage)
{
    return context->program_create(program, stage);
}

void gfx_program_use(r_context_t* context, c_item_t* program)
{
    context->program_use(program);
}

int gfx_uniform_address(r_context_t* context, c_item_t* program, const char* name)
{
    return context->uniform_address(program, name);
}

void gfx_uniform(r_context_t* context, c_item_t* program, unsigned type, int address, const float* values)
{
    context->uniform(program, type, address, values);
}

void gfx_vertex_stream(r_context_t* context, const r_vertex_stream_t* streams)
{
    context->vertex_stream(streams);
}
void gfx_index_stream(r_context_t* context, const r_index_stream_t* stream)
{
    context->index_stream(stream);
}
void gfx_draw(r_context_t* context, uintptr_t code)
{
    context->draw(code);
}
void gfx_viewport(r_context_t* context, const viewport_t* view)
{
    context->viewport(view);
}
void gfx_matrix_load(r_context_t* context, unsigned kind, const mat4_t* matrix)
{
    context->matrix_load(kind, matrix);
}
void gfx_matrix_identity(r_context_t* context, unsigned kind)
{
    context->matrix_identity(kind);
}
void gfx_get_window_size(r_context_t* context, int* width, int* height)
{
    context->get_window_size(width, height);
}

void gfx_begin_update(r_context_t* context, gfx_path_t path)
{
    // Stored before the context begins, so gfx_get_path already gives the new path during
    // begin_update. It is not cleared by gfx_end_update and keeps its value until the next update.
    context->render_path = path;
    context->begin_update(path);
}

void gfx_end_update(r_context_t* context)
{
    context->end_update();
}

void gfx_context_copy(r_context_t* context, r_context_t* source, unsigned what)
{
    context->context_copy(source, what);
}

void* gfx_get_surface_object(r_context_t* context)
{
    return context->get_surface_object();
}

}  // extern "C"

}  // namespace zelvo
