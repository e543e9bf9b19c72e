// The graphics front end against the driver base's recording fakes: the driver table and
// its messages, the devices, the rendering device with the buffers attached to it, the
// pools, the immediate cache, screenshots, the variables' getters and the forwarders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/cvar_registry.h"
#include "host/gfx_front.h"
#include "host/hw_device_table.h"
#include "host/mm_api.h"
#include "host/mm_manager.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "rendbase/rend_entry.h"
#include "rendbase/rend_proc.h"
#include "rendbase/testing/fake_context.h"
#include "rendbase/testing/fake_device.h"
#include "rendbase/testing/fake_drawable.h"
#include "rendbase/testing/fake_driver.h"
#include "zxcore/geometry/projection.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cvar.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/r_buffer.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/render/viewport.h"
#include "zxshared/resource/loaded_resource.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

// A resource of 16 bytes that notes the references its item has while it loads.
class gfx_sample_resource_u : public resource_unit_u {
    ZX_UNIT(gfx_sample_resource_u, resource_unit_u);

public:
    static inline std::vector<unsigned> refs_at_load;

    bool load_memory() override
    {
        refs_at_load.push_back(item->ref_count);
        if (!item->server->allocate_item_data(item, 16)) return false;
        item->lru_enter();
        return true;
    }
};

ZX_UNIT_DEFINE(gfx_sample_resource_u);

// Stands in for the shader library's UI packet: one projection.
class ui_packet_u : public unit_base_t {
    ZX_UNIT(ui_packet_u, unit_base_t);

public:
    mat4_t projection;
};

ZX_UNIT_DEFINE(ui_packet_u, ZX_UNIT_ATTR(projection, MAT4));

namespace {

// Makes device the rendering device while it lives.
struct rendering_device_t {
    explicit rendering_device_t(r_device_t* device) { gfx_set_rendering_device(device); }
    ~rendering_device_t() { gfx_set_rendering_device(nullptr); }
};

// The front end registered afresh, the shared library bound to this program's exports.
class gfx_front_test : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        cvar_registry().init();
        capture_log_t quiet;
        host_api_bind(os_library_open_program());
        gfx_register();
    }
    void TearDown() override
    {
        while (gfx_driver_count() > 0) gfx_driver_unregister(gfx_driver_get(0));
        gfx_unregister();
        cvar_registry().shutdown();
    }

    // The names of the registered drivers, in table order.
    static std::vector<std::string> driver_names()
    {
        std::vector<std::string> names;
        for (unsigned i = 0; i < gfx_driver_count(); ++i) names.push_back(gfx_driver_get(i)->name);
        return names;
    }
};

TEST_F(gfx_front_test, drivers_register_in_order_and_are_found_by_name)
{
    fake_driver_t drivers[5] = {fake_driver_t("a"), fake_driver_t("b"), fake_driver_t("c"), fake_driver_t("d"),
                                fake_driver_t("e")};
    struct step_t {
        const char* what;
        std::function<bool()> act;  // the call's answer as expected
        std::vector<std::string> names;
        const char* error;  // null: no error
    };
    const step_t steps[] = {
        {"three register",
         [&] {
             return gfx_driver_register(&drivers[0]) == &drivers[0] &&
                    gfx_driver_register(&drivers[1]) == &drivers[1] && gfx_driver_register(&drivers[2]) == &drivers[2];
         },
         {"a", "b", "c"},
         nullptr},
        {"the second leaves, the order stays",
         [&] {
             gfx_driver_unregister(&drivers[1]);
             return true;
         },
         {"a", "c"},
         nullptr},
        {"a driver not in the table",
         [&] {
             gfx_driver_unregister(&drivers[1]);
             return true;
         },
         {"a", "c"},
         "[gfx] Driver not in driver table."},
        {"two more fill the table",
         [&] { return gfx_driver_register(&drivers[3]) && gfx_driver_register(&drivers[1]); },
         {"a", "c", "d", "b"},
         nullptr},
        {"the fifth overflows",
         [&] { return gfx_driver_register(&drivers[4]) == nullptr; },
         {"a", "c", "d", "b"},
         "[gfx] Driver table overflow."},
        {"found by exact name", [&] { return gfx_driver_enum("d") == &drivers[3]; }, {"a", "c", "d", "b"}, nullptr},
        {"an unknown name",
         [&] { return gfx_driver_enum("D") == nullptr; },
         {"a", "c", "d", "b"},
         "[gfx] Driver (D) not in driver table."},
        {"an index past the end",
         [&] { return gfx_driver_get(4) == nullptr; },
         {"a", "c", "d", "b"},
         "[gfx] Driver not in driver table."},
        {"the name", [&] { return std::string(gfx_driver_name(&drivers[2])) == "c"; }, {"a", "c", "d", "b"}, nullptr},
    };
    for (const step_t& s : steps) {
        SCOPED_TRACE(s.what);
        capture_log_t log;
        EXPECT_TRUE(s.act());
        EXPECT_EQ(driver_names(), s.names);
        if (s.error) {
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
            EXPECT_TRUE(log.contains(s.error, message_t::TYPE_ERROR)) << s.error;
        } else {
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
        }
    }
}

TEST_F(gfx_front_test, devices_are_listed_found_and_started_through_their_driver)
{
    fake_driver_t driver("drv");
    fake_device_t first("one");
    fake_device_t second("two");
    ASSERT_TRUE(driver.add_device(&first));
    ASSERT_TRUE(driver.add_device(&second));
    capture_log_t log;
    EXPECT_EQ(gfx_device_count(&driver), 2u);
    EXPECT_EQ(gfx_device_get(&driver, 1), &second);
    EXPECT_EQ(gfx_device_get(&driver, 2), nullptr);
    EXPECT_EQ(gfx_device_enum(&driver, "two"), &second);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);

    EXPECT_EQ(gfx_device_enum(&driver, "three"), nullptr);
    EXPECT_TRUE(log.contains("[gfx] Unrecognized device (three) in driver (drv).", message_t::TYPE_ERROR));
    EXPECT_EQ(gfx_device_enum(nullptr, "one"), nullptr);
    EXPECT_TRUE(log.contains("[gfx] device enum: NULL driver provided!", message_t::TYPE_ERROR));

    log.clear();
    EXPECT_EQ(gfx_device_get_hw_state(&first), hw_device_t::STATE_SHUT_DOWN);
    EXPECT_TRUE(gfx_device_init(&first));
    EXPECT_EQ(gfx_device_get_hw_state(&first), hw_device_t::STATE_ACTIVE);
    second.init_answer = false;
    EXPECT_FALSE(gfx_device_init(&second));
    EXPECT_TRUE(log.contains("[gfx] failed to create & init device", message_t::TYPE_ERROR));
    gfx_device_shutdown(&first);
    EXPECT_EQ(gfx_device_get_hw_state(&first), hw_device_t::STATE_SHUT_DOWN);
}

