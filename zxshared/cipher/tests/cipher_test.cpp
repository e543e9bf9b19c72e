/*
 * Checks the enciphered form and the way back from it, first on buffers in memory and then on
 * files in a mounted directory. The buffer tests pass data through cipher_buf, cipher_extract and
 * decipher_buf and compare bytes, header and key. The file tests rewrite files with cipher_file
 * and read them with decipher_file, watching the log as well as the content. The second fixture
 * extends the first, so both groups share the heap member and the reset of the host's random
 * source.
 */
#include "zxshared/cipher/cipher.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <string>

#include "zxshared/def/tests/def_test_util.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {
namespace {

// The stored size sets the length, so NUL bytes survive. A null buffer gives a text of its own, so
// a failed call cannot pass for an empty result.
std::string bytes_of(const cipher_buf_t* buffer)
{
    return buffer ? std::string(reinterpret_cast<const char*>(buffer->bytes()), buffer->size) : "<null>";
}

float g_random = 0;
float test_rand()
{
    return g_random;
}

class cipher : public testing::Test {
protected:
    // host_api::sys_rand is global and outlives the fixture; left set, it would still point to
    // test_rand in later tests.
    ~cipher() override { host_api::sys_rand = nullptr; }

    // new_buffer gives null without host_api::mem_sys_alloc, which no test body sets itself.
    test::system_heap_t heap_;
};

TEST_F(cipher, enciphering_and_deciphering_give_the_bytes_back)
{
    const std::string plain = std::string("def a { x: \"1\" }\r\n") + std::string(1, '\0') + "\xff\x80 tail";
    // Key byte 0 still changes the body, because mix(0) is 0x0E: the first byte 'd' (0x64) becomes
    // 0x6A.
    for (const unsigned key_byte : {0u, 1u, 0x4Fu, 0x80u, 0xFFu}) {
        SCOPED_TRACE(key_byte);
        cipher_key_t key;
        key.kind = CIPHER_KIND_XOR;
        key.key = static_cast<uint8_t>(key_byte);
        cipher_buf_t* enciphered = cipher_buf(plain.data(), plain.size(), &key);
        ASSERT_NE(enciphered, nullptr);
        const std::string form = bytes_of(enciphered);
        EXPECT_EQ(form.size(), plain.size() + 6);
        EXPECT_EQ(form.substr(0, 6), std::string("3nK\x01\x00", 5) + char(key_byte));
        EXPECT_NE(form.substr(6), plain) << "the body is transformed";

        cipher_key_t found;
        EXPECT_EQ(cipher_extract(&found, enciphered->bytes(), enciphered->size), CIPHER_HEADER_SIZE);
        EXPECT_EQ(found.kind, CIPHER_KIND_XOR);
        EXPECT_EQ(found.key, key_byte);

        cipher_buf_t* without_key = decipher_buf(enciphered->bytes(), enciphered->size, nullptr);
        EXPECT_EQ(bytes_of(without_key), plain);
        // With a key, decipher_buf takes the data as a bare body and looks for no header, so the
        // six header bytes must be skipped here.
        cipher_buf_t* with_key = decipher_buf(enciphered->bytes() + 6, enciphered->size - 6, &key);
        EXPECT_EQ(bytes_of(with_key), plain);
        cipher_buf_free(with_key);
        cipher_buf_free(without_key);
        cipher_buf_free(enciphered);
    }
    cipher_buf_free(nullptr);
}

TEST_F(cipher, only_a_version_1_header_marks_an_enciphered_form)
{
    // The explicit lengths keep the NUL bytes. Version 256 has its 1 in the high byte (0 | 1 <<
    // 8), so it shows that both version bytes are read.
    const struct {
        const char* what;
        std::string data;
    } plain_forms[] = {
        {"plain text", "def a { }"},
        {"version 2", std::string("3nK\x02\x00\x11rest", 9)},
        {"version 256", std::string("3nK\x00\x01\x11rest", 9)},
        {"five bytes", std::string("3nK\x01\x00", 5)},
        {"empty", ""},
    };
    for (const auto& c : plain_forms) {
        SCOPED_TRACE(c.what);
        cipher_key_t found;
        // Preset to the opposite answer, so the check below proves that cipher_extract overwrites
        // the key even when it finds no header.
        found.kind = CIPHER_KIND_XOR;
        EXPECT_EQ(cipher_extract(&found, c.data.data(), c.data.size()), 0u);
        EXPECT_EQ(found.kind, CIPHER_KIND_NONE);
        cipher_buf_t* copy = decipher_buf(c.data.data(), c.data.size(), nullptr);
        EXPECT_EQ(bytes_of(copy), c.data) << "read as plain, its header bytes included";
        cipher_buf_free(copy);
    }
}

TEST_F(cipher, keys_of_other_kinds_are_refused)
{
    cipher_key_t other;
    other.kind = 3;
    EXPECT_EQ(cipher_buf("x", 1, &other), nullptr);
    cipher_buf_t* copy = decipher_buf("xy", 2, &other);
    EXPECT_EQ(bytes_of(copy), "xy");
    cipher_buf_free(copy);
    cipher_buf_t* plain = cipher_buf("xy", 2, nullptr);
    EXPECT_EQ(bytes_of(plain), "xy") << "without a key a plain copy";
    cipher_buf_free(plain);

    // The kind is checked before the random source, so null comes back although sys_rand is not
    // set yet.
    EXPECT_EQ(cipher_key_gen(3), nullptr);
    host_api::sys_rand = &test_rand;
    // The number is scaled by 256 and cut to a byte: 0.5 gives 128, 0.999 gives 255.744 and so
    // 255. 1.0 gives 256, which would wrap to 0 without the clamp to 255.
    for (const auto& [random, byte] : {std::pair{0.0f, 0}, {0.5f, 128}, {0.999f, 255}, {1.0f, 255}}) {
        g_random = random;
        cipher_key_t* key = cipher_key_gen(CIPHER_KIND_XOR);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->kind, CIPHER_KIND_XOR);
        EXPECT_EQ(key->key, byte);
        cipher_key_free(key);
    }
}

