/*
 * Walks a markup text once, character by character, and turns it into calls on the layout: plain
 * characters are drawn, while colour escapes and tags change the shared layout state that later
 * characters are laid out with. pml_read translates the text if needed and hands it to a
 * pml_reader_t, which splits each tag into words and each word into an attribute. Font and
 * alignment tags save the current settings on a stack in that state, and their closing tags
 * restore them. Pen, colour, font and stacks live in the state rather than in the reader, so
 * nothing here resets them between two texts. Fonts and materials are looked up through the host
 * while their tag is read, because their sizes are needed before anything after them can be
 * placed.
 */
#include "zxshared/pml/pml_reader.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zxcore/log/message.h"
#include "zxshared/console/arg.h"
#include "zxshared/font/font_data.h"
#include "zxshared/font/font_unit.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_state.h"
#include "zxshared/render/material.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// Colours are packed with alpha in the top byte and red in the lowest, so 'r' is 0xFF0000FF. A
// letter that is not listed is still consumed as an escape and gives opaque black.
uint32_t escape_color(char c)
{
    switch (c) {
    case 'b':
        return 0xFFFF6464u;
    case 'c':
        return 0xFFFFFF00u;
    case 'g':
        return 0xFF00FF00u;
    case 'm':
        return 0xFFFF00FFu;
    case 'r':
        return 0xFF0000FFu;
    case 'w':
        return 0xFFFFFFFFu;
    case 'y':
        return 0xFF00FFFFu;
    default:
        return 0xFF000000u;
    }
}

// Ignores case, so "BR" and "br" are the same tag. Both arguments must be non-null, which is why a
// missing attribute name or value is "" and not null.
bool is_named(const char* text, const char* name)
{
    return strcasecmp(text, name) == 0;
}

// One attribute of a tag, split at "=": its name and its value ("" without one).
struct attribute_t {
    arg_t parts;
    const char* name = "";
    const char* value = "";

    // Name and value are taken from the argument list held in parts, so a caller that needs a
    // value after the attribute is gone copies it, as the image and font tags do with their names.
    explicit attribute_t(const char* word)
    {
        parts.separate(word, '=', -1, false, false);
        if (parts.argc > 0) name = parts.argv[0];
        if (parts.argc > 1) value = parts.argv[1];
    }
};

// Text that is no number gives 0, and so does a missing value; characters after the number are
// ignored. to_int behaves the same way.
float to_float(const char* text)
{
    return std::strtof(text, nullptr);
}

// Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8, not 10.
int to_int(const char* text)
{
    return static_cast<int>(std::strtol(text, nullptr, 0));
}

// Reads hex digits with or without "0x", in the same byte order as the escapes: "FF0000FF" equals
// the colour of 'r'. The alpha digits have to be written out, since "0000FF" leaves alpha 0.
uint32_t to_color(const char* text)
{
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 16));
}

// Loads the image's material: one flagged as not found is replaced by the default
// material; a size not given is the material's texture size (left 0 when it has none).
void resolve_image_material(pml_image_state_t* image, bool has_width, bool has_height)
{
    // The first pass tries the named material, the second the default one. The second pass ends in
    // a return even if the default is flagged as not found too, so the loop cannot go on
    // replacing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!host_api::_mm_obtain_resource) return;
        c_item_t* item = host_api::_mm_obtain_resource(3, string(image->material), &material_u::unit_descriptor, 0);
        if (!item) return;
        // The lock lasts for one pass, so it is released before the default material is obtained.
        c_item_lock_t access(item);
        const auto* material = static_cast<const material_t*>(access.get_data());
        // The data pointer is used only after this check, since the item handed back may be of
        // another kind.
        if (!material || item->kind != C_ITEM_KIND_MATERIAL) return;
        if (material->is_not_found && attempt == 0 && std::strcmp(image->material, PML_DEFAULT_MATERIAL) != 0) {
            std::snprintf(image->material, sizeof image->material, "%s", PML_DEFAULT_MATERIAL);
            continue;
        }
        unsigned width = 0, height = 0;
        if (material->get_size(&width, &height, nullptr)) {
            // Each axis is filled on its own and proportions are not kept: "width=32" on a 128 by
            // 64 texture gives 32 by 64.
            if (!has_width) image->width = static_cast<int>(width);
            if (!has_height) image->height = static_cast<int>(height);
        }
        return;
    }
}

