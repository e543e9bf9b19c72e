/*
 * Maps and unmaps private anonymous pages, and reports physical memory and the commit limit in
 * bytes. The status starts cleared, takes what /proc/meminfo gives, then falls back to sysinfo for
 * the physical pair alone. Each pair has its own flag, so one can be valid without the other.
 */
#include "platform/os/os_vmem.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zelvo {

namespace {

// The kB counters of /proc/meminfo that the status needs; 0 for those that are missing.
struct meminfo_t {
    uint64_t total_kb = 0;
    uint64_t available_kb = 0;
    uint64_t commit_limit_kb = 0;
    uint64_t committed_kb = 0;
    // Set only when both commit counters were read, since the available part is their difference.
    bool has_commit = false;
};

bool read_meminfo(meminfo_t* out)
{
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file) return false;
    char line[256];
    bool has_committed = false;
    bool has_limit = false;
    while (std::fgets(line, sizeof line, file)) {
        char key[64];
        unsigned long long value = 0;
        // "MemTotal:  2048 kB" gives the key "MemTotal" and the value 2048; a line without a colon
        // and a number is skipped.
        if (std::sscanf(line, "%63[^:]: %llu", key, &value) != 2) continue;
        if (std::strcmp(key, "MemTotal") == 0)
            out->total_kb = value;
        else if (std::strcmp(key, "MemAvailable") == 0)
            out->available_kb = value;
        else if (std::strcmp(key, "CommitLimit") == 0) {
            out->commit_limit_kb = value;
            has_limit = true;
        } else if (std::strcmp(key, "Committed_AS") == 0) {
            out->committed_kb = value;
            has_committed = true;
        }
    }
    std::fclose(file);
    out->has_commit = has_limit && has_committed;
    return true;
}

}  // namespace

void* os_vmem_commit(size_t size, int* error_code)
{
    if (error_code) *error_code = 0;
    if (size == 0) {
        if (error_code) *error_code = EINVAL;
        return nullptr;
    }
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null, so it is turned into null here.
    if (memory == MAP_FAILED) {
        if (error_code) *error_code = errno;
        return nullptr;
    }
    return memory;
}

bool os_vmem_release(void* memory, size_t size)
{
    if (!memory) return true;
    return munmap(memory, size) == 0;
}

bool os_memory_status(os_memory_status_t* out)
{
    if (!out) return false;
    *out = os_memory_status_t{};
    meminfo_t info;
    if (read_meminfo(&info)) {
        if (info.total_kb) {
            out->has_physical = true;
            out->total_physical = info.total_kb * 1024u;
            out->available_physical = info.available_kb * 1024u;
        }
        if (info.has_commit) {
            out->has_virtual = true;
            out->total_virtual = info.commit_limit_kb * 1024u;
            // Committed memory can exceed the limit. With a limit of 8000 kB and 9000 kB committed
            // the unsigned difference would wrap, so the available part stays 0.
            if (info.commit_limit_kb > info.committed_kb)
                out->available_virtual = (info.commit_limit_kb - info.committed_kb) * 1024u;
        }
    }
    struct sysinfo system_info;
    if (!out->has_physical && sysinfo(&system_info) == 0 && system_info.totalram) {
        out->has_physical = true;
        // sysinfo counts in units of mem_unit bytes, not in kB.
        out->total_physical = uint64_t(system_info.totalram) * system_info.mem_unit;
        out->available_physical = uint64_t(system_info.freeram) * system_info.mem_unit;
    }
    return out->has_physical || out->has_virtual;
}

}  // namespace zelvo
