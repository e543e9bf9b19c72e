// The effect description reader over the table of texts.
#include "zxshared/effect/rfx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zxcore/testing/capture_log.h"
#include "zxshared/effect/tests/effect_text_cases.h"

namespace zelvo {
namespace {

// Flattens a description so that one comparison covers all of it. The path is written as its
// number and semicolons stand only between passes, so the fixture's second technique, which has
// none, gives "[6:]".
std::string dump(const rfx_t& d)
{
    std::string text = std::string(d.effect_class.c_str()) + "|" + std::to_string(d.flags);
    for (const rfx_technique_t& technique : d.techniques) {
        text += "[" + std::to_string(technique.path) + ":";
        for (unsigned i = 0; i < technique.passes.count; ++i) {
            const rfx_pass_t& p = technique.passes[i];
            if (i) text += ";";
            text += std::string(p.class_name.c_str()) + "," + p.state.c_str() + "," + p.texture.c_str() + "," +
                    p.vertex.c_str() + "," + p.fragment.c_str();
        }
        text += "]";
    }
    return text;
}

std::vector<std::string> errors_of(const capture_log_t& log)
{
    std::vector<std::string> errors;
    for (const auto& entry : log.entries) {
        if (entry.type == message_t::TYPE_ERROR) errors.push_back(entry.text);
    }
    return errors;
}

TEST(rfx_parse, texts_give_their_descriptions_or_their_messages)
{
    for (const test::rfx_case_t& c : test::rfx_cases()) {
        SCOPED_TRACE(c.what);
        // A new description for each row, because the reader appends to what it is given.
        rfx_t d;
        capture_log_t log;
        EXPECT_EQ(rfx_parse(c.text.data(), c.text.size(), &d), c.is_parsed);
        // Checked after a failed read as well, since the rows also fix what a failure leaves
        // behind.
        EXPECT_EQ(dump(d), c.dump);
        EXPECT_EQ(errors_of(log), c.errors);
        // errors_of drops messages of other types; the total count makes sure there were none.
        EXPECT_EQ(log.count(), c.errors.size());
    }
}

TEST(rfx_parse, reads_only_the_bytes_it_is_given)
{
    // The text goes on past its size: the reader must stop at the size, as an item's data
    // has no terminator.
    const std::string text = test::rfx_effect("technique_count: 1", "technique { predicate { path: arb } }");
    const std::string longer = text + " trailing words";
    rfx_t d;
    EXPECT_TRUE(rfx_parse(longer.data(), text.size(), &d));
    EXPECT_EQ(dump(d), "fx|0[1:]");

    capture_log_t log;
    rfx_t cut;
    // One byte less cuts off the effect's closing brace, though it still lies in memory right
    // behind. The reader must report the end of the text, an empty token, instead of finding that
    // brace.
    EXPECT_FALSE(rfx_parse(longer.data(), text.size() - 1, &cut));
    EXPECT_EQ(errors_of(log), std::vector<std::string>{"[rfx parse] syntax error at line 1 - token []"});
}

TEST(rfx_parse, appends_to_what_the_description_holds)
{
    const std::string text = test::rfx_effect("technique_count: 3", "technique { predicate { path: arb1 } }");
    rfx_t d;
    ASSERT_TRUE(rfx_parse(test::RFX_FIXTURE, std::char_traits<char>::length(test::RFX_FIXTURE), &d));
    // The earlier techniques count towards technique_count.
    EXPECT_TRUE(rfx_parse(text.data(), text.size(), &d));
    // Two techniques from the fixture and one from the second text make the 3 that its
    // technique_count asks for. The new one is last, with path 3 for arb1, while the class is
    // replaced rather than added to.
    EXPECT_EQ(d.techniques.count, 3u);
    EXPECT_EQ(d.techniques[2].path, 3u);
    EXPECT_EQ(std::string(d.effect_class.c_str()), "fx");

    d.clear();
    EXPECT_EQ(dump(d), "|0");
}

}  // namespace
}  // namespace zelvo