// Reader for a single text. Its own memory is just the stop flag; everything else is in the layout
// and the shared state, which it changes in place.
class pml_reader_t {
public:
    pml_reader_t(pml_layout_t* layout) : layout_(layout), state_(pml_state()) {}

    bool read(const char* text);

private:
    bool read_tag(const char* start, const char* end);
    bool apply_tag(const arg_t& words);
    void font_tag(const arg_t& words);
    void select_face(const char* face);
    void font_p2p(bool is_on);
    void align_tag(const arg_t& words);
    void close_align();
    void br_tag(const arg_t& words);
    void offset_tag(const arg_t& words);
    void color_tag(const arg_t& words);
    bool img_tag(const arg_t& words);

    pml_layout_t* layout_;
    pml_state_t& state_;
    // Set when placing an image ends the text. The tag itself still counts as read, and the main
    // loop stops at its next test.
    bool is_stopped_ = false;
};

// Returns false when the text was cut short by an unclosed tag, a refused character or an image
// that stopped the layout. Running out of buffer room ends the loop but still returns true.
bool pml_reader_t::read(const char* text)
{
    // Remembers where this text began, which is where "ret" moves the pen back to.
    state_.start_x = state_.pen_x;
    state_.start_y = state_.pen_y;
    for (const char* at = text; *at && !is_stopped_ && layout_->has_room();) {
        const char c = *at;
        // Raw line ends in the text draw nothing, in verbatim mode as well; only a tag breaks a
        // line.
        if (c == '\r' || c == '\n') {
            ++at;
            continue;
        }
        if (c == '<') {
            const char* close = std::strchr(at + 1, '>');
            if (close && read_tag(at + 1, close)) {
                at = close + 1;
                continue;
            }
            // A bracket pair that is no known tag falls through and is drawn from its "<" on, so
            // "<foo>" appears as written. In verbatim mode a "<" without ">" is drawn too.
            if (!close && !state_.is_verbatim) return false;
        } else if (c == '\\' && !state_.is_verbatim) {
            // A backslash as the last character has no colour letter after it; it is dropped and
            // the text ends normally.
            if (at[1] == '\0') break;
            if (at[1] != '\\') {
                state_.color = escape_color(at[1]);
                layout_->forget_previous();
                at += 2;
                continue;
            }
        }
        // The cast keeps bytes above 127 from becoming negative character codes. The layout gets
        // one byte at a time.
        if (!layout_->draw_char(static_cast<unsigned char>(c))) return false;
        ++at;
    }
    return !is_stopped_;
}

// Applies the tag between the brackets; false when it is no tag.
bool pml_reader_t::read_tag(const char* start, const char* end)
{
    arg_t words;
    words.separate(start, ' ', static_cast<int>(end - start), false, false);
    if (words.argc < 1) return false;
    if (state_.is_verbatim) {
        // In verbatim mode nothing but the closing tag is recognised, so "<br>" is drawn as four
        // characters. This test has to come before apply_tag, which would carry the tag out.
        if (!is_named(words.argv[0], "/verbatim")) return false;
        state_.is_verbatim = false;
        layout_->forget_previous();
        return true;
    }
    if (!apply_tag(words)) return false;
    layout_->forget_previous();
    return true;
}

bool pml_reader_t::apply_tag(const arg_t& words)
{
    const char* name = words.argv[0];
    if (is_named(name, "font")) {
        font_tag(words);
    } else if (is_named(name, "/font")) {
        // A closing tag without an opening one changes nothing but is still consumed, so it is not
        // drawn.
        if (state_.font_depth > 0) state_.font = state_.font_stack[--state_.font_depth];
    } else if (is_named(name, "align")) {
        align_tag(words);
    } else if (is_named(name, "/align")) {
        close_align();
    } else if (is_named(name, "hbr")) {
        // The line is aligned before the pen goes back to the left edge. The pen's height stays,
        // so what follows starts on the same line.
        layout_->align_line();
        state_.pen_x = state_.rect.left;
    } else if (is_named(name, "br")) {
        br_tag(words);
        layout_->end_word();
    } else if (is_named(name, "ret")) {
        state_.pen_x = state_.start_x;
        state_.pen_y = state_.start_y;
        layout_->end_word();
    } else if (is_named(name, "offset")) {
        offset_tag(words);
    } else if (is_named(name, "verbatim")) {
        state_.is_verbatim = true;
    } else if (is_named(name, "/verbatim")) {
        state_.is_verbatim = false;
    } else if (is_named(name, "color")) {
        color_tag(words);
    } else if (is_named(name, "img")) {
        // The word before the image is closed first, so that it is finished before the image is
        // placed.
        layout_->end_word();
        if (!img_tag(words)) is_stopped_ = true;
    } else {
        return false;
    }
    return true;
}

