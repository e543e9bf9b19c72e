// Processor identification.
//
// The services behind the identification slots of the processor dispatch (identify_cpu,
// get_cpu_speed, get_cpu_name, get_cpu_vendor in zxcore/system/dispatch.h). The detecting
// services ask the processor itself: CPUID, whether the operating system lets each
// instruction set run, and a short timing run of the time-stamp counter. The default
// services stand in for them when processor-specific code is switched off. The texts live
// in module-wide buffers that the next identification overwrites.
#pragma once

#include <cstdint>

namespace zelvo {

// The feature word of the processor (cpu_feature_t bits): 0 without CPUID, 0x1 without
// CPUID leaf 1. Also fills the vendor and the name, and sets the flush-to-zero bit of
// MXCSR when SSE is usable. Never fails.
uint32_t cpu_detect_identify();

// Measures the processor clock in MHz over 100 ms of the time-stamp counter (1 without a
// counter), stores it and points the get_cpu_speed slot at a getter of the stored value.
unsigned cpu_detect_speed();

// The name: the processor's brand string when it has one, else the name of its vendor,
// family and model, else "unknown" (also before identification).
const char* cpu_detect_name();

// The 12-character vendor text of CPUID 0, empty before identification.
const char* cpu_detect_vendor();

// The name of a processor without a brand string, from its vendor text and the family
// (bits 8-11) and model (bits 4-7) of CPUID 1 EAX; "unknown" for what the table lacks.
const char* cpu_model_name(const char* vendor, uint32_t signature);

// The feature word of the portable code: 0x2 (fpu).
uint32_t cpu_default_identify();

// Like cpu_detect_speed, over 1 s, with a stored value and getter of its own.
unsigned cpu_default_speed();

// Both "CPU unoptimized code path".
const char* cpu_default_name();
const char* cpu_default_vendor();

// The names of the set bits of a feature word, in the fixed order fpu, cmov, mmx, mmxext,
// cxmmx, 3dnow, 3dnowext, sse, sse2, separated by single spaces; "" for a word without
// named bits. The text lives in one module-wide buffer that each call overwrites.
const char* get_cpuflag_caps(uint32_t features);

}  // namespace zelvo
