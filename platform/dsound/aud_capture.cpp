/*
 * Plays audio into memory instead of a device. A backend's open resets the shared state, submit
 * appends bytes and lengthens the queue, and frames_wanted asks for what the caller's clock has
 * used up. The handle functions move that clock and read the result back. Both sides hold the
 * state through a shared_ptr, so it lives until the last of them is gone.
 */
#include "platform/dsound/aud_capture.h"

#include <memory>
#include <new>
#include <vector>

#include "platform/dsound/aud_wav.h"

namespace zelvo {

namespace {

// What a capture and its backends share: the output as it would be heard.
struct capture_state_t {
    bool does_open_fail = false;
    bool is_open = false;
    bool was_ever_open = false;
    aud_format_t format{0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> bytes;
    uint64_t clock_ms = 0;      // advanced by milliseconds since the open
    uint64_t clock_frames = 0;  // advanced by frames since the open
    uint64_t queue_end = 0;     // frames submitted, gaps included
    uint64_t gap_frames = 0;

    // Milliseconds are summed before the division so that rounding does not build up: ten advances
    // of 1 ms at 44100 Hz give 10 * 44100 / 1000 = 441 frames, where ten rounded steps of 44 would
    // give 440.
    uint64_t played() const { return clock_ms * format.frames_per_second / 1000u + clock_frames; }

    // Frames still queued; a clock that ran past the queue leaves a gap.
    uint64_t queued()
    {
        const uint64_t now = played();
        if (now > queue_end) {
            // With 100 frames submitted and 150 played, 50 join the gap and the end moves to 150,
            // so a second call at the same clock adds nothing.
            gap_frames += now - queue_end;
            queue_end = now;
        }
        return queue_end - now;
    }
};

class capture_backend_t : public aud_backend_t {
public:
    explicit capture_backend_t(std::shared_ptr<capture_state_t> shared) : state(std::move(shared)) {}
    ~capture_backend_t() override { close(); }

    bool open(const aud_format_t& format) override
    {
        // Closing comes before the failure check, so a refused open still ends this backend's
        // earlier output, while the kept bytes, format and clock stay as they were.
        close();
        if (state->does_open_fail) return false;
        capture_state_t& s = *state;
        s.is_open = true;
        s.was_ever_open = true;
        s.format = format;
        s.bytes.clear();
        s.clock_ms = s.clock_frames = s.queue_end = s.gap_frames = 0;
        is_owner = true;
        return true;
    }

    uint32_t frames_wanted() override
    {
        if (!is_owner) return 0;
        const uint64_t target = aud_backend_target_frames(state->format.frames_per_second);
        const uint64_t queued = state->queued();
        return queued >= target ? 0 : static_cast<uint32_t>(target - queued);
    }

    bool submit(const void* data, size_t bytes) override
    {
        if (!is_owner) return false;
        capture_state_t& s = *state;
        // Settles the gap before the queue grows; otherwise the new frames would seem to fill time
        // that had already passed in silence.
        s.queued();
        const uint8_t* from = static_cast<const uint8_t*>(data);
        try {
            s.bytes.insert(s.bytes.end(), from, from + bytes);
        } catch (const std::bad_alloc&) {
            return false;
        }
        s.queue_end += bytes / s.format.block_align;
        return true;
    }

    void close() override
    {
        if (is_owner) state->is_open = false;
        is_owner = false;
    }

private:
    std::shared_ptr<capture_state_t> state;
    bool is_owner = false;  // this backend opened the capture's output last
};

}  // namespace

struct aud_capture_t {
    std::shared_ptr<capture_state_t> state;
};

aud_capture_t* aud_capture_create()
{
    try {
        return new aud_capture_t{std::make_shared<capture_state_t>()};
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void aud_capture_destroy(aud_capture_t* capture)
{
    delete capture;
}

aud_backend_t* aud_capture_backend_create(void* capture)
{
    if (!capture) return nullptr;
    return new (std::nothrow) capture_backend_t(static_cast<aud_capture_t*>(capture)->state);
}

void aud_capture_set_open_fails(aud_capture_t* capture, bool fails)
{
    if (capture) capture->state->does_open_fail = fails;
}

void aud_capture_advance_ms(aud_capture_t* capture, uint32_t ms)
{
    if (capture && capture->state->is_open) capture->state->clock_ms += ms;
}

void aud_capture_advance_frames(aud_capture_t* capture, uint32_t frames)
{
    if (capture && capture->state->is_open) capture->state->clock_frames += frames;
}

bool aud_capture_is_open(const aud_capture_t* capture)
{
    return capture && capture->state->is_open;
}

bool aud_capture_get_format(const aud_capture_t* capture, aud_format_t* out)
{
    if (out) *out = aud_format_t{0, 0, 0, 0, 0, 0};
    if (!aud_capture_is_open(capture)) return false;
    if (out) *out = capture->state->format;
    return true;
}

// The pointer looks into the live vector, so the next submit, open or clear can invalidate it.
const uint8_t* aud_capture_data(const aud_capture_t* capture, size_t* bytes)
{
    if (bytes) *bytes = 0;
    if (!capture || capture->state->bytes.empty()) return nullptr;
    if (bytes) *bytes = capture->state->bytes.size();
    return capture->state->bytes.data();
}

uint64_t aud_capture_gap_frames(const aud_capture_t* capture)
{
    if (!capture) return 0;
    // Otherwise the gap is settled only when a backend asks or submits, so silence since then has
    // to be counted here first.
    capture->state->queued();
    return capture->state->gap_frames;
}

void aud_capture_clear(aud_capture_t* capture)
{
    if (capture) capture->state->bytes.clear();
}

aud_result_t aud_capture_write_wav(const aud_capture_t* capture, const char* path)
{
    if (!capture || !path) return AUD_INVALID_PARAM;
    // Tests was_ever_open rather than is_open, so a recording can still be written after its
    // output has closed.
    if (!capture->state->was_ever_open) return AUD_INVALID_CALL;
    const std::vector<uint8_t>& bytes = capture->state->bytes;
    return aud_wav_write(path, &capture->state->format, bytes.data(), bytes.size());
}

}  // namespace zelvo