// The face, then the type and the scales, as written; p2p last, so that it scales what the
// face set.
void pml_reader_t::font_tag(const arg_t& words)
{
    // The outer font is saved before any attribute changes it. With the stack full nothing is
    // saved.
    if (state_.font_depth < PML_STACK_DEPTH) state_.font_stack[state_.font_depth++] = state_.font;
    // Keeps a missing p2p apart from "p2p=false": without the attribute the font is not converted,
    // while "false" still converts it when the layout is in pixel mode.
    bool has_p2p = false;
    bool is_p2p = false;
    for (int i = 1; i < words.argc; ++i) {
        const attribute_t attribute(words.argv[i]);
        if (is_named(attribute.name, "face")) {
            // Attributes act in the order written, and a face that loads sets the type to 0, so a
            // type has to follow the face: "type=2 face=x" ends with type 0.
            select_face(attribute.value);
        } else if (is_named(attribute.name, "type")) {
            state_.font.type = to_int(attribute.value);
        } else if (is_named(attribute.name, "xscale")) {
            state_.font.x_scale = to_float(attribute.value);
        } else if (is_named(attribute.name, "yscale")) {
            state_.font.y_scale = to_float(attribute.value);
        } else if (is_named(attribute.name, "p2p")) {
            has_p2p = true;
            is_p2p = is_named(attribute.value, "true");
        }
    }
    // The font is converted only when its unit differs from the one the layout works in. A p2p
    // font in pixel mode already fits, as does a font without p2p outside it.
    if (has_p2p && is_p2p != state_.is_pixel_mode) font_p2p(is_p2p);
}

// A face that cannot be had falls back to the default font; when that fails too the
// font keeps its line height, spacing and type.
void pml_reader_t::select_face(const char* face)
{
    char name[PML_NAME_SIZE];
    int length = 0;
    // A "%" is taken as a placeholder nobody filled in, so the name is not looked up and the
    // default font is used.
    if (std::strchr(face, '%')) {
        message("[pml] Incomplete font specification '%s'.", face);
        length = std::snprintf(name, sizeof name, "%s", PML_DEFAULT_FONT);
    } else if (face[0] == '/') {
        length = std::snprintf(name, sizeof name, "%s", face);
    } else {
        // Names without a leading slash are taken from the font folder: "small" becomes
        // "/font/small".
        length = std::snprintf(name, sizeof name, "/font/%s", face);
    }
    unsigned vert_span = 0, line_spacing = 0;
    // snprintf returns the length it wanted to write, so a name that was cut off fails here and is
    // never looked up in its shortened form.
    bool is_had =
        length > 0 && static_cast<unsigned>(length) < sizeof name && pml_font_metrics(name, &vert_span, &line_spacing);
    if (!is_had && std::strcmp(name, PML_DEFAULT_FONT) != 0) {
        std::snprintf(name, sizeof name, "%s", PML_DEFAULT_FONT);
        is_had = pml_font_metrics(name, &vert_span, &line_spacing);
    }
    std::snprintf(state_.font.face, sizeof state_.font.face, "%s", name);
    if (!is_had) {
        error("Failed to load the font '%s'", face);
        return;
    }
    state_.font.line_height = static_cast<float>(vert_span);
    state_.font.line_spacing = static_cast<float>(line_spacing);
    state_.font.type = 0;
}

void pml_reader_t::font_p2p(bool is_on)
{
    pml_font_state_t& font = state_.font;
    if (is_on) {
        // With scale_x at 2, an x_scale of 1 becomes 0.5; the other branch multiplies and turns
        // 0.5 back into 1.
        font.x_scale /= state_.scale_x;
        font.y_scale /= state_.scale_y;
        font.line_height /= state_.scale_y;
        font.line_spacing /= state_.scale_y;
        state_.pen_x = pml_snap(state_.pen_x, state_.scale_x);
        state_.pen_y = pml_snap(state_.pen_y, state_.scale_y);
    } else {
        font.x_scale *= state_.scale_x;
        font.y_scale *= state_.scale_y;
        font.line_height *= state_.scale_y;
        font.line_spacing *= state_.scale_y;
    }
}

