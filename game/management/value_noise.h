// The world's value-noise tables.
//
// Two module-wide tables of 256 x 256 floats of smooth fractal noise serve the builders of
// road, terrain and roadside geometry: table A varies terrain heights, table B modulates a
// per-position factor of the ground. A[i][j] holds the noise at (i, j / 2), B[i][j] the
// noise at (i, j); both are row-major, the first index the row, and a reader wraps its
// indices into the table (noise_table_lookup).
//
// The tables are shared by the world controllers: each takes a share when it starts and
// gives it back when it is destroyed. The first share builds both tables from the host's
// memory functions, the last one frees them, so a controller that replaces another keeps
// them only when it acquires before the other releases.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Rows and columns of each table.
inline constexpr unsigned NOISE_TABLE_SIZE = 256;

// Adds a share; the first share builds both tables. When the memory cannot be had the
// error is logged and the tables stay null; the share counts all the same.
void noise_tables_acquire();
// Removes a share; the last one frees both tables. Without a share it does nothing.
void noise_tables_release();
// The number of shares held.
unsigned noise_tables_share_count();

// Table A and table B, or null while no share holds them.
const float* noise_table_a();
const float* noise_table_b();

// The element (a AND 255, b AND 255) of a table.
inline float noise_table_lookup(const float* table, int32_t a, int32_t b)
{
    return table[(uint32_t(a) & 255u) * NOISE_TABLE_SIZE + (uint32_t(b) & 255u)];
}

// The noise functions the tables are built from, in unsigned 32-bit arithmetic where they
// work on lattice points. The integer noise of a lattice point lies in (-1, 1]; the
// smoothed noise weighs the point 1/4, its four side neighbours 1/8 and its four diagonal
// neighbours 1/16 each; the interpolated noise blends the smoothed noise of the four
// lattice points around (x, y) with cosine weights; the fractal noise sums three octaves
// of it at doubling frequencies and quartering amplitudes.
double noise_integer(int32_t x, int32_t y);
double noise_smoothed(int32_t x, int32_t y);
double noise_interpolated(double x, double y);
double noise_fractal(double x, double y);

}  // namespace zelvo

#pragma GCC visibility pop