// The messages holding text.
size_t count_of(const capture_log_t& log, const std::string& text)
{
    size_t n = 0;
    for (const capture_log_t::entry_t& e : log.entries) n += e.text.find(text) != std::string::npos;
    return n;
}

std::vector<r_buffer_t*> live(std::initializer_list<r_buffer_t*> buffers)
{
    return buffers;
}

TEST_F(gfx_front_test, buffers_follow_the_rendering_device)
{
    fake_device_t old_device("old");
    fake_device_t new_device("new");
    r_buffer_t* standard = gfx_get_default_buffer();
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(gfx_buffer_kind(standard), GFX_BUFFER_DEFAULT);
    EXPECT_EQ(gfx_buffer_size(standard), 12);
    EXPECT_EQ(standard->ref_count, 1u);
    EXPECT_TRUE(standard->is_static());

    // Made before any device: attached when one comes.
    r_buffer_t* vertices = gfx_alloc_buffer(GFX_BUFFER_VERTEX, 4096);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(gfx_buffer_kind(vertices), GFX_BUFFER_VERTEX);
    EXPECT_EQ(gfx_buffer_size(vertices), 4096);
    EXPECT_EQ(gfx_set_rendering_device(&old_device), nullptr);
    EXPECT_EQ(old_device.attached, live({standard, vertices}));

    r_buffer_t* indices = gfx_alloc_buffer(GFX_BUFFER_INDEX16, 600);
    EXPECT_EQ(old_device.attached, live({standard, vertices, indices}));

    EXPECT_EQ(gfx_set_rendering_device(&new_device), &old_device);
    EXPECT_TRUE(old_device.attached.empty());
    EXPECT_EQ(old_device.detaches, 3u);
    EXPECT_EQ(new_device.attached, live({standard, vertices, indices}));

    gfx_free_buffer(vertices);
    EXPECT_EQ(new_device.attached, live({standard, indices}));
    capture_log_t log;
    gfx_free_buffer(nullptr);
    EXPECT_EQ(log.count(), 0u);
    EXPECT_EQ(new_device.detaches, 1u);

    // The library's buffer rule: the last reference gone frees it through the host.
    indices->add_ref();
    indices->release();
    EXPECT_EQ(new_device.attached, live({standard}));
    EXPECT_EQ(gfx_set_rendering_device(nullptr), &new_device);
    EXPECT_TRUE(new_device.attached.empty());
}

TEST_F(gfx_front_test, packets_and_protos_come_fresh_from_their_pools)
{
    r_buffer_t* standard = gfx_get_default_buffer();
    r_packet_t* packet = gfx_alloc_packet();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->buffer, standard);
    EXPECT_EQ(packet->ref_count, 1u);
    EXPECT_EQ(standard->ref_count, 2u);

    r_proto_t* proto = gfx_alloc_proto();
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->ref_count, 1u);
    proto->set_vpacket(0, packet);
    packet->release();  // the proto holds it now
    proto->flags = 0x11;
    proto->release();  // frees the packet through the pool, then itself
    EXPECT_EQ(standard->ref_count, 1u);

    r_proto_t* again = gfx_alloc_proto();
    EXPECT_EQ(again, proto);
    EXPECT_EQ(again->vpacket[0], nullptr);
    EXPECT_EQ(again->flags, 0u);
    EXPECT_EQ(again->ref_count, 1u);
    r_packet_t* packet_again = gfx_alloc_packet();
    EXPECT_EQ(packet_again, packet);
    EXPECT_EQ(packet_again->ref_count, 1u);
    gfx_free_packet(packet_again);
    gfx_free_proto(again);
    EXPECT_EQ(standard->ref_count, 1u);
}

// "mm" and the scheduler running, the driver base bound to this program.
class gfx_devices_test : public gfx_front_test {
protected:
    void SetUp() override
    {
        gfx_front_test::SetUp();
        ASSERT_TRUE(process_list_init());
        ASSERT_TRUE(sys_clocks_create());
        capture_log_t quiet;
        gfx_shared_init(os_library_open_program());
        mm = new mm_proc_t();
        process_add(mm, nullptr);
    }
    void TearDown() override
    {
        gfx_shutdown_devices();
        process_terminate_all();
        for (int frame = 0; frame < 200 && process_frame() != 0; ++frame) {}
        EXPECT_EQ(process_count(), 0u);
        sys_clocks_destroy();
        gfx_front_test::TearDown();
    }

    mm_proc_t* mm = nullptr;
};

TEST_F(gfx_devices_test, init_devices_starts_the_renderer_process_then_every_driver_then_the_cache)
{
    fake_driver_t first("first");
    fake_driver_t second("second");
    std::vector<std::string> seen;
    auto look = [&](const char* name) {
        return [&seen, name] {
            seen.push_back(std::string(name) + (process_get("__rend_proc") ? " after __rend_proc" : " alone") +
                           (gfx_cache_size() ? " with cache" : ""));
        };
    };
    first.on_init = look("first");
    second.on_init = look("second");
    gfx_driver_register(&first);
    gfx_driver_register(&second);
    EXPECT_EQ(gfx_cache_size(), 0u);
    gfx_init_devices();
    EXPECT_EQ(seen, (std::vector<std::string>{"first after __rend_proc", "second after __rend_proc"}));
    EXPECT_EQ(first.init_count, 1u);
    EXPECT_EQ(gfx_cache_size(), GFX_CACHE_FIRST_SIZE);
}

