// The crash report's pieces in this process: the report name, the formatter and the
// report written for a fault record made up by the test (no signal is raised here; the
// program tests make real faults).
#include "host/crash_report.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "host/crash_format.h"
#include "platform/os/os_library.h"
#include "platform/os/os_modules.h"
#include "program_runner.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

TEST(crash_report, report_name_replaces_long_extensions_and_never_is_the_program)
{
    struct name_case_t {
        const char* program;
        const char* report;
    };
    // The last extension gives way to .RPT when it has three or more characters. A shorter one
    // stays and .RPT is added, even after a lone dot: .exe is replaced, while .so becomes .so.RPT.
    // Dots in folder names do not count, as /opt/game.data/zelvox shows.
    const name_case_t cases[] = {
        {"/opt/game/zelvox.exe", "/opt/game/zelvox.RPT"},
        {"/opt/game/zelvox.bin2", "/opt/game/zelvox.RPT"},
        {"/opt/game/zelvox.a.out", "/opt/game/zelvox.a.RPT"},
        {"/opt/game/zelvox.so", "/opt/game/zelvox.so.RPT"},
        {"/opt/game/zelvox.x", "/opt/game/zelvox.x.RPT"},
        {"/opt/game/zelvox.", "/opt/game/zelvox..RPT"},
        {"/opt/game/zelvox", "/opt/game/zelvox.RPT"},
        {"/opt/game.d/zelvox", "/opt/game.d/zelvox.RPT"},
        {"/opt/game.data/zelvox", "/opt/game.data/zelvox.RPT"},
        {"zelvox", "zelvox.RPT"},
        {"zelvox.exe", "zelvox.RPT"},
    };
    for (const name_case_t& c : cases) {
        SCOPED_TRACE(c.program);
        char name[PATH_MAX];
        ASSERT_TRUE(crash_report_name_for(c.program, name, sizeof name));
        EXPECT_STREQ(name, c.report);
        // A report name equal to the program's path would aim the report at the executable itself.
        EXPECT_STRNE(name, c.program);
    }
    // Fourteen bytes hold "/opt/zelv.RPT" exactly, 13 characters and the terminator, while
    // "/opt/zelvox.RPT" needs 16. The starting "x" shows that a failed call empties the buffer
    // instead of leaving old text there.
    char small[14] = "x";
    EXPECT_FALSE(crash_report_name_for("/opt/zelvox", small, sizeof small));
    EXPECT_STREQ(small, "");
    EXPECT_TRUE(crash_report_name_for("/opt/zelv", small, sizeof small));
    EXPECT_STREQ(small, "/opt/zelv.RPT");
    EXPECT_FALSE(crash_report_name_for("", small, sizeof small));
}

TEST(crash_report, names_are_set_and_cut_to_the_buffer)
{
    crash_report_set_name("zelvox.crash");
    EXPECT_STREQ(crash_report_name(), "zelvox.crash");
    const std::string long_name(PATH_MAX + 10, 'n');
    // One place of the buffer goes to the terminator, so PATH_MAX - 1 characters of the long name
    // remain.
    crash_report_set_name(long_name.c_str());
    EXPECT_EQ(std::string(crash_report_name()), long_name.substr(0, PATH_MAX - 1));
    crash_report_set_name(nullptr);
    EXPECT_STREQ(crash_report_name(), "");
}

TEST(crash_report, exception_names_come_from_the_table)
{
    EXPECT_STREQ(crash_exception_name(0xC0000094u), "INT_DIVIDE_BY_ZERO");
    EXPECT_STREQ(crash_exception_name(0xC00000FDu), "STACK_OVERFLOW");
    EXPECT_STREQ(crash_exception_name(0x80000001u), "GUARD_PAGE");
    // A code outside the table gives null, not a placeholder text; for such codes the report falls
    // back to the platform's text, as codes_outside_the_table_take_the_platform_text checks.
    EXPECT_EQ(crash_exception_name(0xE0000008u), nullptr);
}

