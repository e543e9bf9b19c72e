/*
 * Fills an item's building list by walking its edge with a generator seeded from the item, then
 * sets the stretch that fits the row to the edge. buildings_generate_row gathers the scheme's
 * usable models, takes the row's kind and layer count from the first of them, and passes one
 * generator through the choices of buildings, looks and variants. Because they share it, a draw
 * added, removed or moved changes the draws after it, and with them the rows of existing seeds.
 */
#include "game/world/buildings/building_row.h"

#include <algorithm>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/model/model_desc.h"
#include "game/render/support/mt_random.h"
#include "game/world/buildings/building_model.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/network/node_item.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// A building that would overshoot the edge by more than this share of its width is left out.
constexpr float OVERSHOOT_SHARE = 0.65f;
// A width below this cannot be laid out, metres.
constexpr float MIN_WIDTH = 0.01f;
// The variant choices of the base, top and accessory layers.
constexpr uint32_t VARIANT_CHOICES[3] = {4, 4, 5};

// The scheme's entries that a building entry can hold: below 256 and within the model list.
std::vector<uint32_t> usable_entries(const buildings_item_u& item, const resource_server_u& data)
{
    // Order and repeats are kept: an index listed twice fills two places in the draw, and the
    // first entry settles the kind of the whole row.
    std::vector<uint32_t> out;
    if (item.scheme >= uint32_t(data.building_schemes.count)) return out;
    for (int32_t index : data.building_schemes[int32_t(item.scheme)].models)
        if (index >= 0 && index < data.building_models.count && uint32_t(index) < BUILDINGS_MAX_MODELS)
            out.push_back(uint32_t(index));
    return out;
}

bool is_same_row(const kdop_item_u* other, const buildings_item_u& item)
{
    if (!other || other == &item || !other->is_alive() || other->get_type() != ITEM_TYPE_BUILDINGS) return false;
    return static_cast<const buildings_item_u*>(other)->scheme == item.scheme;
}

// The fault bit silences later reports of the same kind for this item, even with another value.
// The format must take two unsigned numbers, the save index and then the value.
void report_once(buildings_item_u* item, uint8_t fault, const char* format, uint32_t value)
{
    if (item->reported & fault) return;
    item->reported |= fault;
    error(format, unsigned(item->save_index), value);
}

uint32_t look_choices(const building_model_t& record)
{
    model_desc_u* desc = record.model.get();
    const uint32_t looks = desc ? desc->get_look_count() : 0;
    return std::min(looks, BUILDINGS_MAX_MODELS);
}

// The row's buildings along the edge; the total of their widths.
float choose_buildings(buildings_item_u* item, resource_server_u* data, const std::vector<uint32_t>& entries,
                       bool segmented, mt_random_t* random)
{
    const buildings_ends_t ends = buildings_row_ends(*item, segmented);
    const bool has_first = item->first_building != BUILDINGS_NO_FIRST &&
                           buildings_model_record(item, data, item->first_building) &&
                           item->first_building < BUILDINGS_MAX_MODELS;
    float total = 0.0f;
    if (!(item->length > 0.0f)) return total;
    while (total < item->length) {
        uint32_t model = 0;
        // A fixed first building uses no draw, so the generator's first number goes to the next
        // building. A segmented model is not accepted here, and one is drawn instead.
        if (item->buildings.count == 0 && !segmented && has_first &&
            !data->building_models[int32_t(item->first_building)].kind6) {
            model = item->first_building;
        } else {
            model = entries[random->next_int(uint32_t(entries.size()))];
        }
        building_model_t& record = data->building_models[int32_t(model)];
        if (!record.cache_unit || !record.cache_unit->is_alive()) complete_building_model(&record);
        float width = record.real1;
        bool last = false;
        if (segmented && item->buildings.count == 0) {
            width = ends.start ? record.real1 : record.centre_length;
        } else if (segmented) {
            // The end piece is placed once a further piece could pass the edge. With start and end
            // 4, centre 6 and length 20, the total runs 4, 10, 16; 16 + 6 is over 20, so the end
            // piece closes the row at 20.
            last = ends.end && total + std::max(record.real1, record.centre_length) > item->length;
            width = last ? record.real1 : record.centre_length;
        }
        // The negated test also catches a NaN width. A width of 0 would leave total unchanged and
        // the loop without an end.
        if (!(width >= MIN_WIDTH)) {
            report_once(item, BUILDINGS_FAULT_WIDTH, "[world] buildings %u: building model %u has no width to lay out",
                        model);
            break;
        }
        total += width;
        // With widths of 8 and a length of 20, the third building overshoots by 4, under 5.2, and
        // stays: total 24, stretch 0.83. At length 18 it overshoots by 6 and is taken back: total
        // 16, stretch 1.125.
        if (total - item->length > OVERSHOOT_SHARE * width) {
            total -= width;
            break;
        }
        if (!item->buildings.append(model)) break;
        if (last) break;
    }
    return total;
}

