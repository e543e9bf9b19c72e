/*
 * Builds ZIP archives in memory, storing each entry's bytes as given, without compressing them.
 * The add calls only queue entries; finish lays them out in that order as local headers with their
 * data, then the central directory, then the end record, and leaves the queue unchanged. Methods,
 * attributes and the record count are written as asked, so an archive can claim things its data
 * does not bear out.
 */
#include "zip_writer.h"

namespace zelvo::test {

namespace {

// Appends the low 16 bits, low byte first as ZIP requires, and drops the rest: 40001 (0x9C41)
// becomes the bytes 41 9C.
void put16(std::string* out, uint32_t v)
{
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string* out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

uint32_t zip_writer_t::crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void zip_writer_t::add(const std::string& name, const std::string& bytes, const options_t& options)
{
    entries_.push_back({name, bytes, options});
}

void zip_writer_t::add_dir(const std::string& name)
{
    // The name is stored as passed, so the caller supplies the trailing slash.
    options_t options;
    options.attributes = 0x10;
    entries_.push_back({name, "", options});
}

std::string zip_writer_t::finish(long total_records) const
{
    std::string out;
    std::vector<uint32_t> offsets;
    for (const entry_t& e : entries_) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        // 0xFFFF means that the local header repeats the central method; any other value makes the
        // two headers disagree.
        const uint16_t local_method = e.options.local_method == 0xFFFF ? e.options.method
                                                                       : e.options.local_method;
        put32(&out, 0x04034b50);
        put16(&out, 10);  // version needed
        put16(&out, 0);   // flags
        put16(&out, local_method);
        put16(&out, 0);   // time
        put16(&out, 0);   // date
        put32(&out, crc32(e.bytes));
        put32(&out, static_cast<uint32_t>(e.bytes.size()));
        put32(&out, static_cast<uint32_t>(e.bytes.size()));
        put16(&out, static_cast<uint32_t>(e.name.size()));
        put16(&out, static_cast<uint32_t>(e.options.extra.size()));
        out += e.name;
        out += e.options.extra;
        out += e.bytes;
    }
    const uint32_t directory = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const entry_t& e = entries_[i];
        put32(&out, 0x02014b50);
        put16(&out, 20);  // made by
        put16(&out, 10);  // needed
        put16(&out, 0);   // flags
        put16(&out, e.options.method);
        put16(&out, 0);
        put16(&out, 0);
        put32(&out, crc32(e.bytes));
        put32(&out, static_cast<uint32_t>(e.bytes.size()));
        put32(&out, static_cast<uint32_t>(e.bytes.size()));
        put16(&out, static_cast<uint32_t>(e.name.size()));
        put16(&out, static_cast<uint32_t>(e.options.extra.size()));
        put16(&out, static_cast<uint32_t>(e.options.comment.size()));
        put16(&out, 0);  // disk
        put16(&out, 0);  // internal attributes
        put32(&out, e.options.attributes);
        put32(&out, offsets[i]);
        out += e.name;
        out += e.options.extra;
        out += e.options.comment;
    }
    // Must be taken before the end record is appended, so that it covers the central records
    // alone.
    const uint32_t directory_size = static_cast<uint32_t>(out.size()) - directory;
    // A negative total writes the real number of entries.
    const uint32_t count = total_records < 0 ? static_cast<uint32_t>(entries_.size())
                                             : static_cast<uint32_t>(total_records);
    put32(&out, 0x06054b50);
    put16(&out, 0);
    put16(&out, 0);
    put16(&out, count);
    put16(&out, count);
    put32(&out, directory_size);
    put32(&out, directory);
    put16(&out, 0);
    return out;
}

}  // namespace zelvo::test
