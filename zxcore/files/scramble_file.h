// The scrambling file.
//
// `cfile_t` wraps an open file and scrambles every byte that passes through its read and
// write, so that files kept on the user's disk are not plain text. Scrambling is an
// exclusive or with one fixed byte: the same wrapper reads back what it wrote. It is no
// protection, only a veil. Requests, seeks and status pass to the wrapped file unchanged,
// so requests see the stored bytes.
#pragma once

#include "zxcore/files/file.h"

namespace zelvo {

// The byte every stored byte is combined with.
inline constexpr unsigned char CFILE_SCRAMBLE_BYTE = 0xA5;

// A file over another one that it owns. Created by its user from a file of a device; it
// takes over that file's device and path, and deleting it deletes (and so closes) the
// wrapped file. A null inner file gives a wrapper that refuses everything.
class cfile_t : public file_t {
public:
    explicit cfile_t(file_t* inner);
    ~cfile_t() override;

    // Reads through the wrapped file and unscrambles what was read.
    bool read(void* buffer, uint32_t n) override;
    // Scrambles a copy of the bytes and writes it through the wrapped file; false also
    // when there is no memory for the copy.
    bool write(const void* buffer, uint32_t n) override;
    void flush() override;
    // Closes the wrapped file; true when it and this wrapper lost no write.
    bool close() override;
    file_request_t* read_request(void* buffer, uint32_t n) override;
    file_request_t* write_request(const void* buffer, uint32_t n) override;
    bool seek(int32_t offset, fs_seek_t origin) override;
    bool stat(fs_stat_t* out) override;

    file_t* inner;

private:
    // Takes the wrapped file's position, error and write error after an operation.
    void follow();
};

}  // namespace zelvo
