// A file over a byte vector for tests: writes append, reads take from the position, the
// status gives the number of bytes held, seeks go from the beginning only, and a write
// limit makes writes past it fail.
#pragma once

#include <cstring>
#include <vector>

#include "zxcore/files/file.h"

namespace zelvo {

class memory_file_t : public file_t {
public:
    memory_file_t() : file_t(nullptr, "memory") {}

    bool read(void* buffer, uint32_t n) override
    {
        if (position + n > bytes.size()) {
            error = FS_ERROR_SHORT;
            return false;
        }
        std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        return true;
    }

    bool write(const void* buffer, uint32_t n) override
    {
        if (bytes.size() + n > write_limit) {
            error = FS_ERROR_SHORT;
            set_write_error(FS_ERROR_SHORT);
            return false;
        }
        const uint8_t* p = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        position += n;
        ++writes;
        return true;
    }

    bool stat(fs_stat_t* out) override
    {
        if (out) out->size = static_cast<uint32_t>(bytes.size());
        return true;
    }

    bool seek(int32_t offset, fs_seek_t origin) override
    {
        if (origin != FS_SEEK_SET || offset < 0) return false;
        position = static_cast<uint32_t>(offset);
        return true;
    }

    std::vector<uint8_t> bytes;
    size_t write_limit = ~size_t(0);
    unsigned writes = 0;
};

}  // namespace zelvo
