// Cipher recipes: the committed text from which the cipher generator makes an enciphered
// data file (zxshared/cipher/cipher.h) out of a plain one.
//
// A recipe is a few lines of "key value" (blank lines and lines starting with "#" are
// ignored); each key appears once and both are required:
//
//   source fog.def         the plain file, relative to the recipe's folder
//   key 0x5c               the key byte, 0 to 255 (decimal or 0x hexadecimal)
//
// The key byte is fixed in the recipe, not drawn at random, so that every build makes the
// same bytes.
#pragma once

#include <cstdint>
#include <string>

namespace zelvo {

struct cipher_recipe_t {
    std::string source;  // the plain file's path, resolved against the recipe's folder
    uint8_t key = 0;
};

// Reads a recipe found at recipe_path. False with "<recipe_path>:<line>: <reason>" (or
// "<recipe_path>: <reason>" for what is missing) in error; out is then unspecified.
bool cipher_recipe_parse(const std::string& text, const std::string& recipe_path, cipher_recipe_t* out,
                         std::string* error);

// Writes the enciphered form of the recipe's source to output_path. False with the reason
// in error when the source cannot be read or the output written.
bool cipher_recipe_make(const cipher_recipe_t& recipe, const std::string& output_path, std::string* error);

}  // namespace zelvo
