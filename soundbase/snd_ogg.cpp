// Ogg Vorbis over bytes in memory.
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <string>
#include <vector>

#include "soundbase/snd_ogg.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// A read cursor over bytes owned by someone else. Position never exceeds size: memory_read and
// memory_seek both keep to that, and the subtraction in memory_read would wrap around without it.
struct memory_source_t {
    const unsigned char* bytes;
    size_t size;
    size_t position;
};

size_t memory_read(void* destination, size_t size, size_t count, void* source)
{
    memory_source_t* s = static_cast<memory_source_t*>(source);
    // Also keeps the divisions below from dividing by zero.
    if (size == 0) return 0;
    const size_t left = s->size - s->position;
    size_t items = count;
    // Hands out whole items only, and compares by division so that a huge count cannot overflow a
    // product. With 18 bytes left, size 4 and count 10, it copies 4 items (16 bytes) and leaves 2
    // bytes unread.
    if (items > left / size) items = left / size;
    std::memcpy(destination, s->bytes + s->position, items * size);
    s->position += items * size;
    return items;
}

int memory_seek(void* source, ogg_int64_t offset, int whence)
{
    memory_source_t* s = static_cast<memory_source_t*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(s->position);
    else if (whence == SEEK_END) base = static_cast<ogg_int64_t>(s->size);
    const ogg_int64_t target = base + offset;
    // The position just past the last byte is valid, since vorbisfile seeks to the end to find the
    // length. A refused seek leaves the position as it was.
    if (target < 0 || target > static_cast<ogg_int64_t>(s->size)) return -1;
    s->position = static_cast<size_t>(target);
    return 0;
}

long memory_tell(void* source)
{
    return static_cast<long>(static_cast<memory_source_t*>(source)->position);
}

// The null entry is the close callback: ov_clear then leaves the memory source to its owner. The
// seek and tell callbacks make the stream seekable, which ov_pcm_total and ov_pcm_seek depend on.
const ov_callbacks memory_callbacks = {memory_read, memory_seek, nullptr, memory_tell};

// Opens the bytes; the reason on failure.
bool open_vorbis(OggVorbis_File* file, memory_source_t* source, const char** reason)
{
    // After a failure vorbisfile has already cleaned up the file structure, so callers use
    // ov_clear only when this succeeded.
    const int result = ov_open_callbacks(source, file, nullptr, 0, memory_callbacks);
    if (result == 0) return true;
    switch (result) {
    case OV_ENOTVORBIS: *reason = "not Ogg Vorbis data"; break;
    case OV_EVERSION: *reason = "unsupported Vorbis version"; break;
    case OV_EBADHEADER: *reason = "bad Vorbis header"; break;
    default: *reason = "cannot open the Ogg stream"; break;
    }
    return false;
}

// Checks what can be played and gives the decoded size.
bool check_format(OggVorbis_File* file, snd_ogg_format_t* format, const char** reason)
{
    const vorbis_info* info = ov_info(file, 0);
    if (!info) {
        *reason = "no stream information";
        return false;
    }
    // Every link of a chained stream plays in the format of the first: one whose rate or
    // channels differ would be played at the wrong speed, its samples mixed up.
    for (long link = 1; link < ov_streams(file); ++link) {
        const vorbis_info* other = ov_info(file, static_cast<int>(link));
        if (!other || other->channels != info->channels || other->rate != info->rate) {
            *reason = "the links of the chained stream differ in rate or channels";
            return false;
        }
    }
    if (info->channels != 1 && info->channels != 2) {
        *reason = "only mono and stereo sounds are supported";
        return false;
    }
    if (info->rate < 1 || info->rate > 200000) {
        *reason = "sample rate out of range";
        return false;
    }
    const ogg_int64_t samples = ov_pcm_total(file, -1);
    if (samples < 0) {
        *reason = "unknown length";
        return false;
    }
    if (samples == 0) {
        *reason = "no samples";
        return false;
    }
    // Two bytes per sample and channel: 44100 stereo samples give 44100 * 2 * 2 = 176400 bytes. A
    // size of exactly SND_MAX_DECODED_BYTES still passes.
    const uint64_t bytes = static_cast<uint64_t>(samples) * static_cast<uint64_t>(info->channels) * 2;
    if (bytes > SND_MAX_DECODED_BYTES) {
        *reason = "too long";
        return false;
    }
    // Written only after every check has passed, so a refusal leaves the caller's format
    // untouched.
    format->channels = static_cast<uint32_t>(info->channels);
    format->rate = static_cast<uint32_t>(info->rate);
    format->decoded_bytes = bytes;
    return true;
}

// Decodes its own copy of the encoded bytes piece by piece: fill takes from the pending bytes and
// calls decode_more whenever they run out. The file structure keeps the address of source_, and
// source_ points into encoded_, so an object must stay where it was built once it is open.
class ogg_stream_t : public snd_stream_t {
public:
    ogg_stream_t(const void* bytes, size_t size, bool looping, const char* name)
        : encoded_(static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + size),
          looping_(looping), name_(name ? name : "")
    {
        source_ = {encoded_.data(), encoded_.size(), 0};
    }
    ~ogg_stream_t() override
    {
        if (is_open_) ov_clear(&file_);
    }

