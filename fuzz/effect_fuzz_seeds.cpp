/*
 * Writes each seed to a numbered file in a fresh temporary folder and appends one -seed_inputs
 * argument listing them, unless the command line already names inputs. Folder and file names stay
 * in file-wide variables so the exit handler can delete the files first, as rmdir takes only an
 * empty folder.
 */
#include "effect_fuzz_seeds.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zelvo {

namespace {

std::string seed_folder;
std::vector<std::string> seed_files;

void remove_seeds()
{
    for (const std::string& file : seed_files) std::remove(file.c_str());
    rmdir(seed_folder.c_str());
}

bool has_inputs(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-' || std::strncmp(argv[i], "-seed_inputs=", 13) == 0) return true;
    }
    return false;
}

}  // namespace

void effect_fuzz_add_seeds(int* argc, char*** argv, const std::vector<std::string>& seeds, const char* prefix)
{
    if (has_inputs(*argc, *argv)) return;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "_XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    seed_folder = pattern;
    // Static, like the argument array below, because the caller's argv points into both after this
    // function returns.
    static std::string flag = "-seed_inputs=";
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string file = seed_folder + "/" + std::to_string(i);
        FILE* out = std::fopen(file.c_str(), "wb");
        // A file that can't be opened is left out of the list, and the remaining seeds still go
        // in.
        if (!out) continue;
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), out);
        std::fclose(out);
        seed_files.push_back(file);
        flag += (seed_files.size() > 1 ? "," : "") + file;
    }
    std::atexit(remove_seeds);
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(flag.data());
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
}

}  // namespace zelvo
