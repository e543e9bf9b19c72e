// Model templates, instances, objects and duplicates over the readers' fixtures, against
// the host's memory manager, graphics pools and render queues: creation, shared and own
// vertex data, variants, packet binding by effect class, hook-ups, saved part visibility,
// clones, releasing everything and the geometry kept in place while an object lives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/model/model_classes.h"
#include "game/model/model_duplicate.h"
#include "game/model/model_object.h"
#include "game/model/testing/model_fixtures.h"
#include "game/render/packets/pp_array.h"
#include "game/world/items/hookup_map.h"
#include "host/gfx_front.h"
#include "host/mm_manager.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/text/name_token.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_text_load.h"
#include "zxcore/units/unit_text_save.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/r_buffer.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/tests/render_world.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/loaded_resource.h"

namespace zelvo {

// The test's classes derive from the module's, whose names stay hidden.
#pragma GCC visibility push(hidden)

// Effects of a class chain: derived_fx_u derives from base_fx_u; other_fx_u from effect_u.
class base_fx_u : public effect_u {
    ZX_UNIT(base_fx_u, effect_u);
    // The argument is ignored: each pass is a plain effect_pass_u. derived_fx_u inherits this, so
    // the test effects differ in class alone.
    effect_pass_u* create_pass(const string&) override { return create_pass_unit(effect_pass_u::unit_descriptor); }
};
// Has no code of its own. It exists so that a packet map holding base_fx_u alone must be matched
// by climbing from an effect's class to its parent.
class derived_fx_u : public base_fx_u {
    ZX_UNIT(derived_fx_u, base_fx_u);
};
// Stands outside the base_fx_u chain, so an array registered for this class must not reach a
// material whose effect is a derived_fx_u.
class other_fx_u : public effect_u {
    ZX_UNIT(other_fx_u, effect_u);
    effect_pass_u* create_pass(const string&) override { return create_pass_unit(effect_pass_u::unit_descriptor); }
};

// A hook-up that records what it is given: the state its class maps to, its parent and
// placement, its updates and renders.
class test_hookup_u : public model_hookup_u {
    ZX_UNIT(test_hookup_u, model_hookup_u);

    void attach(model_hookup_u* to, const placement_t& at, const hookup_map_t* states) override
    {
        parent = to;
        placement = at;
        set_states(states);
    }
    // The map is keyed by class descriptor, and the lookup here uses this class's own. A null map
    // and a map without the class both end in a null state, which is how
    // set_hookup_states(nullptr) clears it.
    void set_states(const hookup_map_t* states) override
    {
        const hookup_map_t::value_t* value = states ? states->find(&unit_descriptor) : nullptr;
        state = value ? *value : nullptr;
    }
    void update() override { ++updates; }
    void queue_render() override { rendered().push_back(this); }
    placement_node_t* get_placement_node() override { return nullptr; }

    // One list for all units, in render order. Being static it outlives each test, so SetUp clears
    // it. The pointers in it are for comparing, as their units may be gone.
    static std::vector<const test_hookup_u*>& rendered()
    {
        static std::vector<const test_hookup_u*> list;
        return list;
    }

    model_hookup_u* parent = nullptr;
    placement_t placement;
    const void* state = nullptr;
    int updates = 0;
};

#pragma GCC visibility pop

ZX_UNIT_DEFINE(base_fx_u);
ZX_UNIT_DEFINE(derived_fx_u);
ZX_UNIT_DEFINE(other_fx_u);
ZX_UNIT_DEFINE(test_hookup_u);

namespace {

const char* const FIXTURE = "/model/fx/fixture.pmd";

// A boneless model: one part of one box piece of material 0.
const char* const BONELESS_RECIPE =
    "part crate\n"
    "piece 0\n"
    "  box 1 1 1\n"
    "end\n"
    "look default body.mat\n"
    "variant default\n";

// Parses the recipe and builds the one file that the output name asks for: the same recipe gives
// "crate.pmg" and "crate.pmd" in SetUp. A failure is recorded with its reason and the function
// still returns, so the test carries on with whatever bytes it has.
std::string recipe_bytes(const char* recipe, const char* output)
{
    model_recipe_t parsed;
    std::string bytes, why;
    EXPECT_TRUE(model_recipe_parse(recipe, "test", &parsed, &why)) << why;
    EXPECT_TRUE(model_recipe_bytes(parsed, output, &bytes, &why)) << why;
    return bytes;
}

// A refill driver that keeps what a fill callback writes.
class capture_driver_t : public r_buffer_base_t {
public:
    explicit capture_driver_t(r_buffer_t* buffer) : r_buffer_base_t(buffer) {}
    // Makes room for offset plus size bytes and returns the address of the offset, so the string
    // lines up with the buffer from its start. Each lock wipes what an earlier one wrote: only the
    // last fill can be read back.
    void* lock(uint32_t offset, uint32_t size) override
    {
        bytes.assign(offset + size, '\0');
        return &bytes[offset];
    }
    void unlock() override { ++unlocks; }
    void invalidate() override {}
    void validate() override {}

