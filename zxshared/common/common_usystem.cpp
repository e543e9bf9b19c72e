/*
 * Keeps one bank and one unit system for all callers behind a use count. The first create builds
 * both, and the destroy that brings the count to 0 deletes them.
 */
#include "zxshared/common/common_usystem.h"

#include "zxcore/log/message.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {

namespace {

unit_bank_t* common_bank = nullptr;
unit_system_t* common_system = nullptr;
unsigned common_uses = 0;

void delete_common_system()
{
    // The system was built over the bank, so it is deleted first.
    delete common_system;
    delete common_bank;
    common_system = nullptr;
    common_bank = nullptr;
    common_uses = 0;
}

}  // namespace

bool common_create_usystem()
{
    if (common_system) {
        ++common_uses;
        return true;
    }
    // No use is counted here; the matching destroy finds common_system null and does nothing
    // either.
    if (unit_system_t::get_default()) return true;

    common_bank = new unit_bank_t;
    common_system = common_bank ? new unit_system_t(*common_bank) : nullptr;
    if (!common_system || !common_system->is_usable()) {
        error("[common] Can not create the shared library's unit system.");
        delete_common_system();
        return false;
    }
    common_system->set_default();
    parameter_packet_register_classes(*common_bank);
    common_uses = 1;
    return true;
}

void common_destroy_usystem()
{
    if (!common_system) return;
    if (--common_uses == 0) delete_common_system();
}

}  // namespace zelvo
