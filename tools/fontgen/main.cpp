// fontgen: makes a font's ".font" file or its atlas image from the font's recipe.
//
//   fontgen RECIPE OUTPUT
//
// Reads the recipe (tools/fontgen/font_recipe.h), renders its characters and writes, by
// OUTPUT's extension, the ".font" text or the atlas as a TGA (".tga"). The same recipe
// gives both halves alike every time. Exit status 0 when the file was written, 1 when the
// recipe was refused, the face could not be rendered or the file could not be written (the
// reason on standard error), 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/fontgen/fontgen.h"
#include "tools/imagegen/image_file.h"
#include "zxcore/init/zxcore_init.h"
#include "zxcore/log/message.h"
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

bool ends_with(const std::string& text, const char* end)
{
    const std::string tail(end);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Writes the text beside the path and renames it over the path once complete.
bool write_text(const std::string& path, const std::string& text, std::string* error)
{
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            *error = "cannot write '" + temporary + "'";
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (!ec) return true;
    *error = "cannot rename '" + temporary + "' to '" + path + "': " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
}

int generate(const char* recipe_path, const std::string& output)
{
    std::ifstream in(recipe_path, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        std::fprintf(stderr, "fontgen: cannot read the recipe '%s'\n", recipe_path);
        return 1;
    }
    zelvo::font_recipe_t recipe;
    zelvo::fontgen_font_t font;
    std::string error;
    if (!ends_with(output, ".font") && !ends_with(output, ".tga")) {
        error = "'" + output + "': the output ends with .font or .tga";
    } else if (zelvo::font_recipe_parse(text.str(), recipe_path, &recipe, &error) &&
               zelvo::fontgen_render(recipe, &font, &error)) {
        if (ends_with(output, ".font")) {
            if (write_text(output, zelvo::fontgen_text(font), &error)) return 0;
        } else {
            zelvo::image_recipe_t image;
            image.width = font.width;
            image.height = font.height;
            image.channels = 4;
            if (zelvo::image_file_save(output, image, font.pixels, &error)) return 0;
        }
    }
    std::fprintf(stderr, "fontgen: %s\n", error.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen RECIPE OUTPUT\n");
        return 2;
    }
    zelvo::zxcore_init(tool_new, tool_new, tool_delete, tool_delete, zelvo::CPU_MODE_DETECT);
    const int status = generate(argv[1], argv[2]);
    zelvo::zxcore_shutdown();
    return status;
}