    std::string bytes;
    int unlocks = 0;
};

uint64_t token(const char* text)
{
    uint64_t value = 0;
    EXPECT_TRUE(string_to_token(&value, string(text)));
    return value;
}

// Builds the world the tests draw in: effect classes, a unit system, materials, model files and
// one render queue behind both effects. Units go through keep() so that TearDown discards them.
class model_objects : public render_world {
protected:
    void SetUp() override
    {
        // The base world comes up first, then the engine binding, then the registrations, which
        // need the engine's bank and the default unit system to exist.
        render_world::SetUp();
        engine_api_bind(os_library_open_program());
        for (auto reg : {&base_fx_u::register_class, &derived_fx_u::register_class, &other_fx_u::register_class})
            reg(*host_api::get_engine_ubank());
        ASSERT_TRUE(common_create_usystem());
        ASSERT_NE(unit_system_t::get_default(), nullptr);
        vek4pp_model_u::register_class(unit_system_t::get_default()->get_bank());
        test_hookup_u::register_class(unit_system_t::get_default()->get_bank());
        ASSERT_TRUE(models_register_classes());
        for (const char* name : {"derived", "other"}) {
            // Each file names the class by effect name plus "_fx", so "derived" is made as
            // "derived_fx" and "other" as "other_fx". The first of these names turns up again in
            // the packet binding message.
            write(std::string("/fx/") + name + ".rfx",
                  std::string("effect \"") + name + "\" { render { class: \"" + name +
                      "_fx\" technique_count: 1\n"
                      "technique { predicate { path: arb } pass_count: 1\n"
                      "pass { class: \"pass.plain\" state_setup: \"/fx/base.rs\" texture_setup: \"/fx/base.ts\" "
                      "vertex_setup: \"/fx/base.vp\" fragment_setup: \"/fx/base.fp\" }\n} } }\n");
        }
        // These choices drive the binding tests: both materials of look 0 use the derived effect,
        // and the dark one uses the unrelated effect.
        write("/model/fx/body.mat", "material : \"derived\" { }");
        write("/material/sample/white.mat", "material : \"derived\" { }");
        write("/model/fx/dark.mat", "material : \"other\" { }");
        write("/model/fx/fixture.pmg", model_fixture_pmg());
        write("/model/fx/fixture.pmd", model_fixture_pmd());
        // The copy has the same bytes under another path, so a test can tell which geometry an
        // object took. The lonely descriptor has no .pmg of its own name, which makes creation
        // from it fail.
        write("/model/fx/copy.pmg", model_fixture_pmg());
        write("/model/fx/lonely.pmd", model_fixture_pmd());
        write("/model/fx/crate.pmg", recipe_bytes(BONELESS_RECIPE, "crate.pmg"));
        write("/model/fx/crate.pmd", recipe_bytes(BONELESS_RECIPE, "crate.pmd"));
        // Both effects put their protos in this one queue, so queued() sees the whole drawing
        // order whatever the material.
        queue = gfx_queue_alloc();
        for (const char* name : {"derived", "other"}) {
            effect_u* effect = r_effect_get(string(name));
            ASSERT_NE(effect, nullptr) << name;
            effect->queue = queue;
        }
        test_hookup_u::rendered().clear();
        gfx_view_reset();
        gfx_camera_reset();
    }
    void TearDown() override
    {
        // The queue is emptied and freed before the units whose protos it may hold. The units then
        // go before their unit system, and the base world, which they were built on, goes last.
        gfx_queue_flush(queue);
        gfx_queue_free(queue);
        for (unit_base_t* unit : units) unit_base_t::discard(unit);
        units.clear();
        unit_system_t::clean_garbage();
        common_destroy_usystem();
        render_world::TearDown();
    }

    model_desc_u* desc(const char* path = FIXTURE)
    {
        model_desc_u* d = model_desc_obtain(string(path));
        EXPECT_NE(d, nullptr) << path;
        return d;
    }
    // Objects made by the tests are discarded at the end.
    template <class T>
    T* keep(T* unit)
    {
        // A null from a failed creation passes through without being stored. A test that discards
        // a unit itself must also take it out of the list, or TearDown would discard it a second
        // time.
        if (unit) units.push_back(unit);
        return unit;
    }
    model_object_u* object(unsigned look = 0, unsigned variant = 0, bool is_rigid = true)
    {
        return keep(desc()->create_object(look, variant, nullptr, is_rigid));
    }
    test_hookup_u* hookup_unit(const char* name)
    {
        auto* unit =
            static_cast<test_hookup_u*>(unit_system_t::get_default()->create_unit(test_hookup_u::unit_descriptor));
        EXPECT_TRUE(unit->set_name(string(name)));
        return keep(unit);
    }
    std::vector<r_proto_t*> queued() const { return std::vector<r_proto_t*>(queue->data, queue->data + queue->count); }
    static std::string item_name(const r_proto_t* proto)
    {
        return proto && proto->material ? proto->material->get_name() : "(none)";
    }

    r_queue_t* queue = nullptr;
    // In order of creation, which tests rely on when they erase the first or last entry after
    // discarding a unit by hand.
    std::vector<unit_base_t*> units;
};

TEST_F(model_objects, creation_by_index_and_by_name)
{
    // The whole table is built before the first check, so one log holds the messages of all the
    // creations and each check searches it for its own.
    capture_log_t log;
    struct case_t {
        const char* what;
        model_template_u* made;
        bool is_made;
        const char* message;
    };
    model_desc_u* d = desc();
    // Indexes run from 0 to 1 for looks and variants alike, so 2 is the first one refused. Lookup
    // by name fails with a message that quotes the name and the model path.
    const case_t cases[] = {
        {"object by index", keep(d->create_object(1, 1, nullptr, true)), true, nullptr},
        {"object by name", keep(d->create_object(string("dark"), string("nodoor"), nullptr, true)), true, nullptr},
        {"instance by name", keep(d->create_instance(string("default"), string("default"), true)), true, nullptr},
        {"template by index", keep(d->create_template(0, 1, true)), true, nullptr},
        {"plain template", keep(d->create_template()), true, nullptr},
        {"unknown look", keep(d->create_object(string("shiny"), string("default"), nullptr, true)), false,
         "[model] Unknown look name 'shiny' on model '/model/fx/fixture.pmd'"},
        {"unknown variant", keep(d->create_instance(string("default"), string("open"), true)), false,
         "[model] Unknown variant name 'open' on model '/model/fx/fixture.pmd'"},
        {"look out of range", keep(d->create_object(2, 0, nullptr, true)), false, nullptr},
        {"variant out of range", keep(d->create_template(0, 2, true)), false, nullptr},
        {"no geometry", keep(desc("/model/fx/lonely.pmd")->create_object(0, 0, nullptr, true)), false, nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.made != nullptr, c.is_made);
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message));
        }
    }
    EXPECT_EQ(cases[0].made->look, token("dark"));
    EXPECT_EQ(cases[1].made->variant, token("nodoor"));
    EXPECT_EQ(cases[0].made->get_descriptor(), &model_object_u::unit_descriptor);
    EXPECT_EQ(cases[2].made->get_descriptor(), &model_inst_u::unit_descriptor);
    EXPECT_EQ(cases[3].made->get_descriptor(), &model_template_u::unit_descriptor);
    EXPECT_EQ(cases[4].made->look, 0u) << "no look applied";

    const unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    EXPECT_EQ(bank.get_descriptor(string("model_object")), &model_object_u::unit_descriptor);
    EXPECT_EQ(bank.get_descriptor(string("model_template")), &model_template_u::unit_descriptor);
}

