/*
 * Checks how the host reads its options from the command line. The first and last tests fill the
 * command line through set_command_line, and the functions under test then read it from that
 * shared state, so each case must set it before asking. The middle test needs no command line: it
 * hands single words straight to host_split_env_word. Words are grouped behind an option that
 * starts with a dash, and the next such option closes the group.
 */
#include "host/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zxcore/runtime/command_line.h"
#include "zxcore/system/dispatch.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

void set_command_line(std::vector<const char*> words)
{
    // Word 0 is the program name, as in argv, so the options of a case start at word 1.
    words.insert(words.begin(), "zelvox");
    cdl_init(static_cast<int>(words.size()), words.data());
}

TEST(host_options, log_file_name_and_cpu_mode)
{
    struct case_t {
        std::vector<const char*> words;
        const char* log_name;
        uint32_t cpu_mode;
    };
    const case_t cases[] = {
        {{}, "", CPU_MODE_DETECT},
        {{"-log"}, "zelvox.log", CPU_MODE_DETECT},
        {{"-log", "-nocpu"}, "zelvox.log", CPU_MODE_DEFAULT},
        {{"-log", "run.log"}, "run.log", CPU_MODE_DETECT},
        {{"-nocpu", "-log", "a.log", "b.log"}, "a.log", CPU_MODE_DEFAULT},
        {{"-LOG"}, "", CPU_MODE_DETECT},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
        set_command_line(c.words);
        string_dyn_t name;
        host_log_file_name(&name);
        EXPECT_STREQ(name.c_str(), c.log_name);
        EXPECT_EQ(host_cpu_mode(), c.cpu_mode);
    }
}

TEST(host_options, env_words_split_at_the_first_equals_sign)
{
    // 63 characters is the longest name that passes and 64 is refused, while a value of 70 is cut
    // to its first 63 and still accepted.
    const std::string name_63(63, 'n');
    const std::string name_64(64, 'n');
    const std::string value_70(70, 'v');
    struct case_t {
        std::string word;
        bool ok;
        std::string name, value;
    };
    const case_t cases[] = {
        {"a=1", true, "a", "1"},
        {"a=", true, "a", ""},
        {"a=b=c", true, "a", "b=c"},
        {"=1", true, "", "1"},
        {"b", false, "", ""},
        {name_63 + "=x", true, name_63, "x"},
        {name_64 + "=x", false, "", ""},
        {"v=" + value_70, true, "v", value_70.substr(0, 63)},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.word);
        string_fixed_t<ENV_NAME_LIMIT> name;
        string_fixed_t<ENV_VALUE_SIZE> value;
        ASSERT_EQ(host_split_env_word(c.word.c_str(), &name, &value), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(std::string(name.c_str()), c.name);
        EXPECT_EQ(std::string(value.c_str()), c.value);
    }
}

TEST(host_options, malformed_env_words_of_every_group_are_reported)
{
    // Two -env groups stand around a -lenv group: a=1 and c=2 are well formed, b and d have no
    // equals sign, and -log closes the last group.
    set_command_line({"-env", "a=1", "b", "-lenv", "c=2", "-env", "d", "-log"});
    capture_log_t log;
    sys_apply_env("-env");
    ASSERT_EQ(log.count(), 2u);
    EXPECT_EQ(log.entries[0].text, "invalid env: b");
    EXPECT_EQ(log.entries[0].type, message_t::TYPE_ERROR);
    EXPECT_EQ(log.entries[1].text, "invalid env: d");

    log.clear();
    sys_apply_env("-lenv");
    EXPECT_EQ(log.count(), 0u);
}

}  // namespace
}  // namespace zelvo
