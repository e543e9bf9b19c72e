/*
 * Computes smooth noise from a hash of lattice points and keeps two shared tables of it. The noise
 * functions build on each other, from the hash through smoothing and blending to the sum of
 * octaves, which build_tables samples. share_count alone decides when the tables are built and
 * freed. It is a plain counter without a lock, so shares must not be taken or given back by two
 * threads at once.
 */
#include "game/management/value_noise.h"

#include <cmath>

#include "game/engine_api.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

constexpr unsigned TABLE_ELEMENTS = NOISE_TABLE_SIZE * NOISE_TABLE_SIZE;
constexpr unsigned OCTAVES = 3;

float* table_a = nullptr;
float* table_b = nullptr;
unsigned share_count = 0;

// Fills table with the fractal noise at (i, j * column_step), row by row.
void fill_table(float* table, double column_step)
{
    // With a step of 1.0 each sample falls on a lattice point, where the blend weights are 0. With
    // 0.5 the odd columns fall halfway in the first octave: column 3 samples y = 1.5.
    for (unsigned i = 0; i < NOISE_TABLE_SIZE; ++i)
        for (unsigned j = 0; j < NOISE_TABLE_SIZE; ++j)
            table[i * NOISE_TABLE_SIZE + j] = static_cast<float>(noise_fractal(i, j * column_step));
}

void free_tables()
{
    engine_api_table.mem_sys_free(table_a);
    engine_api_table.mem_sys_free(table_b);
    table_a = table_b = nullptr;
}

bool build_tables()
{
    table_a = static_cast<float*>(engine_api_table.mem_sys_alloc(TABLE_ELEMENTS * sizeof(float)));
    table_b = static_cast<float*>(engine_api_table.mem_sys_alloc(TABLE_ELEMENTS * sizeof(float)));
    // The tables exist together or not at all, so one that was allocated alone is given back.
    if (!table_a || !table_b) {
        error("[world] no memory for the noise tables (2 x %u bytes)", unsigned(TABLE_ELEMENTS * sizeof(float)));
        free_tables();
        return false;
    }
    fill_table(table_a, 0.5);
    fill_table(table_b, 1.0);
    return true;
}

}  // namespace

double noise_integer(int32_t x, int32_t y)
{
    // Unsigned, so negative coordinates and overflow wrap in a defined way. Points with equal x +
    // 57y share a value, as (57, 0) and (0, 1) do.
    uint32_t n = uint32_t(x) + 57u * uint32_t(y);
    n = (n << 13) ^ n;
    const uint32_t mixed = n * (n * n * 15731u + 789221u) - 771171059u;
    // The mask leaves 0 to 2^31 - 1, and dividing by 2^30 gives [0, 2), hence a result in (-1, 1].
    // The point (0, 0) gives about -0.28.
    return 1.0 - double(mixed & 0x7FFFFFFFu) / 1073741824.0;
}

double noise_smoothed(int32_t x, int32_t y)
{
    // Neighbours one step away in wrapping arithmetic, as the lattice hash wraps too.
    const auto step = [](int32_t v, int32_t d) { return int32_t(uint32_t(v) + uint32_t(d)); };
    const double corners = noise_integer(step(x, -1), step(y, -1)) + noise_integer(step(x, 1), step(y, -1)) +
                           noise_integer(step(x, -1), step(y, 1)) + noise_integer(step(x, 1), step(y, 1));
    const double sides = noise_integer(step(x, -1), y) + noise_integer(step(x, 1), y) +
                         noise_integer(x, step(y, -1)) + noise_integer(x, step(y, 1));
    // The weights add up to 1 (1/4 + 4/8 + 4/16), so smoothing cannot leave the range of the hash.
    return noise_integer(x, y) / 4.0 + sides / 8.0 + corners / 16.0;
}

double noise_interpolated(double x, double y)
{
    const int32_t ix = static_cast<int32_t>(x);
    const int32_t iy = static_cast<int32_t>(y);
    // The cosine eases the blend in and out: a fraction of 0.25 weighs about 0.146, and 0.5 weighs
    // one half.
    const double wx = (1.0 - std::cos((x - ix) * 3.1415927)) * 0.5;
    const double wy = (1.0 - std::cos((y - iy) * 3.1415927)) * 0.5;
    const int32_t ix1 = int32_t(uint32_t(ix) + 1u);
    const int32_t iy1 = int32_t(uint32_t(iy) + 1u);
    const double low = noise_smoothed(ix, iy) * (1.0 - wx) + noise_smoothed(ix1, iy) * wx;
    const double high = noise_smoothed(ix, iy1) * (1.0 - wx) + noise_smoothed(ix1, iy1) * wx;
    return low * (1.0 - wy) + high * wy;
}

double noise_fractal(double x, double y)
{
    double sum = 0.0, frequency = 1.0, amplitude = 1.0;
    for (unsigned k = 0; k < OCTAVES; ++k) {
        sum += noise_interpolated(x * frequency, y * frequency) * amplitude;
        frequency *= 2.0;
        // The amplitudes 1, 0.25 and 0.0625 bound the sum to about 1.3125 either way.
        amplitude *= 0.25;
    }
    return sum;
}

void noise_tables_acquire()
{
    // A failed build still counts as a share, so it is not tried again until the count has gone
    // back to 0.
    if (share_count++ == 0) build_tables();
}

void noise_tables_release()
{
    // Without this test the unsigned count would wrap below 0.
    if (share_count == 0) return;
    if (--share_count == 0) free_tables();
}

unsigned noise_tables_share_count()
{
    return share_count;
}

const float* noise_table_a()
{
    return table_a;
}

const float* noise_table_b()
{
    return table_b;
}

}  // namespace zelvo
