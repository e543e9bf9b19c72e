/*
 * Turns a model's pieces into render protos, hangs hook-ups on its locators and queues both for
 * drawing. The protos are derived state: set_model and rebuild release them, let the base class do
 * its part and then build new ones, while set_look only changes the materials of those that exist.
 * Binding packets works on the protos and materials present at the time, so it comes after the
 * model and look are set. Part visibility filters pieces and hook-ups alike, and passes through
 * saving and loading as part names.
 */
#include "game/model/model_object.h"

#include "game/engine_api.h"
#include "game/render/packets/pp_array.h"
#include "game/world/items/hookup_map.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/log/message.h"
#include "zxcore/text/name_token.h"
#include "zxshared/effect/effect.h"
#include "zxshared/render/material.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

ZX_UNIT_DEFINE_TABLE_(model_object_u, &model_object_u::create_instance, ZX_UNIT_ATTR(visible_parts, TOKEN_ARRAY),
                      ZX_UNIT_ATTR(invisible_parts, TOKEN_ARRAY))

unit_base_t* model_object_u::create_instance(unit_system_t* system)
{
    return new model_object_u(system);
}

namespace {

const char* model_name(const model_template_u* model)
{
    const model_desc_u* desc = model->get_desc();
    return desc && desc->item ? desc->item->get_name() : "";
}

bool inherits(const unit_base_t* unit, const unit_descriptor_t* cls)
{
    return unit_system_t::inherits_from(unit->get_descriptor(), cls);
}

}  // namespace

// --- life ---

void model_object_u::release_protos()
{
    for (r_proto_t* proto : protos_) {
        if (!proto) continue;
        // The proto does not own the array. Clearing the pointer first keeps a proto still
        // referenced elsewhere from pointing at an array that destroy deletes next.
        proto->parameter_packets = nullptr;
        proto->release();
    }
    protos_.clear();
}

void model_object_u::release_hookups()
{
    for (model_hookup_u* hookup : hookups_) unit_base_t::release_owned(hookup);
    hookups_.clear();
    hookup_parts_.clear();
}

// Goes from user to used: the protos point at the packet array, whose model slot points at the
// model packet, so they are released in that order.
void model_object_u::destroy()
{
    release_protos();
    release_hookups();
    delete packets_;
    packets_ = nullptr;
    model_packet_.reset();
    visible_parts.clear();
    invisible_parts.clear();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

bool model_object_u::build_protos()
{
    release_protos();
    if (!protos_.resize(piece_count_)) return false;
    for (uint32_t i = 0; i < piece_count_; ++i) {
        r_proto_t* proto = engine_api_table.gfx_alloc_proto();
        protos_[i] = proto;
        if (!proto) {
            error("[model] Can not create the render protos of model '%s'.", model_name(this));
            release_protos();
            return false;
        }
        proto->set_vpacket(0, vpackets_[i]);
        proto->set_ipacket(ipackets_[i]);
        proto->flags = 0;
    }
    apply_materials();
    return true;
}

// Loops over the protos, so it does nothing while none are built. An index outside materials_
// gives a null material, as happens while the list is still empty before set_look.
void model_object_u::apply_materials()
{
    for (uint32_t i = 0; i < protos_.count; ++i) {
        const uint32_t index = pieces_[i].material;
        protos_[i]->set_material(index < materials_.count ? materials_[index].get() : nullptr);
    }
}

// The old protos go before the base class changes the model. If it refuses, the object is left
// without protos and no pieces are drawn.
bool model_object_u::set_model(model_desc_u* desc, model_geom_u* geom, bool is_rigid)
{
    release_protos();
    if (!model_inst_u::set_model(desc, geom, is_rigid)) return false;
    return build_protos();
}

bool model_object_u::set_look(uint32_t look_index, const string& directory)
{
    if (!model_template_u::set_look(look_index, directory)) return false;
    apply_materials();
    return true;
}

bool model_object_u::rebuild()
{
    // The template's rebuild calls the virtual set_look, which lands in this class. Releasing
    // first leaves apply_materials nothing to loop over; otherwise it would index the new pieces_
    // by the old proto count.
    release_protos();
    if (!model_inst_u::rebuild()) return false;
    return build_protos();
}

// --- as a hook-up ---

void model_object_u::attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t*)
{
    node_.set_parent(parent ? parent->get_placement_node() : nullptr);
    node_.set_relative(placement);
}

