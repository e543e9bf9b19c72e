/*
 * Tests of how lcl_translate swaps keys between @@ marks for texts, and of the two work buffers it
 * uses when the caller gives no output buffer. The lcl fixture fills g_texts and installs
 * test_translator, which looks keys up there and notes the last one in g_last_key. Tests then
 * compare results, captured warnings and buffer capacities. Some release or starve the buffers
 * first to reach the failure paths.
 */
#include "zxshared/localize/lcl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "zxshared/def/tests/def_test_util.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/localize/lcl_buffers.h"

namespace zelvo {
namespace {

std::map<std::string, std::string> g_texts;
std::string g_last_key;
const char* g_nested_result = nullptr;

// Answers from g_texts; "null" has no text, "recurse" translates from inside.
const char* test_translator(const char* key)
{
    // Noted before the special keys are handled, so a test can see the exact key that reached the
    // translator, whatever the answer was.
    g_last_key = key;
    if (g_last_key == "null") return nullptr;
    if (g_last_key == "recurse") {
        g_nested_result = lcl_translate("@@ui_yes@@", nullptr, 0);
        return "outer";
    }
    const auto found = g_texts.find(key);
    // The returned pointer lies in the map's own string, so it holds only while that entry of
    // g_texts is left alone.
    return found == g_texts.end() ? "?" : found->second.c_str();
}

void* refuse_alloc(size_t)
{
    return nullptr;
}

std::vector<std::string> warnings_of(const capture_log_t& log)
{
    // Keeps the order of the log, so comparing the whole vector checks the number and the order of
    // the warnings as well as their words.
    std::vector<std::string> warnings;
    for (const auto& entry : log.entries) {
        if (entry.type == message_t::TYPE_WARNING) warnings.push_back(entry.text);
    }
    return warnings;
}

class lcl : public testing::Test {
protected:
    lcl()
    {
        // Assigned as a whole for each test, so an entry that one test adds, such as "twice", is
        // gone in the next.
        g_texts = {{"ui_yes", "Sure"},
                   {"outer", "<@@inner@@>"},
                   {"inner", "in"},
                   {"loop", "x@@loop@@"},
                   {"big", std::string(12288, 'b')}};
        lcl_api_request();
        lcl_callback(&test_translator);
    }
    ~lcl() override
    {
        lcl_callback(nullptr);
        // Also runs after tests that have already called lcl_api_release themselves, so a second
        // release has to be harmless.
        lcl_api_release();
    }

