/*
 * Puts a parameter packet, an effect and its pass into the engine's unit bank for a test run and
 * takes them out again. Registration notes each descriptor the bank accepted in a shared list;
 * unregistration first releases what depends on the classes, then empties that list. The two calls
 * therefore belong in pairs, with the drawing between them.
 */
#include "game/ui/testing/ui_test_effect.h"

#include <vector>

#include "host/mm_api.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_declare.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/material_unit.h"

namespace zelvo {
namespace ui_testing {

// The UI's parameter packet: the projection of the UI's view.
class ui_packet_u : public unit_base_t {
    ZX_UNIT(ui_packet_u, unit_base_t);

public:
    mat4_t projection;
};

ZX_UNIT_DEFINE(ui_packet_u, ZX_UNIT_ATTR(projection, MAT4));

class ui_test_unlit_pass_u : public effect_pass_u {
    ZX_UNIT(ui_test_unlit_pass_u, effect_pass_u);

public:
    // The chain stops at the first binding that fails, and init then returns false.
    bool init(r_context_t* context) override
    {
        // The fibres of UI geometry: positions 0, colours 3, texture coordinates 8.
        return vertex_attribute(context, string("position"), 0) && vertex_attribute(context, string("colour"), 3) &&
               vertex_attribute(context, string("uv"), 8) && texture_sampler(context, string("tex"));
    }
};

ZX_UNIT_DEFINE(ui_test_unlit_pass_u);

class ui_test_unlit_effect_u : public effect_u {
    ZX_UNIT(ui_test_unlit_effect_u, effect_u);

public:
    effect_pass_u* create_pass(const string& pass_class) override
    {
        if (pass_class != string("ui_test_unlit_pass")) return nullptr;
        return create_pass_unit(ui_test_unlit_pass_u::unit_descriptor);
    }
};

ZX_UNIT_DEFINE(ui_test_unlit_effect_u);

namespace {

// Holds only descriptors the bank took from here, so a class it already knew stays registered
// after the tests.
std::vector<const unit_descriptor_t*> registered;

void register_unless_known(unit_bank_t* bank, const unit_descriptor_t& d)
{
    if (bank->get_descriptor(*d.name)) return;
    if (bank->register_class(d)) registered.push_back(&d);
}

}  // namespace

}  // namespace ui_testing

void ui_test_effect_register()
{
    unit_bank_t* bank = get_engine_ubank();
    // Without a bank the effect folder is not registered either.
    if (!bank) return;
    ui_testing::register_unless_known(bank, ui_testing::ui_packet_u::unit_descriptor);
    ui_testing::register_unless_known(bank, ui_testing::ui_test_unlit_effect_u::unit_descriptor);
    ui_testing::register_unless_known(bank, ui_testing::ui_test_unlit_pass_u::unit_descriptor);
    r_effect_register_directory(string("/ui_testing/effect"));
}

void ui_test_effect_unregister()
{
    // Materials hold their effects, whose classes go now.
    host_api::_mm_mem_free_all(-1, &material_u::unit_descriptor);
    r_effect_shutdown();
    r_effect_registry_stop();
    r_effect_registry_start();
    unit_bank_t* bank = get_engine_ubank();
    // Runs backwards: pass, effect, packet when all three were added here. Without a bank the loop
    // is skipped, yet the list is still cleared.
    for (auto it = ui_testing::registered.rbegin(); bank && it != ui_testing::registered.rend(); ++it)
        bank->unregister_class(**it);
    ui_testing::registered.clear();
}

}  // namespace zelvo