TEST_F(gfx_devices_test, shutdown_devices_stops_the_running_graphics_devices_of_the_table)
{
    fake_device_t running("running");
    fake_device_t stopped("stopped");
    ASSERT_TRUE(running.init());
    ASSERT_GE(hw_device_insert(&running), 0);
    ASSERT_GE(hw_device_insert(&stopped), 0);
    gfx_init_devices();
    running.calls.clear();
    gfx_shutdown_devices();
    EXPECT_EQ(running.state, hw_device_t::STATE_SHUT_DOWN);
    EXPECT_EQ(running.calls.count("shutdown"), 1u);
    EXPECT_EQ(stopped.calls.count("shutdown"), 0u);
    EXPECT_EQ(gfx_cache_size(), 0u);
    hw_device_remove(&running);
    hw_device_remove(&stopped);
}

// The cache as gfx_init_devices leaves it, at the start of a frame.
class gfx_cache_test : public gfx_devices_test {
protected:
    void SetUp() override
    {
        gfx_devices_test::SetUp();
        gfx_init_devices();
        gfx_cache_sweep();
    }
};

TEST_F(gfx_cache_test, an_overflowing_frame_gets_null_until_the_sweep_grows_the_cache)
{
    capture_log_t log;
    void* first = gfx_cache_alloc(400 * 1024);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gfx_cache_alloc(200 * 1024), nullptr);  // past the end
    EXPECT_EQ(gfx_cache_alloc(16), nullptr);          // would fit, but the frame overflowed
    EXPECT_EQ(log.count(), 0u);

    gfx_cache_sweep();
    EXPECT_TRUE(log.contains("[r_cache] resizing immediate cache to 786432 bytes", message_t::TYPE_MESSAGE));
    EXPECT_EQ(gfx_cache_size(), 786432u);
    EXPECT_NE(gfx_cache_alloc(600 * 1024), nullptr);

    log.clear();
    gfx_cache_sweep();  // a frame that fitted keeps the size
    EXPECT_EQ(log.count(), 0u);
    EXPECT_EQ(gfx_cache_size(), 786432u);
}

TEST_F(gfx_cache_test, a_pop_frees_what_was_taken_since_its_push_and_the_base_mark_stays)
{
    uint8_t* base = static_cast<uint8_t*>(gfx_cache_alloc(100));
    ASSERT_NE(base, nullptr);
    gfx_cache_push();
    uint8_t* a = static_cast<uint8_t*>(gfx_cache_alloc(56));
    uint8_t* b = static_cast<uint8_t*>(gfx_cache_alloc(152));
    ASSERT_TRUE(a && b);
    EXPECT_GE(a, base + 100);
    EXPECT_EQ(b, a + 56);
    gfx_cache_pop();
    EXPECT_EQ(gfx_cache_alloc(56), a);  // both allocations' space is free again

    capture_log_t log;
    EXPECT_EQ(gfx_cache_depth(), 1u);
    gfx_cache_pop();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("[r_cache] pop without a push: the frame's base mark is kept"));
    EXPECT_EQ(gfx_cache_depth(), 1u);
    EXPECT_EQ(gfx_cache_alloc(8), a + 56);  // nothing was dropped
}

// The bytes the cache has given out since the last call.
size_t cache_used()
{
    static uint8_t* last = nullptr;
    uint8_t* now = static_cast<uint8_t*>(gfx_cache_alloc(8));
    const size_t used = last && now ? size_t(now - last) - 8 : 0;
    last = now;
    return used;
}

// The address a packet's fibre points at.
const void* fibre_address(const r_packet_t* packet, unsigned fibre)
{
    uintptr_t scratch = 0;
    const r_fibre_t& f = packet->vertex_fibres ? packet->vertex_fibres->fibres[fibre] : packet->index_fibres->fibres[0];
    return reinterpret_cast<const void*>(*f.fetch(&scratch, packet));
}

TEST_F(gfx_cache_test, immediate_geometry_gets_the_format_of_its_flags_and_copies_of_its_arrays)
{
    const float positions[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float normals[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    const float texcoords[6] = {0, 0, 1, 0, 1, 1};
    const uint8_t colours[12] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 0};
    const uint8_t extras[32] = {7};
    const size_t header = (sizeof(uintptr_t) == 8) ? 120 : 64;  // the header's 16 words, 8-byte steps
    struct row_t {
        uint32_t flags;
        std::vector<const uint32_t*> formats;  // fibres 0, 2, 3, 8
        size_t bytes;                          // taken from the cache beyond the header
    };
    const uint32_t* no = nullptr;
    const row_t rows[] = {
        {0x1, {&packet_float3, no, no, no}, 40},
        {0x9, {&packet_float3, no, no, &packet_float2}, 40 + 24},
        {0xd, {&packet_float3, no, &packet_ubyte4, &packet_float2}, 40 + 24 + 16},
        {0x81, {&packet_float3, no, &packet_ubyte4_const, no}, 40 + 8},
        {0x89, {&packet_float3, no, &packet_ubyte4_const, &packet_float2}, 40 + 24 + 8},
        {0xb, {&packet_float3, &packet_float3, no, &packet_float2}, 40 + 40 + 24},
        {0xf, {&packet_float3, &packet_float3, &packet_ubyte4, &packet_float2}, 40 + 40 + 24 + 16},
        {0x8b, {&packet_float3, &packet_float3, &packet_ubyte4_const, &packet_float2}, 40 + 40 + 24 + 8},
        {0x29, {&packet_float3, no, no, &packet_float2}, 40 + 24 + 16},
        {0x209, {&packet_float3, no, no, &packet_float2}, 40 + 24 + 32},
        {0x10f, {&packet_float3, &packet_float3, &packet_ubyte4, &packet_float2}, 0},
        {0x12f, {&packet_float3, &packet_float3, &packet_ubyte4, &packet_float2}, 0},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.flags);
        capture_log_t log;
        gfx_cache_desc_t desc;
        desc.flags = r.flags;
        desc.proto_flags = 0x30;
        desc.draw_value = 5;
        desc.vertex_count = 3;
        desc.index_count = 6;
        desc.positions = positions;
        desc.normals = normals;
        desc.texcoords = texcoords;
        desc.colours = colours;
        desc.indices = indices;
        desc.extras = extras;
        desc.extra_count = 2;
        cache_used();
        r_proto_t* proto = gfx_cache_data(&desc);
        ASSERT_NE(proto, nullptr);
        EXPECT_EQ(cache_used(), header + r.bytes);
        EXPECT_EQ(log.count(), 0u);
        EXPECT_EQ(proto->flags, 0x30u);
        EXPECT_EQ(proto->draw_value, 5u);
        ASSERT_NE(proto->vpacket[0], nullptr);
        const r_packet_t* v = proto->vpacket[0];
        const unsigned fibres[4] = {0, 2, 3, 8};
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(v->vertex_fibres->fibres[fibres[i]].format, r.formats[i]) << fibres[i];
        EXPECT_EQ(v->vertex_fibres->count(v), 3u);
        EXPECT_EQ(v->ref_count, 1u);  // the proto's
        const bool in_place = r.flags & 0x100;
        const void* p = fibre_address(v, 0);
        EXPECT_EQ(p == positions, in_place);
        EXPECT_EQ(std::memcmp(p, positions, sizeof positions), 0);
        if (r.flags & 0x8) {
            EXPECT_EQ(std::memcmp(fibre_address(v, 8), texcoords, sizeof texcoords), 0);
        }
        if (r.flags & 0x2) {
            EXPECT_EQ(std::memcmp(fibre_address(v, 2), normals, sizeof normals), 0);
        }
        if (r.flags & 0x84) {
            EXPECT_EQ(std::memcmp(fibre_address(v, 3), colours, r.flags & 0x4 ? 12 : 4), 0);
        }
        if (r.flags & 0x20) {
            ASSERT_NE(proto->ipacket, nullptr);
            EXPECT_EQ(proto->ipacket->index_fibres->fibres[0].format, &packet_ushort1);
            EXPECT_EQ(proto->ipacket->index_fibres->count(proto->ipacket), 6u);
            EXPECT_EQ(fibre_address(proto->ipacket, 0) == indices, in_place);
            EXPECT_EQ(std::memcmp(fibre_address(proto->ipacket, 0), indices, sizeof indices), 0);
        } else {
            EXPECT_EQ(proto->ipacket, nullptr);
        }
        proto->release();
    }
}