TEST_F(model_objects, materials_follow_the_descriptor_and_a_missing_one_is_null)
{
    model_object_u* bright = object(0);
    ASSERT_NE(bright, nullptr);
    ASSERT_EQ(bright->get_material_count(), 2u);
    EXPECT_EQ(item_name(bright->get_proto(0)), "/model/fx/body.mat") << "relative to the descriptor's folder";
    EXPECT_EQ(item_name(bright->get_proto(1)), "/material/sample/white.mat");
    EXPECT_EQ(bright->get_piece_material(1).get_item(), bright->get_proto(1)->material);
    // Piece 0 in look 1, asked of an object made with look 0: the answer comes from the look given
    // in the call, not from the one applied.
    EXPECT_STREQ(bright->get_piece_material_for_look(0, 1).get_item()->get_name(), "/model/fx/dark.mat");
    model_object_u* dark = object(1);
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(item_name(dark->get_proto(0)), "/model/fx/dark.mat");
    // The second material of look 1 cannot be had. The object is still made, with a null material
    // and a proto that has none, and packet binding has to pass over that proto.
    EXPECT_EQ(dark->get_material(1), nullptr);
    EXPECT_EQ(dark->get_proto(1)->material, nullptr);
    ASSERT_TRUE(dark->set_look(0, desc()->get_directory()));
    EXPECT_EQ(item_name(dark->get_proto(1)), "/material/sample/white.mat") << "set_look sets the protos' materials";
}

TEST_F(model_objects, rigid_objects_share_the_geometry_buffers_until_the_last_goes)
{
    model_object_u* first = object();
    model_object_u* second = object();
    ASSERT_TRUE(first && second);
    model_geom_u* geom = first->get_geom();
    // A rigid object counts as one use of each slot however many pieces it has: two objects with
    // two pieces each give 2, not 4.
    EXPECT_EQ(geom->get_buffer_uses(MODEL_VERTEX_BUFFER_SLOT), 2u);
    EXPECT_EQ(geom->get_buffer_uses(MODEL_INDEX_BUFFER_SLOT), 2u);
    // One packet is taken from piece 0 and the other from piece 1, then compared with the opposite
    // pieces of the second object. That covers sharing between pieces as well as between objects.
    r_buffer_t* vertices = first->get_vertex_packet(0)->buffer;
    r_buffer_t* indices = first->get_index_packet(1)->buffer;
    EXPECT_EQ(second->get_vertex_packet(1)->buffer, vertices);
    EXPECT_EQ(second->get_index_packet(0)->buffer, indices);

    // Sizes and fill callbacks: the file's blocks.
    const std::string file = model_fixture_pmg();
    const uint32_t vertex_at = model_fixture_get_u32(file, PMG_H_VERTICES);
    // The vertex block has two parts with separate byte counts, and the buffer spans both, so its
    // size is their sum.
    const uint32_t vertex_bytes =
        model_fixture_get_u32(file, PMG_H_VERTEX_BYTES_FIRST) + model_fixture_get_u32(file, PMG_H_VERTEX_BYTES_SECOND);
    const uint32_t index_at = model_fixture_get_u32(file, PMG_H_INDICES);
    const uint32_t index_bytes = model_fixture_get_u32(file, PMG_H_INDEX_BYTES);
    EXPECT_EQ(gfx_buffer_kind(vertices), 4);
    EXPECT_EQ(gfx_buffer_size(vertices), int(vertex_bytes));
    EXPECT_EQ(gfx_buffer_kind(indices), 8);
    EXPECT_EQ(gfx_buffer_size(indices), int(index_bytes));
    {
        // The capture drivers receive what the buffers' fill callbacks write when a refill is
        // asked for. The scope ends their life before the buffers are used again.
        capture_driver_t vertex_copy(vertices), index_copy(indices);
        vertices->standard_refill();
        indices->standard_refill();
        EXPECT_EQ(vertex_copy.bytes, file.substr(vertex_at, vertex_bytes));
        EXPECT_EQ(index_copy.bytes, file.substr(index_at, index_bytes));
        EXPECT_EQ(vertex_copy.unlocks + index_copy.unlocks, 2);
    }

    // Setting the model again gives the first buffers, packets and protos back first.
    ASSERT_TRUE(first->set_model(first->get_desc(), geom, true));
    // Still 2 and not 3: the object's earlier use is returned before the new one is taken. The
    // buffer stays the same since the second object holds it meanwhile.
    EXPECT_EQ(geom->get_buffer_uses(MODEL_VERTEX_BUFFER_SLOT), 2u);
    EXPECT_EQ(first->get_proto_count(), 2u);
    EXPECT_EQ(first->get_vertex_packet(0)->buffer, vertices);

    unit_base_t::discard(first);
    units.erase(units.begin());
    EXPECT_EQ(geom->get_buffer_uses(MODEL_VERTEX_BUFFER_SLOT), 1u);
    EXPECT_EQ(second->get_vertex_packet(0)->buffer, vertices) << "the second keeps them";
    unit_base_t::discard(second);
    units.clear();
    EXPECT_EQ(geom->get_buffer_uses(MODEL_VERTEX_BUFFER_SLOT), 0u);
    EXPECT_EQ(geom->get_buffer_uses(MODEL_INDEX_BUFFER_SLOT), 0u);
    EXPECT_EQ(geom->get_buffer(MODEL_VERTEX_BUFFER_SLOT), nullptr) << "freed with the last use";
    EXPECT_EQ(model_buffer_geometry(vertices, nullptr), nullptr);
}