void pml_reader_t::align_tag(const arg_t& words)
{
    // The items already on the line belong to the outer alignment, so they are aligned before the
    // new settings replace it.
    layout_->align_line();
    if (state_.align_depth < PML_STACK_DEPTH) state_.align_stack[state_.align_depth++] = state_.align;
    pml_align_state_t& align = state_.align;
    // The new alignment inherits the outer styles but starts an empty line and block at the pen. A
    // block_start of -1 means that no vertical block is open.
    align.line_items = 0;
    align.block_start = -1;
    align.line_left = state_.pen_x;
    align.block_top = state_.pen_y;
    for (int i = 1; i < words.argc; ++i) {
        const attribute_t attribute(words.argv[i]);
        const char* value = attribute.value;
        if (is_named(attribute.name, "hstyle")) {
            const int style = !std::strcmp(value, "center")  ? PML_HSTYLE_CENTER
                              : !std::strcmp(value, "right") ? PML_HSTYLE_RIGHT
                              : !std::strcmp(value, "left")  ? PML_HSTYLE_LEFT
                                                             : -1;
            if (style < 0) continue;
            align.hstyle = style;
            // A new hstyle drops the inherited right limit, so "right" takes effect only when
            // written after hstyle. Style values, unlike names, must match in case; an unknown one
            // keeps the inherited style.
            align.has_right = false;
        } else if (is_named(attribute.name, "vstyle")) {
            const int style = !std::strcmp(value, "center")   ? PML_VSTYLE_CENTER
                              : !std::strcmp(value, "top")    ? PML_VSTYLE_TOP
                              : !std::strcmp(value, "bottom") ? PML_VSTYLE_BOTTOM
                                                              : -1;
            if (style < 0) continue;
            align.vstyle = style;
            align.has_bottom = false;
            const pml_buffer_t* buffer = pml_shared_buffer();
            // The block begins at the next free slot of the shared buffer, so items placed earlier
            // are not part of it.
            align.block_start = buffer ? buffer->get_used() : 0;
        } else if (is_named(attribute.name, "right")) {
            const float amount = std::fabs(to_float(value));
            align.has_right = true;
            // The written minus sign picks the edge to measure from. In a rectangle from 0 to 640,
            // "200" gives 200 and "-10" gives 630; "-0" is the right edge itself, which the
            // number's value alone could not tell.
            align.right = value[0] == '-' ? state_.rect.right - amount : state_.rect.left + amount;
        } else if (is_named(attribute.name, "bottom")) {
            const float amount = std::fabs(to_float(value));
            align.has_bottom = true;
            align.bottom = value[0] == '-' ? state_.rect.bottom - amount : state_.rect.top - amount;
        }
    }
}

void pml_reader_t::close_align()
{
    // Line and block are finished with the inner settings, so both calls must come before the
    // outer alignment is restored.
    layout_->align_line();
    layout_->align_block();
    if (state_.align_depth > 0) state_.align = state_.align_stack[--state_.align_depth];
}

void pml_reader_t::br_tag(const arg_t& words)
{
    // The font's spacing is scaled, but an offset in the tag replaces it as written: spacing 4 at
    // y_scale 1.5 gives 6, while "offset=2" gives 2.
    float spacing = state_.font.line_spacing * state_.font.y_scale;
    for (int i = 1; i < words.argc; ++i) {
        const attribute_t attribute(words.argv[i]);
        if (is_named(attribute.name, "offset")) spacing = to_float(attribute.value);
    }
    layout_->line_break(spacing);
}

// Shifts are relative to the pen and add up within a tag. A positive vshift is subtracted:
// "vshift=5" takes pen_y from 100 to 95.
void pml_reader_t::offset_tag(const arg_t& words)
{
    for (int i = 1; i < words.argc; ++i) {
        const attribute_t attribute(words.argv[i]);
        if (is_named(attribute.name, "hshift"))
            state_.pen_x += to_float(attribute.value);
        else if (is_named(attribute.name, "vshift"))
            state_.pen_y -= to_float(attribute.value);
    }
}

void pml_reader_t::color_tag(const arg_t& words)
{
    for (int i = 1; i < words.argc; ++i) {
        const attribute_t attribute(words.argv[i]);
        if (is_named(attribute.name, "value")) state_.color = to_color(attribute.value);
    }
}

