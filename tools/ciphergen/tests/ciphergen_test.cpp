// The cipher generator: recipes read and refused, and the file it makes deciphers to its
// source.
#include <gtest/gtest.h>

#include <string>

#include "tools/ciphergen/cipher_recipe.h"
#include "zxcore/testing/temp_dir.h"
#include "zxshared/cipher/cipher.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {
namespace {

// Every row is parsed under the same path, /r/x.cipher, so a relative source comes out beside it
// (fog.def gives /r/fog.def) while /abs/a.def stays as written.
TEST(ciphergen, recipes_are_read_or_refused_with_their_line)
{
    // is_read decides what source_or_error means: the resolved source path of a good recipe, or
    // the whole message of a refused one. key is compared for good recipes only, so its 0 in the
    // refused rows is never looked at.
    const struct {
        const char* text;
        bool is_read;
        const char* source_or_error;
        unsigned key;
    } cases[] = {
        {"# fog\nsource fog.def\nkey 0x5c\n", true, "/r/fog.def", 0x5c},
        {"key 7\r\nsource /abs/a.def\r\n", true, "/abs/a.def", 7},
        {"source a.def\n", false, "/r/x.cipher: no 'key'", 0},
        {"key 1\n", false, "/r/x.cipher: no 'source'", 0},
        {"source a.def\nkey 256\n", false, "/r/x.cipher:2: the key is no byte: 256", 0},
        {"source a.def\nkey -1\n", false, "/r/x.cipher:2: the key is no byte: -1", 0},
        {"source a.def\nkey 1x\n", false, "/r/x.cipher:2: the key is no byte: 1x", 0},
        {"source a.def b.def\nkey 1\n", false, "/r/x.cipher:1: 'source' takes one value", 0},
        {"source a.def\nsource b.def\nkey 1\n", false, "/r/x.cipher:2: 'source' given twice", 0},
        {"source a.def\nkey 1\ncolour 3\n", false, "/r/x.cipher:3: unknown key 'colour'", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        cipher_recipe_t recipe;
        std::string error;
        EXPECT_EQ(cipher_recipe_parse(c.text, "/r/x.cipher", &recipe, &error), c.is_read);
        if (c.is_read) {
            EXPECT_EQ(recipe.source, c.source_or_error);
            EXPECT_EQ(recipe.key, c.key);
        } else {
            EXPECT_EQ(error, c.source_or_error);
        }
    }
}

TEST(ciphergen, the_file_deciphers_to_its_source)
{
    test::temp_dir_t dir("ciphergen");
    // The CR LF endings are part of the data: a conversion of line ends on the way would fail the
    // comparison below.
    const std::string plain = "def fog_data {\r\n       density00:\"0.01\"\r\n}\r\n";
    test::write_file(dir.at("fog.def"), plain);
    cipher_recipe_t recipe;
    std::string error;
    // No fog.cipher is written in the folder. The parser gets the text itself and needs the path
    // for resolving fog.def and for its messages.
    ASSERT_TRUE(cipher_recipe_parse("source fog.def\nkey 0x5c\n", dir.at("fog.cipher"), &recipe, &error)) << error;
    ASSERT_TRUE(cipher_recipe_make(recipe, dir.at("out.def"), &error)) << error;

    const std::string made = test::read_file(dir.at("out.def"));
    // The length 6 is needed because the expected bytes hold a zero, at which a plain C string
    // would end. The last byte, 0x5c, equals the recipe's key.
    EXPECT_EQ(made.substr(0, 6), std::string("3nK\x01\x00\x5c", 6));
    cipher_buf_t* back = decipher_buf(made.data(), made.size(), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->bytes()), back->size), plain);
    cipher_buf_free(back);

    // Only the source changes, so the refusal comes from the file that does not exist.
    recipe.source = dir.at("none.def");
    EXPECT_FALSE(cipher_recipe_make(recipe, dir.at("out2.def"), &error));
    EXPECT_EQ(error, "cannot read '" + dir.at("none.def") + "'");
    host_api::mem_sys_alloc = nullptr;
    host_api::mem_sys_free = nullptr;
}

}  // namespace
}  // namespace zelvo
