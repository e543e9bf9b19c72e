// The log view over a recorded message history: the page it lays out for each offset, the
// prefixes of the log types, where the lines go, when the page is laid out again, and
// messages that hold markup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "zxcore/log/message.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_item.h"
#include "zxshared/pml/pml_reader.h"
#include "zxshared/ui/ui_api.h"

namespace zelvo {
namespace {

using strings = std::vector<std::string>;

// The layouts of message lines among those made since the last take.
strings message_layouts(const strings& layouts)
{
    // The result keeps the order in which the lines were laid out, so tests can compare its front
    // with the expected first lines. The more marker has its own test, by equality, because it
    // counts as a line of the page too.
    strings lines;
    for (const std::string& layout : layouts)
        if (layout.find("message") != std::string::npos || layout == LOGVIEW_MORE_MARKER) lines.push_back(layout);
    return lines;
}

// Fixture with one window that holds two log views: child 1 is tall enough for many lines, child 2
// is lower than one line. The history belongs to the base fixture. A test changes it, builds a
// page through page_at() or step(), and then reads either the recorded layouts or the items in the
// view's page buffer.
class log_view : public console_world {
protected:
    void SetUp() override
    {
        console_world::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so this one has to
        // check and stop before it uses what was not set up.
        if (HasFatalFailure() || IsSkipped()) return;
        window_ = insert("/ui/logviews.esc");
        ASSERT_NE(window_, nullptr);
        show(window_);
        step();
        // Drops the layouts of the first frame, so a test starts with none recorded.
        take_layouts();
    }
    void TearDown() override
    {
        // googletest runs TearDown even when SetUp stopped early; window_ is then still null.
        remove(window_);
        console_world::TearDown();
    }
    // The cast yields null when child 1 is another kind of view, which the tests catch with an
    // assertion before they use it.
    ui_comp_logview_t* tall() const { return dynamic_cast<ui_comp_logview_t*>(as<ui_view_t>(view(window_, 1))); }
    ui_comp_logview_t* low() const { return dynamic_cast<ui_comp_logview_t*>(as<ui_view_t>(view(window_, 2))); }
    // The page of the view laid out at once at offset; the message lines laid out.
    strings page_at(ui_comp_logview_t* log, int32_t offset)
    {
        // Clears what earlier frames recorded, so the lines returned come from this one build.
        take_layouts();
        log->message_offset = offset;
        // Building directly skips the 50 ms wait of the normal frame path, and the offset may be
        // out of range here because the build clamps it.
        log->build_page(1024, 768);
        return message_layouts(take_layouts());
    }

