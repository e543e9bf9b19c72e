/*
 * Makes an enciphered file in two steps: parsing checks the recipe's lines and fills in a source
 * path and a key byte, and making reads that source whole, enciphers it with the XOR cipher and
 * writes the result. Both return through fail, which stores the reason and answers false, so error
 * must not be null. Making also points the host's allocation hooks at the C runtime and leaves
 * them there.
 */
#include "tools/ciphergen/cipher_recipe.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "zxshared/cipher/cipher.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

namespace {

void* heap_alloc(size_t size)
{
    // malloc(0) may return null, which would read as a lack of memory, so at least one byte is
    // asked for.
    return std::malloc(size ? size : 1);
}
void heap_free(void* block)
{
    std::free(block);
}

std::string folder_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // Keeps the slash, so "a/b.txt" gives "a/" and a file name can be appended directly.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool fail(std::string* error, const std::string& text)
{
    *error = text;
    return false;
}

}  // namespace

bool cipher_recipe_parse(const std::string& text, const std::string& recipe_path, cipher_recipe_t* out,
                         std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    bool has_source = false;
    bool has_key = false;
    for (unsigned number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string key, value, extra;
        if (!(words >> key) || key[0] == '#') continue;
        const std::string where = recipe_path + ":" + std::to_string(number) + ": ";
        // A remark after the value counts as a further word and is refused too.
        if (!(words >> value) || (words >> extra)) return fail(error, where + "'" + key + "' takes one value");
        if (key == "source") {
            if (has_source) return fail(error, where + "'source' given twice");
            out->source = value[0] == '/' ? value : folder_of(recipe_path) + value;
            has_source = true;
        } else if (key == "key") {
            if (has_key) return fail(error, where + "'key' given twice");
            char* end = nullptr;
            // Base 0 reads both 0x5c and 92 as the same byte. strtoul accepts a minus sign and
            // wraps the value around, hence the separate test for it; the end pointer catches
            // leftovers as in "12x".
            const unsigned long byte = std::strtoul(value.c_str(), &end, 0);
            if (*end != '\0' || value[0] == '-' || byte > 255)
                return fail(error, where + "the key is no byte: " + value);
            out->key = static_cast<uint8_t>(byte);
            has_key = true;
        } else {
            return fail(error, where + "unknown key '" + key + "'");
        }
    }
    if (!has_source) return fail(error, recipe_path + ": no 'source'");
    if (!has_key) return fail(error, recipe_path + ": no 'key'");
    return true;
}

bool cipher_recipe_make(const cipher_recipe_t& recipe, const std::string& output_path, std::string* error)
{
    std::ifstream in(recipe.source, std::ios::binary);
    if (!in) return fail(error, "cannot read '" + recipe.source + "'");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(error, "cannot read '" + recipe.source + "'");
    // The cipher's buffers come from the host's system heap; the tool's is the C runtime's.
    host_api::mem_sys_alloc = &heap_alloc;
    host_api::mem_sys_free = &heap_free;
    cipher_key_t key;
    key.kind = CIPHER_KIND_XOR;
    key.key = recipe.key;
    cipher_buf_t* enciphered = cipher_buf(bytes.data(), bytes.size(), &key);
    if (!enciphered) return fail(error, "no memory to encipher '" + recipe.source + "'");
    std::ofstream out(output_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(enciphered->bytes()), enciphered->size);
    // Closing flushes what is still buffered, so the check below also sees a late write error, as
    // well as a failed open.
    out.close();
    cipher_buf_free(enciphered);
    if (!out) return fail(error, "cannot write '" + output_path + "'");
    return true;
}

}  // namespace zelvo