class cipher_files : public cipher {
protected:
    test::mounted_dir_t dir_{"/data"};
    capture_log_t log_;
};

TEST_F(cipher_files, files_are_read_plain_or_enciphered)
{
    const std::string text = "def a { x: \"C:\\dir\" def b { y: 2 } }\r\n";
    dir_.write("plain.def", text);
    dir_.write("coded.def", text);
    cipher_key_t key;
    key.kind = CIPHER_KIND_XOR;
    key.key = 0xA5;
    ASSERT_TRUE(cipher_file("/data/coded.def", &key));
    EXPECT_EQ(dir_.read("coded.def").substr(0, 3), "3nK");
    EXPECT_FALSE(test::exists(dir_.at("coded.def.tmp")));

    cipher_buf_t* plain = decipher_file("/data/plain.def");
    cipher_buf_t* coded = decipher_file("/data/coded.def");
    EXPECT_EQ(bytes_of(plain), text);
    EXPECT_EQ(bytes_of(coded), text);

    def_pool_t from_plain;
    def_pool_t from_coded;
    EXPECT_TRUE(from_plain.read_from(reinterpret_cast<const char*>(plain->bytes()), plain->size, "/data"));
    EXPECT_TRUE(from_coded.read_from(reinterpret_cast<const char*>(coded->bytes()), coded->size, "/data"));
    EXPECT_EQ(test::dump(from_coded), test::dump(from_plain));
    cipher_buf_free(plain);
    cipher_buf_free(coded);

    // An empty file must give a buffer of size 0, not null, which stands for failure.
    dir_.write("empty.def", "");
    cipher_buf_t* empty = decipher_file("/data/empty.def");
    EXPECT_EQ(bytes_of(empty), "");
    cipher_buf_free(empty);

    EXPECT_EQ(decipher_file("/data/none.def"), nullptr);
    EXPECT_EQ(log_.count(), 0u) << "a missing file is no error of its own";
}

TEST_F(cipher_files, an_enciphered_file_gets_one_layer_and_without_a_key_turns_plain)
{
    const std::string text = "def a { x: 1 }\r\n";
    dir_.write("twice.def", text);
    cipher_key_t first;
    first.kind = CIPHER_KIND_XOR;
    first.key = 0x11;
    cipher_key_t second = first;
    second.key = 0x77;
    ASSERT_TRUE(cipher_file("/data/twice.def", &first));
    const std::string once = dir_.read("twice.def");
    ASSERT_TRUE(cipher_file("/data/twice.def", &second));
    // The text has 16 bytes and the form 22; a second layer would make it 28.
    EXPECT_EQ(dir_.read("twice.def").size(), once.size()) << "one header, not two";
    cipher_buf_t* read = decipher_file("/data/twice.def");
    EXPECT_EQ(bytes_of(read), text);
    cipher_buf_free(read);
    ASSERT_TRUE(cipher_file("/data/twice.def", nullptr));
    EXPECT_EQ(dir_.read("twice.def"), text) << "rewritten plain";
    EXPECT_EQ(log_.count(message_t::TYPE_ERROR), 0u);
}

TEST_F(cipher_files, a_failed_write_keeps_the_original)
{
    const std::string text(100, 'p');
    dir_.write("a.esc", text);
    EXPECT_FALSE(cipher_file("/data/none.esc", nullptr));
    EXPECT_TRUE(log_.contains("[cipher_file] failed to open /data/none.esc", message_t::TYPE_ERROR));

    cipher_key_t key;
    key.kind = CIPHER_KIND_XOR;
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default; ignored, it lets
    // the write fail with an error instead.
    const sighandler_t saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The form needs 106 bytes, 6 of header and 100 of body, so it cannot fit. Only the soft limit
    // is lowered, which lets the process raise it again.
    small.rlim_cur = 50;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool is_written = cipher_file("/data/a.esc", &key);
    // The limit holds for the whole process, so it is lifted before any expectation can write
    // output, and before the signal's old handling returns.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);
    EXPECT_FALSE(is_written);
    EXPECT_TRUE(log_.contains("[decipher_file] failed to write /data/a.esc", message_t::TYPE_ERROR));
    EXPECT_EQ(dir_.read("a.esc"), text);
    EXPECT_FALSE(test::exists(dir_.at("a.esc.tmp")));

    // cipher_buf refuses this kind before a replacement file is created, so the original is not
    // touched.
    cipher_key_t other;
    other.kind = 7;
    EXPECT_FALSE(cipher_file("/data/a.esc", &other));
    EXPECT_EQ(dir_.read("a.esc"), text);
}

}  // namespace
}  // namespace zelvo
