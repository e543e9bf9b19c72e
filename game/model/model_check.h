// Checking a model file whole before anything reads it in place.
//
// The resource classes read the files through their offsets without converting them, so a
// load first holds every table of the file against the file's size and the layouts of
// model_format.h. Each check answers true when every count, offset, index and range that
// the accessors follow stays inside the file (and on its alignment), false otherwise; it
// reads only inside [data, data + size) and logs nothing (the caller names the file).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// A ".pmg" past its magic word (the length of at least the header is part of the check):
// the header's tables by their counts; each piece's streams inside the vertex block and its
// indices inside the index block, by its counts and the element formats; indices below the
// piece's vertex count; a skinned piece's weight-set indices, bone indices (below the bone
// count) and weights inside the file; bone parents 255 or below their own index; each
// part's piece and locator ranges inside the tables; locator texts inside the string table
// and terminated.
bool pmg_check(const uint8_t* data, size_t size);

// A ".pmd" past its version: the look and variant names, the part ranges (first at most
// end), the value rows and the property records they reach, values of types 0 and 1 with
// their 4 bytes inside a row, texts of type 5 and the material paths inside the file and
// terminated.
bool pmd_check(const uint8_t* data, size_t size);

// A ".pma" past its version: the frame durations (each finite and not negative), the
// channel bones, the keys and, with flag 0x2, the root translations inside the file.
bool pma_check(const uint8_t* data, size_t size);

// A ".pmc" past its version: row 0 of the material table, and the walk of set 0
// (pmc_check_set).
bool pmc_check(const uint8_t* data, size_t size);
// The walk of one set with the materials of one row: the set table's entry, every record
// on a 4-byte boundary with its fields inside the file, each next offset at least the
// record's size and the next record inside the file until a record of type 6, each
// primitive's material index inside the row, and each mesh with its vertices and indices
// inside the file and its indices below its vertex count.
bool pmc_check_set(const uint8_t* data, size_t size, uint32_t row, uint32_t set);

// A descriptor against its geometry (both checked): the same part count, and every piece's
// material index below the descriptor's material count.
bool pmd_check_geometry(const uint8_t* descriptor, const uint8_t* geometry);

}  // namespace zelvo
