/*
 * Turns the models' allowed counts and the colour table into pool slots. The division fills the
 * slots in order, fixed counts first, then the unlimited models, and the shuffle then spreads the
 * result over the pool. Slots hold only indices, so they stay right only while the models keep
 * their order and the colours theirs.
 */
#include "game/traffic/traffic_model.h"

#include <utility>

#include "zxcore/runtime/random.h"

namespace zelvo {

namespace {

const unit_attr_t<UNIT_ATTR_RESOURCE_TIE> low_model_domain = {&model_desc_u::unit_descriptor, false, nullptr};

// Slot k onwards gets the model with the colours first .. first + count − 1.
void fill_slot(traffic_slot_t* slot, uint32_t model, uint32_t first, uint32_t count)
{
    slot->model = model;
    slot->colors.clear();
    for (uint32_t c = 0; c < count; ++c) slot->colors.push_back(first + c);
}

}  // namespace

ZX_UNIT_DEFINE(traffic_model_u, ZX_UNIT_ATTR(wheel_f, TEXT), ZX_UNIT_ATTR(wheel_r, TEXT), ZX_UNIT_ATTR(speed, REAL),
               ZX_UNIT_ATTR(speed_class, UINT32), ZX_UNIT_ATTR(allowed_count, UINT32), ZX_UNIT_ATTR(attachable, BOOL),
               ZX_UNIT_ATTR(low_model_desc, RESOURCE_TIE, &low_model_domain));

traffic_model_u::traffic_model_u(unit_system_t* system) : unit_t(system) {}

vec4_t traffic_unpack_color(uint32_t packed)
{
    // 0xFF0000FF gives (1, 0, 0, 1): opaque red.
    const auto byte = [packed](unsigned shift) { return float((packed >> shift) & 0xFFu) / 255.0f; };
    return vec4_t(byte(0), byte(8), byte(16), byte(24));
}

void traffic_build_slots(const std::vector<uint32_t>& allowed_counts, unsigned color_count, traffic_slot_t* slots,
                         unsigned slot_count)
{
    for (unsigned s = 0; s < slot_count; ++s) slots[s] = traffic_slot_t();
    unsigned k = 0;
    unsigned unlimited = 0;
    for (uint32_t i = 0; i < allowed_counts.size(); ++i) {
        const uint32_t m = allowed_counts[i];
        if (m == TRAFFIC_UNLIMITED) {
            ++unlimited;
            continue;
        }
        // With 39 colours and m = 4, per is 9: the slots get colours 0–8, 9–17, 18–26 and 27–35,
        // and 36–38 go unused. An m above color_count makes per 0, so the slots have a model but
        // no colour.
        const uint32_t per = m ? color_count / m : 0;
        for (uint32_t j = 0; j < m && k < slot_count; ++j) fill_slot(&slots[k++], i, j * per, per);
    }
    if (unlimited == 0 || k >= slot_count) return;
    // With 46 slots left and 3 unlimited models, share is 15 and per 39 / 15 = 2; the one slot
    // left over goes to the first of them with colour 38.
    const unsigned share = (slot_count - k) / unlimited;
    const unsigned per = share ? color_count / share : 0;
    for (uint32_t i = 0; i < allowed_counts.size(); ++i) {
        if (allowed_counts[i] != TRAFFIC_UNLIMITED) continue;
        for (unsigned j = 0; j < share && k < slot_count; ++j) fill_slot(&slots[k++], i, j * per, per);
    }
    for (uint32_t i = 0; i < allowed_counts.size() && k < slot_count; ++i) {
        if (allowed_counts[i] != TRAFFIC_UNLIMITED) continue;
        fill_slot(&slots[k++], i, color_count ? color_count - 1 : 0, color_count ? 1 : 0);
    }
}

void traffic_shuffle_slots(traffic_slot_t* slots, unsigned slot_count)
{
    // Guards the random picks below, which need a range above zero.
    if (slot_count == 0) return;
    for (unsigned n = 0; n < slot_count * 100; ++n) {
        const unsigned a = v_rand_u(slot_count);
        const unsigned b = v_rand_u(slot_count);
        std::swap(slots[a], slots[b]);
    }
}

}  // namespace zelvo
