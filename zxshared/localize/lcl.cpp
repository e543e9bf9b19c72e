/*
 * Expands keys between double at-signs by copying the plain text and the translator's answers into
 * a bounded buffer. A caller's buffer gets one pass; the work buffers alternate as source and
 * target until no at-sign pair is left. The translator and the busy flag are shared by all calls,
 * and the work buffers need lcl_api_request first.
 */
#include "zxshared/localize/lcl.h"

#include <cstring>

#include "zxcore/log/message.h"
#include "zxshared/localize/lcl_buffers.h"

namespace zelvo {

namespace {

const char TAG[] = "@@";
constexpr size_t TAG_LENGTH = 2;

lcl_translator_fn g_translator = lcl_default_callback;
bool g_busy = false;

class busy_guard_t {
public:
    busy_guard_t() { g_busy = true; }
    ~busy_guard_t() { g_busy = false; }
};

// The buffer a pass writes into.
struct target_t {
    char* data;
    size_t capacity;  // at least 1
    size_t length = 0;

    // Appends what fits with the terminator; false when not all of it did.
    bool append(const char* text, size_t count)
    {
        // The length stays at most capacity - 1, so this cannot wrap: with capacity 8 and length 5
        // the room is 2, and a count of 4 is cut to 2.
        const size_t room = capacity - 1 - length;
        const bool fits = count <= room;
        if (!fits) count = room;
        std::memcpy(data + length, text, count);
        length += count;
        data[length] = '\0';
        return fits;
    }
};

// One pass over source into target; false when the text did not fit.
bool translate_pass(const char* source, target_t& target)
{
    target.length = 0;
    target.data[0] = '\0';
    for (const char* rest = source;;) {
        const char* open = std::strstr(rest, TAG);
        if (!open) return target.append(rest, std::strlen(rest));
        if (!target.append(rest, static_cast<size_t>(open - rest))) return false;
        const char* key_start = open + TAG_LENGTH;
        const char* close = std::strstr(key_start, TAG);
        if (!close) {
            warning("[localize] cannot find end of tag '%s' src - '%s' ", key_start, source);
            // Counts as a complete pass, because a larger buffer would not find the missing end
            // either; the tail from the open tag is dropped.
            return true;
        }
        char key[LCL_KEY_MAX + 1];
        size_t key_length = static_cast<size_t>(close - key_start);
        if (key_length > LCL_KEY_MAX) key_length = LCL_KEY_MAX;
        std::memcpy(key, key_start, key_length);
        key[key_length] = '\0';
        const char* text = g_translator(key);
        if (!text) {
            warning("[localize] tag '%s' translated to NULL", key);
            text = "NULL";
        }
        if (!target.append(text, std::strlen(text))) return false;
        rest = close + TAG_LENGTH;
    }
}

const char* translate_into(const char* source, char* output, int size)
{
    if (size < 1) {
        warning("[localize] supplied buffer too small");
        return source;
    }
    target_t target{output, static_cast<size_t>(size)};
    if (!translate_pass(source, target)) warning("[localize] supplied buffer too small");
    return output;
}

// Passes between the work buffers until the text holds no key.
const char* translate_in_work_buffers(const char* source)
{
    const char* pass_source = source;
    int index = 0;
    for (unsigned pass = 0;;) {
        // The reference names the slot, not the block, so after a reserve it shows the new data
        // and capacity.
        const lcl_buffer_t& buffer = lcl_buffer(index);
        if (buffer.capacity <= 0) {
            warning("[localize] no work buffers to translate '%s'", source);
            return pass_source;
        }
        target_t target{buffer.data, static_cast<size_t>(buffer.capacity)};
        if (!translate_pass(pass_source, target)) {
            const int32_t capacity = buffer.capacity;
            // A reserve adds half: 768 becomes 1152. A capacity of 1 stays 1, as 1 * 3 / 2 is 1,
            // and without the second test the loop would never end.
            if (!lcl_buffer_reserve(capacity, index) || lcl_buffer(index).capacity <= capacity) {
                warning("[localize] supplied buffer too small");
                return pass_source;
            }
            // Redoes the whole pass from pass_source, as growing dropped what was written; the
            // pass count does not move.
            continue;
        }
        if (!std::strstr(buffer.data, TAG)) return buffer.data;
        if (++pass == LCL_PASS_MAX) {
            warning("[localize] translation of '%s' stopped after %u passes", source, LCL_PASS_MAX);
            return buffer.data;
        }
        pass_source = buffer.data;
        // The result is the next source, so the next pass must write into the other buffer.
        index ^= 1;
    }
}

}  // namespace

void lcl_api_request()
{
    lcl_buffer_reserve(8192, 0);
    lcl_buffer_reserve(512, 1);
}

void lcl_api_release()
{
    for (int i = 0; i < LCL_BUFFER_COUNT; ++i) lcl_buffer_free(i);
}

void lcl_callback(lcl_translator_fn translator)
{
    g_translator = translator ? translator : lcl_default_callback;
}

const char* lcl_translate(const char* source, char* output, int size)
{
    if (g_busy) {
        error("recursive lcl_translate call detected");
        return source;
    }
    // Set only after the check above; otherwise the return of a nested call would clear the flag
    // while the outer translation still runs.
    busy_guard_t busy;
    if (!source) return "";
    if (!std::strstr(source, TAG)) return source;
    return output ? translate_into(source, output, size) : translate_in_work_buffers(source);
}

}  // namespace zelvo