    c_item_t* window_ = nullptr;
};

TEST_F(log_view, lays_out_the_newest_messages_from_the_offset_after_the_more_marker)
{
    record_messages(10);  // "message 10" is the newest, a warning
    struct case_t {
        int32_t offset;
        int32_t clamped;
        strings first_lines;
        size_t line_count;
    };
    // With ten messages the last valid offset is 9. Offset 3 skips messages 10 to 8 and leaves
    // seven lines plus the marker, hence 8. Offset 20 becomes 9, which leaves the marker and
    // "message 1". A negative offset becomes 0 and shows all ten without a marker.
    const case_t cases[] = {
        {0, 0, {logview_line_markup("message 10", 1), logview_line_markup("message 9", 0)}, 10},
        {3, 3, {LOGVIEW_MORE_MARKER, logview_line_markup("message 7", 2)}, 8},
        {20, 9, {LOGVIEW_MORE_MARKER, logview_line_markup("message 1", 0)}, 2},
        {-2, 0, {logview_line_markup("message 10", 1)}, 10},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.offset);
        ASSERT_NE(tall(), nullptr);
        const strings lines = page_at(tall(), c.offset);
        EXPECT_EQ(tall()->message_offset, c.clamped);
        // Without this check the iterator range below could run past the end of lines.
        ASSERT_GE(lines.size(), c.first_lines.size());
        EXPECT_EQ(strings(lines.begin(), lines.begin() + long(c.first_lines.size())), c.first_lines);
        EXPECT_EQ(lines.size(), c.line_count);
        // The requested offset can decide this because clamping never turns a positive offset into
        // 0 while the history holds ten messages.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), LOGVIEW_MORE_MARKER), c.offset > 0 ? 1 : 0);
    }
    history.clear();
    // Being empty also rules out the marker, although the requested offset is above 0.
    EXPECT_TRUE(page_at(tall(), 4).empty()) << "an empty history: an empty page";
    EXPECT_EQ(tall()->message_offset, 0);
    EXPECT_EQ(tall()->page.get_item_count(), 0);
}

TEST_F(log_view, warnings_and_errors_take_their_colour_and_the_text_stays_verbatim)
{
    struct case_t {
        int type;
        const char* expected;
    };
    // Type 7 stands for a value outside the known types: it gets no prefix and is not an error.
    const case_t cases[] = {
        {message_t::TYPE_MESSAGE, "<verbatim>a</verbatim>"},
        {message_t::TYPE_WARNING, "\\y<verbatim>a</verbatim>"},
        {message_t::TYPE_VERBOSE, "<verbatim>a</verbatim>"},
        {message_t::TYPE_ERROR, "\\r<verbatim>a</verbatim>"},
        {7, "<verbatim>a</verbatim>"},
    };
    for (const case_t& c : cases) EXPECT_EQ(logview_line_markup("a", c.type), c.expected) << c.type;
    // A closing tag inside the message would end the verbatim block early. The block is therefore
    // closed before the "<", that one character stands outside, and a new block opens for the
    // rest, so the tag is never read as one.
    EXPECT_EQ(logview_line_markup("x</verbatim>y", 0), "<verbatim>x</verbatim><<verbatim>/verbatim>y</verbatim>");
}

TEST_F(log_view, markup_and_colour_escapes_in_a_message_are_shown_as_written)
{
    // The texts try an image tag, a way out of the verbatim block followed by a colour escape, and
    // a font tag that would enlarge the glyphs.
    const char* const texts[] = {"<img src=x> \\g", "a</verbatim><img src=x>\\r", "<font xscale=4>big"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        history = {{text, message_t::TYPE_MESSAGE}};
        page_at(tall(), 0);
        pml_buffer_t& page = tall()->page;
        unsigned glyphs = 0;
        std::set<uint32_t> colours;
        float height = 0.0f;
        // get() walks on from the current position until it returns null, so the page is rewound
        // before the loop.
        page.set_position(0);
        while (const pml_item_t* item = page.get()) {
            EXPECT_NE(item->kind, PML_ITEM_IMAGE) << "no image";
            // Blanks are items too. They are skipped here and subtracted from the expected count
            // below.
            if (item->flags & PML_ITEM_WHITESPACE) continue;
            ++glyphs;
            colours.insert(item->color);
            // rect[2] is the top and rect[3] the bottom, with y growing upwards, so the difference
            // is a positive height.
            height = std::max(height, item->rect[2] - item->rect[3]);
        }
        const unsigned blanks = unsigned(std::count(text, text + std::strlen(text), ' '));
        // For the first text this means 14 characters less 2 blanks, so 12 glyphs. A tag or escape
        // that took effect would swallow characters and lower the count.
        EXPECT_EQ(glyphs, std::strlen(text) - blanks) << "every character is a glyph";
        EXPECT_EQ(colours.size(), 1u) << "no escape changed the colour";
        EXPECT_LT(height, 30.0f) << "no tag changed the font";
    }
}

TEST_F(log_view, lines_step_down_by_the_font_and_stop_at_the_bottom)
{
    unsigned vert_span = 0;
    unsigned line_spacing = 0;
    ASSERT_TRUE(pml_font_metrics(PML_DEFAULT_FONT, &vert_span, &line_spacing));
    // The capital and the descender together give a line its full extent above and below the
    // baseline.
    history = {{"Ag", 0}, {"Ag", 0}};
    page_at(tall(), 0);
    // The pen height of each line's glyphs, in the page's order.
    std::vector<float> pens;
    float first_top = -1e9f;
    float first_bottom = 1e9f;
    pml_buffer_t& page = tall()->page;
    page.set_position(0);
    while (const pml_item_t* item = page.get()) {
        // A new pen height means a new line, so pens ends up with one entry per line, top line
        // first.
        if (pens.empty() || pens.back() != item->cell[2]) pens.push_back(item->cell[2]);
        // While pens has one entry the item belongs to the first line, so these extremes measure
        // that line alone.
        if (pens.size() == 1) {
            first_top = std::max(first_top, item->rect[2]);
            first_bottom = std::min(first_bottom, item->rect[3]);
        }
    }
    ASSERT_EQ(pens.size(), 2u);
    // The expected step is the larger of two heights: the line's real glyph extent, or the font's
    // own span, each with the line spacing added.
    const float step = std::max(first_top - first_bottom + float(line_spacing), float(vert_span + line_spacing));
    EXPECT_NEAR(pens[0] - pens[1], step, 1.0f);
    EXPECT_NEAR(first_top, tall()->coords.top, 1.0f) << "the first line's top at the view's top";

    record_messages(100);
    const strings lines = page_at(tall(), 0);
    EXPECT_LT(lines.size(), 100u) << "only what fits is laid out";
    EXPECT_GT(lines.size(), 10u);
    page.set_position(0);
    // Culled glyphs may lie below the bottom edge, so they are left out; the others must stay
    // inside, with 0.01 allowed for rounding.
    while (const pml_item_t* item = page.get())
        if (!(item->flags & PML_ITEM_CULLED)) {
            EXPECT_GE(item->rect[3], tall()->coords.bottom - 0.01f);
        }

    EXPECT_EQ(page_at(low(), 0).size(), 1u) << "a view lower than a line: one line";
    // With no items the loop below would pass without checking anything.
    ASSERT_GT(low()->page.get_item_count(), 0);
    low()->page.set_position(0);
    while (const pml_item_t* item = low()->page.get()) EXPECT_TRUE(item->flags & PML_ITEM_CULLED) << "clipped";
}

TEST_F(log_view, a_shown_page_is_laid_out_again_every_50_ms_and_a_newly_shown_one_at_once)
{
    record_messages(5);
    // A full interval makes both views lay out now, so the following steps are measured from a
    // known layout.
    step(0.05);
    take_layouts();
    step(0.02);
    step(0.02);
    EXPECT_TRUE(message_layouts(take_layouts()).empty()) << "0.04 s after the last layout";
    step(0.02);
    // Five message lines come from the tall view and one from the low view, which has room for a
    // single line.
    EXPECT_EQ(message_layouts(take_layouts()).size(), 5u + 1u) << "both views, 0.06 s after it";
    EXPECT_TRUE(tall()->is_shown);

    ui_whide(window_);
    step(0.0);
    EXPECT_FALSE(tall()->is_shown) << "the layer gives the page up";
    take_layouts();
    show(window_);
    // No time passes in this frame, so the layout must come from the view being shown again and
    // not from the 50 ms interval.
    step(0.0);
    EXPECT_FALSE(message_layouts(take_layouts()).empty()) << "laid out in the first frame it is shown";
}

}  // namespace
}  // namespace zelvo