TEST_F(gfx_cache_test, immediate_geometry_without_a_format_or_room_gives_null)
{
    const float positions[3] = {};
    gfx_cache_desc_t desc;
    desc.vertex_count = 1;
    desc.positions = positions;
    struct row_t {
        uint32_t flags;
        uint32_t index_count;
        bool is_error;
    };
    const row_t rows[] = {{0x21, 0, false}, {0x5, 0, true}, {0x3, 0, true}, {0x8, 0, true}, {0x8d, 0, true}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.flags);
        capture_log_t log;
        desc.flags = r.flags;
        desc.index_count = r.index_count;
        EXPECT_EQ(gfx_cache_data(&desc), nullptr);
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), r.is_error ? 1u : 0u);
    }
    desc.flags = 0x1;
    desc.vertex_count = 1 << 20;  // 12 MiB of positions
    EXPECT_EQ(gfx_cache_data(&desc), nullptr);
    desc.vertex_count = 1;
    EXPECT_EQ(gfx_cache_data(&desc), nullptr);  // the frame overflowed
}

// A manager with a small pool active for the host's exported requests, at the start of a
// cache frame.
class gfx_bitmap_test : public gfx_cache_test {
protected:
    void SetUp() override
    {
        gfx_cache_test::SetUp();
        ASSERT_TRUE(manager.add_pool(memory.data(), memory.size()));
        mm_set_active(&manager, &units, &bank);
        gfx_sample_resource_u::refs_at_load.clear();
    }
    void TearDown() override
    {
        mm_set_active(nullptr, nullptr, nullptr);
        manager.destroy_all();
        unit_system_t::clean_garbage();
        gfx_cache_test::TearDown();
    }

    unit_bank_t bank;
    unit_system_t units{bank};
    std::vector<unsigned char> memory = std::vector<unsigned char>(16384);
    mm_manager_t manager{&units};
};

TEST_F(gfx_bitmap_test, a_sub_bitmap_is_a_quad_of_its_corners_holding_its_material)
{
    c_item_t* item = obtain_loaded_resource("/material/ui.mat", &gfx_sample_resource_u::unit_descriptor, 0);
    ASSERT_NE(item, nullptr);
    item->add_ref();                // the test's
    _mm_mem_free_all(-1, nullptr);  // unloaded: the quad loads it again
    ASSERT_FALSE(item->is_resident());
    gfx_sample_resource_u::refs_at_load.clear();
    rect_t rect{10, 30, 5, 25};  // left, right, top, bottom
    rect_t source{0.25f, 0.75f, 0.0f, 0.5f};
    capture_log_t log;
    r_proto_t* proto = gfx_sub_bitmap(item, rect, source, 0x80402010u);
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    EXPECT_EQ(gfx_sample_resource_u::refs_at_load, std::vector<unsigned>{2u});  // held while it loaded
    EXPECT_EQ(proto->material, item);
    EXPECT_EQ(item->ref_count, 2u);  // the test's and the proto's
    EXPECT_TRUE(item->is_resident());
    EXPECT_NE(item->flags & C_ITEM_IN_LRU, 0u);
    EXPECT_EQ(proto->draw_value, 2u);
    const r_packet_t* v = proto->vpacket[0];
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->vertex_fibres->fibres[3].format, &packet_ubyte4);
    EXPECT_EQ(v->vertex_fibres->fibres[8].format, &packet_float2);
    EXPECT_EQ(v->vertex_fibres->count(v), 4u);
    const float* p = static_cast<const float*>(fibre_address(v, 0));
    const uint32_t* c = static_cast<const uint32_t*>(fibre_address(v, 3));
    const float* t = static_cast<const float*>(fibre_address(v, 8));
    const float corners[4][5] = {
        {10, 25, 0, 0.25f, 0.5f}, {10, 5, 0, 0.25f, 0.0f}, {30, 5, 0, 0.75f, 0.0f}, {30, 25, 0, 0.75f, 0.5f}};
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[3 * i], corners[i][0]);
        EXPECT_EQ(p[3 * i + 1], corners[i][1]);
        EXPECT_EQ(p[3 * i + 2], corners[i][2]);
        EXPECT_EQ(t[2 * i], corners[i][3]);
        EXPECT_EQ(t[2 * i + 1], corners[i][4]);
        EXPECT_EQ(c[i], 0x80402010u);
    }
    proto->release();
    EXPECT_EQ(item->ref_count, 1u);
    item->release();

    r_proto_t* whole = gfx_bitmap(nullptr, rect, 0xffffffffu);
    ASSERT_NE(whole, nullptr);
    const float* wt = static_cast<const float*>(fibre_address(whole->vpacket[0], 8));
    EXPECT_EQ(std::vector<float>(wt, wt + 8), (std::vector<float>{0, 1, 0, 0, 1, 0, 1, 1}));
    whole->release();
}

