/*
 * Exercises the command registry from registration to execution: records and queues are
 * registered, lines are run at once or queued, and the results are read from runs, the log and the
 * queue's own fields. Queue id -1 stands for immediate execution, unless the command's record
 * names a queue. A queued line waits until cmd_process_queue is called for its id. The handlers
 * share runs and answers, which SetUp clears, so a test can script what successive runs return and
 * compare exactly what was run, at which step and with which arguments.
 */
#include "host/cmd_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_test_util.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// What the recording handlers saw: one entry per run, "<word>@<step>:<arg1>,<arg2>...".
std::vector<std::string> runs;
// The answers the recording handler gives, one per run; CMD_DONE when used up.
std::vector<int> answers;

// Takes its answer from the front of answers, one per run: with {3, CMD_DONE} the first run asks
// to be resumed at step 3 and the second one finishes.
int record_handler(cmd_call_t* call)
{
    std::string entry = std::string(call->args[0].c_str()) + "@" + std::to_string(call->step) + ":";
    for (unsigned i = 1; i < call->args.count; ++i) entry += std::string(i > 1 ? "," : "") + call->args[i].c_str();
    runs.push_back(entry);
    if (answers.empty()) return CMD_DONE;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

size_t count_of(const capture_log_t& log, const std::string& text)
{
    return static_cast<size_t>(std::count_if(log.entries.begin(), log.entries.end(),
                                             [&](const capture_log_t::entry_t& e) { return e.text == text; }));
}

class cmd_registry : public console_test {
protected:
    void SetUp() override
    {
        console_test::SetUp();
        runs.clear();
        answers.clear();
    }
    cmd_record_t now_{"now", record_handler};
    cmd_record_t later_{"later", record_handler};
    cmd_queue_t queue_;
};

TEST_F(cmd_registry, a_name_is_registered_once_and_found_exactly)
{
    cmd_record_t first{"cmd", record_handler};
    cmd_record_t second{"cmd", record_handler};
    // Null here means that the list was empty before. The record without a handler further down
    // also gets null although now_ is listed by then, so null alone does not tell success from
    // refusal.
    EXPECT_EQ(_cmd_register_command(&now_, -1), nullptr);
    EXPECT_EQ(_cmd_register_command(&first, -1), &now_);  // the one newest before it
    EXPECT_EQ(_cmd_register_command(&second, -1), &first);  // taken: the registered record
    EXPECT_EQ(cmd_get("cmd"), &first);
    EXPECT_EQ(cmd_get("CMD"), nullptr);
    EXPECT_EQ(cmd_get_list(), &first);
    EXPECT_EQ(first.hash, cmd_name_hash("cmd"));

    // second was never linked, yet passing it takes first out of the list.
    cmd_unregister_command(&second);  // unlinks the record of that name
    EXPECT_EQ(cmd_get("cmd"), nullptr);
    EXPECT_EQ(cmd_get("now"), &now_);

    capture_log_t log;
    cmd_record_t empty{"empty", nullptr};
    EXPECT_EQ(_cmd_register_command(&empty, -1), nullptr);
    EXPECT_EQ(cmd_get("empty"), nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
}

TEST_F(cmd_registry, a_second_command_of_a_name_is_logged_and_the_first_kept)
{
    cmd_record_t first{"dup", record_handler};
    cmd_record_t second{"dup", record_handler};
    ASSERT_EQ(_cmd_register_command(&first, -1), nullptr);
    capture_log_t log;
    EXPECT_EQ(_cmd_register_command(&first, -1), &first);  // the same record again: no refusal
    EXPECT_EQ(log.count(), 0u);
    EXPECT_EQ(_cmd_register_command(&second, 3), &first);
    EXPECT_TRUE(log.contains("[cmd] the command registry refused 'dup' - a command of that name is registered already",
                             message_t::TYPE_WARNING));
    EXPECT_EQ(cmd_get("dup"), &first);
    EXPECT_EQ(cmd_get_list(), &first);
    // The refused registration asked for queue 3. Had it changed the kept record, "dup x" below
    // would be queued instead of running at once.
    EXPECT_EQ(first.queue, -1);
    EXPECT_EQ(second.next, nullptr);
    EXPECT_TRUE(_cmd_execute("dup x", -1));
    EXPECT_EQ(runs, std::vector<std::string>{"dup@-1:x"});
}

TEST_F(cmd_registry, a_record_remembers_the_module_that_holds_it)
{
    _cmd_register_command(&now_, -1);
    EXPECT_EQ(now_.module, os_library_open_program());
    // The qualification is needed because inside a test the plain name means the fixture class. A
    // null module matches no record here, since now_ carries the program's handle.
    EXPECT_EQ(zelvo::cmd_registry().remove_by_module(nullptr), 0u);
    EXPECT_EQ(cmd_get("now"), &now_);
}

TEST_F(cmd_registry, queue_ids_are_unique_and_a_queue_registers_once)
{
    cmd_queue_t other;
    capture_log_t log;
    EXPECT_TRUE(cmd_register_queue(&queue_, 4));
    EXPECT_FALSE(cmd_register_queue(&other, 4));
    EXPECT_TRUE(log.contains("Message Queue id: 4 already used!", message_t::TYPE_ERROR));
    EXPECT_FALSE(cmd_register_queue(&queue_, 5));
    EXPECT_TRUE(log.contains("Message Queue already registered!", message_t::TYPE_ERROR));
    // -1 cannot be a queue's id: it marks a queue as unregistered and a line as immediate.
    EXPECT_FALSE(cmd_register_queue(&other, -1));
    EXPECT_EQ(other.id, -1);
    EXPECT_EQ(queue_.id, 4);
}

TEST_F(cmd_registry, unregistering_a_queue_in_the_middle_keeps_the_others)
{
    cmd_queue_t queues[4];
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(cmd_register_queue(&queues[i], i + 1));
    // "x" is no command, but a line given to a queue is accepted without being looked up, so it
    // can serve as plain filler here.
    ASSERT_TRUE(_cmd_execute("x", 3));
    cmd_unregister_queue(&queues[1]);  // third in the list, which is newest first
    EXPECT_EQ(queues[1].id, -1);
    capture_log_t log;
    EXPECT_FALSE(_cmd_execute("x", 2));
    EXPECT_TRUE(log.contains("Unknown queue id: 2", message_t::TYPE_ERROR));
    for (int id : {1, 3, 4}) EXPECT_TRUE(_cmd_execute("x", id)) << id;
    EXPECT_EQ(queues[0].line_count, 1u);
    // Queue 3 holds the line from before the removal and the one from the loop; queue 1 got only
    // the latter.
    EXPECT_EQ(queues[2].line_count, 2u);
    // Unregistering drops the lines; the queue can register again.
    cmd_unregister_queue(&queues[2]);
    EXPECT_TRUE(queues[2].is_empty());
    EXPECT_TRUE(cmd_register_queue(&queues[2], 3));
}

TEST_F(cmd_registry, immediate_command_runs_at_once_with_its_arguments)
{
    _cmd_register_command(&now_, -1);
    EXPECT_TRUE(_cmd_execute("now a \"b c\" d", -1));
    EXPECT_EQ(runs, std::vector<std::string>{"now@-1:a,b c,d"});
    answers = {CMD_FAILED};
    EXPECT_FALSE(_cmd_execute("now", -1));
    EXPECT_TRUE(_cmd_execute("", -1));
    EXPECT_TRUE(_cmd_execute("   ", -1));
    // The first call and the failing one make two runs; the empty and the blank line succeed
    // without running anything.
    EXPECT_EQ(runs.size(), 2u);
}

TEST_F(cmd_registry, queued_command_waits_for_its_queue_and_resumes_at_its_step)
{
    ASSERT_TRUE(cmd_register_queue(&queue_, 7));
    _cmd_register_command(&later_, 7);
    _cmd_register_command(&now_, -1);
    capture_log_t log;
    // The caller asks for immediate execution, but the record was registered with queue 7, so the
    // line goes there.
    EXPECT_TRUE(_cmd_execute("later first", -1));
    EXPECT_TRUE(_cmd_execute("now behind", 7));  // any line can be queued
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(queue_.line_count, 2u);

    answers = {3, CMD_DONE};
    cmd_process_queue(7);
    EXPECT_EQ(runs, std::vector<std::string>{"later@-1:first"});  // the line behind waits
    // A positive answer keeps the line at the head of its queue and stores the step, and
    // processing stops there until the next call.
    EXPECT_EQ(queue_.resume_step, 3);
    cmd_process_queue(7);
    // The second call resumes "later" at step 3, and once that is done goes on to the next line in
    // the same pass. That line starts at -1, so the step is not carried over.
    EXPECT_EQ(runs, (std::vector<std::string>{"later@-1:first", "later@3:first", "now@-1:behind"}));
    EXPECT_TRUE(queue_.is_empty());
    EXPECT_EQ(queue_.resume_step, -1);
    EXPECT_EQ(count_of(log, "later first"), 1u);  // logged on its first run only
    EXPECT_EQ(count_of(log, "now behind"), 1u);
}

TEST_F(cmd_registry, failed_or_unknown_queued_lines_are_dropped)
{
    ASSERT_TRUE(cmd_register_queue(&queue_, 2));
    _cmd_register_command(&later_, 2);
    _cmd_execute("later 1", -1);
    _cmd_execute("nothing_here", 2);
    _cmd_execute("later 2", -1);
    // Only the first run fails; the second finds answers used up and returns CMD_DONE. One call
    // gets through all three lines, so neither the failure nor the unknown word holds up the
    // queue.
    answers = {CMD_FAILED};
    capture_log_t log;
    cmd_process_queue(2);
    EXPECT_EQ(runs, (std::vector<std::string>{"later@-1:1", "later@-1:2"}));
    EXPECT_TRUE(log.contains("[cmd] 'nothing_here' - unknown command", message_t::TYPE_ERROR));
    EXPECT_TRUE(queue_.is_empty());
    cmd_process_queue(9);
    EXPECT_TRUE(log.contains("Unknown command queue id: 9", message_t::TYPE_ERROR));
}

cmd_queue_t* reset_target = nullptr;

// Empties the queue whose line is being run and appends another, so the processing loop finds
// different contents when the handler returns. The target is a file-level pointer because the test
// must choose it from outside the handler.
int reset_handler(cmd_call_t* call)
{
    runs.push_back(call->args[0].c_str());
    reset_target->reset();
    reset_target->append("now after_reset");
    return CMD_DONE;
}

TEST_F(cmd_registry, handler_may_change_its_own_queue_while_it_runs)
{
    cmd_record_t resetter{"resetter", reset_handler};
    _cmd_register_command(&resetter, -1);
    _cmd_register_command(&now_, -1);
    ASSERT_TRUE(cmd_register_queue(&queue_, 3));
    reset_target = &queue_;
    _cmd_execute("resetter", 3);
    _cmd_execute("now dropped_by_reset", 3);
    cmd_process_queue(3);
    // The line appended by the handler runs in the same call. Dropping the head of the queue
    // blindly after the handler returned would lose it, as the finished line was already removed
    // by the reset.
    EXPECT_EQ(runs, (std::vector<std::string>{"resetter", "now@-1:after_reset"}));
}

TEST_F(cmd_registry, unknown_words_go_to_the_variables_then_fail)
{
    cvar_t& v = def({"g_fps", "1", cvar_t::TYPE_INT});
    _cvar_register_variable(&v, false);
    capture_log_t log;
    EXPECT_TRUE(_cmd_execute("g_fps", -1));
    EXPECT_TRUE(log.contains("\"g_fps\" is:\"1\" default:\"1\"", message_t::TYPE_MESSAGE));
    // Only the first word after the name becomes the value; further words are ignored.
    EXPECT_TRUE(_cmd_execute("g_fps 30 ignored", -1));
    EXPECT_STREQ(v.get_string(), "30");
    EXPECT_FALSE(_cmd_execute("nope x", -1));
    EXPECT_TRUE(log.contains("[cmd] 'nope x' - unknown command", message_t::TYPE_ERROR));
    cvar_unregister_variable(&v);
}

TEST_F(cmd_registry, a_variable_line_takes_its_words_unexpanded)
{
    cvar_t& v = def({"g_fps", "1", cvar_t::TYPE_INT});
    cvar_t& name = def({"g_name", "g_fps", cvar_t::TYPE_STRING});
    _cvar_register_variable(&v, false);
    _cvar_register_variable(&name, false);
    EXPECT_TRUE(_cmd_execute("g_fps $g_name", -1));
    EXPECT_STREQ(v.get_string(), "$g_name");
    // The quotes are removed and join the words into one value, but the reference inside them
    // stays as written.
    EXPECT_TRUE(_cmd_execute("g_fps \"${g_name} x\"", -1));
    EXPECT_STREQ(v.get_string(), "${g_name} x");
    capture_log_t log;
    EXPECT_FALSE(_cmd_execute("$g_name 5", -1));  // the first word is not looked up expanded either
    EXPECT_TRUE(log.contains("[cmd] '$g_name 5' - unknown command", message_t::TYPE_ERROR));
    cvar_unregister_variable(&name);
    cvar_unregister_variable(&v);
}

TEST_F(cmd_registry, command_lines_expand_variables)
{
    cvar_t& v = def({"g_fps", "1", cvar_t::TYPE_INT});
    _cvar_register_variable(&v, false);
    _cmd_register_command(&now_, -1);
    // Expansion works inside a word, with or without braces. Single quotes and a backslash both
    // suppress it and are removed themselves, so the last two arguments are the same literal text.
    _cmd_execute("now x$g_fps x${g_fps}y '$g_fps' \\$g_fps", -1);
    EXPECT_EQ(runs, std::vector<std::string>{"now@-1:x1,x1y,$g_fps,$g_fps"});
    cvar_unregister_variable(&v);
}

TEST_F(cmd_registry, line_that_does_not_split_whole_is_refused)
{
    _cmd_register_command(&now_, -1);
    std::string many = "now";
    // The command word counts as an argument: "now" and 128 times "a" make 129, one more than is
    // accepted. Cutting the last two characters below removes one " a".
    for (int i = 0; i < 128; ++i) many += " a";  // 129 arguments
    capture_log_t log;
    EXPECT_FALSE(_cmd_execute(many.c_str(), -1));
    EXPECT_FALSE(_cmd_execute(("now " + std::string(2100, 'x')).c_str(), -1));
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    many.resize(many.size() - 2);  // 128 arguments
    EXPECT_TRUE(_cmd_execute(many.c_str(), -1));
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(cmd_registry, block_runs_lines_without_comments_and_blanks)
{
    _cmd_register_command(&now_, -1);
    // Blank and comment lines vanish, and a # inside quotes or behind a backslash is kept as text.
    // The over-long line comes before the last one, to show that refusing it does not end the
    // block.
    const std::string text =
        "  now one   \r\n"
        "# only a comment\n"
        "\n"
        "   \t \n"
        "now two # the comment\n"
        "now \"three # kept\" 'four # kept' five\\#six\n"
        "now " + std::string(1100, 'x') + "\n"
        "now last";
    capture_log_t log;
    _cmd_execute_block(text.c_str(), -1);
    EXPECT_EQ(runs, (std::vector<std::string>{"now@-1:one", "now@-1:two", "now@-1:three # kept,four # kept,five#six",
                                              "now@-1:last"}));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);  // the over-long line, refused whole
    EXPECT_TRUE(log.contains("now one", message_t::TYPE_MESSAGE));
    // Trailing blanks and the carriage return are cut before the line is logged.
    EXPECT_FALSE(log.contains("now one ", message_t::TYPE_MESSAGE));
}

TEST_F(cmd_registry, block_length_limits_the_text)
{
    _cmd_register_command(&now_, -1);
    const char text[] = "now a\nnow b\nnow c";
    // "now a", the line break and "now b" are 5 + 1 + 5 = 11 characters, so the text ends right
    // behind "b". A line ended by the limit instead of a line break still runs; the length -1 used
    // above takes the whole text.
    _cmd_execute_block(text, 11);
    EXPECT_EQ(runs, (std::vector<std::string>{"now@-1:a", "now@-1:b"}));
}

}  // namespace
}  // namespace zelvo
