/*
 * Builds the feature word of the processor from CPUID, finds a name for it and times its
 * time-stamp counter. MMX, SSE and SSE2 are reported only after a probe instruction has run
 * without an illegal-instruction signal. Identification fills the vendor and name buffers that the
 * detecting getters return, so it has to run before them. Each speed service measures, stores the
 * result in a variable of its own and then points the get_cpu_speed slot at a getter, so later
 * calls through the slot cost no new measurement.
 */
#include "zxcore/cpu/cpu_ident.h"

#include <cpuid.h>
#include <setjmp.h>
#include <signal.h>
#include <x86intrin.h>

#include <cstring>

#include "platform/os/os_time.h"
#include "zxcore/log/message.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/system/dispatch.h"

namespace zelvo {

namespace {

constexpr unsigned long long EFLAGS_ID = 0x200000;
// Bit 15 of MXCSR: SSE results too small for a normal number become zero instead of denormals,
// which are slow to compute with.
constexpr uint32_t MXCSR_FLUSH_TO_ZERO = 0x8000;
// Three CPUID leaves of four 4-byte registers each: 3 * 4 * 4 = 48.
constexpr size_t NAME_LENGTH = 48;
constexpr uint64_t DETECT_INTERVAL_US = 100000;
constexpr uint64_t DEFAULT_INTERVAL_US = 1000000;

// CPUID 1, EDX.
constexpr unsigned EDX_FPU = 1u << 0;
constexpr unsigned EDX_TSC = 1u << 4;
constexpr unsigned EDX_CMOV = 1u << 15;
constexpr unsigned EDX_MMX = 1u << 23;
constexpr unsigned EDX_SSE = 1u << 25;
constexpr unsigned EDX_SSE2 = 1u << 26;
// CPUID 0x80000001, EDX.
constexpr unsigned EXT_EDX_MMXEXT = 1u << 22;
constexpr unsigned EXT_EDX_3DNOWEXT = 1u << 30;
constexpr unsigned EXT_EDX_3DNOW = 1u << 31;

// Twelve characters and the terminator. Static storage starts as zeros, so the text is empty until
// identification fills it.
char vendor_text[13];
char name_text[NAME_LENGTH + 1] = "unknown";
// All bits set means not measured yet. The getter is installed only after a measurement has
// replaced this value.
unsigned detected_speed_mhz = ~0u;
unsigned default_speed_mhz = ~0u;

// Whether the ID flag of EFLAGS can be toggled, which tells that CPUID exists.
bool cpuid_present()
{
    const unsigned long long original = __readeflags();
    __writeeflags(original ^ EFLAGS_ID);
    const unsigned long long toggled = __readeflags();
    // Puts the flags back as they were before the result is worked out from the two saved copies.
    __writeeflags(original);
    return ((original ^ toggled) & EFLAGS_ID) != 0;
}

// --- guarded instruction probes ------------------------------------------------------

sigjmp_buf probe_escape;

void probe_fault(int)
{
    // Returning normally would resume at the same illegal instruction and fault again, so the
    // handler jumps back to the sigsetjmp in runs_without_fault.
    siglongjmp(probe_escape, 1);
}

// MMX registers share their storage with the x87 floating-point registers. The emms frees them,
// without which later x87 code would find its register stack full.
void probe_mmx() { asm volatile("pxor %%mm0, %%mm0\n\temms" ::: "mm0"); }
void probe_sse() { asm volatile("xorps %%xmm0, %%xmm0" ::: "xmm0"); }
void probe_sse2() { asm volatile("xorpd %%xmm0, %%xmm0" ::: "xmm0"); }

// Runs the probe with an illegal-instruction handler in place; false when it faulted.
bool runs_without_fault(void (*probe)())
{
    struct sigaction guard {};
    struct sigaction previous {};
    guard.sa_handler = probe_fault;
    sigemptyset(&guard.sa_mask);
    // Without the handler an illegal instruction would end the process, so the probe isn't run and
    // the instruction set counts as unusable.
    if (sigaction(SIGILL, &guard, &previous) != 0) return false;
    // Volatile, so that the value is read from memory after the jump back and not from a register
    // whose content the jump may have lost.
    volatile bool ran = false;
    // The 1 saves the signal mask. SIGILL is blocked while its handler runs, and the jump has to
    // unblock it again, or the next faulting probe would end the process.
    if (sigsetjmp(probe_escape, 1) == 0) {
        probe();
        ran = true;
    }
    sigaction(SIGILL, &previous, nullptr);
    return ran;
}

// Whether the operating system lets the instruction set of the feature bit run; false
// for every bit without a probe.
bool instruction_set_runs(uint32_t feature)
{
    switch (feature) {
    case CPU_MMX: return runs_without_fault(probe_mmx);
    case CPU_SSE: return runs_without_fault(probe_sse);
    case CPU_SSE2: return runs_without_fault(probe_sse2);
    default: return false;
    }
}

// --- names ---------------------------------------------------------------------------

struct cpu_model_name_t {
    char vendor[13];
    unsigned family;
    int model;  // -1: any model
    const char* name;
};

// Searched from the top, and the first match wins. A row with model -1 must therefore come after
// any rows for single models of the same vendor and family, or it would hide them.
const cpu_model_name_t model_names[] = {
    {"GenuineIntel", 3, -1, "386"},
    {"GenuineIntel", 4, -1, "486"},
    {"GenuineIntel", 5, -1, "Pentium"},
    {"GenuineIntel", 6, 1, "Pentium Pro"},
    {"GenuineIntel", 6, 3, "Pentium II (Klamath)"},
    {"GenuineIntel", 6, 5, "Pentium II (Deschutes)"},
    {"GenuineIntel", 6, 6, "Celeron A (Mendocino)"},
    {"GenuineIntel", 6, 7, "Pentium III (Katmai)"},
    {"GenuineIntel", 6, 8, "Pentium III (Coppermine)"},
    {"GenuineIntel", 6, 10, "Pentium III Xeon (Cascades)"},
    {"GenuineIntel", 15, -1, "Pentium IV (Willamette)"},
    {"AuthenticAMD", 3, -1, "386"},
    {"AuthenticAMD", 4, -1, "486"},
    {"AuthenticAMD", 5, 6, "K6"},
    {"AuthenticAMD", 5, 7, "K6"},
    {"AuthenticAMD", 5, 8, "K6-2"},
    {"AuthenticAMD", 5, 9, "K6-3"},
    {"AuthenticAMD", 5, 13, "K6-2+/K6-3+"},
    {"AuthenticAMD", 6, -1, "Athlon/Duron"},
    {"CyrixInstead", 5, 2, "Cx6x86"},
    {"CyrixInstead", 5, 4, "CxGXm"},
    {"CyrixInstead", 6, 0, "Cx6x86MX, MII"},
    {"CyrixInstead", 6, 5, "VIA Cyrix III (Joshua)"},
    {"CentaurHauls", 5, 4, "IDT C6 (WinChip)"},
    {"CentaurHauls", 5, 8, "IDT C6-2 (WinChip2)"},
    {"CentaurHauls", 5, 9, "IDT C6-3 (WinChip3)"},
    {"CentaurHauls", 6, 6, "VIA Cyrix III (Samuel)"},
    {"GenuineTMx86", 5, -1, "Transmeta Crusoe x86"},
};

void set_name(const char* name)
{
    // strncpy adds no terminator when the name fills all 48 characters, hence the explicit one
    // below.
    std::strncpy(name_text, name, NAME_LENGTH);
    name_text[NAME_LENGTH] = '\0';
}

// The 48-byte brand string of leaves 0x80000002 to 0x80000004 becomes the name.
void read_brand_name()
{
    // Each leaf fills four words in the order EAX, EBX, ECX, EDX, so the second leaf goes to
    // words[4] to words[7]. The caller must first check that leaf 0x80000004 exists.
    unsigned words[12];
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        unsigned* w = words + leaf * 4;
        __cpuid(0x80000002u + leaf, w[0], w[1], w[2], w[3]);
    }
    std::memcpy(name_text, words, NAME_LENGTH);
    name_text[NAME_LENGTH] = '\0';
}

// --- speed ---------------------------------------------------------------------------

// Asked of the processor directly, so that a speed service also works when no
// identification has run (a mode that names its features, the default services).
bool has_time_stamp_counter()
{
    if (!cpuid_present()) return false;
    unsigned max_leaf, ebx, ecx, edx;
    __cpuid(0, max_leaf, ebx, ecx, edx);
    // Leaf 1, which holds the counter bit, may only be asked for when the highest basic leaf is at
    // least 1.
    if (max_leaf == 0) return false;
    unsigned eax;
    __cpuid(1, eax, ebx, ecx, edx);
    return (edx & EDX_TSC) != 0;
}

// Cycles of the time-stamp counter per microsecond over the interval, which starts at a
// change of the clock; 1 without a counter.
unsigned measure_speed(uint64_t interval_us)
{
    if (!has_time_stamp_counter()) {
        error("no RDTSC support");
        return 1;
    }
    const uint64_t start_us = os_time_us();
    // Spins until the clock shows a new value, so the cycle count starts at a step of the clock
    // and not somewhere within one.
    while (os_time_us() == start_us) {
    }
    const uint64_t start_cycles = __rdtsc();
    // A busy wait that holds the calling thread for the whole interval, 0.1 s or 1 s depending on
    // the service.
    while (os_time_us() < start_us + interval_us) {
    }
    // Cycles per microsecond equal MHz: 300,000,000 cycles over 100,000 us give 3000. The division
    // drops the fraction.
    return static_cast<unsigned>((__rdtsc() - start_cycles) / interval_us);
}

unsigned stored_detected_speed() { return detected_speed_mhz; }
unsigned stored_default_speed() { return default_speed_mhz; }

}  // namespace

