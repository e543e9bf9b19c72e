// libFuzzer target of the definition reader.
//
// Each input is read as ".def" text whose relative includes resolve in a small fixed
// tree mounted at "/fz" (plain files, one including another, a file including itself,
// one ending inside a string). Run without inputs of its own (no corpus folder, no
// -seed_inputs), the target seeds itself with its kept corpus, fuzz/corpus/def (the texts
// of the reader's tests: every construct, the messages and the edge cases).
// Checked on every input:
//   - the scanner and reader neither crash nor leak (the sanitizers);
//   - one read creates no more than its bound of objects and values, and takes no longer
//     than READ_SECONDS_MAX, so that no text can stall or exhaust the game;
//   - a pool that was read and is written without complaint reads back from its text to
//     the same objects, values, base names and external definitions.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_host_memory.h"
#include "zxcore/files/ufs.h"
#include "zxcore/log/message.h"
#include "zxcore/system/dispatch.h"
#include "zxcore/testing/memory_file.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/def/def_reader.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {
namespace {

const struct {
    const char* name;
    const char* text;
} TREE[] = {
    {"a.def", "def inc_a { x: 1 def kid { y: \"2\" } }\n"},
    {"b.def", "@include \"a.def\"\ndef inc_b : inc_a { z: 3 }\n"},
    {"self.def", "def s { }\n@include \"self.def\"\n"},
    {"broken.def", "def broken { s: \"open"},
    {"sub/c.def", "@include \"/fz/a.def\"\n"},
};

std::string g_root;
ufs_device_t* g_device = nullptr;

// Far above what the bounded read takes in a sanitizer build, far below a stall.
constexpr double READ_SECONDS_MAX = 20.0;

// The objects and values of the pool, its own and those of every object inside.
size_t item_count(const def_pool_t& pool)
{
    size_t count = 0;
    def_pool_t::iterator_t it;
    for (const def_obj_t* object = pool.get_object_first(&it); object; object = pool.get_object_next(&it)) {
        count += 1 + object->get_entry_count();
        if (object->get_children()) count += item_count(*object->get_children());
    }
    return count;
}

// The pool as text that two equal pools share: its external definitions, then each
// object by name with its base names, its entries sorted by key and its children.
std::string describe(const def_pool_t& pool);

std::string describe(const def_obj_t& object)
{
    std::string text = std::string(object.get_name()) + "(";
    for (unsigned i = 0; i < object.get_base_count(); ++i) text += std::string(object.get_base(i)) + ",";
    text += "){";
    std::vector<std::pair<std::string, std::string>> entries;
    def_obj_t::iterator_t it;
    for (const char* key = object.get_entry_first(&it); key; key = object.get_entry_next(&it)) entries.emplace_back(key, "");
    for (auto& entry : entries) entry.second = object.get_value(entry.first.c_str());
    std::sort(entries.begin(), entries.end());
    for (const auto& [key, value] : entries) text += key + "=" + std::to_string(value.size()) + ":" + value + ";";
    if (object.get_children()) text += describe(*object.get_children());
    return text + "}";
}

std::string describe(const def_pool_t& pool)
{
    std::string text = "[";
    for (unsigned i = 0; i < pool.get_extdefs_count(); ++i) text += std::string(pool.get_extdefs_path(i)) + ";";
    std::vector<std::string> objects;
    def_pool_t::iterator_t it;
    for (const def_obj_t* object = pool.get_object_first(&it); object; object = pool.get_object_next(&it))
        objects.push_back(describe(*object));
    std::sort(objects.begin(), objects.end());
    for (const std::string& object : objects) text += object;
    return text + "]";
}

void remove_tree()
{
    ufs_unmount(g_device);
    for (const auto& file : TREE) std::remove((g_root + "/" + file.name).c_str());
    rmdir((g_root + "/sub").c_str());
    rmdir(g_root.c_str());
}

// Adds "-seed_inputs=" with the files of the kept corpus to the command line when it names
// no inputs.
void seed_command_line(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        const char* argument = (*argv)[i];
        if (argument[0] != '-' || std::strncmp(argument, "-seed_inputs=", 13) == 0) return;
    }
    static std::string seeds = "-seed_inputs=";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(ZX_DEF_FUZZ_SEEDS, ignored)) {
        if (seeds.back() != '=') seeds += ",";
        seeds += entry.path().string();
    }
    if (seeds.back() == '=') return;
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(seeds.data());
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
}

bool make_tree()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zx_def_fuzz_XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    g_root = pattern;
    mkdir((g_root + "/sub").c_str(), 0700);
    for (const auto& file : TREE) {
        FILE* out = std::fopen((g_root + "/" + file.name).c_str(), "wb");
        if (!out) return false;
        std::fputs(file.text, out);
        std::fclose(out);
    }
    std::atexit(remove_tree);
    g_device = ufs_mount(FS_DEVICE_DIRECTORY, g_root.c_str(), "/fz", true, 100);
    return g_device != nullptr;
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    using namespace zelvo;
    fuzz_start();
    fuzz_bind_host_memory();
    if (!make_tree()) std::abort();
    seed_command_line(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    def_pool_t pool;
    const auto start = std::chrono::steady_clock::now();
    const bool is_read = pool.read_from(reinterpret_cast<const char*>(data), size, "/fz");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() > READ_SECONDS_MAX) {
        std::fprintf(stderr, "def_fuzz: one read took %.1f s\n", took.count());
        std::abort();
    }
    // The pool's own count; external definitions and includes are the small fixed tree.
    if (item_count(pool) > DEF_READ_BASE_ITEMS + size / 2 + 64) {
        std::fprintf(stderr, "def_fuzz: one read made %zu objects and values\n", item_count(pool));
        std::abort();
    }
    if (!is_read) return 0;
    memory_file_t written;
    if (!pool.write_to(written, nullptr, -1)) return 0;
    def_pool_t back;
    if (!back.read_from(reinterpret_cast<const char*>(written.bytes.data()), written.bytes.size(), "")) std::abort();
    if (describe(back) != describe(pool)) {
        std::fprintf(stderr, "def_fuzz: read back differs\n%s\n%s\n", describe(pool).c_str(), describe(back).c_str());
        std::abort();
    }
    return 0;
}
