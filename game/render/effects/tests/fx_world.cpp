/*
 * Builds the surroundings in which a test can load an effect and draw with it, and takes them down
 * again. SetUp goes from the base world through the unit system, the class registrations and the
 * global packets to the queues, and ends with the addresses and the sampler file that loaded
 * effects depend on. In a test, load_effect and pass_of give the pass, while material and proto
 * give the thing to draw. Materials and protos are kept in the fixture's lists until TearDown,
 * which gives them up before the shared parts beneath them.
 */
#include "game/render/effects/tests/fx_world.h"

#include "game/engine_api.h"
#include "game/render/effects/vek4_effects.h"
#include "game/render/packets/global_packets.h"
#include "game/render/shaderlib/shaderlib.h"
#include "platform/os/os_library.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/effect/tests/effect_context.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {

namespace {

// Indexed by the path's numeric value, so each name must stay at its place: "arb2" is entry 5 and
// "r2xx" entry 14. A path value above 14 would read past the end.
const char* const PATH_NAMES[] = {"", "arb", "", "arb1", "", "arb2", "nv1x", "", "", "", "", "", "", "", "r2xx"};

// Remembers from SetUp to TearDown whether the unit system was made here, so that one which
// already existed is not destroyed.
bool is_own_usystem = false;

}  // namespace

// A name's position is the address the fake context answers, so "v.position" is 0 and "v.normal"
// is 1. Inserting a name shifts the addresses after it, which name_at follows because it reads the
// same list.
const std::vector<std::string>& fx_world::program_names()
{
    static const std::vector<std::string> names = {
        "v.position", "v.normal", "v.color", "v.tex_coord_0", "v.tex_coord_1", "v.tex_coord_2",
        "transform.p_matrix", "transform.mvp_matrix", "transform.mv_matrix",
        "sun.es_direction", "sun.ambient", "sun.diffuse", "sun.specular",
        "truck.es_position", "truck.es_direction", "truck.spot_exponent", "truck.attenuation",
        "truck.ambient", "truck.diffuse", "truck.specular", "fog_color",
        "texgen_0.gen_x", "texgen_0.gen_y", "texgen_1.gen_x", "texgen_1.gen_y", "texgen_2.gen_x", "texgen_2.gen_y",
        "texgen_1.env_matrix", "texgen_2.env_matrix", "environment", "paint_color", "blend",
        "water.ws_eye_position", "water.water_fog_distances", "water.water_color", "water.horizon_color",
        "texture_base", "texture_over", "texture_mask", "texture_spec", "texture_reflection", "texture_normal",
        "normcube",
        // The generic effects' names.
        "position", "color", "texcoord", "p_matrix", "mv_matrix", "texture", "texgen_0.gen_matrix",
    };
    return names;
}

std::string fx_world::name_at(uint32_t address)
{
    return address < program_names().size() ? program_names()[address] : "?";
}

void fx_world::SetUp()
{
    render_world::SetUp();
    engine_api_bind(os_library_open_program());
    is_own_usystem = !unit_system_t::get_default();
    if (is_own_usystem) {
        ASSERT_TRUE(common_create_usystem());
    }
    ASSERT_TRUE(vek4_effects_register());
    ASSERT_TRUE(create_global_packets());
    // Made after the global packets, because the array takes them as its defaults.
    packets = std::make_unique<pp_array_t>();
    ASSERT_TRUE(shaderlib_alloc_queues());
    for (unsigned i = 0; i < program_names().size(); ++i) test::gfx_context().set_address(program_names()[i], int(i));
    // Ties each sampler name to the material's first texture. load_effect names this file as the
    // texture setup of its passes, so it must exist before the first load.
    std::string samplers;
    for (const char* name : {"texture_base", "texture_over", "texture_mask", "texture_spec", "texture_reflection",
                             "texture_normal", "texture"})
        samplers += std::string(name) + " : material.texture[0]\n";
    write("/fx/world.ts", samplers);
}

// Protos go before the materials they draw, and the queues are flushed before they are freed. The
// packet array is dropped before the global packets it refers to are destroyed, and garbage is
// cleaned while the unit system still exists.
void fx_world::TearDown()
{
    for (r_proto_t* p : protos) p->release();
    protos.clear();
    materials.clear();
    for (unsigned i = 0; i < shaderlib_queue_count(); ++i) {
        if (r_queue_t* queue = shaderlib_get_queue(i)) gfx_queue_flush(queue);
    }
    shaderlib_free_queues();
    packets.reset();
    r_effect_shutdown();
    destroy_global_packets();
    render_world::TearDown();
    unit_system_t::clean_garbage();
    if (is_own_usystem) common_destroy_usystem();
}

effect_u* fx_world::load_effect(const std::string& effect_class, uint32_t flags, gfx_path_t path,
                                const std::vector<std::string>& pass_names)
{
    r_effect_init(test::test_context(), path);
    // A new name for each load, "e1", "e2" and so on, so that the registry cannot answer with an
    // effect loaded earlier under other flags or another path.
    const std::string name = "e" + std::to_string(++effect_count);
    std::string text = "effect \"" + name + "\" { render { class: \"" + effect_class + "\" flags: " +
                       std::to_string(flags) + " technique_count: 1\n technique { predicate { path: " +
                       PATH_NAMES[path] + " } pass_count: " + std::to_string(pass_names.size()) + "\n";
    for (const std::string& pass : pass_names) {
        text += "pass { class: \"" + pass +
                "\" state_setup: \"/fx/base.rs\" texture_setup: \"/fx/world.ts\" vertex_setup: \"/fx/base.vp\" "
                "fragment_setup: \"/fx/base.fp\" }\n";
    }
    text += "} } }\n";
    write("/fx/" + name + ".rfx", text);
    r_effect_register_directory("/none");  // lists the folders again on the next request
    return r_effect_get(name.c_str());
}

// Gives null for a null effect or an index past the last pass. The cast is not checked at run
// time, so the effect must be one of this family.
vek4_effect_pass_u* fx_world::pass_of(effect_u* effect, unsigned index)
{
    if (!effect || index >= effect->passes.get_count()) return nullptr;
    return static_cast<vek4_effect_pass_u*>(effect->passes[index].get());
}

// The file's number is the count of materials so far, so the first is "/m/0.mat" and no path
// repeats within a test. The list keeps the material held, and the pointer returned counts on
// that.
c_item_t* fx_world::material(const std::string& body)
{
    const std::string path = "/m/" + std::to_string(materials.size()) + ".mat";
    write(path, "material : \"none\" {\n" + body + "\n}\n");
    materials.push_back(get_material(path.c_str()));
    return materials.back().get_item();
}

r_proto_t* fx_world::proto(c_item_t* material_item, array_t<unit_base_t*>* parameter_packets)
{
    r_proto_t* p = host_api::gfx_alloc_proto();
    p->set_material(material_item);
    // The proto stores the bare pointer, so an array given by a test must live as long as the
    // proto is drawn with.
    p->parameter_packets = parameter_packets ? parameter_packets : packets.get();
    protos.push_back(p);
    return p;
}

fake_context_t& fx_world::fake()
{
    return *static_cast<fake_context_t*>(test::test_context());
}

}  // namespace zelvo