TEST_F(gfx_bitmap_test, the_ui_packet_array_holds_one_ui_packet_with_the_views_projection)
{
    rect_t rect{0, 8, 0, 8};
    {
        capture_log_t log;
        array_t<unit_base_t*>* array = ui_get_parameter_packet_array();
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->get_count(), 0u);  // no class of that name
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
        EXPECT_TRUE(log.contains("[gfx] no \"ui_packet\" unit can be made"));
        r_proto_t* proto = gfx_bitmap(nullptr, rect, 0);
        ASSERT_NE(proto, nullptr);
        EXPECT_EQ(proto->parameter_packets, array);
        proto->release();
    }
    ASSERT_TRUE(bank.register_class(ui_packet_u::unit_descriptor));
    viewport_t view;
    view.rect = rect_t{0, 640, 0, 480};
    gfx_view_reset();
    gfx_view_push(&view);
    capture_log_t log;
    array_t<unit_base_t*>* array = ui_get_parameter_packet_array();
    ASSERT_EQ(array->get_count(), 1u);
    ui_packet_u* packet = dynamic_cast<ui_packet_u*>((*array)[0]);
    ASSERT_NE(packet, nullptr);
    mat4_t expected;
    r_ortho_projection_matrix(&expected, view.rect, 0.0f, 1.0f);
    EXPECT_EQ(std::memcmp(&packet->projection, &expected, sizeof expected), 0);
    // A new view: the same unit, its projection refreshed.
    view.rect = rect_t{0, 800, 0, 600};
    gfx_view_set(&view);
    EXPECT_EQ(ui_get_parameter_packet_array()->get_count(), 1u);
    EXPECT_EQ((*array)[0], packet);
    r_ortho_projection_matrix(&expected, view.rect, 0.0f, 1.0f);
    EXPECT_EQ(std::memcmp(&packet->projection, &expected, sizeof expected), 0);
    // An orthographic view (the UI's) gives the projection the view stack gives it.
    view.orthographic = true;
    view.ortho_rect = rect_t{0, 1024, 768, 0};
    view.near_distance = -1.0f;
    view.far_distance = 1.0f;
    gfx_view_set(&view);
    ui_get_parameter_packet_array();
    gfx_view_matrix(&expected);
    EXPECT_EQ(std::memcmp(&packet->projection, &expected, sizeof expected), 0);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    gfx_shutdown_devices();  // lets the unit go before its system
    EXPECT_EQ(array->get_count(), 0u);
    gfx_view_reset();
    bank.unregister_class(ui_packet_u::unit_descriptor);
}

std::vector<std::string> captured;

void capture_first(const hbmp_t* image)
{
    const uint8_t* p = static_cast<const uint8_t*>(image->data);
    captured.push_back("first " + std::to_string(image->width) + "x" + std::to_string(image->height) + " type " +
                       std::to_string(image->type) + " " + std::to_string(p[0]) + "," + std::to_string(p[3 * 5 + 2]));
}

void capture_second(const hbmp_t* image)
{
    const uint8_t* p = static_cast<const uint8_t*>(image->data);
    captured.push_back("second " + std::to_string(image->width) + "x" + std::to_string(image->height) + " type " +
                       std::to_string(image->type) + " " + std::to_string(p[0]) + "," + std::to_string(p[3 * 5 + 2]));
}

TEST_F(gfx_front_test, pending_screenshots_are_served_last_first_with_the_same_frame)
{
    fake_device_t device;
    device.image_width = 4;
    device.image_height = 2;
    fake_context_t context(&device);
    context.window_width = 4;
    context.window_height = 2;
    captured.clear();
    gfx_try_capture(&context);  // nothing pending: nothing read
    EXPECT_EQ(device.calls.count("get_image"), 0u);

    EXPECT_TRUE(gfx_screen_capture(capture_first));
    EXPECT_TRUE(gfx_screen_capture(capture_second));
    gfx_try_capture(&context);
    // Pixel 5 is x 1, y 1; its blue byte.
    const std::string tail =
        " type 1 " + std::to_string(fake_image_byte(0, 0, 0)) + "," + std::to_string(fake_image_byte(1, 1, 2));
    EXPECT_EQ(captured, (std::vector<std::string>{"second 4x2" + tail, "first 4x2" + tail}));
    EXPECT_EQ(device.calls.count("get_image"), 1u);

    captured.clear();
    gfx_try_capture(&context);  // both were popped
    EXPECT_TRUE(captured.empty());

    capture_log_t log;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(gfx_screen_capture(capture_first));
    EXPECT_FALSE(gfx_screen_capture(capture_second));
    EXPECT_TRUE(log.contains("[gfx] screen capture: 4 requests are pending already", message_t::TYPE_ERROR));
    gfx_try_capture(&context);
    EXPECT_EQ(captured.size(), 4u);
}