TEST_F(model_objects, each_piece_layout_gives_the_files_offsets_from_the_block_start)
{
    model_object_u* rigid = object();
    ASSERT_NE(rigid, nullptr);
    const std::string file = model_fixture_pmg();
    const uint32_t vertex_at = model_fixture_get_u32(file, PMG_H_VERTICES);
    const uint32_t index_at = model_fixture_get_u32(file, PMG_H_INDICES);
    struct fibre_t {
        unsigned fibre;
        size_t field;
        const uint32_t* format;
    };
    // Fibres 8 and 9 both read stream B, so one offset in the file must turn up in two fibres.
    const fibre_t fibres[] = {{0, PMG_P_POSITIONS, &packet_float3}, {2, PMG_P_NORMALS, &packet_float3},
                              {3, PMG_P_STREAM_C, &packet_ubyte4},  {8, PMG_P_STREAM_B, &packet_float2},
                              {9, PMG_P_STREAM_B, &packet_float2},  {4, PMG_P_STREAM_D, &packet_ubyte4},
                              {11, PMG_P_TANGENTS, &packet_float4}};
    for (uint32_t piece = 0; piece < 2; ++piece) {
        SCOPED_TRACE(piece);
        const size_t entry = model_fixture_layout_t::pmg_pieces + piece * PMG_PIECE_SIZE;
        const r_packet_t* packet = rigid->get_vertex_packet(piece);
        for (const fibre_t& f : fibres) {
            SCOPED_TRACE(f.fibre);
            const uint32_t at = model_fixture_get_u32(file, entry + f.field);
            // The file marks a stream that a piece lacks with PMG_ABSENT. The packet must then
            // have no such fibre, as an offset worked out from the marker would be meaningless.
            if (at == PMG_ABSENT) {
                EXPECT_FALSE(packet->vertex_fibres->has_fibre(f.fibre));
                continue;
            }
            ASSERT_TRUE(packet->vertex_fibres->has_fibre(f.fibre));
            EXPECT_EQ(packet->vertex_fibres->fibres[f.fibre].format, f.format);
            uintptr_t scratch = 0;
            // A shared buffer starts at the vertex block, so the fibre holds the file offset less
            // the start of that block. For a stream 96 bytes into the block the answer is 96,
            // wherever the block lies in the file.
            EXPECT_EQ(*packet->vertex_fibres->fibres[f.fibre].fetch(&scratch, packet), at - vertex_at);
        }
        EXPECT_EQ(packet->vertex_fibres->count(packet), model_fixture_get_u32(file, entry + PMG_P_VERTEX_COUNT));
        const r_packet_t* indices = rigid->get_index_packet(piece);
        uintptr_t scratch = 0;
        EXPECT_EQ(*indices->index_fibres->fibres[0].fetch(&scratch, indices),
                  model_fixture_get_u32(file, entry + PMG_P_INDICES) - index_at);
        EXPECT_EQ(indices->index_fibres->count(indices), model_fixture_get_u32(file, entry + PMG_P_INDEX_COUNT));
    }
    // These two show that the loop met both outcomes for the tangents, absent and present, and
    // that a layout is made for each piece.
    EXPECT_FALSE(rigid->get_vertex_packet(0)->vertex_fibres->has_fibre(11)) << "piece 0 has no tangents";
    EXPECT_TRUE(rigid->get_vertex_packet(1)->vertex_fibres->has_fibre(11)) << "a later piece has its own";
}

TEST_F(model_objects, a_skinned_instance_owns_copies_and_identity_bones_and_a_boneless_one_is_rigid)
{
    model_object_u* skinned = object(0, 0, false);
    ASSERT_NE(skinned, nullptr);
    EXPECT_FALSE(skinned->is_rigid());
    model_geom_u* geom = skinned->get_geom();
    EXPECT_EQ(geom->get_buffer_uses(MODEL_VERTEX_BUFFER_SLOT), 0u) << "no shared buffers";
    for (uint32_t piece = 0; piece < 2; ++piece) {
        SCOPED_TRACE(piece);
        const model_piece_data_t& data = skinned->get_piece(piece);
        const uint32_t n = data.vertex_count;
        // A different address with equal bytes proves a copy. Positions and normals take 12 bytes
        // per vertex, three floats, and tangents 16, four floats.
        EXPECT_NE(data.positions, geom->get_piece_positions(piece));
        EXPECT_EQ(std::memcmp(data.positions, geom->get_piece_positions(piece), n * 12), 0);
        EXPECT_EQ(std::memcmp(data.normals, geom->get_piece_normals(piece), n * 12), 0);
        if (geom->has_piece_tangents(piece)) {
            EXPECT_NE(data.tangents, geom->get_piece_tangents(piece));
            EXPECT_EQ(std::memcmp(data.tangents, geom->get_piece_tangents(piece), n * 16), 0);
        }
        EXPECT_EQ(data.stream_b, geom->get_piece_texcoords(piece)) << "other streams are read in place";
        const r_packet_t* packet = skinned->get_vertex_packet(piece);
        uintptr_t scratch = 0;
        // Without a shared buffer the fibre gives the address itself instead of an offset, so for
        // this object it must match the copied positions.
        EXPECT_EQ(*packet->vertex_fibres->fibres[0].fetch(&scratch, packet),
                  reinterpret_cast<uintptr_t>(data.positions))
            << "absolute addresses";
    }
    mat4_t identity{};
    identity[0] = identity[5] = identity[10] = identity[15] = 1;
    ASSERT_EQ(skinned->get_bone_matrix_count(), 2u);
    EXPECT_EQ(skinned->get_skinning_matrix(0), identity);
    EXPECT_EQ(skinned->get_skinning_matrix(1), identity);

    // Asked for as not rigid, yet without bones there is nothing to skin: the object falls back to
    // the shared buffers and counts as a use.
    model_object_u* crate = keep(desc("/model/fx/crate.pmd")->create_object(0, 0, nullptr, false));
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(crate->is_rigid()) << "no bones";
    EXPECT_EQ(crate->get_geom()->get_buffer_uses(MODEL_VERTEX_BUFFER_SLOT), 1u);
}

