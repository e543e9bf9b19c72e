#include "zxshared/pml/pml_layout.h"

#include <strings.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "zxcore/image/pixel_rows.h"
#include "zxcore/log/message.h"
#include "zxshared/font/font_data.h"
#include "zxshared/font/font_unit.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/pml/pml.h"
#include "zxshared/pml/pml_reader.h"
#include "zxshared/pml/pml_rect.h"
#include "zxshared/pml/pml_state.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// The line height of the last glyph or line break, kept for a line break whose font
// cannot be had.
float last_line_height = 0.0f;

pml_item_t* item_at(char* at)
{
    return reinterpret_cast<pml_item_t*>(at);
}

// The item before at (an item boundary past the buffer's start).
char* item_before(char* at)
{
    return at - static_cast<uint8_t>(at[-1]);
}

bool is_glyph(const pml_item_t* item)
{
    return item->kind != PML_ITEM_IMAGE;
}

bool is_blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

void move_item(pml_item_t* item, float dx, float dy)
{
    item->rect[0] += dx;
    item->rect[1] += dx;
    item->rect[2] += dy;
    item->rect[3] += dy;
    if (!is_glyph(item)) return;
    item->cell[0] += dx;
    item->cell[1] += dx;
    item->cell[2] += dy;
    item->cell[3] += dy;
}

// The items [first, end) of a buffer.
struct item_range_t {
    char* first;
    char* end;
};

// Lays out one text into a buffer; the reader hands it what the text draws. Holds one
// reference on the resource (font or material) of the last item while it lives.
class pml_layouter_t : public pml_layout_t {
public:
    explicit pml_layouter_t(pml_buffer_t* buffer) : buffer_(buffer), state_(pml_state()), begin_(buffer->get_used()) {}
    ~pml_layouter_t() override { set_resource(nullptr); }

    bool draw_char(unsigned char c) override;
    void forget_previous() override { previous_ = -1; }
    void end_word() override { is_in_word_ = false; }
    void align_line() override { align_items(line_items(buffer_->get_end(), state_.align.line_items)); }
    void align_block() override;
    void line_break(float spacing) override;
    bool place_image() override;
    bool has_room() const override { return state_.pen_y >= state_.rect.bottom; }

    // Aligns what is left and culls, clips and converts the items of this text.
    void finish();
    // Whether the layout stopped the text (a full buffer).
    bool is_full() const { return is_full_; }

private:
    float snap_x(float v) const { return state_.is_pixel_mode ? v : pml_snap(v, state_.scale_x); }
    float snap_y(float v) const { return state_.is_pixel_mode ? v : pml_snap(v, state_.scale_y); }

    // The last count items before end, fewer when this text has fewer.
    item_range_t line_items(char* end, int count) const;
    void align_items(item_range_t line);
    float lowest_edge(item_range_t items, float lowest) const;

    pml_item_t* append(const char* name);
    void set_resource(c_item_t* item);
    void switch_resource(const char* name);
    const font_data_t* fix_font();
    void place_glyph(pml_item_t* item, const font_data_t* font, unsigned char c);
    void wrap_word(float line_height);
    void size_image(float* width, float* height);
    void wrap_image(pml_item_t* image);
    void break_image_line(pml_item_t* image);
    void cull_item(pml_item_t* item) const;

    pml_buffer_t* buffer_;
    pml_state_t& state_;
    int begin_;  // the buffer offset where this text's items begin
    c_item_t* resource_ = nullptr;
    int previous_ = -1;  // the previous character, for kerning; -1 none
    bool is_in_word_ = false;
    int word_length_ = 0;  // items since the current word began
    bool is_full_ = false;
};

// Items of earlier texts are finished (aligned, culled and converted by their closing
// pass): a count or a block start that an alignment state brings back from one of them
// reaches no further back than this text's first item.
item_range_t pml_layouter_t::line_items(char* end, int count) const
{
    char* const begin = buffer_->get_memory() + begin_;
    char* first = end;
    for (int i = 0; i < count && first > begin; ++i) first = item_before(first);
    return {first, end};
}

