#include "zxshared/cipher/cipher.h"

#include <cstdlib>
#include <cstring>

#include "zxcore/files/fs.h"
#include "zxcore/files/fs_replace.h"
#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

namespace {

const char SIGNATURE[3] = {'3', 'n', 'K'};
constexpr uint16_t VERSION = 1;
// The advance of the running key byte per body byte; odd, so that it runs through all
// 256 values before it repeats.
constexpr uint8_t KEY_STEP = 0x4F;

// The mask of a running key byte: a multiply and an add spread its bits, a rotation by
// three and a constant move them again, so that neighbouring keys give unrelated masks.
uint8_t mix(uint8_t key)
{
    const uint8_t spread = static_cast<uint8_t>(key * 0x6D + 0x35);
    return static_cast<uint8_t>(((spread << 3) | (spread >> 5)) ^ 0xA7);
}

// out[i] = in[i] ^ k ^ mix(k), k starting at key and advancing by KEY_STEP. Applying it
// twice gives the input back.
void transform(uint8_t* out, const uint8_t* in, size_t size, uint8_t key)
{
    for (size_t i = 0; i < size; ++i) {
        out[i] = static_cast<uint8_t>(in[i] ^ key ^ mix(key));
        key = static_cast<uint8_t>(key + KEY_STEP);
    }
}

// A buffer of size bytes from the host's system heap; null without memory.
cipher_buf_t* new_buffer(size_t size)
{
    if (size > UINT32_MAX - sizeof(uint32_t) || !host_api::mem_sys_alloc) return nullptr;
    cipher_buf_t* buffer = static_cast<cipher_buf_t*>(host_api::mem_sys_alloc(sizeof(uint32_t) + size));
    if (buffer) buffer->size = static_cast<uint32_t>(size);
    return buffer;
}

cipher_buf_t* plain_copy(const void* data, size_t size)
{
    cipher_buf_t* buffer = new_buffer(size);
    if (buffer && size) std::memcpy(buffer->bytes(), data, size);
    return buffer;
}

// The whole content of the open file in a C-runtime block, the file closed; null (with
// the message) when it cannot be had.
uint8_t* read_content(file_t* file, const string& path, size_t* size)
{
    *size = file->size();
    uint8_t* content = static_cast<uint8_t*>(std::malloc(*size ? *size : 1));
    if (!content) {
        error("[decipher_file] failed to alloc tbuf memory (%zu bytes)", *size);
    } else if (!file->read(content, static_cast<uint32_t>(*size))) {
        error("[decipher_file] failed to read %s", path.c_str());
        std::free(content);
        content = nullptr;
    }
    delete file;
    return content;
}

}  // namespace

cipher_key_t* cipher_key_gen(uint32_t kind)
{
    if (kind != CIPHER_KIND_XOR) return nullptr;
    if (!host_api::sys_rand) {
        error("[cipher] no random source for a key");
        return nullptr;
    }
    cipher_key_t* key = zx_create<cipher_key_t>();
    if (!key) return nullptr;
    key->kind = kind;
    const float scaled = host_api::sys_rand() * 256.0f;
    key->key = static_cast<uint8_t>(scaled >= 255.0f ? 255 : scaled <= 0.0f ? 0 : scaled);
    return key;
}

void cipher_key_free(cipher_key_t* key)
{
    zx_destroy(key);
}

size_t cipher_extract(cipher_key_t* key, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    cipher_key_t found;
    size_t header = 0;
    if (bytes && size >= CIPHER_HEADER_SIZE && std::memcmp(bytes, SIGNATURE, sizeof SIGNATURE) == 0 &&
        (bytes[3] | bytes[4] << 8) == VERSION) {
        found.kind = CIPHER_KIND_XOR;
        found.key = bytes[5];
        header = CIPHER_HEADER_SIZE;
    }
    if (key) *key = found;
    return header;
}

cipher_buf_t* cipher_buf(const void* data, size_t size, const cipher_key_t* key)
{
    if (!key) return plain_copy(data, size);
    if (key->kind != CIPHER_KIND_XOR || size > SIZE_MAX - CIPHER_HEADER_SIZE) return nullptr;
    cipher_buf_t* buffer = new_buffer(size + CIPHER_HEADER_SIZE);
    if (!buffer) return nullptr;
    uint8_t* out = buffer->bytes();
    std::memcpy(out, SIGNATURE, sizeof SIGNATURE);
    out[3] = VERSION & 0xFF;
    out[4] = VERSION >> 8;
    out[5] = key->key;
    transform(out + CIPHER_HEADER_SIZE, static_cast<const uint8_t*>(data), size, key->key);
    return buffer;
}

cipher_buf_t* decipher_buf(const void* data, size_t size, const cipher_key_t* key)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    cipher_key_t found;
    if (!key) {
        const size_t header = cipher_extract(&found, data, size);
        bytes += header;
        size -= header;
        key = &found;
    }
    if (key->kind != CIPHER_KIND_XOR) return plain_copy(bytes, size);
    cipher_buf_t* buffer = new_buffer(size);
    if (buffer) transform(buffer->bytes(), bytes, size, key->key);
    return buffer;
}

cipher_buf_t* decipher_file(const string& path)
{
    file_t* file = fs_open(path, FS_TYPE_TREE);
    if (!file) return nullptr;
    size_t size = 0;
    uint8_t* content = read_content(file, path, &size);
    if (!content) return nullptr;
    cipher_buf_t* plain = decipher_buf(content, size, nullptr);
    std::free(content);
    return plain;
}

bool cipher_file(const string& path, const cipher_key_t* key)
{
    file_t* file = fs_open(path, FS_TYPE_TREE);
    if (!file) {
        error("[cipher_file] failed to open %s", path.c_str());
        return false;
    }
    size_t size = 0;
    uint8_t* content = read_content(file, path, &size);
    if (!content) return false;
    // A file stored enciphered is deciphered first, so that it gets one layer, or none.
    cipher_buf_t* plain = decipher_buf(content, size, nullptr);
    std::free(content);
    if (!plain) {
        error("[cipher_file] cannot decipher %s", path.c_str());
        return false;
    }
    cipher_buf_t* enciphered = cipher_buf(plain->bytes(), plain->size, key);
    cipher_buf_free(plain);
    if (!enciphered) {
        error("[cipher_file] cannot encipher %s with a key of kind %u", path.c_str(), key ? key->kind : 0u);
        return false;
    }
    file_t* out = fs_create_replacement(path);
    bool is_written = false;
    if (!out) {
        error("[decipher_file] failed to reopen %s", path.c_str());
    } else if (!out->write(enciphered->bytes(), enciphered->size)) {
        fs_discard_replacement(out, path);
    } else {
        is_written = fs_replace_file(out, path);
    }
    if (out && !is_written) error("[decipher_file] failed to write %s", path.c_str());
    cipher_buf_free(enciphered);
    return is_written;
}

void cipher_buf_free(cipher_buf_t* buffer)
{
    if (buffer && host_api::mem_sys_free) host_api::mem_sys_free(buffer);
}

}  // namespace zelvo
