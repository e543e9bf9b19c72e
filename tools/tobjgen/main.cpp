// tobjgen: makes a ".tobj" texture object file from its recipe.
//
//   tobjgen RECIPE OUTPUT
//
// Reads the recipe (tools/tobjgen/tobj_recipe.h) and writes the file to OUTPUT. Exit
// status 0 when it was written, 1 when the recipe was refused or the file could not be
// written (the reason on standard error), 2 for a wrong command line.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/tobjgen/tobj_recipe.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tobjgen RECIPE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        std::fprintf(stderr, "tobjgen: cannot read the recipe '%s'\n", argv[1]);
        return 1;
    }
    zelvo::tobj_recipe_t recipe;
    std::string error;
    if (!zelvo::tobj_recipe_parse(text.str(), argv[1], &recipe, &error)) {
        std::fprintf(stderr, "tobjgen: %s\n", error.c_str());
        return 1;
    }
    const std::string bytes = zelvo::tobj_recipe_bytes(recipe);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush()) {
        std::fprintf(stderr, "tobjgen: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
