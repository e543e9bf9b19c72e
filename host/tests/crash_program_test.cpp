// Real faults in the running program: the test plug-in's tp_crash command faults inside
// zelvox, which appends a report to "zelvox.crash" in its own folder and then ends by the
// fault (in a sanitizer build the sanitizer reports it after us and ends the program).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "program_runner.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

const std::string SEPARATOR = "//=====================================================\n";

size_t count_of(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Runs are serialised across test processes (they share the one report file), so each
// test reads exactly what its own runs appended.
class crash_program : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(file_exists(bin_dir() + "/zelvox"));
        lock_ = open((bin_dir() + "/zelvox.crash.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(lock_, 0);
        ASSERT_EQ(flock(lock_, LOCK_EX), 0);
        report_path_ = bin_dir() + "/zelvox.crash";
        errors_path_ = folder_.at("errors.txt");
        // Unbounded recursion must meet a bounded stack.
        rlimit stack;
        if (getrlimit(RLIMIT_STACK, &stack) == 0 && (stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur > 8u << 20)) {
            stack.rlim_cur = 8u << 20;
            setrlimit(RLIMIT_STACK, &stack);
        }
    }
    void TearDown() override
    {
        if (lock_ >= 0) close(lock_);
    }

    // Runs zelvox from a folder of its own with tp_crash of that kind; gives what the run
    // appended to the report and keeps the wait status.
    std::string crash(const std::string& kind)
    {
        const size_t before = read_file(report_path_).size();
        status_ = run_zelvox_status({"-exec", "testplug", "-lenv", "tp_lines=tp_crash " + kind}, folder_.path(),
                                    errors_path_);
        const std::string after = read_file(report_path_);
        EXPECT_GT(after.size(), before);
        return after.size() > before ? after.substr(before) : std::string();
    }

    void expect_ended_by(int signal_number)
    {
#if defined(__SANITIZE_ADDRESS__)
        (void)signal_number;
        EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) != 0) << status_;
        EXPECT_NE(read_file(errors_path_).find("ERROR: AddressSanitizer"), std::string::npos);
#else
        ASSERT_TRUE(WIFSIGNALED(status_)) << status_;
        EXPECT_EQ(WTERMSIG(status_), signal_number);
#endif
    }

    test::temp_dir_t folder_{"crash_program"};
    int lock_ = -1;
    int status_ = 0;
    std::string report_path_;
    std::string errors_path_;
};

TEST_F(crash_program, division_by_zero_appends_a_whole_report_and_ends_by_the_signal)
{
    const std::string report = crash("divide");
    expect_ended_by(SIGFPE);
    ASSERT_EQ(report.rfind(SEPARATOR, 0), 0u) << report;
    EXPECT_EQ(count_of(report, SEPARATOR), 1u);
    const std::vector<std::string> lines = lines_of(report);
    ASSERT_GE(lines.size(), 36u) << report;
    EXPECT_EQ(lines[1].rfind("Crash log created on : ", 0), 0u);
    EXPECT_EQ(lines[2], "Exception code: C0000094 INT_DIVIDE_BY_ZERO");
    const std::string plugin = " " + bin_dir() + "/testplug.so";
    EXPECT_EQ(lines[3].rfind("Fault address:  ", 0), 0u);
    EXPECT_EQ(lines[3].substr(lines[3].size() - plugin.size()), plugin) << lines[3];

    const char* const registers[] = {
        "RAX:", "RBX:", "RCX:", "RDX:", "RSI:", "RDI:",          "R8:",      "R9:", "R10:",
        "R11:", "R12:", "R13:", "R14:", "R15:", "CS:RIP: 0033:", "SS:RSP: ", "FS:", "Flags: "};
    EXPECT_EQ(lines[5], "Registers:");
    for (size_t i = 0; i < std::size(registers); ++i) {
        SCOPED_TRACE(registers[i]);
        EXPECT_EQ(lines[6 + i].rfind(registers[i], 0), 0u) << lines[6 + i];
    }
    const std::string rip = lines[20].substr(std::string("CS:RIP: 0033:").size());
    EXPECT_EQ(lines[3].substr(16, 16), rip);

    // Eight lines of code bytes; the faulting instruction (idiv of a register: F7 F8..FF)
    // opens line 4.
    for (unsigned line = 0; line < 8; ++line) {
        SCOPED_TRACE(line);
        const std::string& text = lines[24 + line];
        ASSERT_EQ(text.size(), 13u + 48u);
        EXPECT_EQ(text.substr(0, 13), line == 0 ? "EIP preamble:" : line == 4 ? "EIP bytecode:" : std::string(13, ' '));
    }
    EXPECT_EQ(lines[28].substr(0, 18), "EIP bytecode: F7 F");

    EXPECT_EQ(lines[33], "Call stack:");
    EXPECT_EQ(lines[34], "Address   Frame");
    EXPECT_EQ(lines[35].substr(0, 16), rip);
    EXPECT_NE(lines[35].find("  testplug_divide+"), std::string::npos) << lines[35];
    EXPECT_NE(report.find("_cmd_execute+"), std::string::npos);
    EXPECT_EQ(report.substr(report.size() - 2), "\n\n");
}