TEST_F(model_objects, variants_hide_parts_with_their_pieces_and_hookups)
{
    test_hookup_u* wheel = hookup_unit("wheel_f_0");
    test_hookup_u* door = hookup_unit("door_l");
    model_object_u* obj = object(0, 1);
    ASSERT_NE(obj, nullptr);
    create_model_packet_array(obj);
    obj->create_hookups(nullptr);
    // Hook-ups are made for hidden parts too; hiding takes effect when rendering. The door's clone
    // exists here and is absent from the rendered list below.
    ASSERT_EQ(obj->get_hookup_count(), 2u);
    EXPECT_TRUE(obj->is_part_visible(0));
    EXPECT_FALSE(obj->is_part_visible(1)) << "\"visible\" 0 in \"nodoor\"";
    obj->queue_render();
    EXPECT_EQ(queued(), std::vector<r_proto_t*>{obj->get_proto(0)});
    ASSERT_EQ(test_hookup_u::rendered().size(), 1u);
    EXPECT_NE(test_hookup_u::rendered()[0], door);
    EXPECT_NE(test_hookup_u::rendered()[0], wheel) << "a clone, not the named unit";

    // Part 2 is hidden by hand before the variant changes. Variant 0 has a "visible" property for
    // part 1 and none for part 2, so it shows the door again and leaves part 2 as set.
    obj->set_part_visible(2, false);
    ASSERT_TRUE(obj->set_variant(0));
    EXPECT_TRUE(obj->is_part_visible(1));
    EXPECT_FALSE(obj->is_part_visible(2)) << "a part without the property keeps its flags";
    capture_log_t log;
    EXPECT_FALSE(obj->set_variant(2));
    EXPECT_TRUE(log.contains("[model] Variant 2 is outside the variants of model '/model/fx/fixture.pmd'."));
    EXPECT_EQ(obj->variant, token("default")) << "nothing changed";
}

TEST_F(model_objects, packets_bind_through_the_effect_class_chain)
{
    model_object_u* obj = object();
    ASSERT_NE(obj, nullptr);
    pp_array_t by_base, by_default, unrelated;
    {
        hookup_map_t map;
        // The effect has no entry under its own class, so the search moves up to its parent. The
        // parent's entry wins over the one under the null key, which serves as the fallback.
        map.insert(&base_fx_u::unit_descriptor, &by_base);
        map.insert(nullptr, &by_default);
        obj->bind_packets(map);
        EXPECT_EQ(obj->get_proto(0)->parameter_packets, &by_base) << "the parent class of derived_fx";
        EXPECT_EQ(obj->get_proto(1)->parameter_packets, &by_base);
    }
    {
        hookup_map_t map;
        map.insert(nullptr, &by_default);
        obj->bind_packets(map);
        EXPECT_EQ(obj->get_proto(0)->parameter_packets, &by_default) << "only the default";
    }
    {
        capture_log_t log;
        hookup_map_t map;
        // No class in the chain matches and there is no null key. The binding reports the class
        // and leaves the packets from the block before, here by_default.
        map.insert(&other_fx_u::unit_descriptor, &unrelated);
        obj->bind_packets(map);
        EXPECT_EQ(obj->get_proto(0)->parameter_packets, &by_default) << "kept";
        EXPECT_TRUE(log.contains(
            "[model] Client failed to provide the parameter packet array for use with effect class 'derived_fx'."));
    }
    // Look 1 gives proto 0 a material of the other effect and proto 1 none. The default reaches
    // the first, whatever its class; the second is skipped and stays null.
    model_object_u* dark = object(1);
    ASSERT_NE(dark, nullptr);
    hookup_map_t map;
    map.insert(nullptr, &by_default);
    obj->bind_packets(map);
    dark->bind_packets(map);
    EXPECT_EQ(dark->get_proto(0)->parameter_packets, &by_default);
    EXPECT_EQ(dark->get_proto(1)->parameter_packets, nullptr) << "no material: skipped";
    // Objects made with a packet map are bound by it.
    model_object_u* made = keep(desc()->create_object(0, 0, &map, true));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_proto(1)->parameter_packets, &by_default);
}