TEST_F(gfx_front_test, variables_read_through_their_limits_and_only_with_a_rendering_device)
{
    fake_device_t device;
    cvar_t* detail = cvar_get("r_texture_detail");
    cvar_t* anisotropy = cvar_get("r_anisotropy_factor");
    ASSERT_TRUE(detail && anisotropy);
    ASSERT_TRUE(detail->set("2"));
    ASSERT_TRUE(anisotropy->set("2.5"));
    EXPECT_EQ(gfx_get_texture_detail(), 0);
    EXPECT_EQ(gfx_get_anisotropy_factor(), 0.0f);
    rendering_device_t rendering(&device);
    struct row_t {
        const char* detail;
        int detail_read;
        const char* anisotropy;
        float anisotropy_read;
    };
    const row_t rows[] = {{"2", 2, "2.5", 1.0f}, {"-1", 0, "-1", 0.0f}, {"7", 2, "0.25", 0.25f}, {"1", 1, "1", 1.0f}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.detail);
        ASSERT_TRUE(detail->set(r.detail));
        ASSERT_TRUE(anisotropy->set(r.anisotropy));
        EXPECT_EQ(gfx_get_texture_detail(), r.detail_read);
        EXPECT_EQ(gfx_get_anisotropy_factor(), r.anisotropy_read);
    }
    EXPECT_FALSE(gfx_quirks_enabled());
    ASSERT_TRUE(cvar_get("r_quirks")->set("1"));
    EXPECT_TRUE(gfx_quirks_enabled());
    EXPECT_EQ(gfx_suggest_format(8), 1);
    EXPECT_EQ(gfx_suggest_format(9), 2);
    EXPECT_EQ(gfx_suggest_format(4), 4);
}

TEST_F(gfx_front_test, a_detail_change_frees_the_hardware_copies_after_the_next_swap)
{
    fake_device_t device;
    fake_context_t context(&device);
    // Without a running memory manager the free shows as its refusal in the log.
    const char* mm_refusal = "[mem] The memory manager is not running.";
    capture_log_t log;
    gfx_swapbuffers(&context);
    EXPECT_FALSE(log.contains(mm_refusal));
    ASSERT_TRUE(cvar_get("r_texture_detail")->set("1"));
    EXPECT_FALSE(log.contains(mm_refusal));  // not at once
    gfx_swapbuffers(&context);
    EXPECT_EQ(device.swaps, 2u);
    EXPECT_EQ(count_of(log, mm_refusal), 1u);
    gfx_swapbuffers(&context);  // the request was cleared
    EXPECT_EQ(count_of(log, mm_refusal), 1u);
    gfx_hw_flush();
    EXPECT_EQ(count_of(log, mm_refusal), 2u);
}

TEST_F(gfx_front_test, hardware_copies_go_through_the_rendering_devices_current_context_only)
{
    capture_log_t log;
    EXPECT_FALSE(gfx_hw_load(nullptr));  // no rendering device
    gfx_hw_free(nullptr);
    fake_device_t device;
    rendering_device_t rendering(&device);
    EXPECT_FALSE(gfx_hw_load(nullptr));  // no context yet
    gfx_hw_free(nullptr);
    EXPECT_EQ(log.count(), 0u);
    r_context_t* context = gfx_fbuffer_create(&device, nullptr, 0x2018);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->make_current());
    fake_context_t* fake = static_cast<fake_context_t*>(context);
    gfx_hw_load(nullptr);
    gfx_hw_free(nullptr);
    EXPECT_EQ(fake->calls.count("hw_load"), 1u);
    EXPECT_EQ(fake->calls.count("hw_free"), 1u);
}

