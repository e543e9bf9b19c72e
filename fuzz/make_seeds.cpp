// fuzz_make_seeds FOLDER: writes the generated seed corpora of the fuzz targets
// (fuzz_seeds.h) into FOLDER/zip/, FOLDER/tga/, FOLDER/ogg/, FOLDER/rfx/, FOLDER/ts/,
// FOLDER/mat/, FOLDER/tobj/, FOLDER/model/, FOLDER/btr/, FOLDER/pdd/, FOLDER/sign_stamp/,
// FOLDER/road/, FOLDER/point/, FOLDER/mbd/, FOLDER/settings/, FOLDER/undo/ and FOLDER/prefab_desc/, creating the folders; run with the project's fuzz/corpus to renew the
// kept seeds. Exits 1 when a file cannot be written.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_seeds.h"

namespace {

bool write_all(const std::filesystem::path& folder, const std::vector<zelvo::fuzz_seed_t>& seeds)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const zelvo::fuzz_seed_t& seed : seeds) {
        std::ofstream out(folder / seed.name, std::ios::binary | std::ios::trunc);
        out.write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "fuzz_make_seeds: cannot write '%s'\n", (folder / seed.name).c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path top(argv[1]);
    const bool written =
        write_all(top / "zip", zelvo::fuzz_zip_seeds()) && write_all(top / "tga", zelvo::fuzz_tga_seeds()) &&
        write_all(top / "ogg", zelvo::fuzz_ogg_seeds()) && write_all(top / "rfx", zelvo::fuzz_rfx_seeds()) &&
        write_all(top / "ts", zelvo::fuzz_ts_seeds()) && write_all(top / "mat", zelvo::fuzz_mat_seeds()) &&
        write_all(top / "tobj", zelvo::fuzz_tobj_seeds()) && write_all(top / "model", zelvo::fuzz_model_seeds()) &&
        write_all(top / "btr", zelvo::fuzz_btr_seeds()) && write_all(top / "pdd", zelvo::fuzz_pdd_seeds()) &&
        write_all(top / "sign_stamp", zelvo::fuzz_sign_stamp_seeds()) &&
        write_all(top / "road", zelvo::fuzz_road_seeds()) && write_all(top / "point", zelvo::fuzz_point_seeds()) &&
        write_all(top / "mbd", zelvo::fuzz_mbd_seeds()) && write_all(top / "settings", zelvo::fuzz_settings_seeds()) &&
        write_all(top / "undo", zelvo::fuzz_undo_seeds()) &&
        write_all(top / "prefab_desc", zelvo::fuzz_prefab_desc_seeds());
    return written ? 0 : 1;
}