TEST_F(model_objects, queue_render_places_the_model_packet_and_queues_pieces_in_order)
{
    model_object_u* obj = object();
    ASSERT_NE(obj, nullptr);
    // Makes an array with a model packet belonging to this object and points the object's protos
    // at it. queue_render writes the placement into that packet, so this has to come first.
    create_model_packet_array(obj);
    ASSERT_NE(obj->get_packets(), nullptr);
    ASSERT_NE(obj->get_model_packet(), nullptr);
    EXPECT_EQ((*obj->get_packets())[PP_SLOT_MODEL], obj->get_model_packet()) << "a model packet of its own in slot 1";
    EXPECT_EQ(obj->get_proto(0)->parameter_packets, obj->get_packets());
    EXPECT_EQ(obj->get_proto(1)->parameter_packets, obj->get_packets());
    const placement_t at(vec3_t(3, 4, 5), quat_t(0.7071068f, 0, 0.7071068f, 0));
    obj->get_node().set_relative(at);
    obj->queue_render();
    mat4_t expected;
    at.compute_matrix(&expected);
    EXPECT_EQ(obj->get_model_packet()->matrix, expected);
    EXPECT_EQ(queued(), (std::vector<r_proto_t*>{obj->get_proto(0), obj->get_proto(1)}));

    // Visibility against an orthographic box around z = -2.
    viewport_t view;
    // The view reaches 10 to each side and from 1 to 30 in depth. A model at z -10 falls inside
    // it, and the same model at x 100 is far beyond the side.
    view.rect = rect_t{0, 800, 600, 0};
    view.orthographic = true;
    view.ortho_rect = rect_t{-10, 10, 10, -10};
    view.near_distance = 1;
    view.far_distance = 30;
    gfx_view_push(&view);
    obj->get_node().set_relative(placement_t(vec3_t(0, 0, -10), quat_t()));
    EXPECT_TRUE(obj->is_visible());
    obj->get_node().set_relative(placement_t(vec3_t(100, 0, -10), quat_t()));
    EXPECT_FALSE(obj->is_visible());
    gfx_view_pop();
}

TEST_F(model_objects, hookups_hang_clones_of_live_named_units_at_their_locators)
{
    test_hookup_u* wheel = hookup_unit("wheel_f_0");
    test_hookup_u* door = hookup_unit("door_l");
    // The unit is dead from here on, and create_hookups must pass over it although its name
    // matches a locator.
    door->destroy();
    model_object_u* obj = object();
    ASSERT_NE(obj, nullptr);
    int lamps = 0;
    hookup_map_t states;
    states.insert(&test_hookup_u::unit_descriptor, &lamps);
    obj->create_hookups(&states);
    ASSERT_EQ(obj->get_hookup_count(), 1u) << "\"hook\" has no name, \"door_l\" is dead";
    auto* hung = static_cast<test_hookup_u*>(obj->get_hookup(0));
    EXPECT_NE(hung, wheel);
    EXPECT_EQ(hung->parent, obj);
    EXPECT_EQ(hung->state, &lamps);
    EXPECT_EQ(hung->placement.position, vec3_t(-0.8f, 0.4f, -1.5f));
    EXPECT_EQ(obj->get_hookup_part(0), 0u);
    obj->update();
    EXPECT_EQ(hung->updates, 1);
    obj->set_hookup_states(nullptr);
    EXPECT_EQ(hung->state, nullptr);

    hookup_unit("door_l");
    // Now a live door exists. A second call ends with 2 hook-ups and not 3, so the wheel's is not
    // doubled. Its pointer is fetched again below because the earlier one may no longer be valid.
    obj->create_hookups(&states);
    ASSERT_EQ(obj->get_hookup_count(), 2u);
    EXPECT_EQ(obj->get_hookup_part(1), 1u) << "locator 2 lies in part \"door\"";
    hung = static_cast<test_hookup_u*>(obj->get_hookup(0));
    // The filter lets through hook-ups whose class is, or derives from, the one given; null lets
    // all through. test_hookup_u derives from model_hookup_u and not from model_object_u.
    obj->queue_render_hookups(&model_object_u::unit_descriptor);
    EXPECT_TRUE(test_hookup_u::rendered().empty()) << "a class filter they do not derive from";
    obj->queue_render_hookups(&model_hookup_u::unit_descriptor);
    EXPECT_EQ(test_hookup_u::rendered().size(), 2u);
    test_hookup_u::rendered().clear();
    obj->set_part_visible(1, false);
    obj->queue_render_hookups(nullptr);
    EXPECT_EQ(test_hookup_u::rendered(), std::vector<const test_hookup_u*>{hung});
}

