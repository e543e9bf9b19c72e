/*
 * Keeps a snapshot of the loaded ELF modules and finds in it the module, segment and symbol for an
 * address without asking the loader. A refresh has the loader call add_module for each object,
 * which records its segments and, through read_dynamic_symbols, where its symbols lie; the
 * finished table's index is then stored atomically. Each lookup loads that index once and stays
 * with that table. Symbols and names are not copied: the entries point into the modules' own
 * memory.
 */
#include "platform/os/os_modules.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace zelvo {

namespace {

// Modules past this number are left out of the table, so addresses in them are not found.
constexpr unsigned MAX_MODULES = 128;
constexpr unsigned MAX_SEGMENTS = 8;

struct segment_t {
    uintptr_t start;
    uintptr_t size;
};

struct module_entry_t {
    const char* path;  // the loader's own text (valid while the module is loaded) or program_path
    uintptr_t base;
    unsigned segment_count;
    segment_t segments[MAX_SEGMENTS];
    const ElfW(Sym) * symbols;  // null when the module's dynamic symbols cannot be had
    unsigned symbol_count;
    const char* strings;
    uintptr_t string_size;
};

struct module_table_t {
    unsigned count;
    module_entry_t modules[MAX_MODULES];
};

// Two tables: a refresh fills the one that is not published and then publishes it.
module_table_t tables[2];
// The index into tables that lookups use; -1 until the first refresh has finished.
std::atomic<int> published_table{-1};
char program_path[PATH_MAX];
bool is_tracking = false;

const module_table_t* current_table()
{
    // Acquire pairs with the release store in os_modules_refresh: whoever sees the index also sees
    // the filled table.
    const int index = published_table.load(std::memory_order_acquire);
    return index < 0 ? nullptr : &tables[index];
}

// Whether [address, address + size) lies inside one loadable segment of the module.
bool holds_range(const module_entry_t& module, uintptr_t address, uintptr_t size)
{
    for (unsigned i = 0; i < module.segment_count; ++i) {
        const segment_t& s = module.segments[i];
        // Compares by subtraction because address + size could wrap around. In a segment of 0x1000
        // bytes, 8 bytes at offset 0xff8 fit (0xff8 <= 0xff8), but 9 do not (0xff8 > 0xff7).
        if (address >= s.start && size <= s.size && address - s.start <= s.size - size) return true;
    }
    return false;
}

int segment_of(const module_entry_t& module, uintptr_t address)
{
    for (unsigned i = 0; i < module.segment_count; ++i) {
        const segment_t& s = module.segments[i];
        if (address >= s.start && address - s.start < s.size) return static_cast<int>(i);
    }
    return -1;
}

const module_entry_t* module_of(const module_table_t* table, uintptr_t address, int* segment)
{
    if (!table) return nullptr;
    for (unsigned i = 0; i < table->count; ++i) {
        const int found = segment_of(table->modules[i], address);
        if (found < 0) continue;
        *segment = found;
        return &table->modules[i];
    }
    return nullptr;
}

// The loader relocates the dynamic entries of most modules in place; those it cannot
// write (the kernel's virtual library) keep their link-time values.
uintptr_t dynamic_address(uintptr_t value, uintptr_t base)
{
    // With base 0x7f0000000000, the link-time value 0x3a0 lies below the base and becomes
    // 0x7f00000003a0, while a relocated value lies above it and stays. With base 0 nothing
    // changes.
    return value < base ? value + base : value;
}

// The number of symbols of a GNU hash table: one past the highest index its chains reach.
unsigned gnu_hash_symbol_count(const module_entry_t& module, const uint32_t* table)
{
    if (!holds_range(module, reinterpret_cast<uintptr_t>(table), 4 * sizeof(uint32_t))) return 0;
    const uint32_t bucket_count = table[0];
    const uint32_t first_symbol = table[1];
    const uint32_t bloom_words = table[2];
    // The four header words are followed by the bloom filter, whose words are address-sized, then
    // the 32-bit buckets and the chains.
    const uint32_t* buckets =
        reinterpret_cast<const uint32_t*>(reinterpret_cast<const ElfW(Addr)*>(table + 4) + bloom_words);
    if (!holds_range(module, reinterpret_cast<uintptr_t>(buckets), uintptr_t(bucket_count) * sizeof(uint32_t)))
        return 0;
    uint32_t last = 0;
    for (uint32_t i = 0; i < bucket_count; ++i)
        if (buckets[i] > last) last = buckets[i];
    // A bucket holds the first symbol index of its chain, or 0 when empty. If none reaches
    // first_symbol, only the unhashed symbols below it count.
    if (last < first_symbol) return first_symbol;
    const uint32_t* chains = buckets + bucket_count;
    // Follows the chain that starts highest until an entry with its low bit set, which marks a
    // chain's end. With first_symbol 5 and last 12 it starts at chains[7]; if chains[8] is the
    // first with the bit, index is 13 and the count 14. Leaving the segment gives 0, and the
    // module is then kept without symbols.
    for (uint32_t index = last;; ++index) {
        const uint32_t* link = chains + (index - first_symbol);
        if (!holds_range(module, reinterpret_cast<uintptr_t>(link), sizeof(uint32_t))) return 0;
        if (*link & 1u) return index + 1;
    }
}

void read_dynamic_symbols(const dl_phdr_info* info, module_entry_t* module)
{
    const ElfW(Dyn)* dynamic = nullptr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    if (!dynamic || !holds_range(*module, reinterpret_cast<uintptr_t>(dynamic), sizeof(ElfW(Dyn)))) return;

    uintptr_t symbols = 0, strings = 0, string_size = 0, hash = 0, gnu_hash = 0;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        // Checks the next entry before the loop steps to it; the first one was checked above.
        if (!holds_range(*module, reinterpret_cast<uintptr_t>(d + 1), sizeof(ElfW(Dyn)))) return;
        switch (d->d_tag) {
        case DT_SYMTAB:
            symbols = dynamic_address(d->d_un.d_ptr, module->base);
            break;
        case DT_STRTAB:
            strings = dynamic_address(d->d_un.d_ptr, module->base);
            break;
        case DT_STRSZ:
            string_size = d->d_un.d_val;
            break;
        case DT_HASH:
            hash = dynamic_address(d->d_un.d_ptr, module->base);
            break;
        case DT_GNU_HASH:
            gnu_hash = dynamic_address(d->d_un.d_ptr, module->base);
            break;
        default:
            break;
        }
    }
    unsigned count = 0;
    // The second word of a DT_HASH table is its chain count, which equals the number of symbols.
    // The GNU table stores no such number, so it has to be walked.
    if (hash && holds_range(*module, hash, 2 * sizeof(uint32_t)))
        count = reinterpret_cast<const uint32_t*>(hash)[1];
    else if (gnu_hash)
        count = gnu_hash_symbol_count(*module, reinterpret_cast<const uint32_t*>(gnu_hash));
    // Both tables are checked whole here, so os_modules_symbol can index the symbols without
    // checking each one. Until this passes, symbols stays null.
    if (!symbols || !strings || !count || !holds_range(*module, strings, string_size) ||
        !holds_range(*module, symbols, uintptr_t(count) * sizeof(ElfW(Sym))))
        return;
    module->symbols = reinterpret_cast<const ElfW(Sym)*>(symbols);
    module->symbol_count = count;
    module->strings = reinterpret_cast<const char*>(strings);
    module->string_size = string_size;
}