void choose_looks(buildings_item_u* item, resource_server_u* data, uint32_t layers, mt_random_t* random)
{
    const bool has_first = item->first_building != BUILDINGS_NO_FIRST;
    // An entry holds the model in its low byte and the look of layer j in byte j + 1: model 5 with
    // looks 2, 1 and 3 is 0x03010205. Layers are the outer loop, so leaving out the third does not
    // alter the looks of the first two.
    for (uint32_t j = 0; j < layers; ++j) {
        for (uint32_t i = 0; i < item->buildings.count; ++i) {
            uint32_t& entry = item->buildings.data[i];
            // The mask picks out the model, since earlier layers have already written their looks
            // above it.
            const uint32_t look = i == 0 && has_first
                                      ? item->first_look
                                      : random->next_int(look_choices(data->building_models[int32_t(entry & 0xFF)]));
            entry |= (look & 0xFF) << (8 * (j + 1));
        }
    }
}

// One byte a layer is or-ed in, so the resized entries have to start at 0: choices 3, 0 and 4 pack
// to 0x040003.
void choose_variants(buildings_item_u* item, uint32_t layers, mt_random_t* random)
{
    if (!item->variants.resize(item->buildings.count)) return;
    for (uint32_t j = 0; j < layers; ++j)
        for (uint32_t i = 0; i < item->variants.count; ++i)
            item->variants.data[i] |= random->next_int(VARIANT_CHOICES[j]) << (8 * j);
}

}  // namespace

buildings_ends_t buildings_row_ends(const buildings_item_u& item, bool segmented)
{
    buildings_ends_t out;
    if (!segmented) return out;
    const node_item_u* start = item.get_node(BUILDINGS_START);
    const node_item_u* end = item.get_node(BUILDINGS_END);
    // Where the start is not free, the row opens with a centre piece instead of a start piece.
    if (start && is_same_row(start->backward_edge.get(), item)) out.start = false;
    if (end && is_same_row(end->forward_edge.get(), item)) out.end = false;
    return out;
}

bool buildings_scheme_is_segmented(const buildings_item_u& item, const resource_server_u& data)
{
    const std::vector<uint32_t> entries = usable_entries(item, data);
    return !entries.empty() && data.building_models[int32_t(entries[0])].kind6;
}

building_model_t* buildings_model_record(buildings_item_u* item, resource_server_u* data, uint32_t model_index)
{
    const int32_t count = data ? data->building_models.count : 0;
    if (model_index < uint32_t(count)) return &data->building_models[int32_t(model_index)];
    report_once(item, BUILDINGS_FAULT_MODEL, "[world] buildings %u: building model %u is not in the world's list",
                model_index);
    return nullptr;
}

void buildings_generate_row(buildings_item_u* item, resource_server_u* data)
{
    if (!item || !data) return;
    // Cleared before the checks, so that a scheme without usable models does not leave the old row
    // standing.
    item->buildings.clear();
    item->variants.clear();
    item->stretch = 1.0f;
    const std::vector<uint32_t> entries = usable_entries(*item, *data);
    if (entries.empty()) {
        report_once(item, BUILDINGS_FAULT_SCHEME, "[world] buildings %u: scheme %u has no building models to draw",
                    item->scheme);
        return;
    }
    mt_random_t random(item->random_seed);
    const building_model_t& opening = data->building_models[int32_t(entries[0])];
    const bool segmented = opening.kind6;
    const uint32_t layers = item->get_layer_count(entries[0]);
    const float total = choose_buildings(item, data, entries, segmented, &random);
    if (!segmented) {
        choose_looks(item, data, layers, &random);
        choose_variants(item, layers, &random);
    }
    if (total > 0.0f) item->stretch = item->length / total;
}

}  // namespace zelvo
