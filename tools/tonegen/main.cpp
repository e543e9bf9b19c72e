// tonegen RECIPE OUTPUT: makes the recipe's tone or noise and writes it as Ogg Vorbis.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/tonegen/tone_recipe.h"

// Each stage runs only if the one before succeeded, and nothing is written until the encoder has
// delivered the complete file in memory.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tonegen RECIPE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tonegen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    zelvo::tone_recipe_t recipe;
    std::string error;
    if (!zelvo::tone_recipe_parse(text.str(), &recipe, &error)) {
        std::fprintf(stderr, "tonegen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string bytes = zelvo::ogg_encode(zelvo::tone_make_samples(recipe), recipe.channels, recipe.rate);
    // Even an encoding without samples holds the header pages, so an empty string can only mean
    // refusal.
    if (bytes.empty()) {
        std::fprintf(stderr, "tonegen: the encoder refused %s\n", argv[1]);
        return 1;
    }
    // The temporary name lies beside the output, so the rename stays within one folder, and an
    // existing output keeps its content while the bytes are being written.
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        // The enclosing block closes the stream, and so flushes it, before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "tonegen: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "tonegen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
