// Model files assembled field by field, for the tests of the model readers, of the model
// writer and for the model fuzz target's seeds.
//
// Each fixture is written here from the layouts of the four files directly (its own
// little-endian writer and its own name tokens), not through the model writer, so that a
// misreading of a layout shared by the writer and the readers shows as a difference.
// model_fixture_recipe() gives the recipe from which tools/modelwrite makes the same
// bytes. The values the tests check are listed beside each fixture.
#pragma once

#include <cstdint>
#include <string>

namespace zelvo {

// ".pmg": 2 bones ("root" 255, "arm" child of root at (0, 1, 0)); parts "body" (piece 0,
// locators 0-1), "door" (piece 1, locator 2), "body" again (no pieces, no locators);
// locators "wheel_f_0" at (-0.8, 0.4, -1.5), "hook" at (0, 1.2, 2.5) without a text,
// "door_l" at (1, 1, 0); piece 0 a rigid red triangle of material 0 without stream D or
// tangents, sphere (0.5, 0.5, 0) 0.75; piece 1 a quad of material 1 from (-1, 0, -2) to
// (1, 0, 2) with stream D (10, 20, 30, 40), tangents (1, 0, 0, 1) and two weight sets of
// two influences; the model's sphere (0, 0.5, 0) 3. 1228 bytes.
std::string model_fixture_pmg();
// ".pmd" of that geometry: materials 2; looks "default" ("body.mat",
// "/material/sample/white.mat") and "dark" ("dark.mat", none); variants "default" and
// "nodoor"; part 0 "visible" (type 1: 1, 1) and "label" (type 5, "cab"); part 1 "visible"
// (type 0: 1, 0) and "count" (type 1: 7, 9); part 2 none. 272 bytes.
std::string model_fixture_pmd();
// ".pma" "wave": 2 frames of 0.25 s, channels root and arm, root translations (0, 0, 0) and
// (0, 0, 1) (flag 0x2), length 0.5. 300 bytes.
std::string model_fixture_pma_wave();
// ".pma" "still": 1 frame of 0.5 s, channel arm, no root translations. 104 bytes.
std::string model_fixture_pma_still();
// ".pmc": material row 0 (12, 13); set 0 a box (material 0, user 7), a sphere (1, 8), a
// capped cylinder (0, 9), a plane (1, 10) and a triangle mesh (0, 11: 3 vertices, indices
// 0 2 1); set 1 empty. 372 bytes.
std::string model_fixture_pmc();

// The model writer's recipe of all five fixtures (outputs "fixture.pmg", "fixture.pmd",
// "wave.pma", "still.pma", "fixture.pmc").
std::string model_fixture_recipe();

// Byte offsets of the fixtures, for tests that damage them.
struct model_fixture_layout_t {
    static constexpr uint32_t pmg_bones = 92;
    static constexpr uint32_t pmg_parts = 492;
    static constexpr uint32_t pmg_locators = 564;
    static constexpr uint32_t pmg_pieces = 696;
    static constexpr uint32_t pmg_vertices = 840;
    static constexpr uint32_t pmg_vertex_bytes = 332;
    static constexpr uint32_t pmg_indices = 1172;
    static constexpr uint32_t pmg_skin = 1192;
    static constexpr uint32_t pmg_strings = 1208;
    static constexpr uint32_t pmd_ranges = 92;
    static constexpr uint32_t pmd_properties = 140;
    static constexpr uint32_t pmd_materials = 204;
    static constexpr uint32_t pmd_strings = 220;
    static constexpr uint32_t pma_wave_keys = 48;
    static constexpr uint32_t pmc_sets = 48;
    static constexpr uint32_t pmc_meshes = 56;
    static constexpr uint32_t pmc_records = 72;
    static constexpr uint32_t pmc_set1 = 312;
    static constexpr uint32_t pmc_mesh_indices = 364;
};

// Little-endian fields for tests that change a fixture.
void model_fixture_put_u32(std::string* bytes, size_t offset, uint32_t value);
void model_fixture_put_f32(std::string* bytes, size_t offset, float value);
uint32_t model_fixture_get_u32(const std::string& bytes, size_t offset);

}  // namespace zelvo