// Centre or right alignment of the items; left leaves them.
void pml_layouter_t::align_items(item_range_t line)
{
    const pml_align_state_t& align = state_.align;
    if (align.hstyle == PML_HSTYLE_LEFT || line.first == line.end) return;
    float xmin = FLT_MAX, xmax = -FLT_MAX;
    for (char* at = line.first; at < line.end; at += item_at(at)->size()) {
        const pml_item_t* item = item_at(at);
        xmin = std::fmin(xmin, item->rect[0]);
        xmax = std::fmax(xmax, item->rect[1]);
    }
    const float right = align.has_right ? align.right : state_.rect.right;
    float dx = align.hstyle == PML_HSTYLE_CENTER ? ((align.line_left + right) - (xmin + xmax)) / 2.0f : right - xmax;
    dx = snap_x(dx);
    for (char* at = line.first; at < line.end; at += item_at(at)->size()) move_item(item_at(at), dx, 0.0f);
    state_.pen_x += dx;
    state_.align.line_items = 0;
}

void pml_layouter_t::align_block()
{
    pml_align_state_t& align = state_.align;
    if (align.vstyle == PML_VSTYLE_TOP || align.block_start < 0) return;
    const int used = buffer_->get_used();
    if (align.block_start < begin_) align.block_start = begin_;
    if (align.block_start < used) {
        float top = -FLT_MAX, low = FLT_MAX;
        char* const end = buffer_->get_end();
        for (char* at = buffer_->get_memory() + align.block_start; at < end; at += item_at(at)->size()) {
            const pml_item_t* item = item_at(at);
            const float* edges = is_glyph(item) ? item->cell : item->rect;
            top = std::fmax(top, edges[2]);
            low = std::fmin(low, edges[3]);
        }
        const float bottom = align.has_bottom ? align.bottom : state_.rect.bottom;
        float dy = align.vstyle == PML_VSTYLE_CENTER ? ((low + top) - (bottom + align.block_top)) / 2.0f : low - bottom;
        dy = snap_y(dy);
        for (char* at = buffer_->get_memory() + align.block_start; at < end; at += item_at(at)->size())
            move_item(item_at(at), 0.0f, -dy);
        state_.pen_y -= dy;
    }
    align.block_start = used;
}

float pml_layouter_t::lowest_edge(item_range_t items, float lowest) const
{
    for (char* at = items.first; at < items.end; at += item_at(at)->size())
        lowest = std::fmin(lowest, item_at(at)->rect[3]);
    return lowest;
}

void pml_layouter_t::line_break(float spacing)
{
    unsigned vert_span = 0;
    float line_height = last_line_height;
    if (pml_font_metrics(state_.font.face, &vert_span, nullptr))
        line_height = last_line_height = snap_y(static_cast<float>(vert_span) * state_.font.y_scale);
    else
        error("Failed to load the font '%s'", state_.font.face);
    const float lowest =
        lowest_edge(line_items(buffer_->get_end(), state_.align.line_items), state_.pen_y - line_height);
    align_line();
    state_.pen_x = state_.rect.left;
    state_.pen_y = lowest - spacing;
}

void pml_layouter_t::set_resource(c_item_t* item)
{
    if (item) item->add_ref();
    if (resource_) resource_->release();
    resource_ = item;
}

// The resource of that name, loaded when it can be; the loaders choose its class.
void pml_layouter_t::switch_resource(const char* name)
{
    c_item_t* item =
        host_api::_mm_obtain_resource ? host_api::_mm_obtain_resource(2, string(name), nullptr, 0) : nullptr;
    set_resource(item);
}

// An item carrying the name when the current resource has another; null, with the
// message, when the buffer is full.
pml_item_t* pml_layouter_t::append(const char* name)
{
    const bool is_new = !resource_ || strcasecmp(resource_->get_name(), name) != 0;
    pml_item_t* item = buffer_->insert(is_new ? name : nullptr);
    if (!item) {
        error("[pml] buffer too small, dropping pml item.");
        is_full_ = true;
        return nullptr;
    }
    if (is_new) switch_resource(name);
    return item;
}

// The current resource's font data, fixed; null when it is no font or cannot be loaded.
const font_data_t* pml_layouter_t::fix_font()
{
    if (!resource_ || resource_->kind != C_ITEM_KIND_FONT || !c_item_lock(resource_)) return nullptr;
    const font_data_t* font = font_data_of(resource_);
    if (!font) c_item_unlock(resource_);
    return font;
}

bool pml_layouter_t::draw_char(unsigned char c)
{
    if (is_blank(c)) {
        is_in_word_ = false;
    } else if (!is_in_word_) {
        is_in_word_ = true;
        word_length_ = 0;
    }
    pml_item_t* item = append(state_.font.face);
    if (!item) return false;
    ++state_.align.line_items;
    ++word_length_;
    const font_data_t* font = fix_font();
    if (!font) {
        error("[pml] cannot load font %s. Character '%c' skipped.", state_.font.face, c);
        return true;
    }
    place_glyph(item, font, c);
    c_item_unlock(resource_);
    return true;
}

