/*
 * Writes tables of a manager's items to the log, reached by one of three routes: the buckets, the
 * LRU list or the block chains of the pools. Each route prints its own heading, sends its items
 * through the shared line writers and ends with a total taken from a tally passed along by
 * reference; an empty listing has no total. The links are followed in place, so the lists must not
 * change while a dump runs.
 */
#include "host/mm_dump.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/mm_manager.h"
#include "zxcore/log/message.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

namespace {

constexpr int W = MM_DUMP_ADDRESS_WIDTH;
// These widths must agree with the %-50.50s and %-48.48s formats below. A child's name gets two
// characters less because its line starts with "+ ", which keeps the later columns aligned.
constexpr size_t NAME_COLUMN = 50;
constexpr size_t CHILD_NAME_COLUMN = 48;

// The name as its column shows it: the end of a name that is too long, after "...".
const char* fit_name(const char* name, size_t column, char* out, size_t out_size)
{
    // A 60-character name in a column of 50 skips its first 13 characters and shows "..." plus the
    // last 47. The result is either name itself or out, so it is valid only as long as both are.
    const size_t length = std::strlen(name);
    if (length <= column) return name;
    std::snprintf(out, out_size, "...%s", name + length - (column - 3));
    return out;
}

const char* class_of(const c_item_t& item)
{
    return item.unit ? item.unit->get_descriptor()->get_name() : "";
}

// Where a child's part lies within its parent's data.
uintptr_t offset_of(const c_item_t& child)
{
    const uintptr_t data = reinterpret_cast<uintptr_t>(child.data);
    // Without two resident data addresses there is no offset to take, so the child's own address
    // value is returned instead. Otherwise a parent at 0x1000 and a child at 0x1040 give 64.
    if (!child.is_resident() || !child.parent || !child.parent->is_resident()) return data;
    return data - reinterpret_cast<uintptr_t>(child.parent->data);
}

// Counts the listed lines and the bytes they hold.
struct tally_t {
    unsigned entries = 0;
    size_t bytes = 0;
    // Children add their full size too: a listed parent of 4096 bytes with a listed child of 1024
    // makes 5120.
    void add(const c_item_t& item)
    {
        ++entries;
        bytes += item.size;
    }
};

void item_line(const c_item_t& item, bool with_counts, tally_t& tally)
{
    char name[NAME_COLUMN + 1];
    char size[24];
    // Ten flag places and the terminator; mm_format_flags takes no size and relies on this room.
    char flags[11];
    mm_format_size(item.size, size, sizeof size);
    mm_format_flags(item, flags);
    const char* shown = fit_name(item.get_name(), NAME_COLUMN, name, sizeof name);
    if (with_counts)
        message("%-50.50s %-14.14s %8.8s %-*p %3u %3u %3u %s", shown, class_of(item), size, W, item.data,
                item.ref_count, item.lock_count, item.fix_count, flags);
    else
        message("%-50.50s %-14.14s %8.8s %-*p %s", shown, class_of(item), size, W, item.data, flags);
    tally.add(item);
}

void child_line(const c_item_t& item, bool with_counts, tally_t& tally)
{
    char name[CHILD_NAME_COLUMN + 1];
    char size[24];
    char flags[11];
    mm_format_size(item.size, size, sizeof size);
    mm_format_flags(item, flags);
    const char* shown = fit_name(item.get_name(), CHILD_NAME_COLUMN, name, sizeof name);
    // Printed with W as both width and precision, so the offset is padded with leading zeros to at
    // least W digits and fills the column that holds the address in a parent's line.
    const size_t offset = offset_of(item);
    if (with_counts)
        message("+ %-48.48s %-14.14s %8.8s %-*.*zu %3u %3u %3u %s", shown, class_of(item), size, W, W, offset,
                item.ref_count, item.lock_count, item.fix_count, flags);
    else
        message("+ %-48.48s %-14.14s %8.8s %-*.*zu %s", shown, class_of(item), size, W, W, offset, flags);
    tally.add(item);
}

// Goes depth first, listing each child before its own children. All levels get the same "+ " mark,
// so the nesting depth does not show, and the parent's own line is left to the caller.
void children_lines(const c_item_t& parent, bool with_counts, tally_t& tally)
{
    for (const c_item_t* child = parent.first_child; child; child = child->next_sibling) {
        child_line(*child, with_counts, tally);
        children_lines(*child, with_counts, tally);
    }
}

void dump_items(const mm_manager_t& manager, bool with_children)
{
    message("Items in memory manager %p:", static_cast<const void*>(&manager));
    message("%-50.50s %-14.14s %8.8s %-*.*s Ref Lck Fix Flags", "Name", "Type", "Itemsize", W, W, "Pos/Offs");
    tally_t tally;
    for (unsigned b = 0; b < mm_manager_t::BUCKET_COUNT; ++b) {
        for (const c_item_t* item = manager.get_bucket(b); item; item = item->bucket_next) {
            // A child is reached through its parent's line instead; listing it here as well would
            // show and count it twice.
            if (item->parent) continue;
            item_line(*item, true, tally);
            if (with_children) children_lines(*item, true, tally);
        }
    }
    if (tally.entries) message("%u entries, %zu bytes occupied", tally.entries, tally.bytes);
}

void dump_lru(const mm_manager_t& manager, bool with_children)
{
    message("Items in memory-LRU for memory manager %p:", static_cast<const void*>(&manager));
    message("%-50.50s %-14.14s %8.8s %-*.*s Flags", "Name", "Type", "Itemsize", W, W, "Pos/Offs");
    tally_t tally;
    // Runs from the newest entry to the oldest. Children appear at their own place in the LRU
    // order, not below their parent, so there is no descent into children_lines here.
    for (const c_item_t* item = manager.get_lru_newest(); item; item = item->lru_older) {
        if (!item->parent)
            item_line(*item, false, tally);
        else if (with_children)
            child_line(*item, false, tally);
    }
    if (tally.entries) message("Memory LRU contains %u entries, %zu bytes occupied", tally.entries, tally.bytes);
}

void dump_blocks(const mm_manager_t& manager, bool with_children)
{
    message("Blocks in memory manager %p:", static_cast<const void*>(&manager));
    message("%-50.50s %-14.14s %8.8s %-*.*s Flags", "Name", "Type", "Itemsize", W, W, "Pos/Offs");
    tally_t tally;
    const mm_heap_t& heap = manager.get_heap();
    for (unsigned p = 0; p < heap.get_pool_count(); ++p) {
        const mm_pool_t& pool = heap.get_pool(p);
        char size[24];
        mm_format_size(pool.size, size, sizeof size);
        message("---- memory pool %u (memory %p, size %s) ----", p, pool.memory, size);
        for (const mm_block_t* block = pool.first(); block; block = block->next) {
            // The used bit must be tested before the owner: in a free block that field holds index
            // links, not an item. Anonymous blocks have no item to describe and are passed over.
            if (!block->is_used() || !block->owner) continue;
            item_line(*block->owner, true, tally);
            if (with_children) children_lines(*block->owner, true, tally);
        }
    }
    if (tally.entries) message("%u entries, %zu bytes occupied", tally.entries, tally.bytes);
}

}  // namespace

