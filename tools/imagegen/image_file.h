// Writing a generated image to its file through the core library's image writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/imagegen/image_recipe.h"

namespace zelvo {

// Writes the pixels of the recipe (rows from the top, as image_recipe_render gives them) to
// the native path: an uncompressed TGA for ".tga" (24 or 32 bits, stored bottom row first),
// a PNG for ".png". The folders of the path are created; the image goes to a temporary file
// beside it, renamed over the path once complete. False with the reason in error; an older
// file at the path is then left as it was.
bool image_file_save(const std::string& path, const image_recipe_t& recipe, const std::vector<uint8_t>& pixels,
                     std::string* error);

}  // namespace zelvo
