// stampgen: makes a terrain stamp file from its recipe.
//
//   stampgen RECIPE OUTPUT
//
// Reads the recipe (tools/stampgen/stamp_recipe.h) and writes the stamp file to OUTPUT.
// Exit status 0 when the file was written, 1 when the recipe was refused or a file could
// not be read or written (the reason on standard error), 2 for a wrong command line.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/stampgen/stamp_recipe.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: stampgen RECIPE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        std::fprintf(stderr, "stampgen: cannot read the recipe '%s'\n", argv[1]);
        return 1;
    }
    zelvo::stamp_recipe_t recipe;
    std::string error;
    if (!zelvo::stamp_recipe_parse(text.str(), argv[1], &recipe, &error) ||
        !zelvo::stamp_recipe_make(recipe, argv[2], &error)) {
        std::fprintf(stderr, "stampgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