TEST_F(gfx_front_test, every_forwarder_passes_its_arguments_to_its_objects_operation)
{
    fake_device_t device;
    device.modes = {gfx_mode_info_t{640, 480, 32, 60, 0}, gfx_mode_info_t{800, 600, 32, 60, 0}};
    fake_context_t context(&device);
    fake_context_t other(&device);
    context.uniform_addresses["tint"] = 7;
    c_item_t* item = reinterpret_cast<c_item_t*>(uintptr_t(0x1000));  // only passed on
    c_item_t* program = reinterpret_cast<c_item_t*>(uintptr_t(0x2000));
    const vec4_t colour{0.5f, 0.25f, 1.0f, 0.75f};
    const float values[4] = {1, 2, 3, 4};
    double answer = 0;
    struct row_t {
        const char* export_name;
        std::function<double()> call;  // the export's answer as a number, 0 for none
        fake_call_log_t* log;
        const char* operation;
        std::vector<double> values;
        std::vector<const void*> objects;
        double answer;
    };
    const row_t rows[] = {
        {"gfx_begin_frame",
         [&] {
             gfx_begin_frame(&device);
             return 0;
         },
         &device.calls,
         "begin_frame",
         {},
         {},
         0},
        {"gfx_end_frame",
         [&] {
             gfx_end_frame(&device);
             return 0;
         },
         &device.calls,
         "end_frame",
         {},
         {},
         0},
        {"gfx_set_gamma",
         [&] {
             gfx_set_gamma(&device, 1.5f);
             return 0;
         },
         &device.calls,
         "set_gamma",
         {1.5},
         {},
         0},
        {"gfx_mode_count", [&] { return gfx_mode_count(&device); }, &device.calls, "mode_count", {}, {}, 2},
        {"gfx_mode_get",
         [&] {
             gfx_mode_info_t m;
             return gfx_mode_get(&device, 1, &m) ? m.width : 0;
         },
         &device.calls,
         "mode_get",
         {1},
         {},
         800},
        {"gfx_mode_init",
         [&] { return gfx_mode_init(&device, 1, 75, true); },
         &device.calls,
         "mode_init",
         {1, 75, 1},
         {},
         1},
        {"gfx_mode_shutdown",
         [&] {
             gfx_mode_shutdown(&device);
             return 0;
         },
         &device.calls,
         "mode_shutdown",
         {},
         {},
         0},
        {"gfx_reset_state",
         [&] {
             gfx_reset_state(&context);
             return 0;
         },
         &context.calls,
         "reset_state",
         {},
         {},
         0},
        {"gfx_flush",
         [&] {
             gfx_flush(&context);
             return 0;
         },
         &context.calls,
         "flush",
         {},
         {},
         0},
        {"gfx_begin_statechange",
         [&] {
             gfx_begin_statechange(&context);
             return 0;
         },
         &context.calls,
         "begin_statechange",
         {},
         {},
         0},
        {"gfx_end_statechange",
         [&] {
             gfx_end_statechange(&context);
             return 0;
         },
         &context.calls,
         "end_statechange",
         {},
         {},
         0},
        {"gfx_blend_func",
         [&] {
             gfx_blend_func(&context, 6, 7);
             return 0;
         },
         &context.calls,
         "blend_func",
         {6, 7},
         {},
         0},
        {"gfx_blend_color",
         [&] {
             gfx_blend_color(&context, colour);
             return 0;
         },
         &context.calls,
         "blend_color",
         {0.5, 0.25, 1, 0.75},
         {},
         0},
        {"gfx_alpha_func",
         [&] {
             gfx_alpha_func(&context, 4, 0.5f);
             return 0;
         },
         &context.calls,
         "alpha_func",
         {4, 0.5},
         {},
         0},
        {"gfx_polygon_mode",
         [&] {
             gfx_polygon_mode(&context, 2);
             return 0;
         },
         &context.calls,
         "polygon_mode",
         {2},
         {},
         0},
        {"gfx_cull_mode",
         [&] {
             gfx_cull_mode(&context, 1);
             return 0;
         },
         &context.calls,
         "cull_mode",
         {1},
         {},
         0},
        {"gfx_front_face",
         [&] {
             gfx_front_face(&context, 1);
             return 0;
         },
         &context.calls,
         "front_face",
         {1},
         {},
         0},
        {"gfx_color_mask",
         [&] {
             gfx_color_mask(&context, true, false, true, false);
             return 0;
         },
         &context.calls,
         "color_mask",
         {1, 0, 1, 0},
         {},
         0},
        {"gfx_depth_func",
         [&] {
             gfx_depth_func(&context, 3);
             return 0;
         },
         &context.calls,
         "depth_func",
         {3},
         {},
         0},
        {"gfx_depth_mask",
         [&] {
             gfx_depth_mask(&context, false);
             return 0;
         },
         &context.calls,
         "depth_mask",
         {0},
         {},
         0},
        {"gfx_depth_range",
         [&] {
             gfx_depth_range(&context, 0.25f, 0.75f);
             return 0;
         },
         &context.calls,
         "depth_range",
         {0.25, 0.75},
         {},
         0},
        {"gfx_depth_offset",
         [&] {
             gfx_depth_offset(&context, -5, -1);
             return 0;
         },
         &context.calls,
         "depth_offset",
         {-5, -1},
         {},
         0},
        {"gfx_enable",
         [&] {
             gfx_enable(&context, 4);
             return 0;
         },
         &context.calls,
         "enable",
         {4},
         {},
         0},
        {"gfx_disable",
         [&] {
             gfx_disable(&context, 2);
             return 0;
         },
         &context.calls,
         "disable",
         {2},
         {},
         0},
        {"gfx_fog",
         [&] {
             gfx_fog(&context, nullptr);
             return 0;
         },
         &context.calls,
         "fog",
         {},
         {},
         0},
        {"gfx_light",
         [&] {
             gfx_light(&context, 3, nullptr);
             return 0;
         },
         &context.calls,
         "light",
         {3},
         {},
         0},
        {"_gfx_material",
         [&] {
             _gfx_material(&context, nullptr);
             return 0;
         },
         &context.calls,
         "material",
         {},
         {},
         0},
        {"gfx_color_material",
         [&] {
             gfx_color_material(&context, true);
             return 0;
         },
         &context.calls,
         "color_material",
         {1},
         {},
         0},
        {"gfx_light_model_color",
         [&] {
             gfx_light_model_color(&context, true);
             return 0;
         },
         &context.calls,
         "light_model_color",
         {1},
         {},
         0},
        {"gfx_light_model_local_viewer",
         [&] {
             gfx_light_model_local_viewer(&context, false);
             return 0;
         },
         &context.calls,
         "light_model_local_viewer",
         {0},
         {},
         0},
        {"gfx_query",
         [&] {
             gfx_query(&context, 3, &answer);
             return 0;
         },
         &context.calls,
         "query",
         {3},
         {},
         0},
        {"gfx_clear_color",
         [&] {
             gfx_clear_color(&context, colour);
             return 0;
         },
         &context.calls,
         "clear_color",
         {0.5, 0.25, 1, 0.75},
         {},
         0},
        {"gfx_clear_depth",
         [&] {
             gfx_clear_depth(&context, 1);
             return 0;
         },
         &context.calls,
         "clear_depth",
         {1},
         {},
         0},
        {"gfx_clear",
         [&] {
             gfx_clear(&context, true, true, false);
             return 0;
         },
         &context.calls,
         "clear",
         {1, 1, 0},
         {},
         0},
        {"gfx_texgen",
         [&] {
             gfx_texgen(&context, 1, 2, 3);
             return 0;
         },
         &context.calls,
         "texgen",
         {1, 2, 3},
         {},
         0},
        {"gfx_texgen_plane",
         [&] {
             gfx_texgen_plane(&context, 1, 0, 1, colour);
             return 0;
         },
         &context.calls,
         "texgen_plane",
         {1, 0, 1, 0.5, 0.25, 1, 0.75},
         {},
         0},
        {"gfx_sampler_object",
         [&] {
             gfx_sampler_object(&context, item, program, 5);
             return 0;
         },
         &context.calls,
         "sampler_object",
         {5},
         {item, program},
         0},
        {"gfx_vertex_shader",
         [&] {
             gfx_vertex_shader(&context, program);
             return 0;
         },
         &context.calls,
         "vertex_shader",
         {},
         {program},
         0},
        {"gfx_fragment_shader",
         [&] {
             gfx_fragment_shader(&context, program);
             return 0;
         },
         &context.calls,
         "fragment_shader",
         {},
         {program},
         0},
        {"gfx_program_create",
         [&] { return gfx_program_create(&context, program, 1); },
         &context.calls,
         "program_create",
         {1},
         {program},
         1},
        {"gfx_program_use",
         [&] {
             gfx_program_use(&context, program);
             return 0;
         },
         &context.calls,
         "program_use",
         {},
         {program},
         0},
        {"gfx_uniform_address",
         [&] { return gfx_uniform_address(&context, program, "tint"); },
         &context.calls,
         "uniform_address",
         {},
         {program},
         7},
        {"gfx_uniform",
         [&] {
             gfx_uniform(&context, program, 0, 2, values);
             return 0;
         },
         &context.calls,
         "uniform",
         {0, 2, 1},
         {program},
         0},
        {"gfx_vertex_stream",
         [&] {
             gfx_vertex_stream(&context, nullptr);
             return 0;
         },
         &context.calls,
         "vertex_stream",
         {},
         {},
         0},
        {"gfx_index_stream",
         [&] {
             gfx_index_stream(&context, nullptr);
             return 0;
         },
         &context.calls,
         "index_stream",
         {},
         {},
         0},
        {"gfx_draw",
         [&] {
             gfx_draw(&context, 2);
             return 0;
         },
         &context.calls,
         "draw",
         {2},
         {},
         0},
        {"gfx_viewport",
         [&] {
             gfx_viewport(&context, nullptr);
             return 0;
         },
         &context.calls,
         "viewport",
         {},
         {},
         0},
        {"gfx_matrix_load",
         [&] {
             gfx_matrix_load(&context, 1, nullptr);
             return 0;
         },
         &context.calls,
         "matrix_load",
         {1},
         {},
         0},
        {"gfx_matrix_identity",
         [&] {
             gfx_matrix_identity(&context, 2);
             return 0;
         },
         &context.calls,
         "matrix_identity",
         {2},
         {},
         0},
        {"gfx_get_window_size",
         [&] {
             int w = 0, h = 0;
             gfx_get_window_size(&context, &w, &h);
             return w * 10000 + h;
         },
         &context.calls,
         "get_window_size",
         {},
         {},
         640 * 10000 + 480},
        {"gfx_begin_update",
         [&] {
             gfx_begin_update(&context, gfx_path_t(5));
             return gfx_get_path(&context);
         },
         &context.calls,
         "begin_update",
         {5},
         {},
         5},
        {"gfx_end_update",
         [&] {
             gfx_end_update(&context);
             return 0;
         },
         &context.calls,
         "end_update",
         {},
         {},
         0},
        {"gfx_context_copy",
         [&] {
             gfx_context_copy(&context, &other, 3);
             return 0;
         },
         &context.calls,
         "context_copy",
         {3},
         {&other},
         0},
        {"gfx_get_surface_object",
         [&] { return gfx_get_surface_object(&context) ? 1 : 0; },
         &context.calls,
         "get_surface_object",
         {},
         {},
         0},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.export_name);
        const size_t before = r.log->calls.size();
        EXPECT_EQ(r.call(), r.answer);
        ASSERT_EQ(r.log->calls.size(), before + 1);
        const fake_call_t& call = r.log->calls.back();
        EXPECT_EQ(call.name, r.operation);
        EXPECT_EQ(call.values, r.values);
        EXPECT_EQ(call.objects, r.objects);
    }
}