    // As a member it is built before the constructor body and destroyed after the destructor body,
    // so it is there for both the request and the release of the work buffers.
    test::system_heap_t heap_;
};

TEST_F(lcl, keys_are_replaced_by_their_translations)
{
    const std::string long_key(300, 'k');
    // Two results worked out: each pass over "@@loop@@" puts one more x in front and the key back,
    // so 32 passes leave 32 x's and the key. An output of 8 bytes holds 7 characters and the
    // terminator, which cuts "Yes: Sure!" to "Yes: Su".
    struct case_t {
        const char* what;
        std::string source;
        int output_size;  // 0: the work buffers
        std::string result;
        std::vector<std::string> warnings;
    } cases[] = {
        {"a key in its text", "Yes: @@ui_yes@@!", 0, "Yes: Sure!", {}},
        {"the same into an output buffer", "Yes: @@ui_yes@@!", 64, "Yes: Sure!", {}},
        {"nested keys with the work buffers", "[@@outer@@]", 0, "[<in>]", {}},
        {"one pass into an output buffer", "[@@outer@@]", 64, "[<@@inner@@>]", {}},
        {"an empty key", "a@@@@b", 0, "a?b", {}},
        {"a missing closing tag",
         "before @@open rest",
         0,
         "before ",
         {"[localize] cannot find end of tag 'open rest' src - 'before @@open rest' "}},
        {"a null translation", "(@@null@@)", 0, "(NULL)", {"[localize] tag 'null' translated to NULL"}},
        {"a small output buffer", "Yes: @@ui_yes@@!", 8, "Yes: Su", {"[localize] supplied buffer too small"}},
        {"a translation that leads back to its key",
         "@@loop@@",
         0,
         std::string(32, 'x') + "@@loop@@",
         {"[localize] translation of '@@loop@@' stopped after 32 passes"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        capture_log_t log;
        char output[64];
        const char* result = lcl_translate(c.source.c_str(), c.output_size ? output : nullptr, c.output_size);
        EXPECT_EQ(std::string(result), c.result);
        if (c.output_size) {
            // Compares pointers: with an output buffer the result must be that buffer, not a work
            // buffer.
            EXPECT_EQ(result, output);
        }
        EXPECT_EQ(warnings_of(log), c.warnings);
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    }

    lcl_translate(("@@" + long_key + "@@").c_str(), nullptr, 0);
    EXPECT_EQ(g_last_key, long_key.substr(0, 255)) << "keys are cut to 255 characters";
}

TEST_F(lcl, texts_without_keys_are_given_back_as_they_are)
{
    const char* source = "no keys @ here";
    char output[16] = "untouched";
    // Pointer comparison again: the source itself comes back, even though an output buffer was
    // offered. A single @ does not open a key.
    EXPECT_EQ(lcl_translate(source, output, sizeof output), source);
    EXPECT_STREQ(output, "untouched") << "nothing is copied";
    EXPECT_EQ(lcl_translate(source, nullptr, 0), source);
}

TEST_F(lcl, the_work_buffers_grow_for_long_results)
{
    EXPECT_EQ(lcl_buffer(0).capacity, 12288);
    EXPECT_EQ(lcl_buffer(1).capacity, 768);
    const char* result = lcl_translate("@@big@@", nullptr, 0);
    EXPECT_EQ(std::strlen(result), 12288u);
    // 12288 characters plus half of that, 6144, make 18432.
    EXPECT_EQ(lcl_buffer(0).capacity, 18432);
    EXPECT_EQ(result, lcl_buffer(0).data);

    // A second pass in buffer 1 grows that one too.
    g_texts["twice"] = "@@big@@";
    result = lcl_translate("@@twice@@", nullptr, 0);
    EXPECT_EQ(std::strlen(result), 12288u);
    // 12288 characters and the terminator need at least 12289 bytes.
    EXPECT_GE(lcl_buffer(1).capacity, 12289);
}

TEST_F(lcl, a_translation_from_inside_another_is_refused)
{
    capture_log_t log;
    // The translator calls lcl_translate while the outer call is still running. The inner call
    // gives its source back untranslated and logs the error, and the outer one still finishes with
    // "outer".
    EXPECT_STREQ(lcl_translate("@@recurse@@", nullptr, 0), "outer");
    EXPECT_STREQ(g_nested_result, "@@ui_yes@@");
    EXPECT_TRUE(log.contains("recursive lcl_translate call detected", message_t::TYPE_ERROR));
    EXPECT_STREQ(lcl_translate("@@ui_yes@@", nullptr, 0), "Sure") << "the next call runs";
}

TEST_F(lcl, without_work_buffers_the_source_comes_back)
{
    // Drops the buffers that the fixture requested, so only a caller's own output buffer can take
    // a result.
    lcl_api_release();
    capture_log_t log;
    const char* source = "@@ui_yes@@";
    EXPECT_EQ(lcl_translate(source, nullptr, 0), source);
    EXPECT_TRUE(log.contains("[localize] no work buffers to translate '@@ui_yes@@'", message_t::TYPE_WARNING));
    char output[16];
    EXPECT_STREQ(lcl_translate(source, output, sizeof output), "Sure") << "an output buffer needs none";
}

TEST_F(lcl, the_default_translator_answers_empty_texts)
{
    lcl_callback(nullptr);
    EXPECT_STREQ(lcl_translate("a@@ui_yes@@b", nullptr, 0), "ab");
    EXPECT_STREQ(lcl_default_callback("anything"), "");
}

TEST_F(lcl, buffers_grow_by_half_and_drop_their_contents)
{
    lcl_api_release();
    // A request grows the buffer only when the size plus half of it exceeds the capacity. 100 asks
    // for 150 and is met the second time; 101 asks for 151, so it grows although 101 bytes would
    // fit in 150. Zero, smaller and negative sizes succeed and change nothing.
    const struct {
        int size;
        bool is_reserved;
        int32_t capacity;
    } steps[] = {
        {100, true, 150}, {100, true, 150}, {0, true, 150}, {60, true, 150}, {101, true, 151}, {-5, true, 151},
    };
    const char* data = nullptr;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.size);
        const int32_t before = lcl_buffer(0).capacity;
        EXPECT_EQ(lcl_buffer_reserve(step.size, 0), step.is_reserved);
        EXPECT_EQ(lcl_buffer(0).capacity, step.capacity);
        // An unchanged capacity must mean the same memory, not a new block of equal size.
        if (before == step.capacity) {
            EXPECT_EQ(lcl_buffer(0).data, data) << "kept";
        }
        data = lcl_buffer(0).data;
    }
    EXPECT_FALSE(lcl_buffer_reserve(100, 2));
    // With half added the size would be 3000000000, more than an int32_t can hold.
    EXPECT_FALSE(lcl_buffer_reserve(2000000000, 1)) << "beyond the 32-bit capacity";
    EXPECT_EQ(lcl_buffer(1).capacity, 0);

    host_api::mem_sys_alloc = &refuse_alloc;
    // 1000 needs more than the 151 bytes at hand. When the allocation fails the old block is gone
    // too, so capacity and data both read as empty.
    EXPECT_FALSE(lcl_buffer_reserve(1000, 0));
    EXPECT_EQ(lcl_buffer(0).capacity, 0);
    EXPECT_EQ(lcl_buffer(0).data, nullptr);
    lcl_api_request();
    EXPECT_EQ(lcl_buffer(1).capacity, 0);
}

}  // namespace
}  // namespace zelvo
