#include "game/render/packets/pp_array.h"

#include <type_traits>

#include "game/render/packets/global_packets.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

// A new unit of the registered class in the default unit system, or null.
template <class T>
T* create_packet()
{
    unit_system_t* system = unit_system_t::get_default();
    return system ? static_cast<T*>(system->create_unit(T::class_name)) : nullptr;
}

// A new packet of T in slot, handed out without a reference; null with the array unchanged.
template <class T>
typename owner_ptr_t<T>::ret_t new_slot_packet(pp_array_t* array, unsigned slot)
{
    if (!array) return typename owner_ptr_t<T>::ret_t();
    owner_ptr_t<T> packet(create_packet<T>());
    if (!packet) return typename owner_ptr_t<T>::ret_t();
    if constexpr (std::is_same_v<T, pp_scene_light_u>) packet->set_master(pp_global_scene_light.get());
    if (!array->set(slot, packet.get())) return typename owner_ptr_t<T>::ret_t();
    return packet.release();
}

}  // namespace

pp_array_t::pp_array_t()
{
    append_ref(pp_global_camera.get());
    append_ref(pp_global_model.get());
    append_ref(pp_global_fog.get());
    append_ref(pp_global_scene_light.get());
    append_ref(pp_global_truck_light.get());
    append_ref(pp_global_paint.get());
    append_ref(pp_global_texcoordinate.get());
}

owner_ptr_t<vek4pp_model_u>::ret_t pp_array_new_model_packet(pp_array_t* array)
{
    return new_slot_packet<vek4pp_model_u>(array, PP_SLOT_MODEL);
}

owner_ptr_t<pp_scene_light_u>::ret_t pp_array_new_scene_light(pp_array_t* array)
{
    return new_slot_packet<pp_scene_light_u>(array, PP_SLOT_SCENE_LIGHT);
}

owner_ptr_t<vek4pp_paint_u>::ret_t pp_array_new_paint_packet(pp_array_t* array)
{
    return new_slot_packet<vek4pp_paint_u>(array, PP_SLOT_PAINT);
}

}  // namespace zelvo