void mm_format_size(size_t bytes, char* out, size_t out_size)
{
    // Each unit is kept until the value would reach 10 of the next one: 10239 prints as it is,
    // 10240 as "10K", 10485759 as "10239K" and 10485760 as "10M". Division drops the remainder, so
    // 12000 shows as "11K".
    if (bytes <= 10239)
        std::snprintf(out, out_size, "%zu", bytes);
    else if (bytes <= 0x9FFFFF)
        std::snprintf(out, out_size, "%zuK", bytes / 1024);
    else
        std::snprintf(out, out_size, "%zuM", bytes / (1024 * 1024));
}

void mm_format_flags(const c_item_t& item, char* out)
{
    // The order here must match the letters in names. Unset flags become blanks, so each letter
    // keeps its place: a shared, resident item with one reference and nothing else set has m in
    // the second place, s in the seventh and r in the eighth. The s is inverted, shown when
    // C_ITEM_UNSHARED is clear.
    const bool letters[10] = {
        item.parent != nullptr,
        (item.flags & C_ITEM_RESIDENT) != 0,
        (item.flags & C_ITEM_HW_VALID) != 0,
        (item.flags & C_ITEM_DESTROY_UNREFERENCED) != 0,
        (item.flags & C_ITEM_IN_LRU) != 0,
        (item.flags & C_ITEM_NO_LRU) != 0,
        (item.flags & C_ITEM_UNSHARED) == 0,
        item.ref_count > 0,
        item.fix_count > 0,
        item.lock_count > 0,
    };
    static const char names[] = "cmhdMDsrfl";
    for (unsigned i = 0; i < 10; ++i) out[i] = letters[i] ? names[i] : ' ';
    out[10] = '\0';
}

void mm_dump(const mm_manager_t& manager, int mode, bool with_children)
{
    switch (mode) {
    case MM_DUMP_BLOCKS:
        dump_blocks(manager, with_children);
        break;
    case MM_DUMP_ITEMS:
        dump_items(manager, with_children);
        break;
    case MM_DUMP_LRU:
        dump_lru(manager, with_children);
        break;
    default:
        error("[mem] Unknown log_dump mode %d", mode);
        break;
    }
}

}  // namespace zelvo
