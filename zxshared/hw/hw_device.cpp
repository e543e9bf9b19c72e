/*
 * Base device behaviour: detection and start answer false, the frame handler is empty, and the
 * other operations only record the new state.
 */
#include "zxshared/hw/hw_device.h"

namespace zelvo {

hw_device_t::hw_device_t() = default;

hw_device_t::~hw_device_t() = default;

bool hw_device_t::detect() { return false; }

bool hw_device_t::init() { return false; }

void hw_device_t::shutdown() { state = STATE_SHUT_DOWN; }

void hw_device_t::suspend() { state = STATE_SUSPENDED; }

void hw_device_t::revive() { state = STATE_ACTIVE; }

void hw_device_t::handler() {}

}  // namespace zelvo