void model_object_u::set_states(const hookup_map_t*)
{
    error("[model_object] FIXME: model_object_u as hookup is not supported yet.");
}

void model_object_u::update()
{
    for (model_hookup_u* hookup : hookups_) hookup->update();
}

void model_object_u::queue_render()
{
    prepare_render();
    // The packet sits in the array the protos draw with, so the placement must be current before
    // they are queued.
    if (model_packet_) model_packet_->set_placement(node_.get_absolute());
    model_geom_u* geom = model_geom.get();
    for (uint32_t part = 0; geom && part < part_flags_.count; ++part) {
        if (!(part_flags_[part] & MODEL_PART_VISIBLE)) continue;
        uint32_t count = 0, first = 0;
        if (!geom->get_part(part, &count, &first)) continue;
        // A part is a run of pieces: first 4 and count 3 gives 4, 5 and 6. With only 6 protos the
        // second bound stops the run after 5.
        for (uint32_t piece = first; piece < first + count && piece < protos_.count; ++piece)
            gfx_queue_proto(protos_[piece]);
    }
    queue_render_hookups(nullptr);
}

void model_object_u::queue_render_hookups(const unit_descriptor_t* cls)
{
    for (unsigned i = 0; i < hookups_.count; ++i) {
        const uint32_t part = hookup_parts_[i];
        if (part != MODEL_NO_PART && !is_part_visible(part)) continue;
        if (cls && !inherits(hookups_[i], cls)) continue;
        hookups_[i]->queue_render();
    }
}

bool model_object_u::is_visible()
{
    model_geom_u* geom = model_geom.get();
    sphere_t sphere;
    if (!geom || !geom->get_bounding_sphere(PMG_WHOLE_MODEL, &sphere)) return false;
    return gfx_sphere_visible(sphere.center, sphere.radius, &node_.get_matrix());
}

// --- packets ---

void model_object_u::set_parameter_packets(pp_array_t* packets, owner_ptr_t<vek4pp_model_u>::ret_t model_packet)
{
    // The test lets a caller pass the array already held without having it deleted.
    if (packets != packets_) delete packets_;
    packets_ = packets;
    model_packet_ = static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet);
    if (packets_ && model_packet_) packets_->set(PP_SLOT_MODEL, model_packet_.get());
    bind_own_packets();
}

void model_object_u::bind_own_packets()
{
    hookup_map_t map;
    // bind_packets casts the untyped value back to array_t<unit_base_t*>*, so the conversion to
    // that type must happen before the type is lost. A null packets_ still counts as a found value
    // and clears the protos' packets without a warning.
    map.insert(nullptr, static_cast<array_t<unit_base_t*>*>(packets_));
    bind_packets(map);
}

void model_object_u::bind_packets(const hookup_map_t& packets)
{
    for (r_proto_t* proto : protos_) {
        c_item_t* item = proto->material;
        if (!item) continue;
        const auto* material = static_cast<const material_t*>(c_item_lock(item));
        // A failed lock leaves nothing to unlock. Past this check, no path may leave the loop body
        // before c_item_unlock, or the lock stays held.
        if (!material) continue;
        const effect_u* effect = material->effect;
        if (effect && effect->is_alive()) {
            const hookup_map_t::value_t* found = nullptr;
            // The walk goes from the effect's own class upwards and stops at the first match, so
            // an entry for a derived class wins over its parent's.
            for (const unit_descriptor_t* cls = effect->get_descriptor(); cls && !found; cls = cls->parent)
                found = packets.find(cls);
            if (!found) found = packets.find(nullptr);
            if (found)
                proto->parameter_packets = static_cast<array_t<unit_base_t*>*>(const_cast<void*>(*found));
            else
                warning("[model] Client failed to provide the parameter packet array for use with effect class '%s'.",
                        effect->get_descriptor()->get_name());
        }
        c_item_unlock(item);
    }
}

