/*
 * Writes samples as a WAV file by way of a temporary file that replaces the target only once it is
 * complete. aud_wav_write checks the arguments, creates the temporary file and hands it to
 * write_all, which puts out the 44-byte header, the data and a pad byte if needed. The samples are
 * written as given, so they must already match the format.
 */
#include "platform/dsound/aud_wav.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/os_fs.h"

namespace zelvo {

namespace {

constexpr size_t header_bytes = 44;
// The RIFF size field counts everything after itself: the header's other 36 bytes, the
// data and its pad byte.
constexpr uint64_t data_bytes_max = 0xFFFFFFFFull - 36 - 1;

void put_u16(uint8_t* at, uint32_t value)
{
    // The low byte goes first, as RIFF requires: 44100 is 0xAC44 and is stored as 44 AC.
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put_u32(uint8_t* at, uint32_t value)
{
    put_u16(at, value & 0xffff);
    put_u16(at + 2, value >> 16);
}

void put_tag(uint8_t* at, const char* tag)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(tag[i]);
}

void fill_header(uint8_t* header, const aud_format_t& format, uint32_t data_bytes)
{
    // Chunks are padded to an even length. The pad byte counts in the RIFF size but not in the
    // data size: 5 data bytes give 42 and 5.
    const uint32_t padded = data_bytes + (data_bytes & 1u);
    put_tag(header, "RIFF");
    put_u32(header + 4, 36 + padded);
    put_tag(header + 8, "WAVE");
    put_tag(header + 12, "fmt ");
    put_u32(header + 16, 16);
    put_u16(header + 20, format.tag);
    put_u16(header + 22, format.channels);
    put_u32(header + 24, format.frames_per_second);
    put_u32(header + 28, format.bytes_per_second);
    put_u16(header + 32, format.block_align);
    put_u16(header + 34, format.bits_per_sample);
    put_tag(header + 36, "data");
    put_u32(header + 40, data_bytes);
}

// The permissions of a new file as the process's umask makes them.
mode_t new_file_mode()
{
    // umask tells the old mask only by setting a new one, so the second call puts it back. A mask
    // of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool write_all(FILE* file, const aud_format_t& format, const void* data, size_t bytes)
{
    uint8_t header[header_bytes];
    fill_header(header, format, static_cast<uint32_t>(bytes));
    if (std::fwrite(header, 1, header_bytes, file) != header_bytes) return false;
    if (bytes && std::fwrite(data, 1, bytes, file) != bytes) return false;
    if ((bytes & 1u) && std::fputc(0, file) == EOF) return false;
    return std::fflush(file) == 0;
}

}  // namespace

aud_result_t aud_wav_write(const char* path, const aud_format_t* format, const void* data, size_t bytes)
{
    if (!path || !*path || !format || (bytes && !data) || bytes > data_bytes_max) return AUD_INVALID_PARAM;
    // The name extends the target's own path, so both lie in one directory and the rename need not
    // cross file systems.
    std::string temporary = std::string(path) + ".XXXXXX";
    // mkstemp makes the file readable and writable by its owner only, hence the change of mode
    // that follows.
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return AUD_FAILED;
    ::fchmod(descriptor, new_file_mode());
    FILE* file = ::fdopen(descriptor, "wb");
    if (!file) {
        ::close(descriptor);
        os_fs_remove(temporary.c_str());
        return AUD_FAILED;
    }
    const bool is_written = write_all(file, *format, data, bytes);
    // Closed even after a failed write, and checked because buffered data can still fail to reach
    // the file at this point.
    const bool is_closed = std::fclose(file) == 0;
    if (!is_written || !is_closed || !os_fs_rename(temporary.c_str(), path)) {
        os_fs_remove(temporary.c_str());
        return AUD_FAILED;
    }
    return AUD_OK;
}

}  // namespace zelvo
