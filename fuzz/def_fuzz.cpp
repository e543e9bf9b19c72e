// libFuzzer target of the definition reader.
//
// Each input is read as ".def" text whose relative includes resolve in a small fixed
// tree mounted at "/fz" (plain files, one including another, a file including itself,
// one ending inside a string). Run without inputs of its own (no corpus folder, no
// -seed_inputs), the target seeds itself with the texts of the reader's test tables.
// Checked on every input:
//   - the scanner and reader neither crash nor leak (the sanitizers);
//   - a pool that was read and is written without complaint reads back from its text.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zxcore/files/ufs.h"
#include "zxcore/init/zxcore_init.h"
#include "zxcore/log/message.h"
#include "zxcore/system/dispatch.h"
#include "zxcore/testing/memory_file.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {
namespace {

void* fuzz_new(size_t size)
{
    return std::malloc(size ? size : 1);
}
void fuzz_delete(void* block)
{
    std::free(block);
}

// Keeps the log quiet: the reader reports every refusal.
class silent_log_t : public message_handler_t {
public:
    void process_message(const string&, message_t::type_t) override {}
};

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

// Texts of the reader's tests: every construct, the messages and the edge cases.
const char* const SEEDS[] = {
    "",
    "  # one\n// two\n\t\r\n#",
    "def a { x: 12 y: \"two words\" }",
    "def a { x: two words }",
    "def a { x: 12 y: 1 } def b : a { y: \"3\" }",
    "def a { } def b : a { } def c : b { }",
    "def c { x: 1 } def c : zz { }",
    "def b { v: top } def a { def b { v: inner } def n : /b { } def m : b { } }",
    "def a { def b { v: 1 } } def c : a.b { }",
    "def a { x: 1 def n : /a { } }",
    "def a { def n { } def n : /a { } }",
    "def a { def n { } x: \"1\" }",
    "def a { x: 1 ; } @ ! \\",
    "def DEF { def2: Def define: extdefs2 } def a { k(1)-x: a.b_c k: a..b }",
    "def a { } def x : /a/b { }",
    "def a.b { x: 1 } def a { def b { y: 2 } } def c.d { }",
    "def a {\n x: 1\n y\n}",
    "def a { s: \"x\ny\" # c\n z }",
    "def a { p: \"C:\\dir\\\" }",
    "def a { s: \"abc",
    "extdefs \"x.def\" def a { }",
    ("def self { v: 1 } def self : self { } def a { def x { } } def b { def k { kv: 1 } def m : /a.x { } } "
     "def a { def n : /b.k { } }"),
    "@include \"b.def\"\ndef a { @include \"/fz/a.def\" }",
    "@include \t\r\n x \"sub/c.def\"\n;",
    "@include \"none.def\" @include \"../a.def\" @include \"self.def\"",
    "def a { @include \"broken.def\" }",
    "def o1 { def o2 { def o3 { def o4 { def o5 { def o6 { def o7 { def o8 { } } } } } } } }",
};

std::string g_root;
ufs_device_t* g_device = nullptr;

std::string seed_path(size_t i)
{
    return g_root + "/seeds/" + std::to_string(i) + ".def";
}

void remove_tree()
{
    ufs_unmount(g_device);
    for (const auto& file : TREE) std::remove((g_root + "/" + file.name).c_str());
    for (size_t i = 0; i < sizeof SEEDS / sizeof SEEDS[0]; ++i) std::remove(seed_path(i).c_str());
    rmdir((g_root + "/seeds").c_str());
    rmdir((g_root + "/sub").c_str());
    rmdir(g_root.c_str());
}

// Adds "-seed_inputs=" with the seed files to the command line when it names no inputs.
void seed_command_line(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        const char* argument = (*argv)[i];
        if (argument[0] != '-' || std::strncmp(argument, "-seed_inputs=", 13) == 0) return;
    }
    static std::string seeds = "-seed_inputs=";
    for (size_t i = 0; i < sizeof SEEDS / sizeof SEEDS[0]; ++i) seeds += (i ? "," : "") + seed_path(i);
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
    mkdir((g_root + "/seeds").c_str(), 0700);
    for (size_t i = 0; i < sizeof SEEDS / sizeof SEEDS[0]; ++i) {
        FILE* out = std::fopen(seed_path(i).c_str(), "wb");
        if (!out) return false;
        std::fputs(SEEDS[i], out);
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
    zxcore_init(fuzz_new, fuzz_new, fuzz_delete, fuzz_delete, CPU_MODE_DETECT);
    host_api::mem_sys_alloc = &fuzz_new;
    host_api::mem_sys_realloc = [](void* block, size_t size) { return std::realloc(block, size ? size : 1); };
    host_api::mem_sys_free = &fuzz_delete;
    new silent_log_t;
    if (!make_tree()) std::abort();
    seed_command_line(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    def_pool_t pool;
    if (!pool.read_from(reinterpret_cast<const char*>(data), size, "/fz")) return 0;
    memory_file_t written;
    if (!pool.write_to(written, nullptr, -1)) return 0;
    def_pool_t back;
    if (!back.read_from(reinterpret_cast<const char*>(written.bytes.data()), written.bytes.size(), "")) std::abort();
    return 0;
}
