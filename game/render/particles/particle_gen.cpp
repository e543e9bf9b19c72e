/*
 * Simulates one emitter's particles and builds them into a single indexed mesh in eye space,
 * stamped from the first piece of a model. `attach` ties the emitter node to a set and
 * `prepare_buffers` sizes one block for vertices and indices; both come before the frame work.
 * `update` then ages, moves and spawns pooled records, and `render` writes them into the block and
 * queues the proto. The proto's packets point back at the generator, and their callbacks read the
 * block through that pointer, so teardown has to clear it.
 */
#include "game/render/particles/particle_gen.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/engine_api.h"
#include "game/model/model_template.h"
#include "game/render/particles/particle_set.h"
#include "game/render/packets/pp_array.h"
#include "game/render/support/vertex_streams.h"
#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/rotation.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {

namespace {

const unit_attr_t<UNIT_ATTR_OWNED_UNIT> model_domain = {&model_template_u::unit_descriptor, false};

constexpr uint32_t RANDOM_SEED = 4357;
constexpr unsigned RECORDS_PER_BLOCK = 1024;
constexpr uint32_t MAX_DRAWN_VERTICES = 65536;  // what 16-bit indices reach
constexpr int32_t DEFAULT_KEY_POSITIONS[PARTICLE_KEY_COUNT] = {0, 0, 0, 0, 255};
// The top byte is 0 because update and spawn put the particle's alpha into bits 24 to 31 of the
// ramp colour.
constexpr uint32_t DEFAULT_KEY_COLOR = 0x00FFFFFF;

// The interleaved vertex's format words: the third byte is the 24-byte distance from one
// vertex's element to the next.
constexpr uint32_t STRIDE_BYTE = uint32_t(sizeof(particle_vertex_t)) << 16;
// These are objects, not compile-time constants, because the fibre tables store their addresses.
const uint32_t position_format = r_packet_format(R_COMPONENT_FLOAT, 3, 0) | STRIDE_BYTE;
const uint32_t color_format = r_packet_format(R_COMPONENT_UBYTE, 4, R_FORMAT_UBYTE) | STRIDE_BYTE;
const uint32_t texcoord_format = r_packet_format(R_COMPONENT_FLOAT, 2, 0) | STRIDE_BYTE;
const float up_normal[3] = {0.0f, 1.0f, 0.0f};

// Null once release_geometry has let the packet go, so the callbacks that use it test the result.
const particle_gen_u* owner_of(const r_packet_t* packet)
{
    return static_cast<const particle_gen_u*>(packet->data);
}

// The place of one element of the first vertex, or 0 without a block.
template <size_t OFFSET>
const uintptr_t* fetch_element(uintptr_t* scratch, const r_packet_t* packet)
{
    const particle_gen_u* gen = owner_of(packet);
    const particle_vertex_t* vertices = gen ? gen->get_vertices() : nullptr;
    *scratch = vertices ? reinterpret_cast<uintptr_t>(vertices) + OFFSET : 0;
    return scratch;
}

const uintptr_t* fetch_normal(uintptr_t* scratch, const r_packet_t*)
{
    *scratch = reinterpret_cast<uintptr_t>(up_normal);
    return scratch;
}

const uintptr_t* fetch_indices(uintptr_t* scratch, const r_packet_t* packet)
{
    const particle_gen_u* gen = owner_of(packet);
    *scratch = gen ? reinterpret_cast<uintptr_t>(gen->get_indices()) : 0;
    return scratch;
}

unsigned count_vertices(const r_packet_t* packet)
{
    const particle_gen_u* gen = owner_of(packet);
    return gen ? gen->get_vertex_count() : 0;
}

unsigned count_indices(const r_packet_t* packet)
{
    const particle_gen_u* gen = owner_of(packet);
    return gen ? gen->get_index_count() : 0;
}

// The fibre tables, completed at the first proto (the constant normal's format is the
// shared library's object).
r_vertex_fibre_table_t vertex_table{};
r_index_fibre_table_t index_table{};

void complete_tables()
{
    // `count` doubles as the filled-in flag. The tables are shared by the generators; what differs
    // between them comes through each packet's data pointer.
    if (vertex_table.count) return;
    vertex_table.fibres[0] = {&position_format, &fetch_element<offsetof(particle_vertex_t, position)>};
    vertex_table.fibres[2] = {game_packet_format(GAME_FORMAT_FLOAT3_CONST), &fetch_normal};
    vertex_table.fibres[3] = {&color_format, &fetch_element<offsetof(particle_vertex_t, color)>};
    vertex_table.fibres[8] = {&texcoord_format, &fetch_element<offsetof(particle_vertex_t, texcoord)>};
    vertex_table.count = &count_vertices;
    index_table.fibres[0] = {game_packet_format(GAME_FORMAT_USHORT1), &fetch_indices};
    index_table.count = &count_indices;
}

// The pool every generator's particles come from.
bmem_manager_t& particle_pool()
{
    // A function-local static is built on first use, so a generator constructed early still finds
    // the pool ready.
    static bmem_manager_t pool;
    return pool;
}

float draw(mt_random_t& random)
{
    return float(random.next_float());
}

// min(truncate(value x 255), 255), and 0 below 0.
uint32_t byte_of(float value)
{
    const float scaled = value * 255.0f;
    // The negated test also catches NaN. Both limits are settled before the cast, because
    // converting an out-of-range float to an integer is undefined. 0.5 gives 127.5, cut to 127.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255u : uint32_t(scaled);
}

void let_go(r_packet_t* packet)
{
    if (packet) packet->data = nullptr;
}

}  // namespace

