/*
 * Binds the states and programs of one drawing pass and feeds them the data of each proto. Setup
 * runs in order: load_states fetches the four items, then the binding methods look names up in the
 * programs and store addresses in attributes, samplers and the two uniform lists. At draw time the
 * _set methods hand over whole items, while the _parametrize methods walk those lists and pass on
 * values from the proto. The items and the effect are held by counted references, which destroy
 * lets go.
 */
#include "zxshared/effect/effect_pass.h"

#include "zxcore/log/message.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/rfx.h"
#include "zxshared/effect/t_state.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_stream.h"
#include "zxshared/resource/loaded_resource.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(effect_pass_u);

namespace {

// Addresses a program gives for names it does not have.
constexpr int ADDRESS_NONE = -1;
constexpr int ADDRESS_UNUSED = -2;

// Uniforms and samplers treat both answers as "not there"; vertex_attribute tests for ADDRESS_NONE
// alone.
bool is_bad_address(int address)
{
    return address == ADDRESS_NONE || address == ADDRESS_UNUSED;
}

// Holds a reference on item (null allowed) while it lives.
class item_ref_t {
public:
    explicit item_ref_t(c_item_t* item) : item_(item)
    {
        if (item_) item_->add_ref();
    }
    ~item_ref_t()
    {
        if (item_) item_->release();
    }
    // A copy would release the same reference a second time.
    item_ref_t(const item_ref_t&) = delete;
    item_ref_t& operator=(const item_ref_t&) = delete;

private:
    c_item_t* item_;
};

// Makes *slot hold item (null allowed): a reference on the new one, the old one let go.
void hold_item(c_item_t** slot, c_item_t* item)
{
    // Taking the new reference first keeps the item alive when the slot already holds it. The slot
    // is changed before the old item is released, so it never points at an item that has been let
    // go.
    if (item) item->add_ref();
    c_item_t* old = *slot;
    *slot = item;
    if (old) old->release();
}

// Gives an empty text for a proto without a material, so the result can go straight to a %s in a
// warning.
const char* material_name(const r_proto_t* proto)
{
    return proto->material ? proto->material->get_name() : "";
}

// The proto's packet that has the fibre: vertex packet 1 before vertex packet 0.
const r_packet_t* packet_with_fibre(const r_proto_t* proto, unsigned fibre)
{
    for (const r_packet_t* packet : {proto->vpacket[1], proto->vpacket[0]}) {
        if (packet && packet->vertex_fibres && packet->vertex_fibres->has_fibre(fibre)) return packet;
    }
    return nullptr;
}

// The location a fibre's fetch function gives for the packet; 0 without one.
uintptr_t fetch_value(const r_fibre_t& fibre, const r_packet_t* packet)
{
    // The fetch function may put its value in scratch and return its address, or point elsewhere,
    // so the value is read here, before scratch goes out of scope.
    uintptr_t scratch = 0;
    const uintptr_t* value = fibre.fetch ? fibre.fetch(&scratch, packet) : nullptr;
    return value ? *value : 0;
}

// The texture state unit of the item, or null (no item, no unit, or a unit of another class).
t_state_u* texture_state_of(c_item_t* item)
{
    if (!item || !item->unit) return nullptr;
    // The class check is what makes the cast below valid, as an item can hold a unit of any class.
    if (!unit_system_t::inherits_from(item->unit->get_descriptor(), &t_state_u::unit_descriptor)) return nullptr;
    return static_cast<t_state_u*>(item->unit);
}

}  // namespace

// After destroy the slots and the effect are null, so nothing is released twice.
effect_pass_u::~effect_pass_u()
{
    release_items();
    set_effect(nullptr);
}

// Empty because nothing in the render state depends on the proto; render_state_set hands the item
// over whole.
void effect_pass_u::render_state_parametrize(r_context_t*, r_proto_t*)
{}

void effect_pass_u::texture_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    t_state_u* state = texture_state_of(texture_state);
    if (!state) return;
    // Keeps the state's item, and with it the state pointer, alive while binding_texture runs for
    // each sampler.
    item_ref_t state_ref(texture_state);
    for (const effect_sampler_binding_t& sampler : samplers) {
        // sampler.index was found by name in texture_sampler, so no names are compared while
        // drawing. The texture may be null and is then passed on as null; otherwise the reference
        // below holds it until the call is done.
        c_item_t* texture = state->binding_texture(sampler.index, proto);
        item_ref_t texture_ref(texture);
        host_api::gfx_sampler_object(context, texture, fragment_program, int(sampler.address));
    }
}

