// Cyclic redundancy checks.
//
// crc32 is the standard CRC-32 (reflected polynomial 0xEDB88320, start and final inversion:
// the CRC of ZIP, PNG, Ethernet and zlib), with crc32_t for data that arrives in pieces.
// The narrow CRCs serve short keys and hashes; they are not reflected, start at 0 and have
// no final inversion:
//
//   function  width  polynomial  catalogue name      "123456789"
//   crc16     16     0x1021      CRC-16/XMODEM       0x31C3
//   crc14     14     0x202D      CRC-14/GSM, no xor  0xF51
//   crc12     12     0x80F       CRC-12/DECT         0xF5B
//   crc10     10     0x233       CRC-10/ATM          0x199
//   crc8       8     0x07        CRC-8/SMBUS         0xF4
//   crc6       6     0x23        (own)               0x07
//   crc4       4     0x3         (own)               0x6
//
// crc6 and crc4 use only the low 6 (4) bits of each byte. Every CRC is table-driven; the
// tables are built by crc_tables_init at library start-up (and on first use, should a CRC
// be needed before that).
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/strings/string.h"

namespace zelvo {

// Builds the tables of every CRC of this file. Called by the library's start-up; calling
// it again rebuilds the same tables.
void crc_tables_init();

// A running CRC-32: value is the CRC of everything computed so far (0 for nothing).
struct crc32_t {
    uint32_t value = 0;

    // Continues the CRC over length bytes. Null data or a length of 0 changes nothing.
    void compute(const void* data, size_t length);
    // Continues the CRC over the text's characters, without its terminator.
    void compute(const string& text);
};

// The CRC-32 of length bytes; 0 for null data or a length of 0.
uint32_t crc32(const void* data, size_t length);

// The narrow CRCs of length bytes, masked to their width; 0 for null data or length 0.
unsigned crc16(const void* data, size_t length);
unsigned crc14(const void* data, size_t length);
unsigned crc12(const void* data, size_t length);
unsigned crc10(const void* data, size_t length);
unsigned crc8(const void* data, size_t length);
unsigned crc6(const void* data, size_t length);
unsigned crc4(const void* data, size_t length);

}  // namespace zelvo
