/*
 * Ties a model descriptor to its geometry and derives from them the piece table, the piece boxes
 * and the materials of one look. Loading and cloning both go through rebuild, which binds the
 * geometry, fixes the resource items, fills the pieces with set_model and then resolves the stored
 * look and variant names. set_model empties the materials, so set_look has to follow it. Derived
 * classes extend the virtual steps, while the hook-up methods here only log a refusal.
 */
#include "game/model/model_template.h"

#include "zxcore/log/message.h"
#include "zxcore/text/name_token.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

unit_base_t* load_desc(const string& name)
{
    return model_desc_obtain(name);
}

unit_base_t* load_geom(const string& name)
{
    return model_geom_obtain(name);
}

const unit_attr_t<UNIT_ATTR_RESOURCE_TIE> desc_domain = {&model_desc_u::unit_descriptor, false, &load_desc};
const unit_attr_t<UNIT_ATTR_RESOURCE_TIE> geom_domain = {&model_geom_u::unit_descriptor, false, &load_geom};

void refuse_hookup()
{
    error("[model_template] This object can not be really used as a hookup.");
}

// Fixes the item; whether the fix was taken.
bool fix(c_item_t* item)
{
    if (!item) return false;
    // Success is read from the item's count, which rises only if the fix was taken.
    const unsigned before = item->fix_count;
    c_item_fix(item);
    return item->fix_count > before;
}

}  // namespace

ZX_UNIT_DEFINE_TABLE_(model_template_u, &model_template_u::create_instance,
                      ZX_UNIT_ATTR(model_desc, RESOURCE_TIE, &desc_domain),
                      ZX_UNIT_ATTR(model_geom, RESOURCE_TIE, &geom_domain), ZX_UNIT_ATTR(variant, TOKEN),
                      ZX_UNIT_ATTR(look, TOKEN), ZX_UNIT_ATTR(rigid, BOOL))

unit_base_t* model_template_u::create_instance(unit_system_t* system)
{
    return new model_template_u(system);
}

unit_base_t* model_template_u::clone() const
{
    model_template_u* copy = static_cast<model_template_u*>(unit_clone<model_template_u>(this));
    if (!copy) return nullptr;
    if (!copy->rebuild()) {
        unit_base_t::discard(copy);
        return nullptr;
    }
    return copy;
}

