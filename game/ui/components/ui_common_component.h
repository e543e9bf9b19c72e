// What every common component does with its look template, whatever its base component.
//
// A common class derives from ui_common_component_t<Base, Self, Fix>, which derives from
// Base: the template adds no data, so Self's members (look, the change bytes, is_attached
// and its texts) keep their places after Base's. Self gives
//   - TEMPLATE_FILE, the definition file of "/def/ui/" its template set loads;
//   - int32_t look, uint8_t look_changes and uint8_t is_attached, and where it has texts
//     uint8_t value_changes;
//   - where it applies its look itself, void apply().
// The template holds the set all instances of Self share, attaches it at level 0 (then
// applies the look), detaches it at level 0 of destruction, applies a pending look or text
// (value 4 of the change bytes) before Base's handler, and fixes the rectangle from the
// template's "width" and "height" (and "areaoff") as Fix says.
#pragma once

#include <cstdint>

#include "game/ui/components/ui_common_look.h"
#include "game/ui/components/ui_template_set.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/entity/entity.h"
#include "zxshared/ui/ui_view.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// What a common component's rectangle takes from its template.
enum ui_template_fix_t {
    UI_TEMPLATE_FIXES_NOTHING,
    UI_TEMPLATE_FIXES_SIZE,           // "width" and "height"
    UI_TEMPLATE_FIXES_SIZE_AND_AREA,  // and "areaoff"
};

template <class Base, class Self, ui_template_fix_t Fix = UI_TEMPLATE_FIXES_NOTHING>
class ui_common_component_t : public Base {
public:
    // The set of Self::TEMPLATE_FILE that every instance of Self shares.
    static ui_template_set_t& templates()
    {
        static ui_template_set_t set(Self::TEMPLATE_FILE, &Self::evalue_table);
        return set;
    }

    // Base's levels; at level 0 the template set is attached and the look applied.
    int init(int level) override
    {
        const int result = Base::init(level);
        if (result != 0) return result;
        if (level == 0) {
            Self& self = static_cast<Self&>(*this);
            if (!self.is_attached) templates().attach();
            self.is_attached = 1;
            if constexpr (requires(Self & s) { s.apply(); }) self.apply();
        }
        return 0;
    }
    // At level 0 the template set is detached (released with the last instance of Self).
    int destroy(int level) override
    {
        Self& self = static_cast<Self&>(*this);
        if (level == 0 && self.is_attached) {
            self.is_attached = 0;
            templates().detach();
        }
        return Base::destroy(level);
    }
    const level_list_t* get_init_list() override { return &init_list; }
    const level_list_t* get_destroy_list() override { return &destroy_list; }

    // A pending look or text applied; then Base's handler.
    void handler() override
    {
        if constexpr (requires(Self & s) { s.apply(); }) apply_pending();
        Base::handler();
    }
    // Coordinates (1) fix the size from the template's "width" and "height"; coordinates
    // and area (2) the area from its "areaoff", as Fix says. Then Base's.
    void changed(unsigned bits) override
    {
        if constexpr (Fix != UI_TEMPLATE_FIXES_NOTHING) {
            const def_obj_t* template_look = templates().get(static_cast<Self&>(*this).look);
            ui_template_fix_size(this, template_look, bits);
            if constexpr (Fix == UI_TEMPLATE_FIXES_SIZE_AND_AREA) ui_template_fix_area(this, template_look, bits);
        }
        Base::changed(bits);
    }

    // Applies the look when the look or a text changed (value 4 of their change bytes),
    // clearing that value.
    void apply_pending()
    {
        Self& self = static_cast<Self&>(*this);
        bool is_pending = (self.look_changes & 4) != 0;
        self.look_changes = static_cast<uint8_t>(self.look_changes & ~4);
        if constexpr (requires(Self & s) { s.value_changes; }) {
            is_pending = is_pending || (self.value_changes & 4) != 0;
            self.value_changes = static_cast<uint8_t>(self.value_changes & ~4);
        }
        if (is_pending) self.apply();
    }

    // The size flags from the template's "width" and "height", and where the template fixes
    // the size (or, as Fix says, the area) the rectangle laid out again by it.
    void take_template_rect()
    {
        const def_obj_t* template_look = templates().get(static_cast<Self&>(*this).look);
        if (!template_look) return;
        unsigned mask = ui_template_size_flags(this, template_look) ? unsigned(UI_CHANGED_COORDS) : 0u;
        if constexpr (Fix == UI_TEMPLATE_FIXES_SIZE_AND_AREA) {
            if (template_look->find("areaoff")) mask |= UI_CHANGED_AREA;
        }
        if (mask) this->changed(mask);
    }

    inline static const level_list_t init_list = {&Base::init_list, 1, {0}};
    inline static const level_list_t destroy_list = {&Base::destroy_list, 1, {0}};
};

}  // namespace zelvo

#pragma GCC visibility pop