ZX_UNIT_DEFINE_OWN_CLONE_AND_DESTROY(
    particle_gen_u, ZX_UNIT_ATTR(list_order_up, BOOL), ZX_UNIT_ATTR(blend_alpha, BOOL), ZX_UNIT_ATTR(gen_pos, VEC3),
    ZX_UNIT_ATTR(scale_acc, REAL), ZX_UNIT_ATTR(live_rotation, REAL), ZX_UNIT_ATTR(alpha_blend_coef, REAL),
    ZX_UNIT_ATTR(base_alpha, REAL), ZX_UNIT_ATTR(flow_speed, VEC3), ZX_UNIT_ATTR(flow_speed_acc, VEC3),
    ZX_UNIT_ATTR(particle_size, VEC2), ZX_UNIT_ATTR(particle_size_var, VEC2),
    ZX_UNIT_ATTR(particle_displacement, VEC3), ZX_UNIT_ATTR(color_multiplier, UINT32),
    ZX_UNIT_ATTR(key_pos, INT32_ARRAY), ZX_UNIT_ATTR(key_color, UINT32_ARRAY), ZX_UNIT_ATTR(time_to_live, REAL),
    ZX_UNIT_ATTR(particles_max_count, UINT32), ZX_UNIT_ATTR(model, OWNED_UNIT, &model_domain),
    ZX_UNIT_ATTR(relative_space, BOOL));

particle_gen_u::particle_gen_u(unit_system_t* system) : unit_t(system)
{
    // The keys go in before build_ramp, which would otherwise report an error and add them itself.
    for (unsigned k = 0; k < PARTICLE_KEY_COUNT; ++k) {
        key_pos.append(DEFAULT_KEY_POSITIONS[k]);
        key_color.append(DEFAULT_KEY_COLOR);
    }
    particles_.init_mm(sizeof(particle_t), RECORDS_PER_BLOCK, &particle_pool());
    build_ramp();
}

particle_gen_u::~particle_gen_u()
{
    release_geometry();
}

unit_base_t* particle_gen_u::clone() const
{
    auto* copy = static_cast<particle_gen_u*>(unit_clone<particle_gen_u>(this));
    // ramp_ is not in the attribute list, so it is copied by hand; a newly constructed generator
    // has only the default keys' ramp.
    if (copy) std::copy(std::begin(ramp_), std::end(ramp_), copy->ramp_);
    return copy;
}

