/*
 * Implements what items share: a serial taken at construction, the common record part, the lod
 * class derived from the stored byte, and the reports of traffic operations that a class did not
 * override. save and load must handle the same fields in the same order, because the record holds
 * no field tags.
 */
#include "game/world/items/kdop_item.h"

#include "game/world/items/record_io.h"
#include "zxcore/log/message.h"

namespace zelvo {

ZX_UNIT_DEFINE(kdop_item_u);

namespace {

// Every item construction takes the counter's value; it starts at 0 when the module loads.
uint32_t next_item_serial = 0;

// The caller passes its own line and name, so the report points at the operation that was called
// and not at this helper.
void report_pure(unsigned line, const char* function)
{
    v_abort_fail("Pure virtual method!", __FILE__, line, function);
}

}  // namespace

kdop_item_u::kdop_item_u(unit_system_t* system)
    : unit_base_t(system), lod_class(0), save_index(WORLD_INDEX_UNSET), serial(next_item_serial++)
{
}

bool kdop_item_u::save(file_t* file)
{
    // The chain stops at the first failed write, so after a false result part of the record may
    // already be in the file.
    return bounds.write(file) && record_write_u32(file, item_flags) && record_write_u8(file, uint8_t(lod_class));
}

bool kdop_item_u::load(file_t* file, uint32_t)
{
    if (!bounds.read(file)) return false;
    if (!record_read_u32(file, &item_flags)) return false;
    // The byte goes through a local because lod_class is a bit field and has no address to pass.
    uint8_t lod = 0;
    if (!record_read_u8(file, &lod)) return false;
    lod_class = lod;
    return true;
}

uint32_t kdop_item_u::get_lod_class() const
{
    // The bytes 0 and 1 both give 0, and 3 gives 2; without the test a 0 would come out as
    // 0xFFFFFFFF.
    return lod_class ? lod_class - 1 : 0;
}

void kdop_item_u::advance_path(traffic_route_t*, float)
{
    report_pure(__LINE__, __func__);
}

void kdop_item_u::begin_path(traffic_route_t*)
{
    report_pure(__LINE__, __func__);
}

void kdop_item_u::get_lane_offsets(traffic_route_t*)
{
    report_pure(__LINE__, __func__);
}

void kdop_item_u::plan_route(traffic_route_t*)
{
    report_pure(__LINE__, __func__);
}

void kdop_item_u::change_lane(traffic_route_t*, int32_t)
{
    report_pure(__LINE__, __func__);
}

}  // namespace zelvo
