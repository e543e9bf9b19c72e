/*
 * Gives tests resources whose content can be predicted from their names, and a memory manager over
 * a small pool to move and evict them in. A load asks the shared test_resources() record for its
 * size, failure or hook, gets its data from the item's server and fills it with bytes computed
 * from the name, which holds_pattern later computes again to prove that the data survived. The
 * hold and drop functions change reference, fix and lock counts by hand and must be paired. Pool
 * layouts and log messages become plain values that tests can compare. The fixture destructor
 * resets the shared record, so settings do not leak into the next test.
 */
#include "mm_test_support.h"

#include <algorithm>
#include <cctype>

namespace zelvo {

ZX_UNIT_DEFINE(test_resource_u);
ZX_UNIT_DEFINE(derived_resource_u);
ZX_UNIT_DEFINE(other_resource_u);

test_resources_t& test_resources()
{
    static test_resources_t resources;
    return resources;
}

size_t test_resources_t::size_of(const std::string& name) const
{
    const auto found = sizes.find(name);
    return found == sizes.end() ? 64 : found->second;
}

bool test_resources_t::is_failing(const std::string& name) const
{
    return std::find(failing.begin(), failing.end(), name) != failing.end();
}

namespace {

// Names give different patterns: "ab" yields 97 * 31 + 98 = 3105, so its data starts with 3105 mod
// 256 = 33, then 40, 47 and so on. Unsigned arithmetic lets long names wrap without harm.
unsigned pattern_seed(const std::string& name)
{
    unsigned seed = 0;
    for (char c : name) seed = seed * 31u + static_cast<unsigned char>(c);
    return seed;
}

unsigned char pattern_byte(unsigned seed, size_t i)
{
    return static_cast<unsigned char>(seed + i * 7u);
}

}  // namespace

// An item that is not resident counts as not holding its pattern, so a false result can mean
// evicted as well as overwritten.
bool holds_pattern(const c_item_t* item)
{
    if (!item->is_resident() || !item->data) return false;
    const unsigned char* data = static_cast<const unsigned char*>(item->data);
    const unsigned seed = pattern_seed(item->get_name());
    for (size_t i = 0; i < item->size; ++i) {
        if (data[i] != pattern_byte(seed, i)) return false;
    }
    return true;
}

// Allocated fixed, filled, then released as a loader releases its fixed allocation.
bool test_resource_u::load_memory()
{
    // Items with shared counters take the base class's load, so the hook, the failure list and the
    // pattern do not apply to them.
    if (item->flags & C_ITEM_SHARED_COUNTERS) return resource_unit_u::load_memory();
    const std::string name = item->get_name();
    // The hook runs before the failure check and before allocation, so it also sees loads that are
    // about to fail.
    if (test_resources().during_load) test_resources().during_load(item);
    if (test_resources().is_failing(name)) return false;
    const size_t size = test_resources().size_of(name);
    unsigned char* data = static_cast<unsigned char*>(item->server->allocate_item_data(item, size));
    if (!data) return false;
    // The fix covers only the filling and touches neither the reference count nor a shared
    // counter, unlike hold_fixed.
    ++item->fix_count;
    const unsigned seed = pattern_seed(name);
    for (size_t i = 0; i < size; ++i) data[i] = pattern_byte(seed, i);
    --item->fix_count;
    if (!item->is_locked() && !item->is_fixed()) item->lru_enter();
    return true;
}

void test_resource_u::pre_move(void* old_address, void* new_address)
{
    test_resources().moves.push_back({item->get_name(), old_address, new_address, false});
}

void test_resource_u::post_move(void* old_address, void* new_address)
{
    test_resources().moves.push_back({item->get_name(), old_address, new_address, true});
}

namespace {

// The load's result is not looked at: the caller's counts rise even when loading fails, so each
// hold still needs its drop. The load also runs before those counts rise, so the item may already
// be in the LRU when it becomes held.
void take_access(c_item_t* item)
{
    item->add_ref();
    if (!item->is_resident())
        item->unit->load_memory();
    else
        item->lru_touch();
}

void give_back(c_item_t* item)
{
    // An item already in the LRU must not enter twice, and one marked C_ITEM_NO_LRU must not enter
    // at all. The reference goes last, because the item is still being read here.
    if (!(item->flags & (C_ITEM_IN_LRU | C_ITEM_NO_LRU)) && !item->is_fixed() && !item->is_locked()) item->lru_enter();
    item->release();
}

}  // namespace

void hold_fixed(c_item_t* item)
{
    take_access(item);
    ++item->fix_count;
    if (item->shared_fix_count) ++*item->shared_fix_count;
}

void hold_locked(c_item_t* item)
{
    take_access(item);
    ++item->lock_count;
    if (item->shared_lock_count) ++*item->shared_lock_count;
}

void drop_fixed(c_item_t* item)
{
    --item->fix_count;
    if (item->shared_fix_count) --*item->shared_fix_count;
    give_back(item);
}

void drop_locked(c_item_t* item)
{
    --item->lock_count;
    if (item->shared_lock_count) --*item->shared_lock_count;
    give_back(item);
}

std::vector<block_view_t> pool_layout(const mm_pool_t& pool)
{
    std::vector<block_view_t> layout;
    for (mm_block_t* block = pool.first(); block; block = block->next)
        layout.push_back(
            {size_t(reinterpret_cast<unsigned char*>(block) - pool.start), block->size(), block->is_used()});
    return layout;
}

// Blocks of 96 used bytes and 4000 free ones read "0:96u 96:4000f ", with a blank after the last
// one too.
std::string describe(const std::vector<block_view_t>& layout)
{
    std::string text;
    for (const block_view_t& block : layout)
        text += std::to_string(block.offset) + ":" + std::to_string(block.size) + (block.is_used ? "u " : "f ");
    return text;
}

namespace {

// "@" for each address; the padding after it becomes one blank.
std::string mask_addresses(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        // A "0x" without a hex digit after it is ordinary text and is copied unchanged.
        if (text.compare(i, 2, "0x") == 0 && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            end = i + 2;
            while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
        } else if (text.compare(i, 5, "(nil)") == 0) {
            end = i + 5;
        }
        if (end == i) {
            out += text[i++];
            continue;
        }
        out += '@';
        i = end;
        // Padding depends on the address's width, so "0x1f   used" and "0x1f00 used" must both
        // become "@ used".
        if (i < text.size() && text[i] == ' ') {
            while (i < text.size() && text[i] == ' ') ++i;
            out += ' ';
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> masked_messages(const capture_log_t& log)
{
    std::vector<std::string> lines;
    for (const capture_log_t::entry_t& entry : log.entries) lines.push_back(mask_addresses(entry.text));
    return lines;
}

mm_test::mm_test() : memory(POOL_SIZE)
{
    manager.add_pool(memory.data(), memory.size());
}

// Items go before the pool, since their data lies in it, and the pool leaves the manager before
// the vector that backs it is freed.
mm_test::~mm_test()
{
    manager.destroy_all();
    manager.remove_pool(memory.data());
    test_resources() = test_resources_t{};
    unit_system_t::clean_garbage();
}

// The size is recorded first because obtain may load at once, and the load looks it up by name.
c_item_t* mm_test::load(const char* name, size_t size, uint32_t flags, unsigned type,
                        const unit_descriptor_t* descriptor)
{
    test_resources().sizes[name] = size;
    return manager.obtain(type, name, descriptor, flags);
}

}  // namespace zelvo