TEST_F(gfx_front_test, objects_are_made_and_taken_back_through_the_right_device)
{
    fake_device_t device;
    device.texel_offset = 0.5f;
    device.paths[0] = gfx_path_t(3);
    device.paths[1] = gfx_path_t(9);
    device.path_count = 2;
    uint32_t format = 0;
    const uint8_t request[GFX_PIXELFORMAT_REQUEST_SIZE] = {};
    EXPECT_TRUE(gfx_pixelformat_choose(&device, request, &format));
    EXPECT_EQ(format, device.pixel_format);
    r_context_t* context = gfx_fbuffer_create(&device, nullptr, format);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(gfx_get_device(context), &device);
    context->make_current();
    r_drawable_t* drawable = gfx_drawable_create(&device, 1, nullptr);
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(gfx_drawable_context(drawable), context);
    fake_drawable_t* fake = static_cast<fake_drawable_t*>(drawable);
    gfx_drawable_begin_update(drawable, 4);
    gfx_drawable_end_update(drawable, 4);
    EXPECT_EQ(fake->begun_targets, std::vector<int>{4});
    EXPECT_EQ(fake->ended_targets, std::vector<int>{4});
    unsigned width = 1, height = 1;
    gfx_drawable_get_size(drawable, &width, &height);  // no item: 0 x 0
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    gfx_drawable_destroy(drawable);
    EXPECT_TRUE(device.drawables.empty());

    EXPECT_EQ(gfx_texel_offset(&device), 0.5f);
    gfx_set_time(context, 2.5f);
    EXPECT_EQ(gfx_get_time(context), 2.5f);
    EXPECT_EQ(gfx_available_path_count(&device), 2u);
    EXPECT_EQ(gfx_available_path(&device, 1), gfx_path_t(9));
    EXPECT_TRUE(gfx_is_path_available(&device, gfx_path_t(3)));
    EXPECT_FALSE(gfx_is_path_available(&device, gfx_path_t(4)));
    context->stats[0] = 12;
    gfx_reset_stats(context);
    EXPECT_EQ(context->stats[0], 0u);
    uint8_t rgb[4 * 2 * 3] = {};
    EXPECT_TRUE(gfx_get_image(&device, rgb, nullptr));
    EXPECT_EQ(rgb[3], fake_image_byte(1, 0, 0));
    gfx_fbuffer_destroy(context);
    EXPECT_TRUE(device.contexts.empty());
}

TEST_F(gfx_front_test, the_desktop_mode_and_the_small_answers)
{
    const gfx_desktop_mode_t* mode = gfx_get_desktop_mode();
    ASSERT_NE(mode, nullptr);
    EXPECT_GT(mode->width, 0u);
    EXPECT_GT(mode->height, 0u);
    // A layer that cannot tell: the standard mode.
    gfx_unregister();
    setenv("SDL_VIDEODRIVER", "no-such-video", 1);
    {
        capture_log_t quiet;
        gfx_register();
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    mode = gfx_get_desktop_mode();
    EXPECT_EQ(mode->width, 1600u);
    EXPECT_EQ(mode->height, 1200u);
    EXPECT_EQ(mode->bits_per_pixel, 32u);
    EXPECT_EQ(mode->refresh, 75u);
    uint32_t record[5] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(gfx_mode_current(nullptr, record));
    for (uint32_t word : record) EXPECT_EQ(word, 0u);
    EXPECT_TRUE(gfx_is_active());
    gfx_set_active(false);
    EXPECT_FALSE(gfx_is_active());
    EXPECT_EQ(gfx_get_stats(), nullptr);
    EXPECT_EQ(gfx_get_stats_cur(), nullptr);
    EXPECT_EQ(_gfx_sprite(), nullptr);
}

}  // namespace
}  // namespace zelvo
