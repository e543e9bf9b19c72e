// The texture state reader over the table of texts.
#include "zxshared/effect/t_state_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zxcore/testing/capture_log.h"
#include "zxshared/effect/tests/effect_text_cases.h"

namespace zelvo {
namespace {

// Writes the lines as the table gives them.
class line_dump_t : public t_state_parse_sink_t {
public:
    void add_material_line(const string& sampler, t_state_kind_t kind, uint32_t slot) override
    {
        // Any kind other than the material texture is written as "n"; slot 7 of a texture gives
        // "base_map=t7".
        add(std::string(sampler.c_str()) + "=" + (kind == T_STATE_MATERIAL_TEXTURE ? "t" : "n") + std::to_string(slot));
    }
    void add_texture_line(const string& sampler, const string& texture) override
    {
        add(std::string(sampler.c_str()) + "=\"" + texture.c_str() + "\"");
    }

    std::string lines;

private:
    // The blank goes before each line but the first, so no trailing one has to be stripped before
    // comparing.
    void add(const std::string& line) { lines += (lines.empty() ? "" : " ") + line; }
};

TEST(t_state_parse, texts_give_their_lines_or_their_messages)
{
    for (const test::ts_case_t& c : test::ts_cases()) {
        SCOPED_TRACE(c.what);
        line_dump_t sink;
        capture_log_t log;
        EXPECT_EQ(t_state_parse(c.text.data(), c.text.size(), sink), c.is_parsed);
        // Lines handed over before an error stay with the sink, so a failed row can still expect
        // "tex=t4".
        EXPECT_EQ(sink.lines, c.lines);
        std::vector<std::string> errors;
        // Takes entries of every type, so a stray message that is not an error fails the row too.
        for (const auto& entry : log.entries) errors.push_back(entry.text);
        EXPECT_EQ(errors, c.errors);
    }
}

TEST(t_state_parse, a_keyword_needs_its_whole_bracket_part_within_the_text)
{
    // "material.texture[1]" cut before its "]": the keyword's condition fails, the rest is an
    // identifier.
    const std::string text = "tex: material.texture[1]";
    line_dump_t sink;
    capture_log_t log;
    // The size leaves out the last "]", which is still in memory behind it; a reader looking past
    // the size would accept the keyword.
    EXPECT_FALSE(t_state_parse(text.data(), text.size() - 1, sink));
    EXPECT_EQ(sink.lines, "");
    // The final "]" here is the message's own bracket around the token, which is
    // "material.texture[1".
    EXPECT_TRUE(log.contains("[.ts parse] syntax error at line 1 - token [material.texture[1]"));
}

}  // namespace
}  // namespace zelvo