TEST_F(model_objects, part_visibility_saves_and_loads_through_the_part_lists)
{
    model_object_u* obj = object();
    ASSERT_NE(obj, nullptr);
    obj->set_part_visible(1, false);
    // The hook sorts the parts into two lists of name tokens by their visibility flag. Three parts
    // give 2 + 1 entries; parts that share a name give repeated tokens.
    ASSERT_TRUE(obj->_call_pre_save());
    EXPECT_EQ(obj->visible_parts.count, 2u);
    ASSERT_EQ(obj->invisible_parts.count, 1u);
    EXPECT_EQ(obj->visible_parts[0], token("body"));
    EXPECT_EQ(obj->visible_parts[1], token("body")) << "part 2 has part 0's name";
    EXPECT_EQ(obj->invisible_parts[0], token("door"));

    // Through a unit file and back.
    memory_file_t file;
    {
        unit_save_t writer(file, UNIT_TRAVERSE_OWNED);
        writer.add(obj);
        ASSERT_TRUE(writer.save(UNIT_PAYLOAD_TEXT));
    }
    const std::string text(file.bytes.begin(), file.bytes.end());
    EXPECT_NE(text.find("invisible_parts"), std::string::npos) << text;
    file.position = 0;
    unit_load_t reader(file, *unit_system_t::get_default());
    // The pointer owns the tree read from the file, so these units are not passed to keep(). The
    // reset() below drops them before the second half.
    owner_ptr_t<unit_base_t> read(reader.load_tree_generic());
    ASSERT_TRUE(read) << text;
    auto* back = static_cast<model_object_u*>(read.get());
    EXPECT_TRUE(back->is_part_visible(0));
    EXPECT_FALSE(back->is_part_visible(1));
    EXPECT_TRUE(back->is_part_visible(2));
    EXPECT_EQ(back->get_proto_count(), 2u);
    EXPECT_EQ(back->get_geom(), obj->get_geom());
    EXPECT_EQ(back->visible_parts.count + back->invisible_parts.count, 0u);
    read.reset();

    // A unit as a unit file leaves it: its attributes, then the post-load hook.
    capture_log_t log;
    // Made bare, without the descriptor's create functions, so that the post-load hook has to
    // build the object from the attributes set below.
    auto* loaded =
        keep(static_cast<model_object_u*>(unit_system_t::get_default()->create_unit(model_object_u::unit_descriptor)));
    loaded->model_desc.set(desc());
    loaded->model_geom.set(model_geom_obtain(string("/model/fx/copy.pmg")));
    loaded->look = token("glossy");
    loaded->variant = token("nodoor");
    loaded->rigid = true;
    // Variant "nodoor" hides the door, while this list shows it. The lists are applied over the
    // variant, so the door ends up visible.
    loaded->visible_parts.append(token("door"));
    loaded->invisible_parts.append(token("body"));
    // A name that no part has is reported and skipped; the entry before it still counts.
    loaded->invisible_parts.append(token("roof"));
    ASSERT_TRUE(loaded->_call_post_load());
    EXPECT_TRUE(log.contains("[model] Unknown look name 'glossy' on model '/model/fx/fixture.pmd'"));
    EXPECT_TRUE(log.contains("[model] Unknown part name: roof in model /model/fx/fixture.pmd."));
    EXPECT_STREQ(loaded->get_geom()->item->get_name(), "/model/fx/copy.pmg") << "its own geometry";
    EXPECT_EQ(loaded->look, token("default")) << "look 0";
    EXPECT_EQ(item_name(loaded->get_proto(0)), "/model/fx/body.mat");
    EXPECT_TRUE(loaded->is_part_visible(1)) << "shown by the list over the variant";
    EXPECT_FALSE(loaded->is_part_visible(0));
    EXPECT_EQ(loaded->visible_parts.count + loaded->invisible_parts.count, 0u);
    EXPECT_EQ(loaded->get_geom()->get_buffer_uses(MODEL_VERTEX_BUFFER_SLOT), 1u);
}

TEST_F(model_objects, clones_by_how_the_source_is_set_up)
{
    pp_array_t elsewhere;
    // The source may have both an array and a model packet, neither of the two, or just the array.
    // The first two can be cloned with their bindings; the third is reported and the clone gets no
    // packets.
    enum setup_t { ARRAY_AND_MODEL_PACKET, NEITHER, ARRAY_ONLY };
    hookup_unit("wheel_f_0");
    for (setup_t setup : {ARRAY_AND_MODEL_PACKET, NEITHER, ARRAY_ONLY}) {
        SCOPED_TRACE(setup);
        model_object_u* source = object();
        ASSERT_NE(source, nullptr);
        source->create_hookups(nullptr);
        source->set_part_visible(1, false);
        if (setup == ARRAY_AND_MODEL_PACKET) create_model_packet_array(source);
        if (setup == ARRAY_ONLY) source->set_parameter_packets(new pp_array_t(), {});
        if (setup == NEITHER) source->get_proto(0)->parameter_packets = &elsewhere;
        // Comes after create_model_packet_array, which points the protos at the new array and
        // would overwrite this.
        if (setup == ARRAY_AND_MODEL_PACKET) source->get_proto(1)->parameter_packets = &elsewhere;
        capture_log_t log;
        auto* copy = keep(static_cast<model_object_u*>(source->clone()));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->get_hookup_count(), 0u) << "hook-ups are not cloned";
        EXPECT_FALSE(copy->is_part_visible(1)) << "part flags copied";
        EXPECT_NE(copy->get_proto(0), source->get_proto(0));
        EXPECT_EQ(copy->get_proto(0)->material, source->get_proto(0)->material);
        // A proto bound to the source's own array is bound to the clone's, while a proto bound
        // elsewhere keeps its pointer. Other slots of the array, such as fog, are carried over.
        switch (setup) {
        case ARRAY_AND_MODEL_PACKET:
            ASSERT_NE(copy->get_packets(), nullptr);
            EXPECT_NE(copy->get_packets(), source->get_packets());
            ASSERT_NE(copy->get_model_packet(), nullptr);
            EXPECT_NE(copy->get_model_packet(), source->get_model_packet());
            EXPECT_EQ((*copy->get_packets())[PP_SLOT_MODEL], copy->get_model_packet());
            EXPECT_EQ((*copy->get_packets())[PP_SLOT_FOG], (*source->get_packets())[PP_SLOT_FOG]);
            EXPECT_EQ(copy->get_proto(0)->parameter_packets, copy->get_packets()) << "rebound";
            EXPECT_EQ(copy->get_proto(1)->parameter_packets, &elsewhere) << "kept";
            break;
        case NEITHER:
            EXPECT_EQ(copy->get_proto(0)->parameter_packets, &elsewhere);
            EXPECT_EQ(copy->get_proto(1)->parameter_packets, source->get_proto(1)->parameter_packets);
            break;
        case ARRAY_ONLY:
            EXPECT_TRUE(log.contains("Do not know how to clone partially set up model_object_u."));
            EXPECT_EQ(copy->get_proto(0)->parameter_packets, nullptr);
            EXPECT_EQ(copy->get_packets(), nullptr);
            break;
        }
    }
}