const char* cpu_model_name(const char* vendor, uint32_t signature)
{
    if (!vendor) return "unknown";
    // A signature of 0x683 gives family 6 and model 8, "Pentium III (Coppermine)" for
    // GenuineIntel. The extended bits are ignored: 0x906EA gives family 6 and model 14, which has
    // no row and ends as "unknown".
    const unsigned family = (signature >> 8) & 0xF;
    const int model = static_cast<int>((signature >> 4) & 0xF);
    for (const cpu_model_name_t& entry : model_names) {
        // The 12 characters and the terminator: a longer vendor text matches nothing.
        if (std::strncmp(entry.vendor, vendor, sizeof entry.vendor) != 0) continue;
        if (entry.family != family) continue;
        if (entry.model == -1 || entry.model == model) return entry.name;
    }
    return "unknown";
}

uint32_t cpu_detect_identify()
{
    // Leaves the vendor and name buffers as they were, so their getters still return the earlier
    // texts.
    if (!cpuid_present()) {
        warning("unable to identify cpu");
        return 0;
    }
    uint32_t features = CPU_CPUID;

    unsigned max_leaf, eax, ebx, ecx, edx;
    __cpuid(0, max_leaf, ebx, ecx, edx);
    // CPUID 0 spreads the vendor text over EBX, EDX and ECX in that order, not in the order of the
    // register names.
    std::memcpy(vendor_text, &ebx, 4);
    std::memcpy(vendor_text + 4, &edx, 4);
    std::memcpy(vendor_text + 8, &ecx, 4);
    vendor_text[12] = '\0';
    if (max_leaf == 0) {
        warning("cpu features not detected");
        return features;
    }

    __cpuid(1, eax, ebx, ecx, edx);
    const unsigned signature = eax;
    if (edx & EDX_FPU) features |= CPU_FPU;
    // The processor's bit alone isn't enough, since the operating system may not let the
    // instructions run. The probe is tried only when the bit is set.
    if ((edx & EDX_MMX) && instruction_set_runs(CPU_MMX)) features |= CPU_MMX;
    if (edx & EDX_CMOV) features |= CPU_CMOV;
    if ((edx & EDX_SSE) && instruction_set_runs(CPU_SSE)) {
        features |= CPU_SSE;
        // MXCSR belongs to the thread, so this changes the floating-point behaviour of the calling
        // thread and not of threads already running.
        _mm_setcsr(_mm_getcsr() | MXCSR_FLUSH_TO_ZERO);
    }
    if ((edx & EDX_SSE2) && instruction_set_runs(CPU_SSE2)) features |= CPU_SSE2;

    // Set before the extended leaves are looked at, so it remains as the name when the processor
    // has no brand string.
    set_name(cpu_model_name(vendor_text, signature));

    unsigned max_extended_leaf;
    __cpuid(0x80000000u, max_extended_leaf, ebx, ecx, edx);
    if (max_extended_leaf > 0x80000000u) {
        // The extended bits are taken only when MMX has passed its probe, so a processor without
        // usable MMX reports none of the three.
        if (max_extended_leaf >= 0x80000001u && (features & CPU_MMX)) {
            __cpuid(0x80000001u, eax, ebx, ecx, edx);
            if (edx & EXT_EDX_3DNOW) features |= CPU_3DNOW;
            if (edx & EXT_EDX_3DNOWEXT) features |= CPU_3DNOWEXT;
            if (edx & EXT_EDX_MMXEXT) features |= CPU_MMXEXT;
        }
        // The brand string needs all three of its leaves.
        if (max_extended_leaf >= 0x80000004u) read_brand_name();
    }
    return features;
}

