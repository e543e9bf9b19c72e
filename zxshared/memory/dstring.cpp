/*
 * Keeps a string as a pointer to its characters, with the length and capacity words just in front
 * of them. set and get_buf write in place while the text and its terminator fit, and otherwise
 * fill a new block before release gives up the old one, so a failed allocation changes nothing. A
 * caller that writes through get_buf must finish with rel_buf, which stores the length.
 */
#include "zxshared/memory/dstring.h"

#include <cstring>
#include <initializer_list>

#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

namespace {

// The shared empty value: length 0, capacity 0, then the terminator.
struct empty_value_t {
    uint32_t header[2] = {0, 0};
    char text[4] = {};
};
empty_value_t shared_empty;

char* empty_text() { return shared_empty.text; }

// Low enough that adding the header, terminator and rounding in block_size_for cannot wrap.
constexpr unsigned LARGEST_TEXT = 0x7ffffff0u;

}  // namespace

uint32_t dstring_t::block_size_for(unsigned n)
{
    if (n > LARGEST_TEXT) return 0;
    // The 9 is 8 bytes of header and 1 of terminator. 23 characters take 32 bytes, 24 take 64, and
    // 120 no longer fit in 128 and take 132.
    for (uint32_t size : {32u, 64u, 128u}) {
        if (n + 9u <= size) return size;
    }
    return (n + 12u + 3u) & ~3u;
}

uint32_t* dstring_t::header() const
{
    return reinterpret_cast<uint32_t*>(text_ - HEADER_SIZE);
}

bool dstring_t::is_shared_empty() const { return text_ == empty_text(); }

char* dstring_t::new_block(unsigned n)
{
    const uint32_t size = block_size_for(n);
    void* block = size && host_api::mem_sys_alloc ? host_api::mem_sys_alloc(size) : nullptr;
    if (!block) {
        error("[mem] no memory for a string of %u characters", n);
        return nullptr;
    }
    uint32_t* words = static_cast<uint32_t*>(block);
    words[0] = 0;
    words[1] = size - HEADER_SIZE;
    char* text = static_cast<char*>(block) + HEADER_SIZE;
    text[0] = '\0';
    return text;
}

void dstring_t::release()
{
    if (!is_shared_empty() && host_api::mem_sys_free) host_api::mem_sys_free(text_ - HEADER_SIZE);
    text_ = empty_text();
}

dstring_t::dstring_t() : text_(empty_text()) {}

dstring_t::dstring_t(const char* text) : text_(empty_text()) { set(text); }

dstring_t::dstring_t(const char* text, unsigned length) : text_(empty_text()) { set(text, length); }

dstring_t::dstring_t(const dstring_t& other) : text_(empty_text()) { set(other.c_str(), other.length()); }

dstring_t& dstring_t::operator=(const dstring_t& other)
{
    if (&other != this) set(other.c_str(), other.length());
    return *this;
}

dstring_t::~dstring_t() { release(); }

bool dstring_t::set(const char* text, unsigned length)
{
    if (!text) length = 0;
    if (length == 0) {
        release();
        return true;
    }
    // Strictly less, to leave a byte for the terminator. The shared empty value has capacity 0, so
    // it fails this test and is never written to.
    if (length < get_capacity()) {
        // memmove, because text may overlap the characters being overwritten.
        std::memmove(text_, text, length);
    } else {
        char* fresh = new_block(length);
        if (!fresh) return false;
        std::memcpy(fresh, text, length);  // before the old block, which text may lie in, goes
        release();
        text_ = fresh;
    }
    text_[length] = '\0';
    header()[0] = length;
    return true;
}

bool dstring_t::set(const char* text)
{
    return set(text, text ? static_cast<unsigned>(std::strlen(text)) : 0u);
}

char* dstring_t::get_buf(unsigned length)
{
    if (length >= get_capacity()) {
        char* fresh = new_block(length);
        if (!fresh) return nullptr;
        const unsigned kept = this->length();
        // The 1 takes the terminator along. The old length is below the new capacity, so the copy
        // fits.
        std::memcpy(fresh, text_, kept + 1u);
        release();
        text_ = fresh;
        header()[0] = kept;
    }
    text_[length] = '\0';
    return text_;
}

void dstring_t::rel_buf(int length)
{
    if (is_shared_empty()) return;
    const unsigned capacity = get_capacity();
    unsigned n = length < 0 ? static_cast<unsigned>(strnlen(text_, capacity)) : static_cast<unsigned>(length);
    // A block of 32 bytes has capacity 24, so a length of 40 becomes 23 and the terminator takes
    // the last byte.
    if (n >= capacity) n = capacity - 1u;
    text_[n] = '\0';
    header()[0] = n;
}

}  // namespace zelvo
