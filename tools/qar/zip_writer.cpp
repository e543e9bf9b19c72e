/*
 * Writes a ZIP archive of stored entries front to back. Each entry puts its local header and data
 * and leaves a record in records_; write_directory turns these, in the order added, into the
 * central directory and end record, so it comes last. size_ counts the bytes put and supplies the
 * offsets, and ok_ stays false after a failed write. Sizes and offsets are cut to 32 bits, so
 * callers must keep within that range.
 */
#include "tools/qar/zip_writer.h"

#include <cstring>

#include "zxcore/runtime/crc.h"

namespace zelvo {

namespace {

constexpr uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr uint32_t END_SIGNATURE = 0x06054b50;
constexpr uint64_t LOCAL_HEADER_SIZE = 30;
constexpr uint64_t CENTRAL_RECORD_SIZE = 46;
// Offset of the CRC-32 in the local header.
constexpr uint64_t LOCAL_CRC_OFFSET = 14;
constexpr uint16_t VERSION_MADE_BY = 20;  // 2.0, MS-DOS attributes
constexpr uint16_t VERSION_NEEDED = 10;   // 1.0: stored data
// 1980-01-01 00:00, the earliest time the records can hold.
constexpr uint16_t FIXED_TIME = 0;
// Years since 1980 start at bit 9, the month at bit 5 and the day at bit 0. Month and day count
// from 1, so the value is 33, not 0.
constexpr uint16_t FIXED_DATE = (0 << 9) | (1 << 5) | 1;
constexpr size_t STREAM_CHUNK = 64 * 1024;

void put16(std::string* out, uint32_t v)
{
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Low half first: 0x04034b50 becomes the bytes 50 4b 03 04.
void put32(std::string* out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

bool zip_memory_output_t::write(const void* data, size_t size)
{
    bytes.append(static_cast<const char*>(data), size);
    return true;
}

bool zip_memory_output_t::patch(uint64_t offset, const void* data, size_t size)
{
    // Overwrites existing bytes and never extends them. Subtracting, rather than adding offset and
    // size, avoids overflow.
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    std::memcpy(bytes.data() + offset, data, size);
    return true;
}

zip_writer_t::zip_writer_t() : output_(&memory_) {}

zip_writer_t::zip_writer_t(zip_output_t* output) : output_(output) {}

uint32_t zip_writer_t::crc32(const std::string& bytes)
{
    return zelvo::crc32(bytes.data(), bytes.size());
}

uint64_t zip_writer_t::entry_overhead(size_t name_length)
{
    // The name is stored in both records, hence twice. Extra fields, comments and data are not
    // counted.
    return LOCAL_HEADER_SIZE + CENTRAL_RECORD_SIZE + 2 * uint64_t(name_length);
}

bool zip_writer_t::put(const std::string& bytes)
{
    // After a failure nothing more is written, though size_ keeps counting.
    if (ok_ && !output_->write(bytes.data(), bytes.size())) ok_ = false;
    size_ += bytes.size();
    return ok_;
}

std::string zip_writer_t::local_header(const record_t& record) const
{
    const options_t& o = record.options;
    std::string out;
    put32(&out, LOCAL_SIGNATURE);
    put16(&out, VERSION_NEEDED);
    put16(&out, 0);  // flags
    // 0xFFFF means that the local header repeats the method of the central record; another value
    // makes the two differ.
    put16(&out, o.local_method == 0xFFFF ? o.method : o.local_method);
    put16(&out, FIXED_TIME);
    put16(&out, FIXED_DATE);
    put32(&out, record.crc);
    put32(&out, record.size);  // compressed size: the data is stored
    put32(&out, record.size);
    put16(&out, static_cast<uint32_t>(record.name.size()));
    put16(&out, static_cast<uint32_t>(o.extra.size()));
    out += record.name;
    out += o.extra;
    return out;
}

std::string zip_writer_t::central_record(const record_t& record) const
{
    const options_t& o = record.options;
    std::string out;
    put32(&out, CENTRAL_SIGNATURE);
    put16(&out, VERSION_MADE_BY);
    put16(&out, VERSION_NEEDED);
    put16(&out, 0);  // flags
    put16(&out, o.method);
    put16(&out, FIXED_TIME);
    put16(&out, FIXED_DATE);
    put32(&out, record.crc);
    put32(&out, record.size);
    put32(&out, record.size);
    put16(&out, static_cast<uint32_t>(record.name.size()));
    put16(&out, static_cast<uint32_t>(o.extra.size()));
    put16(&out, static_cast<uint32_t>(o.comment.size()));
    put16(&out, 0);  // disk
    put16(&out, 0);  // internal attributes
    put32(&out, o.attributes);
    put32(&out, record.offset);
    out += record.name;
    out += o.extra;
    out += o.comment;
    return out;
}

bool zip_writer_t::add(const std::string& name, const std::string& bytes, const options_t& options)
{
    record_t record;
    record.name = name;
    record.crc = crc32(bytes);
    record.size = static_cast<uint32_t>(bytes.size());
    // Taken before the header is put, since put moves size_.
    record.offset = static_cast<uint32_t>(size_);
    record.options = options;
    put(local_header(record));
    put(bytes);
    records_.push_back(std::move(record));
    return ok_;
}

bool zip_writer_t::add_dir(const std::string& name)
{
    options_t options;
    options.attributes = DIRECTORY_ATTRIBUTE;
    return add(name, "", options);
}

bool zip_writer_t::add_stream(const std::string& name, uint64_t size, const zip_reader_t& read)
{
    record_t record;
    record.name = name;
    record.size = static_cast<uint32_t>(size);
    record.offset = static_cast<uint32_t>(size_);
    // The header goes out before the CRC is known; the patch below fills it in.
    if (!put(local_header(record))) return false;

    crc32_t crc;
    std::string chunk(STREAM_CHUNK, '\0');
    uint64_t left = size;
    while (left > 0) {
        const size_t want = left < STREAM_CHUNK ? static_cast<size_t>(left) : STREAM_CHUNK;
        const size_t got = read(chunk.data(), want);
        // 0 means the source ended early. The header and some data are already out but no record
        // is kept, so the caller must discard the output.
        if (got == 0 || got > want) return false;
        crc.compute(chunk.data(), got);
        if (!output_->write(chunk.data(), got)) ok_ = false;
        size_ += got;
        if (!ok_) return false;
        left -= got;
    }
    // Data beyond the size given means the source changed under us.
    char extra_byte = 0;
    if (read(&extra_byte, 1) != 0) return false;

    record.crc = crc.value;
    std::string crc_bytes;
    put32(&crc_bytes, record.crc);
    // For an entry at offset 100 this overwrites bytes 114 to 117.
    if (!output_->patch(record.offset + LOCAL_CRC_OFFSET, crc_bytes.data(), crc_bytes.size())) {
        ok_ = false;
        return false;
    }
    records_.push_back(std::move(record));
    return true;
}

bool zip_writer_t::write_directory(long total_records)
{
    // Remembered before the records are put, so the difference below is the directory's size.
    const uint64_t directory = size_;
    for (const record_t& record : records_) put(central_record(record));
    // A negative argument means the true count; another is written as given, cut to 16 bits.
    const uint32_t count = total_records < 0 ? static_cast<uint32_t>(records_.size())
                                             : static_cast<uint32_t>(total_records);
    std::string end;
    put32(&end, END_SIGNATURE);
    put16(&end, 0);  // this disk
    put16(&end, 0);  // disk of the central directory
    put16(&end, count);
    put16(&end, count);
    put32(&end, static_cast<uint32_t>(size_ - directory));
    put32(&end, static_cast<uint32_t>(directory));
    put16(&end, 0);  // no archive comment
    return put(end);
}

std::string zip_writer_t::finish(long total_records)
{
    write_directory(total_records);
    // With an outside output the result is empty even on success.
    return output_ == &memory_ ? memory_.bytes : std::string();
}

}  // namespace zelvo
