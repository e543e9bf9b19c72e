// A small ZIP writer for the archive tests, field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zxcore/testing/temp_dir.h"

namespace zelvo::test {

// Builds ZIP archives in memory, field by field, little-endian.
class zip_writer_t {
public:
    struct options_t {
        uint16_t method = 0;
        uint32_t attributes = 0;      // external attributes (0x10 marks a directory)
        std::string extra;            // extra field of both headers
        std::string comment;          // file comment of the central record
        uint16_t local_method = 0xFFFF;  // method of the local header; 0xFFFF: as method
    };
    // Adds an entry whose data (stored as is, whatever the method says) is bytes.
    void add(const std::string& name, const std::string& bytes, const options_t& options);
    void add(const std::string& name, const std::string& bytes) { add(name, bytes, options_t()); }
    // A directory record: name ending with "/" and the directory attribute.
    void add_dir(const std::string& name);
    // The archive: local headers with data, the central directory and the end record.
    // total_records overrides the record count of the end record when not -1.
    std::string finish(long total_records = -1) const;
    // The CRC-32 that the entry's records carry.
    static uint32_t crc32(const std::string& bytes);

private:
    struct entry_t {
        std::string name;
        std::string bytes;
        options_t options;
    };
    std::vector<entry_t> entries_;
};

}  // namespace zelvo::test
