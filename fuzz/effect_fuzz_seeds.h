// Seeds of the effect text fuzz targets (".rfx", ".ts").
//
// Run without inputs of its own (no corpus folder, no -seed_inputs), a target starts from
// the texts of its reader's test table: they are written into a fresh temporary folder,
// removed when the program ends, and named to libFuzzer with -seed_inputs.
#pragma once

#include <string>
#include <vector>

namespace zelvo {

// Call from LLVMFuzzerInitialize with its arguments; prefix names the temporary folder.
void effect_fuzz_add_seeds(int* argc, char*** argv, const std::vector<std::string>& seeds, const char* prefix);

}  // namespace zelvo