void create_model_packet_array(model_object_u* object)
{
    if (!object) return;
    pp_array_t* array = new pp_array_t();
    owner_ptr_t<vek4pp_model_u>::ret_t model_packet = pp_array_new_model_packet(array);
    object->set_parameter_packets(array, static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet));
}

// --- hook-ups ---

void model_object_u::create_hookups(const hookup_map_t* states)
{
    release_hookups();
    model_geom_u* geom = model_geom.get();
    if (!geom) return;
    const uint32_t locators = geom->get_locator_count();
    for (uint32_t l = 0; l < locators; ++l) {
        const char* name = geom->get_locator_name(l);
        if (!name || !*name) continue;
        unit_t* unit = unit_system_t::find_unit(string(name));
        if (!unit || !unit->is_alive()) continue;
        if (!inherits(unit, &model_hookup_u::unit_descriptor)) {
            warning("[model] The unit '%s' on a locator of model '%s' is not a hookup.", name, model_name(this));
            continue;
        }
        auto* hookup = static_cast<model_hookup_u*>(unit->clone());
        if (!hookup) continue;
        pmg_locator_placement_t at{};
        geom->get_locator(l, &at);
        const placement_t placement(vec3_t(at.position[0], at.position[1], at.position[2]),
                                    quat_t(at.rotation[0], at.rotation[1], at.rotation[2], at.rotation[3]));
        // Both marks are set before the appends so that the failure path can undo them with the
        // same release_owned that release_hookups uses.
        hookup->add_ref();
        hookup->set_owned(true);
        // Either both arrays grow or neither. Starting from three entries, a failed second append
        // leaves counts of 4 and 3, and the entry at index 3 is removed again.
        if (!hookups_.append(hookup) || !hookup_parts_.append(l)) {
            if (hookups_.count > hookup_parts_.count) hookups_.remove(hookups_.count - 1);
            unit_base_t::release_owned(hookup);
            continue;
        }
        hookup->attach(this, placement, states);
    }
    // The locator indices become parts.
    for (uint32_t& at : hookup_parts_) {
        // The entry holds a locator index so far, because skipped locators make positions in
        // hookups_ differ from locator numbers.
        const uint32_t locator = at;
        at = MODEL_NO_PART;
        // First 2 and count 3 accept locators 2, 3 and 4. Testing locator >= first beforehand
        // keeps the unsigned subtraction from wrapping. Without a break, the last matching part
        // wins.
        for (uint32_t part = 0; part < part_count_; ++part) {
            uint32_t count = 0, first = 0;
            if (geom->get_part_locators(part, &count, &first) && locator >= first && locator - first < count) at = part;
        }
    }
}

void model_object_u::set_hookup_states(const hookup_map_t* states)
{
    for (model_hookup_u* hookup : hookups_) hookup->set_states(states);
}

// --- queries ---

int model_object_u::find_bone(const string& name)
{
    uint64_t token = 0;
    model_geom_u* geom = model_geom.get();
    if (!geom || !string_to_token(&token, name)) return -1;
    const pmg_bone_t* bones = geom->get_bones();
    const uint32_t count = geom->get_bone_count();
    for (uint32_t i = 0; bones && i < count; ++i) {
        // The token is stored as two 32-bit halves, low half first: 0x11 and 0x22 give
        // 0x2200000011.
        const uint64_t bone = uint64_t(bones[i].name[0]) | uint64_t(bones[i].name[1]) << 32;
        if (bone == token) return static_cast<int>(i);
    }
    return -1;
}

resource_tie_t<material_u> model_object_u::get_piece_material(uint32_t piece) const
{
    if (piece >= pieces_.count || pieces_[piece].material >= materials_.count) return resource_tie_t<material_u>();
    return materials_[pieces_[piece].material];
}

resource_tie_t<material_u> model_object_u::get_piece_material_for_look(uint32_t piece, uint32_t look_index)
{
    model_desc_u* desc = model_desc.get();
    if (!desc || piece >= pieces_.count) return resource_tie_t<material_u>();
    // Relative paths resolve against the descriptor's directory, not the one last given to
    // set_look. The object's own materials stay unchanged.
    return model_resolve_material(desc, look_index, pieces_[piece].material, desc->get_directory());
}

