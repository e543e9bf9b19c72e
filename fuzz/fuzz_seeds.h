// The seed corpora of the archive, TGA, ".ogg", effect description, texture state, material
// and texture object fuzz targets.
//
// The seeds are the shapes the tests' fixtures build: archives of stored entries and
// folders, with extra fields and comments, a compressed record, names the tree refuses,
// a file standing where a folder would be; TGA images of every type and depth the reader
// takes, with image IDs, colour maps and run-length packets; short sounds in both channel
// counts, two rates and both waves of the tone generator (their bytes are libvorbisenc's,
// so a new version of it may ask for the seeds to be made again); the texts of the ".rfx"
// and ".ts" readers' test tables (zxshared/effect/tests/effect_text_cases.h); a few
// materials, texture objects of both map types with a short and a huge name count, and
// the model readers' fixtures, prefab descriptors of versions 13 to 15 and one too short,
// sign and stamp records whole and cut short, road records with and without signs,
// stamps and nodes, the map records of the point items, and whole map bodies.
// fuzz_make_seeds writes them under fuzz/corpus/<target>/, where they are kept, and the
// seeds test checks that the kept files are still exactly these. The unit text seeds
// (fuzz/corpus/kvi/) are written by hand.
#pragma once

#include <string>
#include <vector>

namespace zelvo {

// One seed: its file name in the target's corpus folder and its bytes.
struct fuzz_seed_t {
    std::string name;
    std::string bytes;
};

// The seeds of zip_fuzz (".qar" archives).
std::vector<fuzz_seed_t> fuzz_zip_seeds();
// The seeds of tga_fuzz (".tga" images).
std::vector<fuzz_seed_t> fuzz_tga_seeds();
// The seeds of ogg_fuzz (".ogg" sounds).
std::vector<fuzz_seed_t> fuzz_ogg_seeds();
// The seeds of rfx_fuzz (".rfx" descriptions) and ts_fuzz (".ts" texture states), named by
// their place and case in the table.
std::vector<fuzz_seed_t> fuzz_rfx_seeds();
std::vector<fuzz_seed_t> fuzz_ts_seeds();
// The seeds of mat_fuzz (".mat" materials) and tobj_fuzz (".tobj" texture objects).
std::vector<fuzz_seed_t> fuzz_mat_seeds();
std::vector<fuzz_seed_t> fuzz_tobj_seeds();
// The seeds of model_fuzz: the model readers' fixtures (game/model/testing), each after the
// byte that chooses its format.
std::vector<fuzz_seed_t> fuzz_model_seeds();
// The seeds of btr_fuzz: the hull tests' table of files (game/render/kdop/testing).
std::vector<fuzz_seed_t> fuzz_btr_seeds();
std::vector<fuzz_seed_t> fuzz_pdd_seeds();
// The seeds of prefab_desc_fuzz: descriptors of the test descriptor writer
// (game/world/prefabs/testing), whole and broken.
std::vector<fuzz_seed_t> fuzz_prefab_desc_seeds();
// The seeds of sign_stamp_fuzz: stamp and sign records, whole and cut short, after the byte
// that chooses the record.
std::vector<fuzz_seed_t> fuzz_sign_stamp_seeds();
// The seeds of point_fuzz: map records of cities, cut planes, movers, areas without
// weather, mission, service and quest points (from the common part on, after the byte that
// chooses the class: 0 city, 1 cut plane, 2 mover, 3 area without weather, 4 mission
// point, 5 service point, 6 quest point), over the target's world of four nodes and two
// empty node slots.
std::vector<fuzz_seed_t> fuzz_point_seeds();
// The seeds of road_fuzz: road records after their type code, each behind the byte that
// chooses the node index base.
std::vector<fuzz_seed_t> fuzz_road_seeds();
// The seeds of mbd_fuzz: map bodies of version 209 (empty, of point items, of roads with
// signs and stamps, of a service and of a quest point, with a node no item names, with the editor's trailer behind the start
// position) and damaged ones (another version, a refused type code, counts past the file,
// a short start position).
std::vector<fuzz_seed_t> fuzz_mbd_seeds();
// The seeds of settings_fuzz: settings files of the map editor with templates of every
// kind, with tools and kinds the editor has and has not, templates naming nodes of the
// target's world, and damaged ones (another mark, a wrong type code, files that end in
// the values, in the road template and right after the mark).
std::vector<fuzz_seed_t> fuzz_settings_seeds();
// The seeds of undo_fuzz: deleted-items records of the map editor's undo (one road, two
// roads sharing a node) and damaged ones (a count past the bytes, a record cut short, node
// entries cut short, for one slot of two or for an item that is not there, a type code
// without a class).
std::vector<fuzz_seed_t> fuzz_undo_seeds();

}  // namespace zelvo
