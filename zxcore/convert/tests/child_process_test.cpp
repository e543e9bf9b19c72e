// Child processes: both output streams are collected completely, parameters arrive as
// separate arguments, the exit code is kept, and a program that cannot start fails the
// run without ending ours.
#include <gtest/gtest.h>

#include <string>

#include "zxcore/convert/child_process.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/process_env.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

// Runs "/bin/sh -c script name args..."
bool run_shell(run_process_t* run, const char* script, std::initializer_list<const char*> args = {})
{
    EXPECT_TRUE(run->set_command("/bin/sh"));
    EXPECT_TRUE(run->add_parameter("-c"));
    EXPECT_TRUE(run->add_parameter(script));
    // With -c the shell takes the first word after the script as $0, so the args begin at $1 and
    // $# counts only them.
    EXPECT_TRUE(run->add_parameter("script"));
    for (const char* a : args) EXPECT_TRUE(run->add_parameter(a));
    return run->run();
}

TEST(child_process_test, both_streams_and_the_exit_code_are_collected)
{
    run_process_t run;
    EXPECT_EQ(run.get_result(), -1);
    // The doubled backslash leaves \n for the shell's printf to turn into a line break. The write
    // to standard error lies between the two to standard output, which must still join up in
    // order.
    ASSERT_TRUE(run_shell(&run, "printf 'to out\\n'; printf 'to err' >&2; printf ' again'; exit 5"));
    EXPECT_STREQ(run.get_stdout().c_str(), "to out\n again");
    EXPECT_STREQ(run.get_stderr().c_str(), "to err");
    EXPECT_EQ(run.get_result(), 5);
}

TEST(child_process_test, large_outputs_arrive_whole_up_to_the_last_bytes)
{
    // More than a pipe holds on each stream, written alternately, the last bytes just
    // before the end.
    run_process_t run;
    // Each stream gets more than 100000 bytes. A full pipe blocks the child, so reading one stream
    // to its end before the other would leave both sides waiting; the run ends only because both
    // pipes are emptied in turn.
    ASSERT_TRUE(run_shell(&run,
                          "i=0; while [ $i -lt 3000 ]; do "
                          "echo 'out line of forty characters..........'; "
                          "echo 'err line of forty characters..........' >&2; "
                          "i=$((i+1)); done; printf END; printf END >&2"));
    const std::string out = run.get_stdout().c_str();
    const std::string err = run.get_stderr().c_str();
    const size_t line = std::string("out line of forty characters..........\n").size();
    // The 3 extra bytes are END, which printf writes without a line break.
    EXPECT_EQ(out.size(), 3000 * line + 3);
    EXPECT_EQ(err.size(), 3000 * line + 3);
    EXPECT_EQ(out.substr(0, line), "out line of forty characters..........\n");
    EXPECT_EQ(out.substr(out.size() - 3), "END");
    EXPECT_EQ(err.substr(err.size() - 3), "END");
    EXPECT_EQ(run.get_result(), 0);
}

TEST(child_process_test, parameters_are_separate_arguments_and_input_is_empty)
{
    run_process_t run;
    // printf repeats its format for each argument, so the count 4 comes first and then each
    // parameter, closed by a bar. cat copies standard input until its end; it adds nothing here
    // and returns at once because that input is empty.
    ASSERT_TRUE(run_shell(&run, "printf '%s|' \"$#\" \"$@\"; cat", {"a b", "it's \"q\"", "$HOME", "; exit 9"}));
    EXPECT_STREQ(run.get_stdout().c_str(), "4|a b|it's \"q\"|$HOME|; exit 9|");
    // Had a shell interpreted the last parameter, the code would be 9.
    EXPECT_EQ(run.get_result(), 0);
}

TEST(child_process_test, a_program_from_the_path_runs)
{
    // Fixes the search path, so that finding sh does not depend on the environment the tests are
    // started in.
    test::env_override_t path("PATH", "/usr/bin:/bin");
    run_process_t run;
    ASSERT_TRUE(run.set_command("sh"));
    ASSERT_TRUE(run.add_parameter("-c"));
    ASSERT_TRUE(run.add_parameter("echo found"));
    ASSERT_TRUE(run.run());
    EXPECT_STREQ(run.get_stdout().c_str(), "found\n");
}

TEST(child_process_test, a_signal_ends_the_child_with_128_plus_its_number)
{
    run_process_t run;
    // $$ is the shell's own process number, so the child ends by signal 9 without an exit code of
    // its own, and the result is 128 + 9 = 137. The text written before the signal must still be
    // collected.
    ASSERT_TRUE(run_shell(&run, "printf before; kill -9 $$"));
    EXPECT_STREQ(run.get_stdout().c_str(), "before");
    EXPECT_EQ(run.get_result(), 128 + 9);
}

TEST(child_process_test, a_program_that_cannot_start_fails_the_run)
{
    test::temp_dir_t dir;
    test::write_file(dir.at("not_executable"), "#!/bin/sh\necho no\n");
    // Three different failures: nothing at the path, a script stored as an ordinary file, and a
    // directory.
    const std::string programs[] = {dir.at("missing"), dir.at("not_executable"), dir.path()};
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        run_process_t run;
        ASSERT_TRUE(run.set_command(program.c_str()));
        capture_log_t log;
        EXPECT_FALSE(run.run());
        EXPECT_TRUE(log.contains("[process] cannot start", message_t::TYPE_ERROR));
        EXPECT_EQ(run.get_result(), -1);
        EXPECT_STREQ(run.get_stdout().c_str(), "");
    }
}

TEST(child_process_test, a_second_run_replaces_the_texts_of_the_first)
{
    run_process_t run;
    ASSERT_TRUE(run_shell(&run, "printf first; exit 1"));
    EXPECT_STREQ(run.get_stdout().c_str(), "first");
    // The command and parameters are kept between runs while the texts are emptied; without that
    // the text would now be "firstfirst".
    ASSERT_TRUE(run.run());
    EXPECT_STREQ(run.get_stdout().c_str(), "first");
    EXPECT_EQ(run.get_result(), 1);
    // Needs a new object because parameters only accumulate: a second run_shell on the old one
    // would put its arguments behind the first script, which would simply run again.
    run_process_t quiet;
    ASSERT_TRUE(run_shell(&quiet, "exit 0"));
    EXPECT_STREQ(quiet.get_stdout().c_str(), "");
    EXPECT_STREQ(quiet.get_stderr().c_str(), "");
}

}  // namespace
}  // namespace zelvo
