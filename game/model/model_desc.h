// Model descriptor resources (".pmd").
//
// The descriptor of a model: its looks (a set of material paths each), its variants (rows
// of part property values, among them the "visible" of a part) and the properties of its
// parts. It belongs to the geometry of the same folder and base name, which it binds when a
// model template, instance or object is made of it (bind_geometry). Read in place like the
// geometry (model_geom.h); the layout is in model_format.h.
#pragma once

#include <cstdint>

#include "game/model/model_geom.h"
#include "zxcore/strings/mstring.h"
#include "zxshared/resource/resource_tie.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class hookup_map_t;
class model_inst_u;
class model_object_u;
class model_template_u;

// Class name "model_desc", no attributes. Created by the memory manager for the item that
// model_desc_obtain asks for, destroyed through the garbage list after the manager dropped
// it; it then releases its geometry. While bound it holds the model layer's lock. Accessors
// lock the item for their duration, as the geometry's do; on data that cannot be made
// resident they answer zero counts, empty texts and -1.
class model_desc_u : public resource_unit_u {
    ZX_UNIT(model_desc_u, resource_unit_u);

    void bind_item(c_item_t* bound) override;
    void unbind_item(c_item_t* bound) override;
    // Reads and checks the file: a wrong first word "[model] Model descriptor '%s' has
    // incorrect file version %u - expected version %u", a failed check "[model] Model
    // descriptor '%s' is malformed.".
    bool load_memory() override;

    // True and the text when the part has a property of that name with type 5; the variant
    // is not used. False (out emptied) otherwise.
    virtual bool get_part_string(mstring_t* out, const string& name, uint32_t variant, uint32_t part);
    // Header word 1: the materials of each look.
    virtual uint32_t get_material_count();
    // The path of (look, material) as the file holds it, the empty text for offset 0. False
    // (out emptied) outside the counts.
    virtual bool get_material_path(mstring_t* out, uint32_t look, uint32_t material);
    // The model units made of the descriptor in the default unit system: bind_geometry,
    // then the model set (rigid as asked, or when the geometry has no bones), the look's
    // materials, for objects the packet map bound to the protos, and the variant. A plain
    // pointer without a reference of its own, or null when a step fails (the unit is
    // discarded). By name, an unknown look or variant gives null with find_look's message.
    virtual model_inst_u* create_instance(uint32_t look, uint32_t variant, bool is_rigid);
    virtual model_inst_u* create_instance(const string& look, const string& variant, bool is_rigid);
    virtual model_object_u* create_object(uint32_t look, uint32_t variant, hookup_map_t* packets, bool is_rigid);
    virtual model_object_u* create_object(const string& look, const string& variant, hookup_map_t* packets,
                                          bool is_rigid);
    virtual model_template_u* create_template(uint32_t look, uint32_t variant, bool is_rigid);
    virtual model_template_u* create_template(const string& look, const string& variant, bool is_rigid);
    // A template with the model set and rigid, no look or variant applied.
    virtual model_template_u* create_template();

    uint32_t get_look_count();
    uint32_t get_variant_count();
    uint32_t get_part_count();
    uint64_t get_look_name(uint32_t look);
    uint64_t get_variant_name(uint32_t variant);

    // Index of the first look (variant) with the token; otherwise "[model] Unknown look
    // name '%s' on model '%s'" ("variant") with the token's text and the descriptor's path,
    // and -1.
    int find_look(uint64_t token);
    int find_variant(uint64_t token);
    // By text: -1 without a message when the text cannot be tokenised, else by its token.
    int find_look(const string& name);
    int find_variant(const string& name);
    // Index of the first property record in the part's range with the name's token, -1
    // when none (or the name cannot be tokenised).
    int find_part_property(const string& name, uint32_t part);
    // True and the variant's 32-bit value when the part's property has type 0 or 1.
    bool get_part_value(uint32_t* out, const string& name, uint32_t variant, uint32_t part);
    // The path of (look, material) as a tree path: an absolute one ("/...") unchanged, any
    // other below the descriptor's folder. False (out emptied) outside the counts.
    bool get_material_file(mstring_t* out, uint32_t look, uint32_t material);

    // Binds the geometry of the same folder and base name with the extension ".pmg":
    // obtains it when none is held yet and holds it (counted); checks the two files
    // together (the same part count, every piece's material index below the material
    // count: otherwise "[model] Model descriptor '%s' is malformed."); then raises the lock
    // count of both items once, which the unit made of them drops when it goes. False when
    // there is no geometry or the check fails, nothing locked then.
    bool bind_geometry();
    // The geometry held, or null before bind_geometry.
    model_geom_u* get_geometry() const { return geometry_.get(); }
    // Holds geom as the descriptor's geometry from now on (a unit file's template names
    // its own); bind_geometry then checks and locks that one.
    void set_geometry(model_geom_u* geom) { geometry_.set(geom); }
    // The folder of the descriptor's path with its final "/" ("/vehicle/truck/t1/").
    const string& get_directory() const { return directory_; }

private:
    resource_tie_t<model_geom_u> geometry_;
    string_dyn_t directory_;
};

// The descriptor of the path, loaded, or null; no reference added.
model_desc_u* model_desc_obtain(const string& path);

}  // namespace zelvo

#pragma GCC visibility pop
