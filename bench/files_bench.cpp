// Reading game data through the unified tree from an archive, beside the same bytes read
// from plain files with fread: every entry of a 64 MiB archive of 4,000 files, and single
// files of 4 KiB, 64 KiB and 4 MiB opened, read whole and closed one by one. The archive
// (stored entries, as the packer writes them) and the plain files are made once, in a
// temporary folder removed at exit; the system's file cache holds both, so the figures
// compare the two paths through the code, not the disk.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/qar/zip_writer.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"

namespace {

using namespace zelvo;

constexpr unsigned ENTRY_COUNT = 4000;
constexpr uint64_t ARCHIVE_BYTES = uint64_t(64) << 20;
const int64_t SINGLE_SIZES[] = {4 << 10, 64 << 10, 4 << 20};

std::string entry_name(unsigned i)
{
    char name[32];
    std::snprintf(name, sizeof name, "data/%02u/%04u.bin", i % 40, i);
    return name;
}

std::string single_name(int64_t size)
{
    return "single/" + std::to_string(size) + ".bin";
}

// Bytes that differ from entry to entry.
std::string content(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// The plain files and the archive holding the same bytes under the same names.
class bench_data_t {
public:
    bench_data_t()
    {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "zx-files-bench-XXXXXX").string();
        if (ec || !mkdtemp(pattern.data())) {
            std::fprintf(stderr, "files_bench: no temporary folder\n");
            std::exit(1);
        }
        folder = pattern;
        zip_writer_t zip;
        const uint64_t base = ARCHIVE_BYTES / ENTRY_COUNT;
        const uint64_t extra = ARCHIVE_BYTES % ENTRY_COUNT;  // one byte more for the first ones
        for (unsigned i = 0; i < ENTRY_COUNT; ++i) {
            names.push_back(entry_name(i));
            add(zip, names.back(), content(base + (i < extra ? 1 : 0), i));
        }
        for (int64_t size : SINGLE_SIZES) add(zip, single_name(size), content(size_t(size), unsigned(size)));
        const std::string archive = zip.finish();
        archive_path = folder + "/bench.qar";
        std::ofstream(archive_path, std::ios::binary).write(archive.data(), std::streamsize(archive.size()));
    }
    ~bench_data_t()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string native_path(const std::string& name) const { return folder + "/plain/" + name; }

    std::string folder;
    std::string archive_path;
    std::vector<std::string> names;

private:
    void add(zip_writer_t& zip, const std::string& name, const std::string& bytes)
    {
        zip.add(name, bytes);
        const std::filesystem::path path = native_path(name);
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
};

const bench_data_t& data()
{
    static const bench_data_t made;
    return made;
}

// The archive mounted at the empty mount point for one benchmark.
class mounted_archive_t {
public:
    mounted_archive_t() : device_(ufs_mount(FS_DEVICE_ZIP, data().archive_path.c_str(), "", true, 50)) {}
    ~mounted_archive_t() { ufs_unmount(device_); }
    bool is_mounted() const { return device_ != nullptr; }

private:
    ufs_device_t* device_;
};

// Opens the tree path, reads it whole into buffer and closes it; the bytes read.
size_t read_through_tree(const std::string& path, std::vector<char>& buffer)
{
    file_t* file = fs_open(path.c_str(), FS_TYPE_TREE);
    if (!file) return 0;
    const uint32_t size = file->size();
    if (buffer.size() < size) buffer.resize(size);
    const size_t read = file->read(buffer.data(), size) ? size : 0;
    delete file;
    return read;
}

size_t read_plain(const std::string& path, std::vector<char>& buffer)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    size_t read = 0;
    for (;;) {
        if (read == buffer.size()) buffer.resize(buffer.size() * 2 + 4096);
        const size_t n = std::fread(buffer.data() + read, 1, buffer.size() - read, file);
        if (n == 0) break;
        read += n;
    }
    std::fclose(file);
    return read;
}

void files_archive_every_entry(benchmark::State& state)
{
    const bench_data_t& d = data();
    mounted_archive_t archive;
    std::vector<std::string> paths;
    for (const std::string& name : d.names) paths.push_back("/" + name);
    std::vector<char> buffer(64 << 10);
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& path : paths) bytes += read_through_tree(path, buffer);
    }
    if (!archive.is_mounted() || bytes != ARCHIVE_BYTES * state.iterations()) state.SkipWithError("short read");
    state.SetBytesProcessed(int64_t(bytes));
    state.SetItemsProcessed(int64_t(state.iterations()) * ENTRY_COUNT);
}

void files_plain_every_file(benchmark::State& state)
{
    const bench_data_t& d = data();
    std::vector<std::string> paths;
    for (const std::string& name : d.names) paths.push_back(d.native_path(name));
    std::vector<char> buffer(64 << 10);
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& path : paths) bytes += read_plain(path, buffer);
    }
    if (bytes != ARCHIVE_BYTES * state.iterations()) state.SkipWithError("short read");
    state.SetBytesProcessed(int64_t(bytes));
    state.SetItemsProcessed(int64_t(state.iterations()) * ENTRY_COUNT);
}

void files_archive_one_file(benchmark::State& state)
{
    mounted_archive_t archive;
    const std::string path = "/" + single_name(state.range(0));
    std::vector<char> buffer(size_t(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) bytes += read_through_tree(path, buffer);
    if (!archive.is_mounted() || bytes != size_t(state.range(0)) * state.iterations())
        state.SkipWithError("short read");
    state.SetBytesProcessed(int64_t(bytes));
}

void files_plain_one_file(benchmark::State& state)
{
    const std::string path = data().native_path(single_name(state.range(0)));
    std::vector<char> buffer(size_t(state.range(0)) + 1);
    size_t bytes = 0;
    for (auto _ : state) bytes += read_plain(path, buffer);
    if (bytes != size_t(state.range(0)) * state.iterations()) state.SkipWithError("short read");
    state.SetBytesProcessed(int64_t(bytes));
}

BENCHMARK(files_archive_every_entry)->Unit(benchmark::kMillisecond);
BENCHMARK(files_plain_every_file)->Unit(benchmark::kMillisecond);
BENCHMARK(files_archive_one_file)
    ->Arg(SINGLE_SIZES[0])
    ->Arg(SINGLE_SIZES[1])
    ->Arg(SINGLE_SIZES[2])
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(files_plain_one_file)
    ->Arg(SINGLE_SIZES[0])
    ->Arg(SINGLE_SIZES[1])
    ->Arg(SINGLE_SIZES[2])
    ->Unit(benchmark::kMicrosecond);

}  // namespace
