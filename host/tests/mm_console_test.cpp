// The memory manager's console commands and dumps, as the lines they print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_test_util.h"
#include "host/cmd_registry.h"
#include "host/mem_sys.h"
#include "host/mm_api.h"
#include "host/mm_commands.h"
#include "host/mm_dump.h"
#include "mm_test_support.h"

namespace zelvo {
namespace {

// Yields exactly width characters, cutting longer text as well as filling up shorter.
std::string pad(const std::string& text, size_t width)
{
    return text.size() >= width ? text.substr(0, width) : text + std::string(width - text.size(), ' ');
}

// Unlike pad it does not cut, so a number too wide for its column would push the rest of the line
// along.
std::string right(const std::string& text, size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The strings built from this one must stay below it, since objects of one file are initialised in
// the order they are written.
const std::string COLUMNS =
    pad("Name", 50) + " " + pad("Type", 14) + " Itemsize " + pad("Pos/Offs", MM_DUMP_ADDRESS_WIDTH);
const std::string ITEM_HEADER = COLUMNS + " Ref Lck Fix Flags";
const std::string LRU_HEADER = COLUMNS + " Flags";

// An item line with its address masked: name, class, size, counts and flags.
std::string item_line(const std::string& name, const std::string& size, const std::string& counts,
                      const std::string& flags)
{
    // The "@" stands for the address that masked_messages replaces, as it differs from run to run.
    return pad(name, 50) + " " + pad("test_resource", 14) + " " + right(size, 8) + " @ " + counts + " " + flags;
}

// Two items (the child of the first is listed only with "c"):
//   short  10239 bytes, bucket 17, referenced by its child
//   kilo   10240 bytes, bucket 97
//   short/part  a part at offset 64 of short, not resident
class mm_console_test : public console_test {
protected:
    void SetUp() override
    {
        console_test::SetUp();
        manager.add_pool(memory.data(), memory.size());
        // The commands work on whichever manager is active, so this one is made active for the
        // test and withdrawn in TearDown.
        mm_set_active(&manager, &units, &bank);
        mm_commands_register();
    }
    void TearDown() override
    {
        mm_commands_unregister();
        mm_set_active(nullptr, nullptr, nullptr);
        // Items are destroyed while their pool is still in the heap; only then can the pool be
        // taken out.
        manager.destroy_all();
        manager.remove_pool(memory.data());
        // The table of resource sizes is shared by all tests, so it is reset here.
        test_resources() = test_resources_t{};
        unit_system_t::clean_garbage();
        console_test::TearDown();
    }
    void add_items()
    {
        test_resources().sizes = {{"short", 10239}, {"kilo", 10240}};
        short_item = manager.obtain(3, "short", &test_resource_u::unit_descriptor, 0);
        manager.obtain(3, "kilo", &test_resource_u::unit_descriptor, 0);
        c_item_t* part = manager.obtain(5, "short/part", &test_resource_u::unit_descriptor, 0);
        // The part has no block of its own. Its data field holds the offset 64 in place of an
        // address, and the dump prints it in decimal with leading zeros.
        part->flags |= C_ITEM_SHARED_COUNTERS;
        part->data = reinterpret_cast<void*>(uintptr_t(64));
        manager.add_child(short_item, part);
    }
    // The lines a console line prints, addresses masked (the line's own echo left out).
    std::vector<std::string> run(const std::string& line)
    {
        capture_log_t log;
        _cmd_execute(line.c_str(), CMD_NO_QUEUE);
        std::vector<std::string> lines = masked_messages(log);
        // The echo is dropped only if it is the first line and matches exactly, so real output is
        // kept when there is none.
        if (!lines.empty() && lines.front() == line) lines.erase(lines.begin());
        return lines;
    }

    // The order of these members matters: units takes the bank and manager takes units, and
    // destruction runs the other way round.
    unit_bank_t bank;
    unit_system_t units{bank};
    std::vector<unsigned char> memory = std::vector<unsigned char>(12u << 20);
    mm_manager_t manager{&units};
    c_item_t* short_item = nullptr;
};

// 10239 bytes is the largest size still printed in bytes; one more turns into 10K in the line
// below. The r flag and the count of 1 come from the child.
const std::string SHORT_LINE = item_line("short", "10239", "1   0   0", " m  M sr  ");
const std::string KILO_LINE = item_line("kilo", "10K", "0   0   0", " m  M s   ");
const std::string PART_LINE = "+ " + pad("short/part", 48) + " " + pad("test_resource", 14) + " " + right("0", 8) +
                              " " + std::string(MM_DUMP_ADDRESS_WIDTH - 2, '0') + "64" + "   1   0   0 c     sr  ";

TEST_F(mm_console_test, dump_arguments_and_the_lines_they_print)
{
    add_items();
    // The total is 10239 + 10240 = 20479. Listing the child raises the entries to 3 but not the
    // bytes, since its size is 0.
    const std::vector<std::string> items = {"Items in memory manager @:", ITEM_HEADER, SHORT_LINE, KILO_LINE,
                                            "2 entries, 20479 bytes occupied"};
    const std::vector<std::string> items_with_children = {
        "Items in memory manager @:", ITEM_HEADER, SHORT_LINE, PART_LINE, KILO_LINE, "3 entries, 20479 bytes occupied"};
    const std::vector<std::string> help = {"Flags:", " c - child item      m - memory-valid    h - HW valid",
                                           " d - imm-destroy     M - in memory-LRU   D - memory-LRU disal",
                                           " s - shared", " r - referenced      f - fixed           l - locked"};
    const struct {
        const char* line;
        std::vector<std::string> printed;
    } cases[] = {
        {"mm_dump", items},
        {"mm_dump c", items_with_children},
        {"mm_dump cc", items},
        {"mm_dump c c", items},
        {"mm_dump bi", items},
        {"mm_dump bc",
         {"Blocks in memory manager @:", LRU_HEADER, "---- memory pool 0 (memory @, size 12M) ----", SHORT_LINE,
          PART_LINE, KILO_LINE, "3 entries, 20479 bytes occupied"}},
        {"mm_dump m",
         {"Items in memory-LRU for memory manager @:", LRU_HEADER,
          pad("kilo", 50) + " " + pad("test_resource", 14) + "      10K @ m  M s   ",
          pad("short", 50) + " " + pad("test_resource", 14) + "    10239 @ m  M sr  ",
          "Memory LRU contains 2 entries, 20479 bytes occupied"}},
        {"mm_dump bx", {"Usage: mm_dump [?bim] (help, blocks, items, mlru) [c] (children)"}},
        {"mm_dump b ?", help},
        {"mm_dump ?", help},
        {"mm_check", {"[mem] integrity check passed!"}},
        {"mm_flush ?", {"usage: mm_flush [hw-type]"}},
        {"mm_flush 1 2", {"usage: mm_flush [hw-type]"}},
        {"mm_flush five", {"usage: mm_flush [hw-type]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.printed);
    }
    // A later dump without arguments starts from the item dump without children again.
    run("mm_dump bc");
    EXPECT_EQ(run("mm_dump"), items);
}

TEST_F(mm_console_test, an_empty_manager_prints_only_the_two_headers)
{
    // With no entries the line with the total is left out as well.
    EXPECT_EQ(run("mm_dump"), (std::vector<std::string>{"Items in memory manager @:", ITEM_HEADER}));
    EXPECT_EQ(run("mm_dump m"), (std::vector<std::string>{"Items in memory-LRU for memory manager @:", LRU_HEADER}));
}

TEST_F(mm_console_test, sizes_and_long_names_in_their_columns)
{
    const struct {
        size_t bytes;
        const char* shown;
    } sizes[] = {{0, "0"},          {10239, "10239"},    {10240, "10K"}, {0x9FFFFF, "10239K"},
                 {0xA00000, "10M"}, {150u << 20, "150M"}};
    for (const auto& c : sizes) {
        char text[24];
        mm_format_size(c.bytes, text, sizeof text);
        EXPECT_STREQ(text, c.shown) << c.bytes;
    }
    const std::string name = "/material/vehicle/truck/cabin/interior/dashboard/gauges1.mat";  // 60 characters
    ASSERT_EQ(name.size(), 60u);
    test_resources().sizes[name] = 0xA00000;
    ASSERT_NE(manager.obtain(3, name.c_str(), &test_resource_u::unit_descriptor, 0), nullptr);
    const std::vector<std::string> lines = run("mm_dump");
    ASSERT_EQ(lines.size(), 4u);
    // The column holds 50 characters, so the last 47 of the 60 are kept behind the three dots, and
    // the text starts at index 13.
    EXPECT_EQ(lines[2], item_line("..." + name.substr(13), "10M", "0   0   0", " m  M s   "));
    EXPECT_EQ(lines[3], "1 entries, 10485760 bytes occupied");
}

TEST_F(mm_console_test, flush_with_a_hardware_type_touches_only_items_of_that_type)
{
    c_item_t* five = manager.obtain(7, "five", &test_resource_u::unit_descriptor, 0);
    c_item_t* three = manager.obtain(7, "three", &test_resource_u::unit_descriptor, 0);
    five->hw_type = 5;
    three->hw_type = 3;
    // Set by hand, so that a flush has something to clear without any real hardware upload.
    five->flags |= C_ITEM_HW_VALID;
    three->flags |= C_ITEM_HW_VALID;
    EXPECT_TRUE(run("mm_flush 5").empty());
    // Masks both flags at once: the item must have lost its hardware copy and its memory.
    EXPECT_FALSE(five->flags & (C_ITEM_HW_VALID | C_ITEM_RESIDENT));
    EXPECT_TRUE(three->flags & C_ITEM_HW_VALID);
    EXPECT_TRUE(three->is_resident());
    run("mm_flush");
    EXPECT_FALSE(three->flags & (C_ITEM_HW_VALID | C_ITEM_RESIDENT));
    five->release();
    three->release();
    // Flushing drops data but not items; they go away with the last release.
    EXPECT_EQ(manager.get_item_count(), 0u);
}

TEST_F(mm_console_test, defrag_moves_the_data_that_stays_to_the_front)
{
    c_item_t* gone = manager.obtain(3, "gone", &test_resource_u::unit_descriptor, C_ITEM_NO_LRU);
    c_item_t* kept = manager.obtain(3, "kept", &test_resource_u::unit_descriptor, C_ITEM_NO_LRU);
    // Leaves a hole at the front of the pool, which the defragmentation has to close by moving
    // "kept".
    gone->destroy();
    run("mm_defrag");
    // The item's own data pointer must follow the move, to just behind the first header; the
    // pattern check then proves that the contents came along.
    EXPECT_EQ(kept->data, manager.get_heap().get_pool(0).start + sizeof(mm_block_t));
    EXPECT_TRUE(holds_pattern(kept));
    EXPECT_EQ(run("mm_check"), (std::vector<std::string>{"[mem] integrity check passed!"}));
}

TEST_F(mm_console_test, sys_prints_the_system_heap_usage)
{
    // The command and the test each read the usage for themselves, so the lines agree only if the
    // system heap does not change in between.
    EXPECT_EQ(run("mm_sys"),
              (std::vector<std::string>{"system memory usage : " + std::to_string(mem_sys_usage()) + " bytes"}));
}

TEST_F(mm_console_test, without_a_running_manager_the_commands_say_so)
{
    // TearDown works on the fixture's own manager, so withdrawing the active one early does not
    // disturb the clean-up.
    mm_set_active(nullptr, nullptr, nullptr);
    for (const char* line : {"mm_dump", "mm_flush", "mm_check", "mm_defrag"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(line), (std::vector<std::string>{"[mem] The memory manager is not running."}));
    }
}

TEST(mm_dump, an_unknown_mode_is_reported)
{
    unit_bank_t bank;
    unit_system_t units(bank);
    mm_manager_t manager(&units);
    capture_log_t log;
    // Calls the dump directly with a mode number it does not know; no pool or active manager is
    // needed to reach the error.
    mm_dump(manager, 3, false);
    EXPECT_TRUE(log.contains("[mem] Unknown log_dump mode 3", message_t::TYPE_ERROR));
}

}  // namespace
}  // namespace zelvo
