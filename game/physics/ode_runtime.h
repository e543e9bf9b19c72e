// The ODE library as the physics back end holds it.
//
// ODE counts its initialisations: every ODE server opens the library when it is made and
// closes it when it goes. Before the first opening the library's allocations are sent to
// the host's counted allocator (mem_sys_*) and its message, error and debug reports to the
// log with the tag "[phys]". ODE ends the process after an error or debug report, so the
// back end checks every value that could raise one before it calls the library.
//
// The layer works in floats, the library in doubles (it is built in double precision with
// the OPCODE mesh collider and 32-bit mesh indices); the helpers below convert at the
// boundary.
#pragma once

#include <ode/ode.h>

#include <cstdint>

#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

static_assert(sizeof(dReal) == sizeof(double), "the physics back end expects ODE in double precision");
static_assert(sizeof(dTriIndex) == sizeof(uint32_t), "the physics back end expects 32-bit mesh indices");

// Opens the library (installing the hooks and handlers at the first call); false when ODE
// refuses.
bool ode_runtime_open();
// Closes one opening.
void ode_runtime_close();

inline void ode_vector(dVector3 out, const vec3_t& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = 0;
}

inline vec3_t ode_to_vec(const dReal* v)
{
    return vec3_t(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

// ODE stores quaternions w, x, y, z as the layer does.
inline void ode_quaternion(dQuaternion out, const quat_t& q)
{
    out[0] = q.w;
    out[1] = q.x;
    out[2] = q.y;
    out[3] = q.z;
}

inline quat_t ode_to_quat(const dReal* q)
{
    return quat_t(static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                  static_cast<float>(q[3]));
}

}  // namespace zelvo

#pragma GCC visibility pop
