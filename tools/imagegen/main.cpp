// imagegen: makes an image file from its recipe.
//
//   imagegen RECIPE OUTPUT
//
// Reads the recipe (tools/imagegen/image_recipe.h) and writes the image to OUTPUT, a TGA
// or a PNG by its extension. Exit status 0 when the image was written, 1 when the recipe
// was refused or the file could not be written (the reason on standard error), 2 for a
// wrong command line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/imagegen/image_file.h"
#include "tools/imagegen/image_recipe.h"
#include "zxcore/log/message.h"
#include "zxcore/system/dispatch.h"
#include "zxcore/init/zxcore_init.h"

namespace {

void* tool_new(size_t size) { return std::malloc(size ? size : 1); }
void tool_delete(void* block) { std::free(block); }

// The core library's errors and warnings go to standard error.
class stderr_log_t : public zelvo::message_handler_t {
public:
    void process_message(const zelvo::string& text, zelvo::message_t::type_t type) override
    {
        if (type == zelvo::message_t::TYPE_ERROR || type == zelvo::message_t::TYPE_WARNING)
            std::fprintf(stderr, "imagegen: %s\n", text.c_str());
    }
};

int generate(const char* recipe_path, const char* output_path)
{
    std::ifstream in(recipe_path, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        std::fprintf(stderr, "imagegen: cannot read the recipe '%s'\n", recipe_path);
        return 1;
    }
    zelvo::image_recipe_t recipe;
    std::string error;
    if (!zelvo::image_recipe_parse(text.str(), recipe_path, &recipe, &error) ||
        !zelvo::image_file_save(output_path, recipe, zelvo::image_recipe_render(recipe), &error)) {
        std::fprintf(stderr, "imagegen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: imagegen RECIPE OUTPUT\n");
        return 2;
    }
    zelvo::zxcore_init(tool_new, tool_new, tool_delete, tool_delete, zelvo::CPU_MODE_DETECT);
    int status = 0;
    {
        stderr_log_t log;
        status = generate(argv[1], argv[2]);
    }
    zelvo::zxcore_shutdown();
    return status;
}