void effect_pass_u::vertex_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    if (!proto) return;
    r_vertex_stream_t streams;
    for (const effect_attribute_binding_t& binding : attributes) {
        const r_packet_t* packet = packet_with_fibre(proto, binding.fibre);
        if (!packet) {
            // The flag lies on the proto, so each proto warns once and not on every draw.
            // parametrize_uniforms uses the same flag, so whichever warns first silences the
            // other.
            if (!(proto->flags & R_PROTO_FIBRE_WARNED)) {
                warning("The proto did not provided vertex attribute fibre %u (material '%s')", binding.fibre,
                        material_name(proto));
                proto->flags |= R_PROTO_FIBRE_WARNED;
            }
            // A missing fibre takes no slot and the later ones close up. With three bindings and
            // the second missing, slots 0 and 1 are filled; the address stored in each slot still
            // tells which attribute it feeds.
            continue;
        }
        // The bindings are at most as many as the slots (vertex_attribute).
        r_stream_slot_t& slot = streams.slots[streams.slot_count++];
        const r_fibre_t& fibre = packet->vertex_fibres->fibres[binding.fibre];
        slot.value = fetch_value(fibre, packet);
        slot.format = *fibre.format;
        slot.buffer = packet->buffer;
        slot.address = uint32_t(binding.address);
    }
    // The vertex count comes from packet 0 even when the fibres were found in packet 1. Without
    // packet 0 or its count function the stream keeps its default count.
    const r_packet_t* base = proto->vpacket[0];
    if (base && base->vertex_fibres && base->vertex_fibres->count)
        streams.vertex_count = base->vertex_fibres->count(base);

    r_index_stream_t indices;
    const r_packet_t* index_packet = proto->ipacket;
    if (index_packet && index_packet->index_fibres) {
        const r_fibre_t& fibre = index_packet->index_fibres->fibres[0];
        // Without a format the value and buffer keep their defaults, but the count below is still
        // asked for.
        if (fibre.format) {
            indices.value = fetch_value(fibre, index_packet);
            indices.format = *fibre.format;
            indices.buffer = index_packet->buffer;
        }
        if (index_packet->index_fibres->count) indices.index_count = index_packet->index_fibres->count(index_packet);
    }
    // Both streams are handed over even if nothing was filled in, so a proto without an index
    // packet passes a default index stream.
    host_api::gfx_vertex_stream(context, &streams);
    host_api::gfx_index_stream(context, &indices);
    parametrize_uniforms(context, proto, vertex_program, vertex_uniforms);
}

void effect_pass_u::fragment_state_parametrize(r_context_t* context, r_proto_t* proto)
{
    if (!proto) return;
    parametrize_uniforms(context, proto, fragment_program, fragment_uniforms);
}

void effect_pass_u::parametrize_uniforms(r_context_t* context, r_proto_t* proto, c_item_t* program,
                                         const array_dyn_t<effect_uniform_binding_t>& uniforms) const
{
    for (const effect_uniform_binding_t& uniform : uniforms) {
        const void* value;
        // With NO_SLOT the offset is itself the address of the value. Otherwise it counts bytes
        // from the start of the parameter packet in that slot: slot 2 with offset 16 reads 16
        // bytes into the third packet.
        if (uniform.data.slot == effect_param_data_t::NO_SLOT) {
            value = reinterpret_cast<const void*>(uniform.data.offset);
        } else {
            array_t<unit_base_t*>* packets = proto->parameter_packets;
            if (!packets) {
                if (!(proto->flags & R_PROTO_FIBRE_WARNED)) {
                    warning("The proto did not provided parameter packet %d (material '%s')", uniform.data.slot,
                            material_name(proto));
                    proto->flags |= R_PROTO_FIBRE_WARNED;
                }
                continue;
            }
            // A slot past the array is reported by its check; the stand-in element is null.
            const unit_base_t* packet = (*packets)[unsigned(uniform.data.slot)];
            // An empty slot or a packet that is no longer alive skips this uniform without a
            // warning; the others are still set.
            if (!packet || !packet->is_alive()) continue;
            value = reinterpret_cast<const unsigned char*>(packet) + uniform.data.offset;
        }
        host_api::gfx_uniform(context, program, uniform.data.type, int(uniform.address),
                              static_cast<const float*>(value));
    }
}

void effect_pass_u::pre_parametrize(const r_proto_t&)
{}

// The base class has nothing to bind and succeeds. An answer of false makes effect_u::init_passes
// drop the pass and stop.
bool effect_pass_u::init(r_context_t*)
{
    return true;
}

void effect_pass_u::render_state_set(r_context_t* context, r_proto_t*) const
{
    host_api::gfx_render_state(context, render_state);
}

void effect_pass_u::vertex_state_set(r_context_t* context, r_proto_t*) const
{
    host_api::gfx_vertex_shader(context, vertex_program);
}

void effect_pass_u::fragment_state_set(r_context_t* context, r_proto_t*) const
{
    host_api::gfx_fragment_shader(context, fragment_program);
}

// Empty because textures are bound one by one in texture_state_parametrize.
void effect_pass_u::texture_state_set(r_context_t*, r_proto_t*) const
{}