TEST_F(model_objects, destroying_gives_back_every_reference_lock_and_fix)
{
    model_desc_u* d = desc();
    model_geom_u* geom = model_geom_obtain(string("/model/fx/fixture.pmg"));
    c_item_t* material = obtain_loaded_resource("/model/fx/body.mat", nullptr, 0);
    ASSERT_TRUE(d && geom && material);
    // Done before the counts are taken, or the reference kept by the descriptor would show up as a
    // difference at the end.
    d->set_geometry(geom);  // the descriptor keeps its geometry
    struct counts_t {
        unsigned refs, locks, fixes;
        bool operator==(const counts_t&) const = default;
    };
    const auto counts = [](const c_item_t* item) {
        return counts_t{item->ref_count, item->lock_count, item->fix_count};
    };
    const counts_t desc_before = counts(d->item), geom_before = counts(geom->item), material_before = counts(material);
    hookup_unit("wheel_f_0");
    model_object_u* obj = keep(d->create_object(0, 0, nullptr, true));
    ASSERT_NE(obj, nullptr);
    create_model_packet_array(obj);
    obj->create_hookups(nullptr);
    obj->queue_render();
    gfx_queue_flush(queue);
    EXPECT_GT(geom->item->fix_count, geom_before.fixes) << "fixed while the object lives";
    EXPECT_GT(d->item->fix_count, desc_before.fixes);
    // Extra references keep the model packet, the proto and the index packet in memory past the
    // discard, so their remaining counts can be read afterwards.
    unit_base_t* model_packet = obj->get_model_packet();
    model_packet->add_ref();
    r_proto_t* proto = obj->get_proto(1);
    r_packet_t* packet = obj->get_index_packet(1);
    proto->add_ref();
    packet->add_ref();
    unit_base_t::discard(obj);
    units.erase(units.end() - 1);
    // Discarded units are cleaned up here; counts compared before this could still include their
    // references.
    unit_system_t::clean_garbage();
    EXPECT_EQ(counts(d->item), desc_before);
    EXPECT_EQ(counts(geom->item), geom_before);
    EXPECT_EQ(counts(material), material_before);
    EXPECT_EQ(geom->get_buffer_uses(MODEL_VERTEX_BUFFER_SLOT), 0u);
    EXPECT_FALSE(model_packet->is_alive());
    EXPECT_EQ(model_packet->get_ref_count(), 1u) << "only the test's reference is left";
    model_packet->release_ref();
    EXPECT_EQ(proto->ref_count, 1u) << "only the test's";
    EXPECT_EQ(packet->ref_count, 2u) << "the test's and the proto's";
    // Releasing the last reference frees the proto, which gives up its own reference to the
    // packet: 2 becomes 1.
    proto->release();
    EXPECT_EQ(packet->ref_count, 1u);
    packet->release();
}

TEST_F(model_objects, a_full_compaction_leaves_a_live_objects_geometry_in_place)
{
    // Loaded ahead of the geometry and held by a reference, the filler takes up 64 KB. Releasing
    // it later leaves free space that a compaction could move other blocks into, so a geometry
    // that was not fixed would have reason to move.
    write("/model/fx/filler.dat", std::string(64 * 1024, 'x'));
    c_item_t* filler = obtain_loaded_resource("/model/fx/filler.dat", nullptr, 0);
    ASSERT_NE(filler, nullptr);
    filler->add_ref();
    model_object_u* obj = object();
    ASSERT_NE(obj, nullptr);
    c_item_t* item = obj->get_geom()->item;
    const void* before = item->data;
    filler->release();
    manager().mem_free_unreferenced(-1, nullptr);
    manager().compact(SIZE_MAX);
    EXPECT_EQ(item->data, before);
    const r_packet_t* packet = obj->get_vertex_packet(0);
    uintptr_t scratch = 0;
    const uintptr_t offset = *packet->vertex_fibres->fibres[0].fetch(&scratch, packet);
    const std::string file = model_fixture_pmg();
    const uint32_t vertex_at = model_fixture_get_u32(file, PMG_H_VERTICES);
    // Checks 36 bytes, the first three positions of 12 bytes each, through the address the object
    // draws from.
    EXPECT_EQ(std::memcmp(obj->get_vertex_base() + offset, file.data() + vertex_at + offset, 36), 0);
    EXPECT_EQ(obj->get_vertex_base(), static_cast<const uint8_t*>(item->data) + vertex_at);
}

TEST_F(model_objects, a_duplicate_draws_the_sources_visible_parts_at_its_own_placement)
{
    // Variant 1 hides part 1 in the source. The duplicate is given no visibility of its own here,
    // so what it queues shows that it follows the source.
    model_object_u* source = object(0, 1);
    ASSERT_NE(source, nullptr);
    auto* copy = keep(
        static_cast<model_duplicate_u*>(unit_system_t::get_default()->create_unit(model_duplicate_u::unit_descriptor)));
    ASSERT_TRUE(copy->set_source(source));
    ASSERT_EQ(copy->get_proto_count(), 2u);
    EXPECT_EQ(copy->get_proto(0)->material, source->get_proto(0)->material);
    // set_source has built protos that use the source's materials together with an array and model
    // packet of the duplicate's own, which is what lets the two stand at different places.
    EXPECT_EQ(copy->get_proto(0)->parameter_packets, copy->get_packets());
    ASSERT_NE(copy->get_model_packet(), nullptr);
    const placement_t at(vec3_t(7, 0, 0), quat_t());
    copy->get_node().set_relative(at);
    copy->queue_render();
    EXPECT_EQ(queued(), std::vector<r_proto_t*>{copy->get_proto(0)}) << "part 1 is hidden in the source";
    mat4_t expected;
    at.compute_matrix(&expected);
    EXPECT_EQ(copy->get_model_packet()->matrix, expected);
    capture_log_t log;
    copy->update();
    EXPECT_TRUE(log.contains("[model_duplicate] FIXME: model_duplicate_u support for hookups is not done yet."));
}

}  // namespace
}  // namespace zelvo
