// libFuzzer target of the archive device.
//
// Each input is written to a native file and mounted as an archive (FS_DEVICE_ZIP) at the
// empty mount point of the tree; the tree's listing is walked from "/" and every file in
// it is opened through the tree and read to its end, in pieces and again after a seek.
// Checked on every input:
//   - the device neither crashes, reads outside what it was given nor leaks (the
//     sanitizers);
//   - every listed name is one path component other than "." and "..";
//   - a listed file either does not open or reads exactly the size its status gives, and
//     a read past its end fails;
//   - after unmounting, the tree serves nothing.
// The archive file lives in a folder of its own under the temporary folder, made at start.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"
#include "zxcore/log/message.h"
#include "zxcore/system/dispatch.h"

namespace zelvo {
namespace {

silent_log_t* silence = nullptr;
std::string* archive_path = nullptr;

// Folders of an archive nest at most as deep as its names are long.
constexpr unsigned MAX_DEPTH = 300;
constexpr uint32_t PIECE = 4096;

void fail(const char* what, const std::string& path)
{
    std::fprintf(stderr, "zip_fuzz: %s: '%s'\n", what, path.c_str());
    std::abort();
}

bool is_component(const char* name)
{
    return *name && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// Reads the open file to its end twice: in pieces from the start, then from its middle.
void read_whole(file_t* file, const std::string& path)
{
    fs_stat_t status;
    if (!file->stat(&status) || status.kind != FS_KIND_FILE) fail("an open file has no file status", path);
    std::vector<char> piece(PIECE);
    uint32_t done = 0;
    while (done < status.size) {
        const uint32_t n = status.size - done < PIECE ? status.size - done : PIECE;
        if (!file->read(piece.data(), n)) fail("a read inside the entry failed", path);
        done += n;
    }
    char byte;
    if (file->read(&byte, 1)) fail("a read past the end succeeded", path);
    const uint32_t middle = status.size / 2;
    if (!file->seek(static_cast<int32_t>(middle), FS_SEEK_SET)) fail("a seek inside the entry failed", path);
    if (status.size > middle && !file->read(piece.data(), status.size - middle < PIECE ? status.size - middle : PIECE))
        fail("a read after a seek failed", path);
}

void walk(const std::string& folder, unsigned depth)
{
    if (depth > MAX_DEPTH) fail("the tree nests deeper than names allow", folder);
    list_t<fs_direntry_t>* listing = fs_read_dir(folder.c_str(), false, FS_TYPE_TREE);
    if (!listing) fail("a listed folder gives no listing", folder);
    std::vector<std::pair<std::string, fs_kind_t>> entries;
    for (fs_direntry_t& entry : *listing) entries.emplace_back(entry.name.c_str(), entry.kind);
    delete listing;
    for (const auto& [name, kind] : entries) {
        const std::string path = (folder == "/" ? "/" : folder + "/") + name;
        if (!is_component(name.c_str())) fail("a listed name is not one path component", path);
        if (kind == FS_KIND_DIRECTORY) {
            walk(path, depth + 1);
            continue;
        }
        file_t* file = fs_open(path.c_str(), FS_TYPE_TREE);
        if (!file) continue;  // a damaged local header is refused at open
        read_whole(file, path);
        delete file;
    }
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace zelvo;
    silence = fuzz_start();
    std::error_code ec;
    std::string folder = (std::filesystem::temp_directory_path(ec) / "zx-zip-fuzz-XXXXXX").string();
    if (ec || !mkdtemp(folder.data())) {
        std::fprintf(stderr, "zip_fuzz: no temporary folder\n");
        std::abort();
    }
    archive_path = new std::string(folder + "/input.qar");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    FILE* out = std::fopen(archive_path->c_str(), "wb");
    if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) {
        std::fprintf(stderr, "zip_fuzz: cannot write '%s'\n", archive_path->c_str());
        std::abort();
    }
    ufs_device_t* device = ufs_mount(FS_DEVICE_ZIP, archive_path->c_str(), "", true, 50);
    if (!device) fail("an archive was not mounted", *archive_path);
    walk("/", 0);
    ufs_unmount(device);
    if (fs_stat("/", nullptr, FS_TYPE_TREE)) fail("the tree serves a path after the unmount", "/");
    return 0;
}