// --- unit files ---

bool model_object_u::_call_pre_save()
{
    if (!unit_parent_t::_call_pre_save()) return false;
    // Nothing empties the lists after a save, so leftovers of an earlier one must go before
    // appending.
    visible_parts.clear();
    invisible_parts.clear();
    model_desc_u* desc = model_desc.get();
    model_geom_u* geom = model_geom.get();
    const uint32_t count = desc ? desc->get_part_count() : 0;
    for (uint32_t part = 0; geom && part < count; ++part) {
        const uint64_t name = geom->get_part_name(part);
        if (!(is_part_visible(part) ? visible_parts.append(name) : invisible_parts.append(name))) return false;
    }
    return true;
}

bool model_object_u::_call_post_load()
{
    // The template's _call_post_load runs rebuild, so the parts can be looked up by name only
    // after this call.
    if (!unit_parent_t::_call_post_load()) return false;
    model_geom_u* geom = model_geom.get();
    const auto apply = [&](const array_dyn_t<uint64_t>& names, bool is_visible) {
        for (uint64_t token : names) {
            string_fixed_t<token_max_length + 1> text;
            token_to_string(&text, token);
            const int part = geom ? geom->find_part(text) : -1;
            if (part < 0) {
                error("[model] Unknown part name: %s in model %s.", text.c_str(), model_name(this));
                continue;
            }
            set_part_visible(static_cast<uint32_t>(part), is_visible);
        }
    };
    // Hiding comes second, so a part named in both lists ends up hidden.
    apply(visible_parts, true);
    apply(invisible_parts, false);
    visible_parts.clear();
    invisible_parts.clear();
    return true;
}

// --- cloning ---

unit_base_t* model_object_u::clone() const
{
    auto* copy = static_cast<model_object_u*>(unit_clone<model_object_u>(this));
    if (!copy) return nullptr;
    if (!copy->rebuild()) {
        unit_base_t::discard(copy);
        return nullptr;
    }
    // Visibility lives in part_flags_ and reaches the attributes only while saving, so it is
    // copied part by part.
    for (uint32_t part = 0; part < part_flags_.count; ++part) copy->set_part_visible(part, is_part_visible(part));
    const bool has_model_packet = model_packet_ && model_packet_->is_alive();
    if (packets_ && has_model_packet) {
        // queue_render writes the object's placement into this packet, so sharing one would make
        // both objects overwrite each other's placement.
        owner_ptr_t<vek4pp_model_u> model_packet(static_cast<vek4pp_model_u*>(model_packet_->clone()));
        if (!model_packet) {
            unit_base_t::discard(copy);
            return nullptr;
        }
        pp_array_t* array = new pp_array_t();
        // The model slot is copied along with the others, then overwritten below with the copy's
        // own packet.
        for (unsigned slot = 0; slot < PP_SLOT_COUNT && slot < packets_->count; ++slot)
            array->set(slot, (*packets_)[slot]);
        array->set(PP_SLOT_MODEL, model_packet.get());
        copy->packets_ = array;
        copy->model_packet_ = model_packet;
        for (unsigned i = 0; i < copy->protos_.count && i < protos_.count; ++i) {
            // Protos drawing with the object's own array move to the copy's array; those bound
            // elsewhere through bind_packets keep that binding.
            array_t<unit_base_t*>* source = protos_[i]->parameter_packets;
            copy->protos_[i]->parameter_packets = source == packets_ ? array : source;
        }
    } else if (!packets_ && !has_model_packet) {
        for (unsigned i = 0; i < copy->protos_.count && i < protos_.count; ++i)
            copy->protos_[i]->parameter_packets = protos_[i]->parameter_packets;
    } else {
        // Reached when only one of the array and a live model packet exists. The copy is still
        // returned, with no packets assigned here.
        error("Do not know how to clone partially set up model_object_u.");
    }
    return copy;
}

}  // namespace zelvo
