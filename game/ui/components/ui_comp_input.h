// The game's single-line text entry.
//
// An input line holds an editable text with a caret, an insert and an overwrite mode, a
// key repeat of its own (0.75 s after the press, then every 0.05 s) and copy and paste
// through the clipboard (Ctrl+C, Ctrl+V). Every typed edit (a character, Backspace,
// Delete) is offered to the handler of its window as action 3, which may refuse it, and
// reported as action 4 once made; releasing Enter reports action 2. The text is drawn
// through its window's layer texts, wrapped verbatim into the line's `style`; only the
// caret is drawn every frame, and only while the line holds its window's input grab.
//
// The line never shows more than fits into its view: a text given by set_text,
// insert_text or a paste is cut for good to its longest prefix that fits, a typed edit
// whose text would not fit is refused like a handler's refusal, and after a change of size
// or scale the line shows the longest prefix that fits while the stored text stays whole.
//
// Not registered by itself: the common input line and "ui.comp.historyline" derive from
// it. Other handlers fill it with set_text and read `text` directly.
#pragma once

#include <cstdint>

#include "zxshared/memory/dstring.h"
#include "zxshared/pml/pml_buffer.h"
#include "zxshared/ui/ui_view.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// An edit is about to be made: the parameter is a ui_inputline_param_t whose accept a
// handler clears to refuse it.
inline constexpr ui_action_type UI_ACTION_TEXT_CHANGING = static_cast<ui_action_type>(3);
// An edit was made: the parameter's text is the new text.
inline constexpr ui_action_type UI_ACTION_TEXT_CHANGED = static_cast<ui_action_type>(4);

// The parameter block of actions 3 and 4; a handler reads it through edit. The text is
// the line's own (or a proposal) and valid only during the call.
union ui_inputline_param_t {
    ui_act_param_t plain;
    struct {
        const char* text;  // the proposed text (3) or the new text (4)
        uint8_t accept;    // action 3: true; cleared by a handler that refuses the edit
    } edit;
};

// Key codes of the line's edits, beside those of ui_event.h.
enum ui_inputline_key_t : uint16_t {
    UI_KEY_BACKSPACE = 14,
    UI_KEY_C = 46,
    UI_KEY_V = 47,
    UI_KEY_PAD_DELETE = 83,
    UI_KEY_HOME = 199,
    UI_KEY_END = 207,
    UI_KEY_INSERT = 210,
    UI_KEY_DELETE = 211,
};

// Either Ctrl key in the modifier byte.
inline constexpr uint8_t UI_MODIFIER_CTRL = 0x30;

// Created in place by the entity class registry like every view (ui_view.h); owns its text
// block (the host's system heap), its two markup members and its three layouts.
class ui_comp_inputline_t : public ui_view_t {
    ZX_EVALUES(ui_comp_inputline_t);

    static constexpr unsigned INITIAL_CAPACITY = 32;  // bytes of the text block at first
    static constexpr unsigned PASTE_MAX = 2047;       // characters a paste takes at most
    static constexpr double REPEAT_DELAY = 0.75;      // seconds from a press to its first repeat
    static constexpr double REPEAT_PERIOD = 0.05;     // seconds between repeats

    // An empty text in a block of 32 bytes, the caret at 0, insert mode, the caret hidden,
    // no repeat, nothing laid out or precached. The focus stays when the pointer misses the
    // line, takes the window's input grab and keeps it when the focus goes.
    ui_comp_inputline_t();
    ~ui_comp_inputline_t() override;

    // At level 0, without keep_input, losing the focus gives the input grab back.
    int init(int level) override;
    // The caret's blink, the key repeat, the layouts the line lacks (the text fitted into
    // the view), the layer handed the new text, the block grown to a changed limit.
    void handler() override;
    // Records the text layout into its layer's text being compiled.
    void pml_precache() override;
    // The caret, while visible, shown and holding the window's input grab.
    void draw(r_queue_t* queue) override;
    using ui_view_t::draw;
    // Tab forwarding, the caret by pointer, Enter, the key repeat and the edits.
    void handle_event(ui_event_t* event) override;
    // The recache bit (0x80000000) lays every layout out again.
    void notify(unsigned bits) override;
    // Coordinates (1) and text (4) lay every layout out again.
    void changed(unsigned bits) override;

    // Grows the block to at least size bytes, doubling its capacity. False, with the old
    // block kept, limit lowered to capacity - 1 and the error logged, when it cannot grow.
    bool reserve(unsigned size);
    // Replaces the text with text (null: empty), cut to the limit and to what the block
    // holds; the caret kept within it (keep_caret) or at 0. The next layout cuts it for good
    // to the longest prefix that fits the view. Sends no action.
    void set_text(const char* text, bool keep_caret);
    // Inserts text at position (at most the length; nothing for an empty text), ignoring
    // the limit, the caret unchanged; cut to fit like set_text. Sends no action.
    void insert_text(unsigned position, const char* text);
    // The caret at position (at most the length), or from_end that many characters before
    // the end (0 when position exceeds the length).
    void set_caret(unsigned position, bool from_end);
    // Empties the text, the caret at 0. Sends no action.
    void clear();

    // The stored text; "" when the line has no block.
    const char* get_text() const { return text ? text : ""; }
    unsigned get_length() const;

    dstring_t style;
    dstring_t cursor;
    uint32_t limit = 0;      // characters at most; 0 no limit
    uint8_t keep_input = 1;  // keep the window's input grab when the focus goes
    uint8_t style_changes = 0;
    uint8_t cursor_changes = 0;
    uint8_t limit_changes = 0;

    char* text = nullptr;   // NUL-terminated; from mem_sys_alloc
    uint32_t capacity = 0;  // bytes of the block
    uint32_t caret = 0;
    uint8_t insert_mode = 1;
    uint8_t caret_shown = 0;
    uint8_t repeat_armed = 0;
    uint8_t text_laid_out = 0;
    uint8_t caret_laid_out = 0;
    uint8_t sample_laid_out = 0;
    uint8_t is_cut_pending = 0;  // the next text layout cuts the stored text to what it shows
    double blink_time = 0.0;
    float blink_period = 0.35f;
    double repeat_delay = 0.0;
    ui_event_t repeat_event = {};
    uint32_t shown_length = 0;  // characters of the text in the text layout
    int32_t precache_state = -1;  // -1 nothing precached, -2 the precache is stale, 0 current
    pml_buffer_t text_layout;
    pml_buffer_t caret_layout;
    pml_buffer_t sample_layout;

private:
    void mark_all_for_layout();
    // Stores the text without the cut to fit (the edits, which check the fit themselves).
    void store_text(const char* source, bool keep_caret);
    // Offers the proposed text as action 3; true unless the handler refused it.
    bool offer(const char* proposed);
    void report_change();
    // Whether the proposed text fits into the view whole.
    bool fits_whole(const char* proposed);
    void type_character(unsigned char character);
    // The edit keys; whether the event is consumed.
    bool handle_edit_key(const ui_event_t& event);
    void place_caret_at(float x, float y);
    void copy_to_clipboard();
    void paste_from_clipboard();
    void lay_out();
    void lay_out_text(int width, int height);
};

}  // namespace zelvo

#pragma GCC visibility pop