// The kerning amount of the pair (first, second); 0 without one.
int kerning(const font_data_t* font, int first, unsigned char second)
{
    const font_glyph_t& glyph = font->glyphs[first];
    if (!glyph.kern_first || !glyph.kern_last) return 0;
    for (const font_kern_t* pair = glyph.kern_first; pair <= glyph.kern_last; ++pair)
        if (pair->second == second) return pair->amount;
    return 0;
}

void pml_layouter_t::place_glyph(pml_item_t* item, const font_data_t* font, unsigned char c)
{
    const font_glyph_t& glyph = font->glyphs[c];
    const float sx = state_.scale_x, sy = state_.scale_y;
    const float xs = state_.font.x_scale, ys = state_.font.y_scale;
    state_.pen_x = snap_x(state_.pen_x);
    state_.pen_y = snap_y(state_.pen_y);

    // Horizontal metrics: the bearing, the glyph's width and the advance, rounded so that
    // the glyph covers whole pixels and the gap after it keeps its share.
    const float b = glyph.x_offset * xs, w = glyph.width * xs, a = glyph.advance * xs, e = b + w;
    float bearing, width, advance;
    if (b < 0.0f || w < 0.0f || e <= 0.0f) {
        bearing = snap_x(b);
        width = snap_x(w);
        advance = snap_x(a);
    } else if (a < e) {
        advance = snap_x(a);
        const float E = std::floor(sx * e + 0.5f);
        const float B = std::floor(E / e * b + 0.5f);
        bearing = B / sx;
        width = (E - B) / sx;
    } else {
        const float g = a - e;
        const float A = std::floor(sx * a + 0.5f);
        const float G = std::floor(A * g / a + 0.5f);
        const float B = std::floor((A - G) / e * b + 0.5f);
        bearing = B / sx;
        width = (A - G - B) / sx;
        advance = G / sx + bearing + width;
    }

    // Vertical metrics: the top offset and the height, rounded together.
    const float t = glyph.y_offset * ys, h = glyph.height * ys;
    float top, height;
    if (t < 0.0f || h < 0.0f || (t == 0.0f && h == 0.0f)) {
        top = snap_y(t);
        height = snap_y(h);
    } else {
        const float T = t + h;
        const float H = std::floor(sy * T + 0.5f);
        const float U = std::floor(t * H / T + 0.5f);
        top = U / sy;
        height = (H - U) / sy;
    }
    const float line_height = snap_y(font->vert_span * ys);
    last_line_height = line_height;

    item->kind = static_cast<uint16_t>(state_.font.type);
    item->tex[0] = glyph.tex_left;
    item->tex[1] = glyph.tex_right;
    item->tex[2] = glyph.tex_top;
    item->tex[3] = glyph.tex_bottom;
    item->rect[0] = state_.pen_x + bearing;
    item->rect[1] = item->rect[0] + width;
    item->rect[2] = state_.pen_y - top;
    item->rect[3] = item->rect[2] - height;
    item->cell[0] = state_.pen_x;
    item->cell[1] = state_.pen_x + advance;
    item->cell[2] = state_.pen_y;
    item->cell[3] = state_.pen_y - line_height;
    item->color = rgb_scale(state_.color, state_.colormod);
    if (is_blank(c)) item->flags |= PML_ITEM_WHITESPACE;
    state_.pen_x += advance;

    if (previous_ >= 0) {
        const float k = snap_x(static_cast<float>(kerning(font, previous_, c)) * xs);
        item->rect[0] += k;
        item->rect[1] += k;
        state_.pen_x += k;
    }
    previous_ = c;

    if (item->rect[1] > state_.rect.right) wrap_word(line_height);
}