void model_template_u::destroy()
{
    // The pieces point into geometry data, so they are cleared before the locks and the resource
    // ties are let go.
    release_template();
    drop_item_locks();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void model_template_u::attach(model_hookup_u*, const placement_t&, const hookup_map_t*)
{
    refuse_hookup();
}

void model_template_u::set_states(const hookup_map_t*)
{
    refuse_hookup();
}

void model_template_u::update()
{
    refuse_hookup();
}

void model_template_u::queue_render()
{
    refuse_hookup();
}

placement_node_t* model_template_u::get_placement_node()
{
    refuse_hookup();
    return nullptr;
}

void model_template_u::release_template()
{
    materials_.clear();
    pieces_.clear();
    piece_boxes_.clear();
    piece_count_ = part_count_ = 0;
}

void model_template_u::adopt_item_locks(c_item_t* desc_item, c_item_t* geom_item)
{
    drop_item_locks();
    locked_desc_ = desc_item;
    locked_geom_ = geom_item;
    // If the fix fails, only the lock is dropped and the pointer cleared, so that drop_item_locks
    // does not later undo a fix that was never taken.
    if (locked_desc_ && !fix(locked_desc_)) {
        c_item_drop_lock(locked_desc_);
        locked_desc_ = nullptr;
    }
    if (locked_geom_ && !fix(locked_geom_)) {
        c_item_drop_lock(locked_geom_);
        locked_geom_ = nullptr;
    }
}

void model_template_u::drop_item_locks()
{
    if (locked_desc_) {
        c_item_unlock(locked_desc_);
        c_item_drop_lock(locked_desc_);
    }
    if (locked_geom_) {
        c_item_unlock(locked_geom_);
        c_item_drop_lock(locked_geom_);
    }
    // Clearing both pointers makes a second call harmless, as when destroy follows an earlier
    // drop.
    locked_desc_ = locked_geom_ = nullptr;
}

bool model_template_u::set_model(model_desc_u* desc, model_geom_u* geom, bool is_rigid)
{
    if (!desc || !geom) return false;
    model_desc.set(desc);
    model_geom.set(geom);
    release_template();
    piece_count_ = geom->get_piece_count();
    part_count_ = geom->get_part_count();
    if (!pieces_.resize(piece_count_) || !piece_boxes_.resize(piece_count_)) {
        error("[model] Out of memory for the pieces of model '%s'.", desc->item ? desc->item->get_name() : "");
        release_template();
        return false;
    }
    for (uint32_t i = 0; i < piece_count_; ++i) {
        model_piece_data_t& piece = pieces_[i];
        // These are pointers into the geometry's storage, not copies, so they hold only while that
        // geometry stays loaded.
        piece.positions = geom->get_piece_positions(i);
        piece.normals = geom->get_piece_normals(i);
        // A null pointer marks a stream the piece does not have.
        piece.tangents = geom->has_piece_tangents(i) ? geom->get_piece_tangents(i) : nullptr;
        piece.stream_b = geom->get_piece_texcoords(i);
        piece.stream_c = geom->get_piece_colors(i);
        piece.stream_d = geom->has_piece_stream_d(i) ? geom->get_piece_stream_d(i) : nullptr;
        piece.indices = geom->get_piece_indices(i);
        piece.vertex_count = geom->get_piece_vertex_count(i);
        piece.index_count = geom->get_piece_index_count(i);
        piece.material = geom->get_piece_material(i);
        geom->get_piece_aabox(i, &piece_boxes_[i]);
    }
    rigid = is_rigid;
    return true;
}

resource_tie_t<material_u> model_resolve_material(model_desc_u* desc, uint32_t look, uint32_t material,
                                                  const string& directory)
{
    string_dyn_t path;
    if (!desc || !desc->get_material_path(&path, look, material) || path.length() == 0)
        return resource_tie_t<material_u>();
    // The directory is joined without a separator, so it must end in one: "/truck/" and
    // "paint.mat" give "/truck/paint.mat". A path starting with a slash is used as it is.
    if (path.c_str()[0] != '/') {
        string_dyn_t joined(directory);
        joined.append(path);
        return get_material(joined);
    }
    return get_material(path);
}

bool model_template_u::set_look(uint32_t look_index, const string& directory)
{
    model_desc_u* desc = model_desc.get();
    if (!desc) return false;
    // Checked before the materials are cleared, so a bad index leaves the current look intact.
    if (look_index >= desc->get_look_count()) {
        error("[model] Look %u is outside the looks of model '%s'.", look_index,
              desc->item ? desc->item->get_name() : "");
        return false;
    }
    materials_.clear();
    const uint32_t count = desc->get_material_count();
    for (uint32_t m = 0; m < count; ++m) {
        // A material without a path is appended as an empty tie, which keeps entry m matching
        // material index m of the pieces.
        if (!materials_.append(model_resolve_material(desc, look_index, m, directory))) {
            error("[model] Out of memory for the materials of model '%s'.", desc->item ? desc->item->get_name() : "");
            return false;
        }
    }
    // The name changes only once all materials are in, since rebuild later finds the look by it.
    look = desc->get_look_name(look_index);
    return true;
}

bool model_template_u::set_variant(uint32_t variant_index)
{
    model_desc_u* desc = model_desc.get();
    if (!desc || variant_index >= desc->get_variant_count()) {
        error("[model] Variant %u is outside the variants of model '%s'.", variant_index,
              desc && desc->item ? desc->item->get_name() : "");
        return false;
    }
    variant = desc->get_variant_name(variant_index);
    return true;
}

bool model_template_u::rebuild()
{
    model_desc_u* desc = model_desc.get();
    if (!desc) {
        error("[model] The model template has no model descriptor.");
        return false;
    }
    // A geometry already held is given to the descriptor; otherwise the one the descriptor binds
    // is taken over below.
    if (model_geom) desc->set_geometry(model_geom.get());
    if (!desc->bind_geometry()) return false;
    if (!model_geom) model_geom.set(desc->get_geometry());
    adopt_item_locks(desc->item, model_geom.get_item());
    // The set_model call below overwrites rigid with true, so the stored value is saved and put
    // back. The qualified name keeps derived overrides of set_model from running in the middle of
    // the rebuild.
    const bool stored_rigid = rigid;
    if (!model_template_u::set_model(desc, model_geom.get(), true)) return false;
    rigid = stored_rigid;
    int found = desc->find_look(look);
    // An unknown name falls back to index 0, and set_look then replaces the stored name with that
    // look's.
    rebuilt_look_ = found < 0 ? 0 : static_cast<uint32_t>(found);
    // This call is virtual, so a derived set_look runs here, possibly before the derived class has
    // rebuilt its own state.
    if (!set_look(rebuilt_look_, desc->get_directory())) return false;
    found = desc->find_variant(variant);
    rebuilt_variant_ = found < 0 ? 0 : static_cast<uint32_t>(found);
    // After the fallback to 0, this fails only for a descriptor with no variants at all.
    if (rebuilt_variant_ >= desc->get_variant_count()) return false;
    variant = desc->get_variant_name(rebuilt_variant_);
    return true;
}

bool model_template_u::_call_post_load()
{
    if (!unit_parent_t::_call_post_load()) return false;
    // The rebuild is virtual too, so loading a derived object also rebuilds its derived state.
    return rebuild();
}

}  // namespace zelvo