unsigned cpu_detect_speed()
{
    detected_speed_mhz = measure_speed(DETECT_INTERVAL_US);
    // The value is stored before the slot changes, so the getter can't return the unmeasured mark.
    // Calling this function directly, and not through the slot, measures again.
    get_cpu_speed = stored_detected_speed;
    return detected_speed_mhz;
}

const char* cpu_detect_name()
{
    return name_text;
}

const char* cpu_detect_vendor()
{
    return vendor_text;
}

uint32_t cpu_default_identify()
{
    return CPU_FPU;
}

unsigned cpu_default_speed()
{
    default_speed_mhz = measure_speed(DEFAULT_INTERVAL_US);
    get_cpu_speed = stored_default_speed;
    return default_speed_mhz;
}

const char* cpu_default_name()
{
    return "CPU unoptimized code path";
}

const char* cpu_default_vendor()
{
    return "CPU unoptimized code path";
}

const char* get_cpuflag_caps(uint32_t features)
{
    struct flag_name_t {
        uint32_t bit;
        const char* name;
    };
    // The order of the rows is the order of the names in the text. It doesn't follow the bit
    // values.
    static const flag_name_t flag_names[] = {
        {CPU_FPU, "fpu"},     {CPU_CMOV, "cmov"},   {CPU_MMX, "mmx"},
        {CPU_MMXEXT, "mmxext"}, {CPU_CXMMX, "cxmmx"}, {CPU_3DNOW, "3dnow"},
        {CPU_3DNOWEXT, "3dnowext"}, {CPU_SSE, "sse"}, {CPU_SSE2, "sse2"},
    };
    // All nine names take 41 characters, the eight spaces between them 8 and the terminator 1,
    // together 50. Nothing below checks the bound, so new names have to fit into the remaining 14.
    char text[64];
    size_t length = 0;
    text[0] = '\0';
    for (const flag_name_t& flag : flag_names) {
        if (!(features & flag.bit)) continue;
        if (length) text[length++] = ' ';
        const size_t name_length = std::strlen(flag.name);
        // Copies the terminator as well, so the text is complete after each name. The next name's
        // space then overwrites it.
        std::memcpy(text + length, flag.name, name_length + 1);
        length += name_length;
    }
    // Static, because the returned pointer must stay valid after the local buffer is gone.
    static string_dyn_t caps_text;
    caps_text.assign(string(text));
    return caps_text.c_str();
}

}  // namespace zelvo
