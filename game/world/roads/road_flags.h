// The bits of a road's flags word and of its template copy mask.
//
// A road keeps its options in the item flags word of the item base (kdop_item.h): two-bit
// option groups, each chosen in the properties dialog as one radio group, and single check
// boxes. A road template of the editor may also carry a copy mask in its state word: the
// fields whose bits are set are the ones its dialog stored, and only those are copied onto
// a new road (road_item_u::copy_properties).
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// item_flags of a road: the option groups (each a two-bit number).
inline constexpr uint32_t ROAD_LEFT_NOISE = 0x3;             // "Noise power": 0 100 %, 1 50 %, 2 0 %
inline constexpr uint32_t ROAD_RIGHT_NOISE = 0xC;            // the same on the right
inline constexpr uint32_t ROAD_LEFT_TRANSITION = 0x30;       // "Transition": 0 16, 1 8, 2 4
inline constexpr uint32_t ROAD_RIGHT_TRANSITION = 0xC0;      // the same on the right
inline constexpr uint32_t ROAD_LEFT_SIDEWALK_SIZE = 0x300;   // "Sidewalk size": 0 8 m, 1 12 m, 2 2 m, 3 0 m
inline constexpr uint32_t ROAD_RIGHT_SIDEWALK_SIZE = 0xC00;  // the same on the right; the terrain step on a terrain road
// item_flags of a road: the single bits.
inline constexpr uint32_t ROAD_NO_RANDOM_SIGN = 0x2000;       // "No random sign"
inline constexpr uint32_t ROAD_TERRAIN = 0x10000;             // "Terrain": a terrain strip only, no surface, no traffic
inline constexpr uint32_t ROAD_RIGHT_INVERT_RAILING = 0x20000;  // right "Invert railing"
inline constexpr uint32_t ROAD_LEFT_INVERT_RAILING = 0x40000;   // left "Invert railing"
inline constexpr uint32_t ROAD_CITY = 0x80000;                // "City road"; with ROAD_TERRAIN clear too: "Road"
inline constexpr uint32_t ROAD_RIGHT_SHIFT_MODELS = 0x100000;  // right "Shift models": no roadside model at the middle
inline constexpr uint32_t ROAD_LEFT_SHIFT_MODELS = 0x200000;   // left "Shift models"
inline constexpr uint32_t ROAD_NO_TRAFFIC = 0x400000;         // "No Traffic"
inline constexpr uint32_t ROAD_IN_CITY_AREA = 0x800000;       // a node lies in a city area; set by the editor before a save
inline constexpr uint32_t ROAD_HALF_STEP = 0x1000000;         // "Half road step"
inline constexpr uint32_t ROAD_HIDDEN_IN_UI_MAP = 0x2000000;  // not drawn in the user interface's map
inline constexpr uint32_t ROAD_NO_SPEED_SIGNS = 0x4000000;    // "No speed signs"
inline constexpr uint32_t ROAD_NO_BOUNDARY = 0x8000000;       // "No Boundary"

// The road kind, one option group over two bits: "Road", "Terrain" or "City road".
inline constexpr uint32_t ROAD_KIND = ROAD_TERRAIN | ROAD_CITY;
// The option groups, as the dialog records them in changed_groups.
inline constexpr uint32_t ROAD_OPTION_GROUPS[] = {
    ROAD_LEFT_NOISE,         ROAD_RIGHT_NOISE,         ROAD_LEFT_TRANSITION, ROAD_RIGHT_TRANSITION,
    ROAD_LEFT_SIDEWALK_SIZE, ROAD_RIGHT_SIDEWALK_SIZE, ROAD_KIND,
};
// The check boxes, never copied from a template.
inline constexpr uint32_t ROAD_CHECK_BOXES = ROAD_NO_RANDOM_SIGN | ROAD_RIGHT_INVERT_RAILING |
                                             ROAD_LEFT_INVERT_RAILING | ROAD_RIGHT_SHIFT_MODELS |
                                             ROAD_LEFT_SHIFT_MODELS | ROAD_NO_TRAFFIC | ROAD_HALF_STEP |
                                             ROAD_HIDDEN_IN_UI_MAP | ROAD_NO_SPEED_SIGNS | ROAD_NO_BOUNDARY;
// The sidewalk size that means no sidewalk (0 m), the value of either sidewalk size group.
inline constexpr uint32_t ROAD_SIDEWALK_SIZE_NONE = 3;

// Copy mask bits of a road template (its state word; bit 31 marks the word as a mask).
inline constexpr unsigned ROAD_COPY_ROAD_TYPE = 0;     // road_type
inline constexpr unsigned ROAD_COPY_ROAD_SHADER = 1;   // road_shader
inline constexpr unsigned ROAD_COPY_RIGHT_SIDE = 2;    // bits 2-13: the right side's fields in record order
inline constexpr unsigned ROAD_COPY_LEFT_SIDE = 14;    // bits 14-25: the left side's fields in record order
inline constexpr unsigned ROAD_COPY_CENTER_SHADER = 26;  // center_shader
inline constexpr unsigned ROAD_COPY_LOD_CLASS = 27;      // lod_class

}  // namespace zelvo

#pragma GCC visibility pop
