// The dynamic string of the shared library.
//
// A dstring_t is one pointer to its characters. The characters follow a header of two
// 32-bit words in the same heap block, the length and the capacity (the block's size less
// the header), so the string object itself stays one word large and can be a member of
// records that other modules read. Every empty string points at one shared empty value of
// capacity 0 that is never freed. Blocks come from the host's system heap (mem_sys_alloc,
// mem_sys_free); small texts take blocks of 32, 64 or 128 bytes so that they can grow in
// place.
#pragma once

#include <cstdint>

namespace zelvo {

// An owned, growable text. Copies copy the text. Failure to get a block leaves the string
// as it was and logs "[mem] no memory for a string of %u characters".
class dstring_t {
public:
    static constexpr unsigned HEADER_SIZE = 8;  // the length and capacity words

    dstring_t();
    dstring_t(const char* text);
    dstring_t(const char* text, unsigned length);
    dstring_t(const dstring_t& other);
    dstring_t& operator=(const dstring_t& other);
    // Frees the block unless it is the shared empty value.
    ~dstring_t();

    // Copies length characters of text (which may lie inside this string). In place when
    // length + 1 fits the capacity; otherwise a new block (the shared empty value for
    // length 0, which frees any block) takes the place of the old one. False when no
    // block could be had.
    bool set(const char* text, unsigned length);
    bool set(const char* text);
    // Room for length characters and the terminator (a new block keeps the old text); a
    // terminator is written at length. The buffer, or null when no block could be had.
    // The length field is not changed: rel_buf sets it.
    char* get_buf(unsigned length);
    // After writing into the buffer: sets the length (the terminated text's length when
    // length is negative) and terminates there. A length past the capacity is cut to it.
    void rel_buf(int length);

    const char* c_str() const { return text_; }
    unsigned length() const { return header()[0]; }
    unsigned get_capacity() const { return header()[1]; }
    bool is_empty() const { return length() == 0; }
    bool is_shared_empty() const;

    // The block size taken for a text of n characters: 32, 64 or 128 when n + 9 fits,
    // else n + 12 rounded up to a multiple of 4. 0 when n is too large for a block.
    static uint32_t block_size_for(unsigned n);

private:
    uint32_t* header() const;
    // A new block with room for n characters, its length 0 and its text empty; null when
    // there is none.
    static char* new_block(unsigned n);
    void release();

    char* text_;
};

}  // namespace zelvo