int add_module(dl_phdr_info* info, size_t, void* data)
{
    module_table_t* table = static_cast<module_table_t*>(data);
    // A nonzero result ends the loader's walk.
    if (table->count >= MAX_MODULES) return 1;
    module_entry_t* module = &table->modules[table->count];
    *module = module_entry_t{};
    // The loader lists the main program with an empty name.
    module->path = info->dlpi_name && info->dlpi_name[0] ? info->dlpi_name : program_path;
    module->base = info->dlpi_addr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && module->segment_count < MAX_SEGMENTS; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || header.p_memsz == 0) continue;
        // Uses the size in memory, not in the file, so zero-initialised data belongs to the
        // segment too.
        module->segments[module->segment_count++] = {info->dlpi_addr + header.p_vaddr, header.p_memsz};
    }
    // The count has not grown yet, so the next module reuses this slot.
    if (module->segment_count == 0) return 0;
    read_dynamic_symbols(info, module);
    ++table->count;
    return 0;
}

// The symbol's name when its text lies inside the module's string table.
const char* symbol_name(const module_entry_t& module, const ElfW(Sym) & symbol)
{
    if (symbol.st_name >= module.string_size) return nullptr;
    const char* name = module.strings + symbol.st_name;
    // The name must also end inside the table, or reading it as a string could run past it.
    return std::memchr(name, '\0', module.string_size - symbol.st_name) ? name : nullptr;
}

