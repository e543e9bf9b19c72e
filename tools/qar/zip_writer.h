// Writing ZIP archives.
//
// The writer lays out an archive the way the game's archive device reads it: for every
// entry its local header and its data, then the central directory and the end record, with
// no archive comment, so the end record is the last 22 bytes. Data is stored as it is; the
// method, attributes, extra field and comment of an entry can be chosen so that tests can
// build the damaged and unusual archives the device must survive. Every record carries the
// same fixed time (1980-01-01 00:00), so the same entries always give the same bytes.
//
// The writer checks nothing about names or sizes; the packer (qar_pack.h) refuses what the
// device would refuse before it writes anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelvo {

// Where a writer puts the archive's bytes.
class zip_output_t {
public:
    virtual ~zip_output_t() = default;
    // Appends size bytes; false when they could not all be written.
    virtual bool write(const void* data, size_t size) = 0;
    // Overwrites size bytes at offset, inside what was written already; false on failure.
    virtual bool patch(uint64_t offset, const void* data, size_t size) = 0;
};

// An archive kept in memory.
class zip_memory_output_t : public zip_output_t {
public:
    bool write(const void* data, size_t size) override;
    bool patch(uint64_t offset, const void* data, size_t size) override;

    std::string bytes;
};

// Reads the next bytes of a streamed entry into buffer (at most size); answers the number
// read, 0 at the end of the data or on failure.
using zip_reader_t = std::function<size_t(void* buffer, size_t size)>;

// Builds one archive, entry after entry. The local header and data of an entry are written
// when it is added; the central directory and the end record by write_directory (or
// finish). Not copyable; the output given to the constructor must outlive the writer.
class zip_writer_t {
public:
    struct options_t {
        uint16_t method = 0;             // compression method recorded (the data is stored as is)
        uint32_t attributes = 0;         // external attributes (0x10 marks a directory)
        std::string extra;               // extra field of both headers
        std::string comment;             // file comment of the central record
        uint16_t local_method = 0xFFFF;  // method of the local header; 0xFFFF: as method
    };

    // Directory attribute of the external attributes (the MS-DOS one).
    static constexpr uint32_t DIRECTORY_ATTRIBUTE = 0x10;

    // A writer into memory of its own: finish() hands the archive back.
    zip_writer_t();
    // A writer into output; finish() answers "", the bytes are in the output.
    explicit zip_writer_t(zip_output_t* output);
    zip_writer_t(const zip_writer_t&) = delete;
    zip_writer_t& operator=(const zip_writer_t&) = delete;

    // Adds an entry whose data is bytes. False when the output failed.
    bool add(const std::string& name, const std::string& bytes, const options_t& options);
    bool add(const std::string& name, const std::string& bytes) { return add(name, bytes, options_t()); }
    // Adds a directory record: the name (ending with "/") with the directory attribute.
    bool add_dir(const std::string& name);
    // Adds an entry of size bytes that read delivers; the CRC-32 is computed on the way and
    // written into the local header afterwards. False when the output fails or read gives
    // fewer or more than size bytes (the entry is then incomplete: the archive is unusable).
    bool add_stream(const std::string& name, uint64_t size, const zip_reader_t& read);

    // Writes the central directory of every entry added and the end record; total_records
    // replaces the record count of the end record when not -1. False when the output failed.
    bool write_directory(long total_records = -1);
    // write_directory, then the archive of a memory writer ("" for a writer into an output).
    std::string finish(long total_records = -1);

    // Bytes written so far.
    uint64_t get_size() const { return size_; }
    // False once a write to the output failed.
    bool is_ok() const { return ok_; }

    // The CRC-32 that an entry's records carry.
    static uint32_t crc32(const std::string& bytes);
    // Bytes that the headers of an entry of this name take (local header and central
    // record, without extra fields and comments): how much an entry adds besides its data.
    static uint64_t entry_overhead(size_t name_length);
    // Bytes of the end record.
    static constexpr uint64_t END_RECORD_SIZE = 22;

private:
    struct record_t {
        std::string name;
        uint32_t crc = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
        options_t options;
    };

    bool put(const std::string& bytes);
    std::string local_header(const record_t& record) const;
    std::string central_record(const record_t& record) const;

    zip_memory_output_t memory_;
    zip_output_t* output_;
    std::vector<record_t> records_;
    uint64_t size_ = 0;
    bool ok_ = true;
};

}  // namespace zelvo