bool effect_pass_u::vertex_attribute(r_context_t* context, const string& name, unsigned fibre)
{
    const int address = host_api::gfx_uniform_address(context, vertex_program, name.c_str());
    // The program has no such attribute, which is answered without a message.
    if (address == ADDRESS_NONE) return false;
    // vertex_state_parametrize fills one stream slot per binding without checking for room, so
    // this limit is what keeps it inside the slots. The warning comes once per pass, but each
    // further attribute is still refused with false.
    if (attributes.count >= MAX_ATTRIBUTES) {
        if (!is_attribute_limit_warned) {
            warning(
                "[r_effect] A pass of class '%s' binds more than %u vertex attributes: '%s' and those after it "
                "are left out",
                get_descriptor()->get_name(), MAX_ATTRIBUTES, name.c_str());
            is_attribute_limit_warned = true;
        }
        return false;
    }
    return attributes.append(effect_attribute_binding_t{address, fibre}) != nullptr;
}

// Needs the vertex program from load_states. A name the program lacks gives false without a
// message, so the caller decides whether that matters. data is kept as given and turned into an
// address at each draw.
bool effect_pass_u::vertex_uniform(r_context_t* context, const string& name, const effect_param_data_t& data)
{
    const int address = host_api::gfx_uniform_address(context, vertex_program, name.c_str());
    if (is_bad_address(address)) return false;
    return vertex_uniforms.append(effect_uniform_binding_t{uint32_t(address), data}) != nullptr;
}

bool effect_pass_u::fragment_uniform(r_context_t* context, const string& name, const effect_param_data_t& data)
{
    const int address = host_api::gfx_uniform_address(context, fragment_program, name.c_str());
    if (is_bad_address(address)) return false;
    return fragment_uniforms.append(effect_uniform_binding_t{uint32_t(address), data}) != nullptr;
}

bool effect_pass_u::texture_sampler(r_context_t* context, const string& name)
{
    // Checked first because the error messages below take the program's name.
    if (!fragment_program) {
        error("no shader item provided for sampler binding (%s)", name.c_str());
        return false;
    }
    const int address = host_api::gfx_uniform_address(context, fragment_program, name.c_str());
    if (is_bad_address(address)) {
        error("sampler binding (%s) not found in fragment program (%s)", name.c_str(), fragment_program->get_name());
        return false;
    }
    // A pass without a texture state is refused without a message, unlike one whose item holds
    // another kind of unit.
    if (!texture_state) return false;
    t_state_u* state = texture_state_of(texture_state);
    if (!state) {
        error("sampler binding (%s): '%s' is no texture state", name.c_str(), texture_state->get_name());
        return false;
    }
    item_ref_t state_ref(texture_state);
    // Two lookups meet here: the address says where the program expects the sampler, the index
    // which binding of the texture state fills it. Both are stored so that drawing needs no names.
    const uint32_t index = state->binding_index(name);
    if (index == t_state_u::NO_BINDING) {
        error("sampler binding (%s) not found (%s - %s)", name.c_str(), fragment_program->get_name(),
              texture_state->get_name());
        return false;
    }
    return samplers.append(effect_sampler_binding_t{uint32_t(address), index}) != nullptr;
}

bool effect_pass_u::load_states(const rfx_pass_t& description)
{
    // The two arrays run in parallel: the resource named at position i goes into the slot at
    // position i, so both must change together.
    c_item_t** const slots[] = {&render_state, &texture_state, &vertex_program, &fragment_program};
    const string_dyn_t* const names[] = {&description.state, &description.texture, &description.vertex,
                                         &description.fragment};
    bool is_complete = true;
    for (unsigned i = 0; i < 4; ++i) {
        c_item_t* item = obtain_loaded_resource(*names[i], nullptr, 0);
        // Runs for a null item too, so a name that cannot be loaded empties its slot and does not
        // leave the item of an earlier load there. The loop goes on after a failure, and the
        // remaining slots are still filled.
        hold_item(slots[i], item);
        is_complete = is_complete && item;
    }
    return is_complete;
}

void effect_pass_u::set_effect(effect_u* owner)
{
    // The new owner is counted before the old link is released, so setting the same effect again
    // cannot drop its last reference.
    if (owner) owner->add_ref();
    effect_u* old = effect;
    effect = owner;
    unit_base_t::release_link(old);
}

// Leaves the four slots null, so it can run again from the destructor.
void effect_pass_u::release_items()
{
    for (c_item_t** slot : {&render_state, &texture_state, &vertex_program, &fragment_program})
        hold_item(slot, nullptr);
}

void effect_pass_u::destroy()
{
    // The links to the effect and the items are let go while the unit is still whole, before its
    // attributes and the parent class are taken down.
    set_effect(nullptr);
    release_items();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

}  // namespace zelvo
