// The console's log view: the host's newest log messages as one laid-out page.
//
// The view reads the host's message history (host/host_log.h, through the module's table)
// and lays out as many messages as fit into its rectangle, newest first, starting
// `offset` messages back from the newest. When the offset is not 0 the page begins with
// the marker "\r**** more ****". A warning's line begins with the colour escape "\y", an
// error's with "\r"; the message itself is laid out verbatim, so that a message holding
// markup or colour escapes (console input, file names) is shown as it was written.
//
// While visible the page is laid out again at most every LOGVIEW_REFRESH_TIME seconds (a
// page not yet shown at once) and handed to the window's layer text; it is never drawn per
// frame. The offset is clamped to the history whenever the page is laid out. Registered as
// "ui.comp.logview".
#pragma once

#include <cstdint>
#include <string>

#include "zxshared/pml/pml_buffer.h"
#include "zxshared/ui/ui_view.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The user type bit of log views, beside those of ui_hold.h and the other components.
inline constexpr uint32_t UI_TYPE_LOGVIEW = 0x20;
// Seconds between two layouts of a shown page.
inline constexpr float LOGVIEW_REFRESH_TIME = 0.05f;
// The first line of a page that does not begin with the newest message.
inline constexpr const char* LOGVIEW_MORE_MARKER = "\\r**** more ****";

// Created in place by the entity class registry like every view (ui_view.h); owns its two
// buffers.
class ui_comp_logview_t : public ui_view_t {
    ZX_EVALUES(ui_comp_logview_t);

    // The view without focus behaviour, the log view's kind bit, drawn through the layer
    // texts only. Nothing laid out, nothing shown.
    ui_comp_logview_t();
    ~ui_comp_logview_t() override;

    // The view's change check; then, while visible and due, the page laid out again and
    // handed to the layer text; hidden, the layer marked stale once.
    void handler() override;
    // Records the page into the layer text being compiled, while shown.
    void pml_precache() override;
    // A window or group that hides the view takes the page from the layer text at once (a
    // hidden window runs no handlers), so that showing it again lays the page out in its
    // first frame; the recache bit (0x80000000) lays it out in the next frame.
    void notify(unsigned bits) override;

    // Lays the page out at once for a window of width x height pixels (see the top of this
    // file) and clamps the offset.
    void build_page(int width, int height);

    int32_t message_offset = 0;  // "offset": messages back from the newest at the top
    pml_buffer_t page;
    pml_buffer_t line;
    float refresh_timer = 0.0f;  // seconds to the next layout of a shown page
    bool is_shown = false;       // the page is handed to the layer text

private:
    void invalidate_layer();
    // Lays out one line, moves its top to y (whole pixels at scale) and clips what lies
    // below the bottom; answers the line's height.
    float add_line(const char* markup, float y, float scale);
};

// The markup of one message line: the colour prefix of the log type ("\y" for warnings,
// "\r" for errors, nothing for the other types), then the text between verbatim tags with
// every "<" of it drawn outside them, so that nothing in the text can end them.
std::string logview_line_markup(const char* text, int type);

}  // namespace zelvo

#pragma GCC visibility pop