// The glyph just laid out passed the right edge: the word it belongs to (or the glyph
// alone) moves to the next line, a blank there is culled.
void pml_layouter_t::wrap_word(float line_height)
{
    const int line_count = state_.align.line_items;
    int moved_count;
    if (is_in_word_ && word_length_ != 0 && word_length_ < line_count)
        moved_count = word_length_;
    else
        moved_count = line_count > 1 ? 1 : 0;
    char* const end = buffer_->get_end();
    const item_range_t moved = line_items(end, moved_count);
    const item_range_t rest = line_items(moved.first, line_count - moved_count);

    float lowest = lowest_edge(rest, FLT_MAX);
    const float pen_x = state_.pen_x;
    align_items(rest);
    lowest = std::fmin(lowest, state_.pen_y - line_height);
    lowest -= state_.font.line_spacing * state_.font.y_scale;
    const float dy = snap_y(lowest - state_.pen_y);
    state_.align.line_items = moved_count;

    const float left = state_.rect.left;
    float dx = 0.0f, from = 0.0f;
    for (char* at = moved.first; at < moved.end; at += item_at(at)->size()) {
        pml_item_t* item = item_at(at);
        if (!state_.is_verbatim && (item->flags & PML_ITEM_WHITESPACE)) {
            item->flags |= PML_ITEM_CULLED;
            from = item->cell[1];
            dx = snap_x(left - from);
        } else if (at == moved.first) {
            from = item->cell[0];
            dx = snap_x(left - from);
        }
        if (!(item->flags & PML_ITEM_CULLED)) move_item(item, dx, dy);
    }
    state_.pen_x = snap_x(pen_x + left - from);
    state_.pen_y = snap_y(lowest);
}

// The size the image takes before stretching: a given width or height as it is, else the
// size the image record took from its material (64 without one) times the texture range.
void pml_layouter_t::size_image(float* width, float* height)
{
    const pml_image_state_t& image = state_.image;
    if (!resource_ || resource_->kind != C_ITEM_KIND_MATERIAL)
        message("[pml] material '%s/%s' not found !!", image.material, resource_ ? resource_->get_name() : "");
    *width = image.has_width ? static_cast<float>(image.width)
                             : static_cast<float>(image.width) * std::fabs(image.tex[1] - image.tex[0]);
    *height = image.has_height ? static_cast<float>(image.height)
                               : static_cast<float>(image.height) * std::fabs(image.tex[3] - image.tex[2]);
}

bool pml_layouter_t::place_image()
{
    pml_image_state_t& image = state_.image;
    image.is_pending = false;
    if (image.tex[0] == image.tex[1] && image.tex[2] == image.tex[3]) return true;
    pml_item_t* item = append(image.material);
    if (!item) return false;
    float w, h;
    size_image(&w, &h);
    float* rect = item->rect;
    rect[0] = state_.pen_x;
    rect[1] = state_.pen_x + w;
    rect[2] = state_.pen_y;
    rect[3] = state_.pen_y - h;
    if (image.is_pixel) {
        rect[0] = snap_x(rect[0]);
        rect[1] = snap_x(rect[1]);
        rect[2] = snap_y(rect[2]);
        rect[3] = snap_y(rect[3]);
    }
    item->kind = PML_ITEM_IMAGE;
    item->color = rgb_scale(image.color, state_.colormod);
    for (int i = 0; i < 4; ++i) item->tex[i] = image.tex[i];

    // An axis stretched or repeated without a size of its own reaches the rectangle's edge;
    // a repeated axis repeats the texture every width (height) units.
    const float image_width = static_cast<float>(image.width), image_height = static_cast<float>(image.height);
    const bool x_fills = (image.flags & (PML_IMAGE_X_STRETCH | PML_IMAGE_X_REPEAT)) && !image.has_width;
    const bool y_fills = (image.flags & (PML_IMAGE_Y_STRETCH | PML_IMAGE_Y_REPEAT)) && !image.has_height;
    if (x_fills) {
        rect[1] = (image.flags & PML_IMAGE_X_STRETCH) ? state_.rect.right : std::fmax(rect[1], state_.rect.right);
    } else {
        state_.pen_x += w;
        ++state_.align.line_items;
    }
    if ((image.flags & PML_IMAGE_X_REPEAT) && image_width != 0.0f)
        item->tex[1] = std::fabs(rect[0] - rect[1]) / image_width;
    if (y_fills)
        rect[3] = (image.flags & PML_IMAGE_Y_STRETCH) ? state_.rect.bottom : std::fmin(rect[3], state_.rect.bottom);
    if ((image.flags & PML_IMAGE_Y_REPEAT) && image_height != 0.0f)
        item->tex[3] = std::fabs(rect[3] - rect[2]) / image_height;
    // The pen advanced unless the image reaches the right edge, which ends the line.
    if (x_fills) break_image_line(item);
    wrap_image(item);
    return true;
}

// A stretched or repeated image ends its line: the pen goes to the left edge below the
// lowest edge of the image and the line.
void pml_layouter_t::break_image_line(pml_item_t* image)
{
    char* const image_at = reinterpret_cast<char*>(image);
    const float lowest = lowest_edge(line_items(image_at, state_.align.line_items), image->rect[3]);
    state_.pen_x = state_.rect.left;
    state_.pen_y = lowest;
    state_.align.line_items = 0;
}