// Fills the image record from the attributes; places the image when the tag names a src
// and does not both repeat and clip one axis. False when the layout stopped the text.
bool pml_reader_t::img_tag(const arg_t& words)
{
    pml_image_state_t image;
    // The current text colour tints the image unless the tag has its own colour.
    image.color = state_.color;
    bool has_src = false, has_width = false, has_height = false;
    bool has_h_range = false, has_v_range = false;
    for (int i = 1; i < words.argc; ++i) {
        const attribute_t attribute(words.argv[i]);
        const char* name = attribute.name;
        const char* value = attribute.value;
        if (is_named(name, "src")) {
            has_src = true;
            if (std::strchr(value, '%')) {
                message("[pml] Incomplete material specification '%s'.", value);
                value = PML_DEFAULT_MATERIAL;
            }
            std::snprintf(image.material, sizeof image.material, "%s", value);
        } else if (is_named(name, "color")) {
            image.color = to_color(value);
        } else if (is_named(name, "width")) {
            has_width = true;
            image.has_width = true;
            image.width = to_int(value);
        } else if (is_named(name, "height")) {
            has_height = true;
            image.has_height = true;
            image.height = to_int(value);
        } else if (is_named(name, "left") || is_named(name, "right")) {
            has_h_range = true;
            // The texture range is stored as left, right, top, bottom in slots 0 to 3.
            image.tex[is_named(name, "left") ? 0 : 1] = to_float(value);
        } else if (is_named(name, "top") || is_named(name, "bottom")) {
            has_v_range = true;
            image.tex[is_named(name, "top") ? 2 : 3] = to_float(value);
        } else if (is_named(name, "xscale")) {
            // Both bits are cleared first, so the last xscale wins and a value other than stretch
            // or repeat leaves neither set. The same holds for yscale.
            image.flags &= ~(PML_IMAGE_X_STRETCH | PML_IMAGE_X_REPEAT);
            if (is_named(value, "stretch")) image.flags |= PML_IMAGE_X_STRETCH;
            if (is_named(value, "repeat")) image.flags |= PML_IMAGE_X_REPEAT;
        } else if (is_named(name, "yscale")) {
            image.flags &= ~(PML_IMAGE_Y_STRETCH | PML_IMAGE_Y_REPEAT);
            if (is_named(value, "stretch")) image.flags |= PML_IMAGE_Y_STRETCH;
            if (is_named(value, "repeat")) image.flags |= PML_IMAGE_Y_REPEAT;
        } else if (is_named(name, "p2p")) {
            image.is_pixel = is_named(value, "true");
        }
    }
    if (has_src) resolve_image_material(&image, has_width, has_height);
    // 64 is used only if neither the tag nor the material gave a size; an explicit "width=0" stays
    // 0.
    if (!has_width && image.width <= 0) image.width = 64;
    if (!has_height && image.height <= 0) image.height = 64;
    state_.image = image;
    if (((image.flags & PML_IMAGE_X_REPEAT) && has_h_range) || ((image.flags & PML_IMAGE_Y_REPEAT) && has_v_range)) {
        // A refused image is skipped, but the return value is true so that the text after it is
        // still read.
        message("[pml] bitmap clipping and image repeat in same axis not allowed !");
        return true;
    }
    if (!has_src) return true;
    state_.image.is_pending = true;
    return layout_->place_image();
}

}  // namespace

// Both outputs are optional and are written only on success. They are copied while the item is
// locked, so the caller keeps no pointer into the font.
bool pml_font_metrics(const char* name, unsigned* vert_span, unsigned* line_spacing)
{
    if (!name || !host_api::_mm_obtain_resource) return false;
    c_item_t* item = host_api::_mm_obtain_resource(3, string(name), &font_u::unit_descriptor, 0);
    if (!item) return false;
    c_item_lock_t access(item);
    const font_data_t* font = access.get_data() ? font_data_of(item) : nullptr;
    if (!font) return false;
    if (vert_span) *vert_span = font->vert_span;
    if (line_spacing) *line_spacing = font->line_spacing;
    return true;
}

bool pml_read(const char* text, pml_layout_t* layout)
{
    if (!text || !layout) return false;
    // Translation comes before reading, so tags and escapes inside the translated text take
    // effect.
    if (pml_is_localized()) text = lcl_translate(text, nullptr, 0);
    pml_reader_t reader(layout);
    return reader.read(text);
}

}  // namespace zelvo
