// The three interface kinds of the network layer.
//
//   "udp"   UDP over IPv4: a non-blocking socket with broadcast allowed; records hold an
//           IPv4 address and port, shown as "%s:%d" ("127.0.0.1:5000"). Hosts: "any"
//           (0.0.0.0), "loop" (127.0.0.1), "bcast" (255.255.255.255) or a dotted address.
//   "ipx"   IPX: records hold a network number (0), a six-byte node and a socket number,
//           shown as "%.4x:%.2x%.2x%.2x%.2x%.2x%.2x:%d". Hosts: "any" (node 0), "bcast"
//           (node FF FF FF FF FF FF) or up to six bytes of node. The family does not exist
//           on this platform: open fails with "[ipx] network error (WSAError %d)", so its
//           bind, send and recv never pass their checks.
//   "loop"  this machine only: opening, binding and connecting just set the state, send
//           answers the length and sends nothing, recv receives nothing; records hold a
//           port and show as "loop". Its interfaces are local, so packets for them stay on
//           this machine (and are dropped, see net_sock.h).
//
// Each kind keeps its address text in a 32-character buffer of its own, valid until the
// next call.
#pragma once

#include "host/net_iface.h"

namespace zelvo {

extern net_kind_t net_kind_ipx;
extern net_kind_t net_kind_loop;
extern net_kind_t net_kind_udp;

}  // namespace zelvo
