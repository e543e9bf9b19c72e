/*
 * Builds one 256-entry lookup table per CRC width and runs the checksums a byte at a time through
 * them. The tables are shared static arrays, and the compute paths call ensure_tables before
 * indexing them. The 32-bit CRC shifts right and can continue across calls, while the narrow ones
 * shift left and start from 0 in each call.
 */
#include "zxcore/runtime/crc.h"

namespace zelvo {

namespace {

uint32_t table_32[256];
uint16_t table_16[256];
uint16_t table_14[256];
uint16_t table_12[256];
uint16_t table_10[256];
uint8_t table_8[256];
uint8_t table_6[256];
uint8_t table_4[256];
bool tables_built = false;

// Widths 8 to 16: the index enters at the top of the register.
template <class T>
void build_wide(T* table, unsigned width, unsigned polynomial)
{
    const unsigned mask = (1u << width) - 1u;
    const unsigned top = 1u << (width - 1);
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i << (width - 8);
        // Bits shifted above the width stay in r but do no harm: the test looks only at top, and
        // the mask removes them at the end.
        for (int bit = 0; bit < 8; ++bit) r = (r & top) ? (r << 1) ^ polynomial : r << 1;
        table[i] = T(r & mask);
    }
}

// Widths below 8: the index enters as it is and is tested at the top bit of the width, so
// its bits above the width never reach the register.
void build_narrow(uint8_t* table, unsigned width, unsigned polynomial)
{
    const unsigned mask = (1u << width) - 1u;
    const unsigned top = 1u << (width - 1);
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i;
        for (int bit = 0; bit < 8; ++bit) r = (r & top) ? (r << 1) ^ polynomial : r << 1;
        table[i] = uint8_t(r & mask);
    }
}

void build_32()
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        // Bits leave at the low end here. Index 0x80 becomes 1 after seven shifts, and the eighth
        // shifts it out and leaves 0xEDB88320 as the entry.
        for (int bit = 0; bit < 8; ++bit) r = (r & 1u) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        table_32[i] = r;
    }
}

void ensure_tables()
{
    if (!tables_built) crc_tables_init();
}

// The register of widths 10 to 16 shifts left by a byte per step.
template <class T>
unsigned crc_wide(const T* table, unsigned width, const void* data, size_t length)
{
    if (!data || length == 0) return 0;
    ensure_tables();
    const unsigned shift = width - 8;
    const unsigned mask = (1u << width) - 1u;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    unsigned r = 0;
    // The top eight bits of the register join the byte to pick the entry, and the bits below them
    // move up by eight. At width 10 the shift is 2, so two register bits survive each step;
    // without the mask, bits that have left would disturb later indexes.
    for (size_t i = 0; i < length; ++i) r = ((r << 8) ^ table[((r >> shift) ^ bytes[i]) & 0xFFu]) & mask;
    return r;
}

// The register of widths 8 and below is replaced by the table entry per byte.
unsigned crc_byte(const uint8_t* table, unsigned width, const void* data, size_t length)
{
    if (!data || length == 0) return 0;
    ensure_tables();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    unsigned r = 0;
    // The whole register goes into the index, so nothing is left over to shift. For widths 6 and 4
    // the index may carry high bits of the byte, which the table ignores.
    for (size_t i = 0; i < length; ++i) r = table[(bytes[i] ^ r) & 0xFFu];
    return r & ((1u << width) - 1u);
}

}  // namespace

void crc_tables_init()
{
    build_32();
    build_wide(table_16, 16, 0x1021);
    build_wide(table_14, 14, 0x202D);
    build_wide(table_12, 12, 0x80F);
    build_wide(table_10, 10, 0x233);
    build_wide(table_8, 8, 0x07);
    build_narrow(table_6, 6, 0x23);
    build_narrow(table_4, 4, 0x3);
    tables_built = true;
}

void crc32_t::compute(const void* data, size_t length)
{
    if (!data || length == 0) return;
    ensure_tables();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // value holds the inverted result between calls. Inverting it again restores the running
    // register, so pieces chain, and a fresh value of 0 gives the all-ones start.
    uint32_t r = ~value;
    for (size_t i = 0; i < length; ++i) r = (r >> 8) ^ table_32[(bytes[i] ^ r) & 0xFFu];
    value = ~r;
}

void crc32_t::compute(const string& text)
{
    compute(text.c_str(), text.length());
}

uint32_t crc32(const void* data, size_t length)
{
    crc32_t crc;
    crc.compute(data, length);
    return crc.value;
}

unsigned crc16(const void* data, size_t length) { return crc_wide(table_16, 16, data, length); }
unsigned crc14(const void* data, size_t length) { return crc_wide(table_14, 14, data, length); }
unsigned crc12(const void* data, size_t length) { return crc_wide(table_12, 12, data, length); }
unsigned crc10(const void* data, size_t length) { return crc_wide(table_10, 10, data, length); }
unsigned crc8(const void* data, size_t length) { return crc_byte(table_8, 8, data, length); }
unsigned crc6(const void* data, size_t length) { return crc_byte(table_6, 6, data, length); }
unsigned crc4(const void* data, size_t length) { return crc_byte(table_4, 4, data, length); }

}  // namespace zelvo