TEST(crash_format, formats_as_the_c_library_does)
{
    char ours[64];
    char theirs[64];
    const uint64_t big = 0x00007F1E8736C6FBull;
// Sends the same format and arguments through both formatters and compares text and length. Each
// result must fit the 64 bytes: snprintf returns the uncut length, crash_format the length it
// stored, so the two would differ on a cut text.
#define ZX_FORMAT_CASE(...) \
    do { \
        SCOPED_TRACE(#__VA_ARGS__); \
        const size_t length = crash_format(ours, sizeof ours, __VA_ARGS__); \
        const int expected = std::snprintf(theirs, sizeof theirs, __VA_ARGS__); \
        EXPECT_STREQ(ours, theirs); \
        EXPECT_EQ(length, static_cast<size_t>(expected)); \
    } while (0)
    ZX_FORMAT_CASE("Exception code: %08X %s\n", 0xC0000094u, "INT_DIVIDE_BY_ZERO");
    ZX_FORMAT_CASE("%016lX  %016lX", static_cast<unsigned long>(big), 0ul);
    ZX_FORMAT_CASE("%02X:%08X|%04X", 2u, 0x6FBu, 0x33u);
    // INT_MIN has no positive counterpart in an int, which makes it the edge case for printing a
    // sign and digits. Zero padding goes between sign and digits: -12 in %05d gives -0012.
    ZX_FORMAT_CASE("%d %i %d %5d|%-5d|%05d", -42, 7, INT_MIN, -3, 12, -12);
    ZX_FORMAT_CASE("%u %x %lld %llu %zu", 4000000000u, 0xBEEFu, -9000000000ll, 18000000000000000000ull, size_t(77));
    // The length modifiers narrow the value before printing: 300 becomes 44 as an unsigned char
    // and 70000 becomes 4464 as an unsigned short.
    ZX_FORMAT_CASE("%hhu %hu %hd", 300, 70000, -2);
    ZX_FORMAT_CASE("[%s] [%8s] [%-8s] [%c] %%", "abc", "right", "left", 'z');
    ZX_FORMAT_CASE("plain text");
#undef ZX_FORMAT_CASE
    // Cut to the buffer, always terminated.
    char small[8];
    EXPECT_EQ(crash_format(small, sizeof small, "%s", "0123456789"), 7u);
    EXPECT_STREQ(small, "0123456");
    // The cut keeps the front of the field: of the sixteen digits for 1 the seven leading zeros
    // remain and the final 1 is lost.
    EXPECT_EQ(crash_format(small, sizeof small, "%016lX", 1ul), 7u);
    EXPECT_STREQ(small, "0000000");
    // An unknown conversion stands as written.
    const std::string unknown = "%q%";
    EXPECT_EQ(crash_format(small, sizeof small, unknown.c_str(), 0), 3u);
    EXPECT_STREQ(small, "%q%");
}

// A report written for a made-up fault record into a temporary file.
class crash_report_text : public testing::Test {
protected:
    void SetUp() override
    {
        // The expected module place in the tests comes from this table, so it is brought up to
        // date before a report is written.
        os_modules_refresh();
        path_ = folder_.at("report.txt");
    }

    // Writes one report through the fault file calls and closes it before reading it back. The
    // lines lose their newlines; text_ keeps the raw text for checks on the ending and for failure
    // messages. The open is checked with EXPECT because gtest's ASSERT macros need a function that
    // returns void.
    std::vector<std::string> write_report(const os_fault_t& fault)
    {
        const int descriptor = os_fault_file_open(path_.c_str());
        EXPECT_GE(descriptor, 0);
        crash_report_write(descriptor, &fault);
        os_fault_file_close(descriptor);
        text_ = read_file(path_);
        std::vector<std::string> lines;
        std::istringstream in(text_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static os_fault_t fault_at(uintptr_t address, uint32_t code)
    {
        // Value initialisation zeroes the registers not set below, and the expected RSP, RBP, FS
        // and GS texts rely on that. The address is also the instruction pointer, so the fault
        // line, the code bytes and the first frame all describe one place.
        os_fault_t fault{};
        fault.signal_number = SIGFPE;
        fault.code = code;
        fault.address = address;
        fault.registers.rip = address;
        fault.registers.rax = 0x1122334455667788ull;
        fault.registers.r15 = 0xF;
        fault.registers.cs = 0x33;
        fault.registers.ss = 0x2B;
        fault.registers.flags = 0x10246;
        return fault;
    }

    test::temp_dir_t folder_{"crash_report"};
    std::string path_;
    std::string text_;
};

// Never called: the tests use its address as a place in this program whose code bytes can be read.
__attribute__((noinline)) int faulting_function(int value)
{
    return value * 3 + 1;
}

TEST_F(crash_report_text, lays_out_every_section)
{
    // Four bytes past the start, so the address differs from the function's own. It need not begin
    // an instruction, since nothing executes there.
    const uintptr_t address = reinterpret_cast<uintptr_t>(&faulting_function) + 4;
    const std::vector<std::string> lines = write_report(fault_at(address, 0xC0000094u));
    ASSERT_GE(lines.size(), 37u) << text_;
    EXPECT_EQ(lines[0], "//=====================================================");
    EXPECT_EQ(lines[1].rfind("Crash log created on : ", 0), 0u);
    // The date text has a fixed width of 24 characters, so its length can be checked although the
    // time itself varies.
    EXPECT_EQ(lines[1].size(), std::string("Crash log created on : Thu Jan  1 00:00:00 1970").size());
    EXPECT_EQ(lines[2], "Exception code: C0000094 INT_DIVIDE_BY_ZERO");

    char expected[PATH_MAX + 64];
    os_module_place_t place;
    // The expected line is built from the module table's answer for the same address, because the
    // load address can change from run to run.
    ASSERT_TRUE(os_modules_place(address, &place));
    std::snprintf(expected, sizeof expected, "Fault address:  %016lX %02X:%08lX %s",
                  static_cast<unsigned long>(address), place.segment, static_cast<unsigned long>(place.offset),
                  place.path);
    EXPECT_EQ(lines[3], expected);
    char program[PATH_MAX];
    ASSERT_GT(readlink("/proc/self/exe", program, sizeof program), 0);
    EXPECT_EQ(std::string(place.path).rfind("/"), std::string(program).rfind("/"));

    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "Registers:");
    EXPECT_EQ(lines[6], "RAX:1122334455667788");
    EXPECT_EQ(lines[19], "R15:000000000000000F");
    std::snprintf(expected, sizeof expected, "CS:RIP: 0033:%016lX", static_cast<unsigned long>(address));
    EXPECT_EQ(lines[20], expected);
    EXPECT_EQ(lines[21], "SS:RSP: 002B:0000000000000000 RBP:0000000000000000");
    EXPECT_EQ(lines[22], "FS:0000  GS:0000");
    EXPECT_EQ(lines[23], "Flags: 0000000000010246");

    // Eight lines of 16 bytes; line 4 starts at the faulting instruction.
    const uint8_t* code = reinterpret_cast<const uint8_t*>(address);
    for (unsigned line = 0; line < 8; ++line) {
        SCOPED_TRACE(line);
        const std::string& text = lines[24 + line];
        // A label of 13 characters is followed by 16 bytes, each a space and two digits, 61
        // characters in all.
        ASSERT_EQ(text.size(), 13u + 16u * 3u);
        EXPECT_EQ(text.substr(0, 13), line == 0 ? "EIP preamble:" : line == 4 ? "EIP bytecode:" : std::string(13, ' '));
    }
    std::snprintf(expected, sizeof expected, "EIP bytecode: %02X %02X %02X", code[0], code[1], code[2]);
    // The label's 13 characters and three bytes of three characters each make 22.
    EXPECT_EQ(lines[28].substr(0, 22), expected);

    EXPECT_EQ(lines[32], "");
    EXPECT_EQ(lines[33], "Call stack:");
    EXPECT_EQ(lines[34], "Address   Frame");
    // The walk cannot pass a signal frame here: the first frame is the instruction itself.
    EXPECT_EQ(lines[35].substr(0, 16), lines[20].substr(13));
    EXPECT_EQ(text_.substr(text_.size() - 2), "\n\n");
}

TEST_F(crash_report_text, unreadable_code_shows_as_question_marks_and_the_report_completes)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Mapping a page and releasing it yields an address known to be unmapped; nothing may map it
    // again before the report is written. Only the dump line starting at the address is checked,
    // as the preamble covers the page before, which may well be mapped.
    char* block = static_cast<char*>(mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(block, MAP_FAILED);
    munmap(block, page);
    const std::vector<std::string> lines = write_report(fault_at(reinterpret_cast<uintptr_t>(block), 0xC0000005u));
    ASSERT_GE(lines.size(), 36u) << text_;
    EXPECT_EQ(lines[2], "Exception code: C0000005 ACCESS_VIOLATION");
    // With no module at the address, segment and offset are zero and the path is empty, which
    // leaves the space at the end. That tail is 13 characters long.
    EXPECT_EQ(lines[3].substr(lines[3].size() - 13), " 00:00000000 ");
    EXPECT_EQ(lines[28], "EIP bytecode: ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??");
    EXPECT_EQ(lines[33], "Call stack:");
    EXPECT_NE(lines[35].find("0000:00000000"), std::string::npos);
}

TEST_F(crash_report_text, codes_outside_the_table_take_the_platform_text)
{
    const std::vector<std::string> lines =
        write_report(fault_at(reinterpret_cast<uintptr_t>(&faulting_function), OS_FAULT_SIGNAL_BASE + SIGFPE));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Exception code: E0000008 erroneous arithmetic operation");
}

TEST(crash_modules, the_module_table_follows_library_loads_and_releases)
{
    // The only refresh in this test: opening and closing the library must themselves keep the
    // table current for the lookups below to hold.
    os_modules_refresh();
    os_library* library = os_library_open_beside_program("testplug.so");
    ASSERT_NE(library, nullptr) << os_library_last_error();
    const uintptr_t divide = reinterpret_cast<uintptr_t>(os_library_symbol(library, "testplug_divide"));
    ASSERT_NE(divide, 0u);
    const char* name = nullptr;
    uintptr_t displacement = 0;
    // An address inside a function resolves to the symbol that holds it, with the distance from
    // its start: two bytes in gives a displacement of 2.
    ASSERT_TRUE(os_modules_symbol(divide + 2, &name, &displacement));
    EXPECT_STREQ(name, "testplug_divide");
    EXPECT_EQ(displacement, 2u);
    os_module_place_t place;
    ASSERT_TRUE(os_modules_place(divide, &place));
    EXPECT_EQ(std::string(place.path), bin_dir() + "/testplug.so");

    ASSERT_TRUE(os_library_close(library));
    // After the close the address is only looked up, never read. The lookup fails only if the
    // library has really left the table, so nothing else in this process may keep it loaded.
    EXPECT_FALSE(os_modules_place(divide, &place));
}

}  // namespace
}  // namespace zelvo
