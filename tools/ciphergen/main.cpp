// ciphergen: makes an enciphered data file from its recipe.
//
//   ciphergen RECIPE OUTPUT
//
// Reads the recipe (tools/ciphergen/cipher_recipe.h) and writes the enciphered form of its
// source to OUTPUT. Exit status 0 when the file was written, 1 when the recipe was refused
// or a file could not be read or written (the reason on standard error), 2 for a wrong
// command line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/ciphergen/cipher_recipe.h"
#include "zxcore/init/zxcore_init.h"
#include "zxcore/system/dispatch.h"

namespace {

void* tool_new(size_t size)
{
    return std::malloc(size ? size : 1);
}
void tool_delete(void* block)
{
    std::free(block);
}

int generate(const char* recipe_path, const char* output_path)
{
    std::ifstream in(recipe_path, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        std::fprintf(stderr, "ciphergen: cannot read the recipe '%s'\n", recipe_path);
        return 1;
    }
    zelvo::cipher_recipe_t recipe;
    std::string error;
    if (!zelvo::cipher_recipe_parse(text.str(), recipe_path, &recipe, &error) ||
        !zelvo::cipher_recipe_make(recipe, output_path, &error)) {
        std::fprintf(stderr, "ciphergen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ciphergen RECIPE OUTPUT\n");
        return 2;
    }
    zelvo::zxcore_init(tool_new, tool_new, tool_delete, tool_delete, zelvo::CPU_MODE_DETECT);
    const int status = generate(argv[1], argv[2]);
    zelvo::zxcore_shutdown();
    return status;
}
