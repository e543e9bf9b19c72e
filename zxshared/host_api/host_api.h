// The host's API as the shared engine library sees it.
//
// One pointer per host function that the libraries use, filled by host_api_bind from the
// host module that zxshared_init is given. The functions and their families are listed
// once, in host_api_list.inc; the declarations below are made from that list. A pointer
// stays null until bound; a name the host does not export is bound to a stub that logs
// the call and answers the failure value (host_binding.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"
#include "zxshared/host_api/gfx_record.h"
#include "zxshared/render/gfx_path.h"

namespace zelvo {

class vprocess_t;
class dl_lib_t;
class string;
class cvar_t;
class cmd_queue_t;
struct cmd_record_t;
struct oswindow_t;  // oswindow_record.h
struct net_kind_t;
class net_iface_t;
struct net_saddr_t;
class net_sock_t;
struct net_part_t;
class r_buffer_t;
class r_packet_t;
class r_proto_t;
class c_item_t;
struct unit_descriptor_t;
class resource_loader_t;
class unit_system_t;
class unit_bank_t;
class sound_u;
class snd_device_t;
struct cmd_call_t;
class unit_base_t;
template <class T>
class array_t;
class r_driver_t;   // rendbase: the driver base classes
class r_device_t;
class r_context_t;
class r_drawable_t;
struct gfx_mode_info_t;
struct r_fog_t;
struct r_light_t;
struct r_fixed_material_t;
struct r_vertex_stream_t;  // zxshared/render/r_stream.h
struct r_index_stream_t;
struct rect_t;
struct viewport_t;
struct inp_trigger_t;       // inp_record.h
struct inp_impulse_t;
struct inp_keycode_t;
struct inp_impulse_name_t;
class def_pool_t;

// The callback of process_register_message_loop: called with its context once a frame in
// place of the host's window-message pump.
typedef void (*process_message_loop_fn)(const void* context);

namespace host_api {

#define ZX_HOST_FUNCTION(family, result, name, parameters) extern result(*name) parameters;
#include "zxshared/host_api/host_api_list.inc"

}  // namespace host_api

// Binds every pointer above from the host module (an os_library handle as void*), family
// by family in the list's order; each missing name is logged as an error naming its
// family and bound to its stub (host_binding.h), except the names listed as built later,
// which are stubbed and counted in one message for their family. Returns the number of
// names reported missing.
unsigned host_api_bind(void* host_module);

}  // namespace zelvo
