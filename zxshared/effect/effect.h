// Effects.
//
// An effect says how a proto is drawn. It is a unit created from an effect description
// (rfx_unit.h), whose file names the effect's class and lists a technique of passes per
// render path. When the effect is initialised for a context (init_passes) the technique
// of the current render path is chosen and one pass unit (effect_pass.h) is made for each
// of its passes, which loads its states and makes its bindings. Drawing a proto with an
// effect runs, for each pass, its state setters and parametrize operations (the game's
// shader library decides the order).
//
// effect_u is abstract: the game derives its effects from it, and a derived effect decides
// which pass class to make for the class name a pass of the description gives
// (create_pass, normally through create_pass_unit). The effect registry
// (effect_registry.h) creates effects by name and keeps them in step with the context.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxshared/effect/effect_pass.h"
#include "zxshared/render/gfx_path.h"

namespace zelvo {

class c_item_t;
class r_context_t;
class r_queue_t;
class rfx_u;
struct rfx_t;
struct rfx_technique_t;

// Class name "effect", no attributes; abstract (no create function; clone refused with
// "Can not clone instance of abstract class effect_u."). Created by the effect registry in
// the engine's unit system from the class its description names; owned by the registry.
// Its destroy destroys the passes and lets the description go before destroying as every
// unit.
class effect_u : public unit_t {
    ZX_UNIT(effect_u, unit_t);

    ~effect_u() override;

    // A new pass for the pass class a description names, or null; made by the derived effect.
    virtual effect_pass_u* create_pass(const string& pass_class) = 0;

    // A new unit of class d (which must derive from effect_pass_u) in the engine's unit
    // system, holding this effect; null when it cannot be made. Its reference count is as
    // creation left it.
    effect_pass_u* create_pass_unit(const unit_descriptor_t& d) const;
    // The first technique of d, in file order, for path; null when none. The context is
    // not consulted.
    const rfx_technique_t* get_acceptable_technique(const rfx_t* d, const r_context_t* context, gfx_path_t path) const;
    // Makes the passes of the technique for path anew (the passes held before are
    // destroyed first): for each pass of the description in order, the pass unit, its
    // states and its init for the context. False without a word when the description has
    // no technique for path; false with an error naming the pass class and its number when a
    // pass cannot be made ("[r_effect] failed to create pass unit!"), its states cannot be
    // loaded ("[r_effect] init from rfx failed for: %s, pass: %u") or its init fails
    // ("[r_effect] init failed for: %s, pass: %u"); the passes made before it stay.
    bool init_passes(r_context_t* context, gfx_path_t path);
    // Destroys every pass.
    void clear_passes();
    // Holds description (null: none) through one reference on its item, letting the one
    // held before go.
    void set_description(rfx_u* d);


    array_dyn_t<owner_ptr_t<effect_pass_u>> passes;  // of the current technique
    r_queue_t* queue = nullptr;                      // where its protos are drawn; set by its owner
    uint32_t flags = 0;                              // the description's flags, from init_passes
    rfx_u* description = nullptr;                    // held through a reference on its item

private:
    c_item_t* description_item_ = nullptr;  // the item of description, counted
};

}  // namespace zelvo
