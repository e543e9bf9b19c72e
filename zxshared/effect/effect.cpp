/*
 * Keeps an effect's description and builds its passes from it. set_description comes first;
 * init_passes then picks the technique for a render path and takes each pass through creation,
 * load_states and init, in that order, because init may need the programs that load_states
 * fetched. The effect owns its passes, and a pass made by create_pass_unit holds a counted link
 * back to it.
 */
#include "zxshared/effect/effect.h"

#include "zxcore/log/message.h"
#include "zxshared/effect/rfx_unit.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

ZX_UNIT_DEFINE_ABSTRACT_OWN_CLONE_AND_DESTROY(effect_u);

unit_base_t* effect_u::clone() const
{
    v_abort_fail("Can not clone instance of abstract class effect_u.", __FILE__, __LINE__, __func__);
    return nullptr;
}

effect_u::~effect_u()
{
    // Does nothing after destroy, which has already set the item to null.
    set_description(nullptr);
}

effect_pass_u* effect_u::create_pass_unit(const unit_descriptor_t& d) const
{
    if (!unit_system_t::inherits_from(&d, &effect_pass_u::unit_descriptor)) {
        error("[r_effect] The class '%s' is no pass class.", d.get_name());
        return nullptr;
    }
    unit_base_t* unit = unit_system_t::create_unit(host_api::get_engine_usystem(), d);
    if (!unit) return nullptr;
    effect_pass_u* pass = static_cast<effect_pass_u*>(unit);
    // The pass keeps a counted, writable link to its effect, so the const of this method has to be
    // cast away.
    pass->set_effect(const_cast<effect_u*>(this));
    return pass;
}

const rfx_technique_t* effect_u::get_acceptable_technique(const rfx_t* d, const r_context_t*, gfx_path_t path) const
{
    if (!d) return nullptr;
    for (const rfx_technique_t& technique : d->techniques) {
        if (technique.path == uint32_t(path)) return &technique;
    }
    return nullptr;
}

bool effect_u::init_passes(r_context_t* context, gfx_path_t path)
{
    clear_passes();
    const rfx_t* d = description ? &description->description : nullptr;
    const rfx_technique_t* technique = get_acceptable_technique(d, context, path);
    if (!technique) return false;
    // Reached once a technique is found; without one the passes are already gone but the old flags
    // remain.
    flags = d->flags;
    for (unsigned i = 0; i < technique->passes.count; ++i) {
        const rfx_pass_t& pass_description = technique->passes.data[i];
        effect_pass_u* made = create_pass(pass_description.class_name);
        if (!made || !made->is_alive()) {
            error("[r_effect] failed to create pass unit!");
            unit_base_t::discard(made);
            return false;
        }
        // From here each early return destroys the pass through its owner.
        owner_ptr_t<effect_pass_u> pass(made);
        if (!pass->load_states(pass_description)) {
            error("[r_effect] init from rfx failed for: %s, pass: %u", pass_description.class_name.c_str(), i);
            return false;
        }
        if (!pass->init(context)) {
            error("[r_effect] init failed for: %s, pass: %u", pass_description.class_name.c_str(), i);
            return false;
        }
        // When the list cannot grow the pass goes with its owner here.
        passes.append(std::move(pass));
    }
    return true;
}

void effect_u::clear_passes()
{
    passes.clear();
}

void effect_u::set_description(rfx_u* d)
{
    c_item_t* item = d ? d->item : nullptr;
    // The new reference is taken before the old one goes, so setting the same description again
    // cannot drop its last reference.
    if (item) item->add_ref();
    c_item_t* old = description_item_;
    description = d;
    description_item_ = item;
    if (old) old->release();
}

void effect_u::destroy()
{
    // The passes go first, while the effect they link to is still whole.
    clear_passes();
    set_description(nullptr);
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

}  // namespace zelvo