    bool open(const char** reason)
    {
        snd_ogg_format_t format;
        if (!open_vorbis(&file_, &source_, reason)) return false;
        // Set before the format check, so that the destructor also clears a file that opened but
        // was then refused.
        is_open_ = true;
        if (!check_format(&file_, &format, reason)) return false;
        total_ = format.decoded_bytes;
        return true;
    }

    void fill(void* destination, size_t size) override
    {
        unsigned char* out = static_cast<unsigned char*>(destination);
        while (size > 0) {
            // Bytes left over from one call serve the next. If pieces of 4096 bytes arrive, a fill
            // of 10000 takes two whole ones and 1808 bytes of a third, leaving 2288 pending.
            if (pending_begin_ == pending_end_ && !decode_more()) break;
            size_t part = pending_end_ - pending_begin_;
            if (part > size) part = size;
            std::memcpy(out, pending_ + pending_begin_, part);
            pending_begin_ += part;
            produced_ += part;
            out += part;
            size -= part;
        }
        // Reached with a remainder only once the stream has ended; zero bytes are silence in
        // signed 16-bit PCM.
        if (size > 0) std::memset(out, 0, size);
    }

    // The end is noticed only when more data is asked for. A non-looping stream of 8192 bytes
    // still answers false after a fill of exactly 8192, and true after the next one that wants any
    // bytes.
    bool ended() const override { return is_ended_; }
    // Keeps growing across loops, since a restart resets position_ but not this count.
    uint64_t bytes_produced() const override { return produced_; }

private:
    // Decodes the next piece into the pending bytes; false once the stream has ended.
    bool decode_more()
    {
        if (is_ended_) return false;
        for (unsigned restarts = 0;;) {
            // ov_read stores the index of the current link here; it is ignored because
            // check_format made sure that the links share one format. The arguments 0, 2, 1 ask
            // for little-endian, 16-bit, signed samples.
            int section = 0;
            // The announced length is the data's end, also when the pages decode to more.
            const long got = position_ < total_ ? ov_read(&file_, reinterpret_cast<char*>(pending_), sizeof pending_,
                                                          0, 2, 1, &section)
                                                : 0;
            if (got > 0) {
                uint64_t part = static_cast<uint64_t>(got);
                // Cuts the piece at the announced end. With a total of 10000 and position 8192, a
                // piece of 4096 shrinks to 1808; the next round then sees position_ equal to
                // total_ and takes the end path without decoding.
                if (part > total_ - position_) part = total_ - position_;
                position_ += part;
                pending_begin_ = 0;
                pending_end_ = static_cast<size_t>(part);
                return true;
            }
            if (got < 0) {
                error("[snd] '%s': decoding failed (%ld)", name_.c_str(), got);
                // Ends a looping stream too, and keeps later fills from decoding and logging
                // again.
                is_ended_ = true;
                return false;
            }
            // The end of the data: start over when looping (once per piece, so a stream that
            // yields nothing after the seek ends instead of spinning).
            if (!looping_ || restarts++ > 0 || ov_pcm_seek(&file_, 0) != 0) {
                is_ended_ = true;
                return false;
            }
            position_ = 0;
        }
    }

    std::vector<unsigned char> encoded_;
    memory_source_t source_{};
    OggVorbis_File file_{};
    bool is_open_ = false;
    bool looping_;
    bool is_ended_ = false;
    std::string name_;
    unsigned char pending_[4096];
    size_t pending_begin_ = 0;
    size_t pending_end_ = 0;
    uint64_t produced_ = 0;
    uint64_t total_ = 0;     // the announced decoded size
    uint64_t position_ = 0;  // bytes decoded since the start of the data
};

}  // namespace

bool snd_read_ogg_format(const void* bytes, size_t size, snd_ogg_format_t* format, const char** reason)
{
    const char* why = "";
    // Null bytes count as size 0, whatever size was passed.
    memory_source_t source{static_cast<const unsigned char*>(bytes), bytes ? size : 0, 0};
    OggVorbis_File file;
    bool is_good = false;
    if (!bytes || size == 0) {
        why = "empty file";
    } else if (open_vorbis(&file, &source, &why)) {
        is_good = check_format(&file, format, &why);
        // The file is closed whether or not the format was accepted, and before the local source
        // it reads from goes away.
        ov_clear(&file);
    }
    // The reason is optional for the caller, and is an empty string on success.
    if (reason) *reason = why;
    return is_good;
}

snd_stream_t* snd_open_ogg_stream(const void* bytes, size_t size, bool looping, const char* name)
{
    if (!bytes || size == 0) {
        error("[snd] '%s': %s", name ? name : "", "empty file");
        return nullptr;
    }
    // The caller owns the returned stream and ends it with delete, as
    // sound_resource_u::close_stream does.
    ogg_stream_t* stream = new ogg_stream_t(bytes, size, looping, name);
    const char* reason = "";
    if (!stream->open(&reason)) {
        error("[snd] '%s': %s", name ? name : "", reason);
        delete stream;
        return nullptr;
    }
    return stream;
}

}  // namespace zelvo