void particle_gen_u::destroy()
{
    // The proto carries a material taken from the model, so it goes before _destroy_attributes
    // takes the attributes, the model among them.
    release_geometry();
    node_.set_parent(nullptr);
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void particle_gen_u::_call_pre_load()
{
    unit_parent_t::_call_pre_load();
    // The constructor's default keys must not mix with loaded ones. If the load leaves fewer than
    // five of either, build_ramp puts the defaults back.
    key_pos.clear();
    key_color.clear();
}

bool particle_gen_u::_call_post_load()
{
    if (!unit_parent_t::_call_post_load()) return false;
    build_ramp();
    // Passing the field to its own setter is not idle: loading fills the attributes, while the
    // reciprocal, the period and the timer are derived here.
    set_time_to_live(time_to_live);
    return true;
}

void particle_gen_u::build_ramp()
{
    // One short array resets both, so positions and colours stay paired: 6 positions with 4
    // colours lose all ten. Keys past the fifth are ignored.
    if (key_pos.count < PARTICLE_KEY_COUNT || key_color.count < PARTICLE_KEY_COUNT) {
        error("[particle] A particle generator needs %u colour keys (key_pos %u, key_color %u); it keeps the default "
              "keys.",
              PARTICLE_KEY_COUNT, key_pos.count, key_color.count);
        key_pos.clear();
        key_color.clear();
        for (unsigned k = 0; k < PARTICLE_KEY_COUNT; ++k) {
            key_pos.append(DEFAULT_KEY_POSITIONS[k]);
            key_color.append(DEFAULT_KEY_COLOR);
        }
    }
    int32_t positions[PARTICLE_KEY_COUNT];
    uint32_t colors[PARTICLE_KEY_COUNT];
    for (unsigned k = 0; k < PARTICLE_KEY_COUNT; ++k) {
        positions[k] = key_pos[k];
        colors[k] = key_color[k];
    }
    particle_build_ramp(positions, colors, ramp_);
}

model_template_u* particle_gen_u::live_model() const
{
    auto* m = static_cast<model_template_u*>(model);
    return m && m->is_alive() ? m : nullptr;
}

placement_t particle_gen_u::emitter_placement()
{
    // In relative space particles are stored in the node's own space and render applies the node's
    // matrix, so they move with the emitter. Otherwise the world placement is baked in at spawn
    // and they stay behind.
    if (relative_space) return placement_t();
    return node_.get_absolute();
}

void particle_gen_u::attach(particle_set_u* set)
{
    node_.set_parent(set ? set->get_placement_node() : nullptr);
    node_.set_relative(placement_t(gen_pos, quat_t()));
    // Without this the first update would spread its spawns along a path from a stale position.
    previous_emitter_ = emitter_placement().position;
    set_time_to_live(time_to_live);
}

void particle_gen_u::set_time_to_live(float seconds)
{
    time_to_live = seconds;
    is_life_valid_ = std::isfinite(seconds) && seconds > 0.0f;
    if (!is_life_valid_) {
        if (!has_warned_life_)
            error("[particle] A particle generator with a time_to_live of %g emits nothing.", double(seconds));
        has_warned_life_ = true;
        reciprocal_life_ = 0.0f;
        return;
    }
    reciprocal_life_ = 1.0f / seconds;
    if (particles_max_count >= 2) {
        // N particles span one life with N - 1 gaps: 2 s and 5 particles give a period of 0.5 s.
        // The zero timer makes the next update emit.
        period_ = seconds / float(particles_max_count - 1);
        timer_ = 0.0f;
    } else {
        period_ = 1.0f;
    }
    // A tiny life divided by the count can round to 0, and the spawn loop in update, which
    // advances by period_, would then never end.
    if (!(period_ > 0.0f)) is_life_valid_ = false;
}

void particle_gen_u::update(float dt, bool emit)
{
    if (!live_model()) return;
    // The power makes the fade independent of the frame rate: with a coefficient of 0.25, two
    // steps of 0.5 s give 0.5 x 0.5, the same as one step of 1 s.
    const float fade = blend_alpha ? std::pow(alpha_blend_coef, dt) : 1.0f;
    vdatalist_node_t* node = particles_.get_head();
    while (node) {
        // Read before remove_pos can give the node back to the pool.
        vdatalist_node_t* next = node->next;
        auto* p = static_cast<particle_t*>(node->data());
        p->life -= dt;
        if (p->life <= 0.0f) {
            particles_.remove_pos(node);
        } else {
            // Velocity is advanced first and the position uses the new value: from rest, an
            // acceleration of 2 over 0.5 s gives a velocity of 1 and a move of 0.5.
            p->velocity += p->acceleration * dt;
            p->position += p->velocity * dt;
            p->alpha *= fade;
            p->size.x += dt * scale_acc;
            p->size.y += dt * scale_acc;
            // The index falls from 255 towards 0 with age. Spawn may give up to 1.2 times the
            // nominal life; byte_of holds such a fraction at 255 and keeps the index inside the
            // ramp.
            const uint32_t i = byte_of(p->life * reciprocal_life_);
            p->color = byte_of(p->alpha) << 24 | ramp_[i];
            p->angle += dt * p->angle_speed;
        }
        node = next;
    }

    timer_ -= dt;
    // previous_emitter_ is left alone on this return, so the next emission covers the whole path
    // since the last one.
    if (timer_ > 0.0f || !is_life_valid_) return;
    const placement_t emitter = emitter_placement();
    const vec3_t current = emitter.position;
    // A timer of exactly 0 has no path to spread over: every particle starts here.
    const vec3_t step = timer_ < 0.0f ? (previous_emitter_ - current) * (period_ / -timer_) : vec3_t(0, 0, 0);
    previous_emitter_ = current;
    vec3_t at = current;
    while (timer_ <= 0.0f) {
        if (!emit || particles_.get_count() >= particles_max_count) {
            // Nothing more can be spawned this frame: the rest of the periods pass at once.
            timer_ += std::ceil(-timer_ / period_) * period_;
            // An exact multiple lands on 0: period 0.25 and timer -0.5 add two periods, and one
            // more keeps the timer positive. Clearing the debt prevents a burst when emission
            // resumes.
            if (timer_ <= 0.0f) timer_ += period_;
            break;
        }
        timer_ += period_;
        at += step;
        spawn(at, emitter.rotation);
    }
}

void particle_gen_u::spawn(const vec3_t& at, const quat_t& rotation)
{
    particle_t p;
    p.size.x = particle_size.x * (1.0f + (2.0f * draw(random_) - 1.0f) * particle_size_var.x);
    p.size.y = particle_size.y * (1.0f + (2.0f * draw(random_) - 1.0f) * particle_size_var.y);
    // Named draws fix the order in which the random numbers are used; as constructor arguments
    // their evaluation order would be unspecified.
    const float r1 = draw(random_);
    const float r2 = draw(random_);
    const float r3 = draw(random_);
    const vec3_t d(r3 * particle_displacement.x, r2 * particle_displacement.y, r1 * particle_displacement.z);
    p.position = at + normal_rotate(d, rotation);
    // Varies the life by up to a fifth either way: 2 s becomes 1.6 to 2.4 s.
    p.life = time_to_live * (1.0f + (2.0f * draw(random_) - 1.0f) * 0.2f);
    p.velocity = normal_rotate(flow_speed, rotation);
    p.acceleration = normal_rotate(flow_speed_acc, rotation) * (0.6f + 0.4f * draw(random_));
    p.alpha = base_alpha;
    p.color = byte_of(base_alpha) << 24 | ramp_[255];
    p.angle = 0.0f;
    // live_rotation is the largest turn over one nominal life. The division holds because update
    // does not spawn while the life is invalid.
    p.angle_speed = draw(random_) * live_rotation / time_to_live;
    // Render walks from the head, so the end a new particle joins decides its place in the drawing
    // order.
    vdatalist_node_t* node = list_order_up ? particles_.append() : particles_.insert();
    if (!node) return;
    *static_cast<particle_t*>(node->data()) = p;
}

void particle_gen_u::render()
{
    // Cleared before the checks, so an early return leaves no stale geometry to be counted.
    vertex_count_ = index_count_ = 0;
    model_template_u* m = live_model();
    if (!proto_ || !proto_->material || !m || !block_ || m->get_piece_count() == 0) return;
    // The block was sized from this piece's counts, so a change of model needs prepare_buffers
    // again before the next render.
    const model_piece_data_t& piece = m->get_piece(0);
    mat4_t view = gfx_camera_matrix();
    if (relative_space) mult_matrix_matrix_no(&view, node_.get_matrix(), gfx_camera_matrix());
    uint32_t drawn = 0;
    for (const vdatalist_node_t* node = particles_.get_head(); node && drawn < drawn_capacity_; node = node->next) {
        const auto* p = static_cast<const particle_t*>(node->data());
        vec3_t centre;
        _mult_point_matrix_fast(&centre, &p->position, view, 1, sizeof(vec3_t), sizeof(vec3_t));
        // Only the centre goes through the view matrix. The model's corners are scaled, turned
        // about the eye's z axis and added in eye space, so the shape keeps facing the camera.
        const float c = std::cos(p->angle), s = std::sin(p->angle);
        particle_vertex_t* out = vertices_ + vertex_count_;
        for (uint32_t v = 0; v < piece.vertex_count; ++v, ++out) {
            const float x = piece.positions[3 * v] * p->size.x;
            const float y = piece.positions[3 * v + 1] * p->size.y;
            out->position[0] = centre.x + c * x - s * y;
            out->position[1] = centre.y + s * x + c * y;
            out->position[2] = centre.z + piece.positions[3 * v + 2];
            out->color = p->color;
            out->texcoord[0] = piece.stream_b ? piece.stream_b[2 * v] : 0.0f;
            out->texcoord[1] = piece.stream_b ? piece.stream_b[2 * v + 1] : 0.0f;
        }
        // Each copy's indices are shifted by the vertices already written: for a 4-vertex model,
        // index 2 of the third particle becomes 10.
        for (uint32_t i = 0; i < piece.index_count; ++i)
            indices_[index_count_ + i] = uint16_t(piece.indices[i] + vertex_count_);
        vertex_count_ += piece.vertex_count;
        index_count_ += piece.index_count;
        ++drawn;
    }
    if (vertex_count_ > 0) gfx_queue_proto(proto_);
}

bool particle_gen_u::make_proto()
{
    if (proto_) return true;
    complete_tables();
    r_proto_t* proto = engine_api_table.gfx_alloc_proto ? engine_api_table.gfx_alloc_proto() : nullptr;
    r_packet_t* vertices = proto && engine_api_table.gfx_alloc_packet ? engine_api_table.gfx_alloc_packet() : nullptr;
    r_packet_t* indices = vertices ? engine_api_table.gfx_alloc_packet() : nullptr;
    // The allocations are chained, so a non-null index packet proves that the proto and the vertex
    // packet exist too.
    if (!indices) {
        error("[particle] No render proto or packet for a particle generator; its particles are not drawn.");
        if (vertices) vertices->release();
        if (proto) proto->release();
        return false;
    }
    vertices->vertex_fibres = &vertex_table;
    vertices->data = this;
    indices->index_fibres = &index_table;
    indices->data = this;
    proto->set_vpacket(0, vertices);
    proto->set_ipacket(indices);
    // The proto keeps its own references to both packets; these calls drop the ones from
    // allocation.
    vertices->release();
    indices->release();
    proto_ = proto;
    return true;
}

void particle_gen_u::free_block()
{
    if (block_) engine_api_table.mem_sys_free(block_);
    block_ = nullptr;
    vertices_ = nullptr;
    indices_ = nullptr;
    vertex_capacity_ = index_capacity_ = drawn_capacity_ = 0;
    vertex_count_ = index_count_ = 0;
}

void particle_gen_u::prepare_buffers()
{
    free_block();
    model_template_u* m = live_model();
    if (!m || m->get_piece_count() == 0 || !make_proto()) return;
    const model_piece_data_t& piece = m->get_piece(0);
    uint32_t count = particles_max_count;
    // The product is taken in 64 bits so that it cannot wrap. 100 vertices x 1000 particles pass
    // 65536, which leaves 655 particles.
    if (piece.vertex_count > 0 && uint64_t(piece.vertex_count) * count > MAX_DRAWN_VERTICES) {
        count = MAX_DRAWN_VERTICES / piece.vertex_count;
        if (!has_warned_indices_)
            warning("[particle] %u particles of a %u-vertex model pass what 16-bit indices reach; %u are drawn.",
                    particles_max_count, piece.vertex_count, count);
        has_warned_indices_ = true;
    }
    vertex_capacity_ = piece.vertex_count * count;
    index_capacity_ = piece.index_count * count;
    const size_t bytes = size_t(vertex_capacity_) * sizeof(particle_vertex_t) + size_t(index_capacity_) * 2;
    if (bytes > 0) {
        block_ = engine_api_table.mem_sys_alloc(bytes);
        if (!block_) {
            error("[particle] The %zu bytes of a particle generator's geometry could not be allocated.", bytes);
            vertex_capacity_ = index_capacity_ = 0;
            return;
        }
        vertices_ = static_cast<particle_vertex_t*>(block_);
        // Vertices come first, so the indices behind them are aligned for 16-bit access without
        // padding.
        indices_ = reinterpret_cast<uint16_t*>(vertices_ + vertex_capacity_);
        // Set only once the block exists; until then it stays 0 from free_block and render writes
        // nothing.
        drawn_capacity_ = count;
    }
    proto_->set_material(m->get_material_count() > 0 ? m->get_material(0) : nullptr);
}

void particle_gen_u::set_packets(pp_array_t* packets)
{
    // Can run before prepare_buffers, since whichever comes first creates the proto.
    if (make_proto()) proto_->parameter_packets = packets;
}

void particle_gen_u::release_geometry()
{
    particles_.remove_all();
    free_block();
    if (!proto_) return;
    // Something else may still hold the packets after the proto is released, so their pointers to
    // this generator are cleared while the proto can still be read.
    let_go(proto_->vpacket[0]);
    let_go(proto_->ipacket);
    proto_->release();
    proto_ = nullptr;
}

}  // namespace zelvo
