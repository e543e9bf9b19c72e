// libFuzzer target of the file cipher.
//
// Each input is taken as a stored data file: deciphered as decipher_file reads one (an
// enciphered form by its header, anything else as plain), and then the plain bytes are
// read as definition text, as the definition resources do. Each input is also enciphered
// with a key byte taken from it and read back, so that every seed exercises the
// enciphered form. Checked on every input:
//   - nothing crashes, reads outside the input or leaks (the sanitizers);
//   - a form with a header deciphers to its body's length, any other to a copy;
//   - enciphering what was deciphered and deciphering that gives the same plain bytes
//     (one layer, as cipher_file writes it), and enciphering the input itself reads back
//     to the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_host_memory.h"
#include "zxshared/cipher/cipher.h"
#include "zxshared/def/def_pool.h"

namespace zelvo {
namespace {

bool same(const cipher_buf_t* buffer, const uint8_t* data, size_t size)
{
    return buffer && buffer->size == size && (size == 0 || std::memcmp(buffer->bytes(), data, size) == 0);
}

// Enciphers the bytes with the key byte and deciphers the result: the bytes again.
void check_round_trip(const uint8_t* data, size_t size, uint8_t key_byte)
{
    cipher_key_t key;
    key.kind = CIPHER_KIND_XOR;
    key.key = key_byte;
    cipher_buf_t* enciphered = cipher_buf(data, size, &key);
    if (!enciphered) std::abort();
    cipher_key_t found;
    if (cipher_extract(&found, enciphered->bytes(), enciphered->size) != CIPHER_HEADER_SIZE ||
        found.key != key_byte)
        std::abort();
    cipher_buf_t* back = decipher_buf(enciphered->bytes(), enciphered->size, nullptr);
    if (!same(back, data, size)) std::abort();
    cipher_buf_free(back);
    cipher_buf_free(enciphered);
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace zelvo;
    fuzz_start();
    fuzz_bind_host_memory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    cipher_key_t found;
    const size_t header = cipher_extract(&found, data, size);
    cipher_buf_t* plain = decipher_buf(data, size, nullptr);
    if (!plain || plain->size != size - header) std::abort();
    if (!header && !same(plain, data, size)) std::abort();
    check_round_trip(plain->bytes(), plain->size, header ? found.key : uint8_t(size));
    check_round_trip(data, size, uint8_t(size * 7 + 3));
    def_pool_t pool;
    pool.read_from(reinterpret_cast<const char*>(plain->bytes()), plain->size, "");
    cipher_buf_free(plain);
    return 0;
}
