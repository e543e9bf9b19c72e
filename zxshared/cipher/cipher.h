// Enciphered data files.
//
// Data files (".def" definitions, ".esc" entity and UI files) may be stored enciphered,
// so that they are not read or changed as plain text. Such a file is
//
//   offset 0  "3nK"                       signature
//   offset 3  version, 16-bit little-endian: 1
//   offset 5  key byte
//   offset 6  the body: the plain bytes, transformed
//
// and every other file is plain. The transform is its own inverse: each body byte is
// combined by exclusive or with a running key byte and with a mask mixed from it; the
// running key starts at the key byte and advances by a fixed step for every byte.
// decipher_file reads both forms alike; cipher_file and cipher_key_gen make enciphered
// files (nothing in the game calls them).
//
// Buffers come from the host's system heap (mem_sys_alloc) and are freed with
// cipher_buf_free; every message is an error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/strings/string.h"

namespace zelvo {

// The kinds of key.
enum : uint32_t {
    CIPHER_KIND_XOR = 2,     // the one cipher there is
    CIPHER_KIND_NONE = 255,  // not enciphered
};

// The length of the enciphered form's header.
inline constexpr size_t CIPHER_HEADER_SIZE = 6;

struct cipher_key_t {
    uint32_t kind = CIPHER_KIND_NONE;
    uint8_t key = 0;
};

// A block of the host's system heap: the size, then the bytes.
struct cipher_buf_t {
    uint32_t size;

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this) + sizeof(uint32_t); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(uint32_t); }
};

// A new key of the kind with a random key byte (the host's sys_rand); null for another
// kind. Freed with cipher_key_free (null is ignored).
cipher_key_t* cipher_key_gen(uint32_t kind);
void cipher_key_free(cipher_key_t* key);

// Reads the header at the start of data into key: kind CIPHER_KIND_XOR with its key byte
// and CIPHER_HEADER_SIZE returned for an enciphered form of version 1, else kind
// CIPHER_KIND_NONE and 0 (also for a buffer shorter than the header).
size_t cipher_extract(cipher_key_t* key, const void* data, size_t size);

// The enciphered form (header and transformed bytes) of the data; without a key a plain
// copy. Null for a key of another kind, or without memory.
cipher_buf_t* cipher_buf(const void* data, size_t size, const cipher_key_t* key);
// The plain bytes: with a key of kind CIPHER_KIND_XOR the data is a body, transformed;
// without a key the header is read from the data, and an enciphered form gives its body
// transformed, a plain one a copy. A key of another kind gives a copy. Null without
// memory.
cipher_buf_t* decipher_buf(const void* data, size_t size, const cipher_key_t* key);
// The plain content of the tree file, stored plain or enciphered; null when it cannot be
// opened (no message) or read.
cipher_buf_t* decipher_file(const string& path);
// Enciphers the tree file with the key (without one it is rewritten plain); a file stored
// enciphered is deciphered first, as decipher_file reads it, so it never gets a second
// layer. The new
// content is written beside the file and replaces it only once complete, so a failure
// keeps the old file. True on success.
bool cipher_file(const string& path, const cipher_key_t* key);
// Frees a buffer of these functions; null is ignored.
void cipher_buf_free(cipher_buf_t* buffer);

}  // namespace zelvo