bool is_code_or_data(const ElfW(Sym) & symbol)
{
    const unsigned type = ELF64_ST_TYPE(symbol.st_info);
    // An undefined symbol is an import, so its value places nothing in this module.
    return symbol.st_shndx != SHN_UNDEF && (type == STT_FUNC || type == STT_OBJECT);
}

}  // namespace

void os_modules_refresh()
{
    if (!program_path[0]) {
        const ssize_t length = readlink("/proc/self/exe", program_path, sizeof program_path - 1);
        // readlink adds no terminator. A failed read leaves the path empty, and the next refresh
        // tries again.
        program_path[length > 0 ? length : 0] = '\0';
    }
    // Picks the table that lookups are not being sent to: the first refresh sees -1 and fills 0,
    // the next fills 1, then 0 again.
    const int target = published_table.load(std::memory_order_relaxed) == 0 ? 1 : 0;
    tables[target].count = 0;
    dl_iterate_phdr(add_module, &tables[target]);
    // Must come after the walk, since from here on lookups use the new table.
    published_table.store(target, std::memory_order_release);
    is_tracking = true;
}

void os_modules_changed()
{
    if (is_tracking) os_modules_refresh();
}

bool os_modules_place(uintptr_t address, os_module_place_t* out)
{
    *out = os_module_place_t{"", 0, 0, 0};
    int segment = -1;
    const module_entry_t* module = module_of(current_table(), address, &segment);
    if (!module) return false;
    *out = {module->path, module->base, static_cast<unsigned>(segment + 1), address - module->segments[segment].start};
    return true;
}

bool os_modules_symbol(uintptr_t address, const char** name, uintptr_t* displacement)
{
    *name = "";
    *displacement = 0;
    int segment = -1;
    const module_entry_t* module = module_of(current_table(), address, &segment);
    if (!module || !module->symbols) return false;
    const ElfW(Sym)* best = nullptr;
    uintptr_t best_start = 0;
    for (unsigned i = 0; i < module->symbol_count; ++i) {
        const ElfW(Sym)& symbol = module->symbols[i];
        if (!is_code_or_data(symbol)) continue;
        const uintptr_t start = module->base + symbol.st_value;
        // Keeps the highest start that is not above the address; the symbols are in no address
        // order, so all are looked at.
        if (start > address || (best && start < best_start)) continue;
        // Among symbols at one address a sized one wins over a mere label.
        if (best && start == best_start && best->st_size && !symbol.st_size) continue;
        best = &symbol;
        best_start = start;
    }
    if (!best) return false;
    // A sized symbol must cover the address: one at 0x1000 with size 0x20 holds 0x101f but not
    // 0x1020. One without size only has to start in the same segment.
    const bool holds =
        best->st_size ? address - best_start < best->st_size : segment_of(*module, best_start) == segment;
    const char* text = holds ? symbol_name(*module, *best) : nullptr;
    if (!text) return false;
    *name = text;
    *displacement = address - best_start;
    return true;
}

}  // namespace zelvo
