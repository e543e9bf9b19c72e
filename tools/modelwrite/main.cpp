// modelwrite: makes one file of a model from its recipe.
//
//   modelwrite RECIPE OUTPUT
//
// Reads the recipe (tools/modelwrite/model_recipe.h) and writes the file that OUTPUT names
// by its extension (".pmg", ".pmd", ".pmc", or ".pma" for the animation of OUTPUT's base
// name). The bytes go to OUTPUT.tmp first, which then replaces OUTPUT, so a failure leaves
// the old file as it was. Exit status 0 when it was written, 1 when the recipe was refused
// or the file could not be written (the reason on standard error, with the recipe's file
// and line), 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/modelwrite/model_recipe.h"
#include "zxcore/init/zxcore_init.h"
#include "zxcore/system/dispatch.h"

namespace {

void* tool_new(size_t size) { return std::malloc(size ? size : 1); }
void tool_delete(void* block) { std::free(block); }

bool write_replacing(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    const bool is_written = out && out.write(bytes.data(), std::streamsize(bytes.size())) && out.flush();
    out.close();
    std::error_code ec;
    if (is_written && out) {
        std::filesystem::rename(temporary, path, ec);
        if (!ec) return true;
    }
    std::filesystem::remove(temporary, ec);
    return false;
}

int generate(const char* recipe_path, const char* output_path)
{
    std::ifstream in(recipe_path, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        std::fprintf(stderr, "modelwrite: cannot read the recipe '%s'\n", recipe_path);
        return 1;
    }
    zelvo::model_recipe_t recipe;
    std::string error, bytes;
    if (!zelvo::model_recipe_parse(text.str(), recipe_path, &recipe, &error) ||
        !zelvo::model_recipe_bytes(recipe, output_path, &bytes, &error)) {
        std::fprintf(stderr, "modelwrite: %s\n", error.c_str());
        return 1;
    }
    if (!write_replacing(output_path, bytes)) {
        std::fprintf(stderr, "modelwrite: cannot write '%s'\n", output_path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: modelwrite RECIPE OUTPUT\n");
        return 2;
    }
    zelvo::zxcore_init(tool_new, tool_new, tool_delete, tool_delete, zelvo::CPU_MODE_DETECT);
    const int status = generate(argv[1], argv[2]);
    zelvo::zxcore_shutdown();
    return status;
}