TEST_F(crash_program, two_runs_append_two_reports)
{
    const std::string earlier = read_file(report_path_);
    const std::string report = crash("divide") + crash("divide");
    EXPECT_EQ(count_of(report, SEPARATOR), 2u);
    EXPECT_EQ(count_of(report, "Exception code: C0000094 INT_DIVIDE_BY_ZERO\n"), 2u);
    EXPECT_EQ(read_file(report_path_).rfind(earlier, 0), 0u);  // what was there stays
}

TEST_F(crash_program, each_fault_names_its_code_and_its_function)
{
    struct fault_case_t {
        const char* kind;
        const char* code_line;
        const char* function;
        int signal_number;
    };
    const fault_case_t cases[] = {
        {"store", "Exception code: C0000005 ACCESS_VIOLATION\n", "  testplug_store+", SIGSEGV},
        {"jump", "Exception code: C0000005 ACCESS_VIOLATION\n", "  testplug_jump+", SIGSEGV},
        {"recurse", "Exception code: C00000FD STACK_OVERFLOW\n", "  testplug_recurse+", SIGSEGV},
    };
    for (const fault_case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string report = crash(c.kind);
        expect_ended_by(c.signal_number);
        EXPECT_EQ(report.rfind(SEPARATOR, 0), 0u);
        EXPECT_NE(report.find(c.code_line), std::string::npos) << report;
        EXPECT_NE(report.find("\nCall stack:\nAddress   Frame\n"), std::string::npos);
        EXPECT_NE(report.find(c.function), std::string::npos) << report;
        EXPECT_EQ(report.substr(report.size() - 2), "\n\n");
    }
}

TEST_F(crash_program, an_abort_appends_a_report_naming_its_signal_and_the_caller)
{
    const std::string report = crash("abort");
    // No sanitizer takes abort over: the run ends by the signal in every build.
    ASSERT_TRUE(WIFSIGNALED(status_)) << status_;
    EXPECT_EQ(WTERMSIG(status_), SIGABRT);
    EXPECT_EQ(report.rfind(SEPARATOR, 0), 0u) << report;
    EXPECT_NE(report.find("Exception code: E0000006 process abort signal\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  testplug_abort+"), std::string::npos) << report;
    EXPECT_EQ(report.substr(report.size() - 2), "\n\n");
}

TEST_F(crash_program, a_jump_to_an_unmapped_address_shows_unreadable_bytes_and_completes)
{
    const std::string report = crash("jump");
    const std::vector<std::string> lines = lines_of(report);
    ASSERT_GE(lines.size(), 37u) << report;
    // Nothing is mapped around the target: every byte is unreadable, no module holds it.
    const std::string unreadable = " ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??";
    EXPECT_EQ(lines[24], "EIP preamble:" + unreadable);
    EXPECT_EQ(lines[28], "EIP bytecode:" + unreadable);
    EXPECT_EQ(lines[3].substr(lines[3].size() - 13), " 00:00000000 ");
    // The first frame is the bad address, the walk goes on from the call that made it.
    EXPECT_NE(lines[35].find("  0000:00000000 "), std::string::npos) << lines[35];
    EXPECT_NE(lines[36].find("  testplug_jump+"), std::string::npos) << lines[36];
}

}  // namespace
}  // namespace zelvo