// An image that passes the right edge by more than 1 moves to the next line, unless it is
// alone on its line; then the text after it starts on the next line.
void pml_layouter_t::wrap_image(pml_item_t* image)
{
    if (state_.pen_x <= state_.rect.right + 1.0f) return;
    const float spacing = state_.font.line_spacing * state_.font.y_scale;
    if (state_.align.line_items <= 1) {
        state_.pen_x = state_.rect.left;
        state_.pen_y = image->rect[3] - spacing;
        state_.align.line_items = 0;
        return;
    }
    --state_.align.line_items;
    char* const image_at = reinterpret_cast<char*>(image);
    const item_range_t others = line_items(image_at, state_.align.line_items);
    const float lowest = lowest_edge(others, FLT_MAX);
    align_items(others);
    move_item(image, state_.rect.left - image->rect[0], (lowest - spacing) - image->rect[2]);
    state_.pen_x = image->rect[1];
    state_.pen_y = image->rect[2];
}

// Culls a glyph more than 1 outside the rectangle and clips an image to it.
void pml_layouter_t::cull_item(pml_item_t* item) const
{
    const ui_rect_t& bounds = state_.rect;
    if (!resource_ || !resource_->is_resident()) {
        item->flags |= PML_ITEM_CULLED;
    } else if (is_glyph(item)) {
        if (item->rect[1] > bounds.right + 1.0f || item->rect[3] < bounds.bottom - 1.0f) item->flags |= PML_ITEM_CULLED;
    } else {
        ui_rect_t r{item->rect[0], item->rect[1], item->rect[2], item->rect[3]};
        if (pml_rect_clip(&r, item->tex, bounds)) {
            item->rect[0] = r.left;
            item->rect[1] = r.right;
            item->rect[2] = r.top;
            item->rect[3] = r.bottom;
        } else {
            item->flags |= PML_ITEM_CULLED;
        }
    }
}

void pml_layouter_t::finish()
{
    align_line();
    align_block();
    set_resource(nullptr);
    const float to_x = state_.inverse_scale_x, to_y = state_.inverse_scale_y;
    char* const end = buffer_->get_end();
    for (char* at = buffer_->get_memory() + begin_; at < end; at += item_at(at)->size()) {
        pml_item_t* item = item_at(at);
        if (item->name_length) switch_resource(item->name());
        cull_item(item);
        if (item->flags & PML_ITEM_CULLED) continue;
        if (state_.is_pixel_mode) {
            for (int i = 0; i < 2; ++i) {
                item->rect[i] *= to_x;
                item->cell[i] *= to_x;
                item->rect[2 + i] *= to_y;
                item->cell[2 + i] *= to_y;
            }
        }
        if (!is_glyph(item)) {
            const bool is_pixel = state_.is_pixel_mode;
            item->cell[1] = is_pixel ? state_.rect.right * to_x : state_.rect.right;
            item->cell[3] = is_pixel ? state_.rect.bottom * to_y : state_.rect.bottom;
        }
    }
    set_resource(nullptr);
}

}  // namespace

void pml_render(const char* text)
{
    pml_buffer_t* buffer = pml_shared_buffer();
    if (!buffer || !text) return;
    pml_state().align.line_items = 0;
    pml_layouter_t layout(buffer);
    if (!pml_read(text, &layout) && !layout.is_full()) return;
    layout.finish();
}

void pml_get_bounds(const char* text, ui_rect_t* out)
{
    pml_buffer_t* buffer = pml_shared_buffer();
    if (!out) return;
    const pml_state_t& state = pml_state();
    *out = ui_rect_t{state.rect.left, state.rect.left, state.rect.top, state.rect.top};
    if (!buffer) return;
    buffer->push_state();
    const int start = buffer->get_used();
    pml_render(text);
    bool is_first = true;
    char* const end = buffer->get_end();
    for (char* at = buffer->get_memory() + start; at < end; at += item_at(at)->size()) {
        const pml_item_t* item = item_at(at);
        if (item->flags & PML_ITEM_CULLED) continue;
        const ui_rect_t r{item->rect[0], item->rect[1], item->rect[2], item->rect[3]};
        if (is_first)
            *out = r;
        else
            pml_rect_extend(out, r);
        is_first = false;
    }
    buffer->pop_state();
    pml_reset();
}

}  // namespace zelvo
