/*
 * Saves pixels as TGA or PNG in steps that keep the target path untouched until the end: the
 * ending is checked, the folders are made, the image is written and closed under a temporary name,
 * and a rename puts it in place. Each failure after the temporary file was created runs to the
 * removal at the bottom.
 */
#include "tools/imagegen/image_file.h"

#include <filesystem>
#include <system_error>

#include "zxcore/files/fs.h"
#include "zxcore/image/png_writer.h"
#include "zxcore/image/tga_image.h"

namespace zelvo {

namespace {

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Writes the image into the open file in the format of is_png.
bool write_image(file_t* file, bool is_png, const image_recipe_t& recipe, std::vector<uint8_t> pixels)
{
    // Any channel count but 4 is taken as RGB, so pixels must hold width * height * channels bytes
    // to match.
    const hbmp_type_t type = recipe.channels == 4 ? HBMP_RGBA : HBMP_RGB;
    if (is_png) {
        hbmp_t image;
        image.width = static_cast<uint16_t>(recipe.width);
        image.height = static_cast<uint16_t>(recipe.height);
        image.mip_count = 1;
        image.type = type;
        image.data = pixels.data();
        return png_simple_save(file, &image);
    }
    // An uncompressed TGA is the header plus the pixel bytes, so the size is known beforehand: 64
    // by 64 RGB needs 12288 bytes after the header.
    std::vector<uint8_t> tga(tga_header_size + pixels.size());
    return tga_compress(tga.data(), pixels.data(), recipe.width, recipe.height, type) &&
           file->write(tga.data(), static_cast<uint32_t>(tga.size()));
}

}  // namespace

bool image_file_save(const std::string& path, const image_recipe_t& recipe, const std::vector<uint8_t>& pixels,
                     std::string* error)
{
    // Decided before anything touches the disk, so a refused name leaves no folder behind. The
    // comparison is case sensitive: .PNG is refused.
    const bool is_png = ends_with(path, ".png");
    if (!is_png && !ends_with(path, ".tga")) {
        *error = "'" + path + "': an image file ends with .tga or .png";
        return false;
    }
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    const std::string temporary = path + ".part";
    file_t* file = fs_create(temporary.c_str(), FS_TYPE_NATIVE);
    if (!file) {
        *error = "cannot create '" + temporary + "'";
        return false;
    }
    // The close tells whether the bytes still buffered reached the disk.
    bool written = write_image(file, is_png, recipe, pixels);
    // close() stands on the left so that it also runs after a failed write; the other way round &&
    // would skip it.
    written = file->close() && written;
    delete file;
    if (!written) {
        *error = "cannot write '" + temporary + "'";
    } else {
        std::filesystem::rename(temporary, path, ec);
        if (!ec) return true;
        *error = "cannot rename '" + temporary + "' to '" + path + "': " + ec.message();
    }
    // Reached after a failed write or rename. The message is already built, so reusing ec loses
    // nothing.
    std::filesystem::remove(temporary, ec);
    return false;
}

}  // namespace zelvo
