// Packing folders into a game archive (".qar").
//
// The packer gathers everything under one or more native folders and writes it into a ZIP
// archive that the game's archive device mounts. Each file and folder is named by its path
// below the folder given, with "/" between components, in lower case (the game's data uses
// lower-case names); the names of all folders given make one tree. Entries are sorted by
// name; every folder gets a directory record (its name ending with "/"); files are stored
// without compression; every record carries the same fixed time, so the same sources always
// give the same bytes.
//
// Before anything is written the packer refuses what the device would refuse, and what
// would hide a file in the game's tree, each with a message naming what is wrong:
// - a name of more than 254 bytes (a folder's name counts its trailing "/");
// - no entry at all (the device refuses an archive of the end record alone), and more
//   than 40000 entries (files and folders);
// - a file of more than 4294967295 bytes, and an archive of more than 2147483647 bytes
//   (the device seeks with signed 32-bit offsets);
// - two names that differ only in case, and one name that two of the folders give;
// - anything that is neither a regular file nor a folder, and an archive inside a folder
//   being packed.
// The archive is written to a temporary file beside it, which is renamed over the old
// archive only once it is complete: a failed pack leaves an existing archive as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

// The limits of the archive device.
inline constexpr size_t QAR_MAX_NAME = 254;
inline constexpr size_t QAR_MAX_ENTRIES = 40000;
inline constexpr uint64_t QAR_MAX_FILE_SIZE = 0xFFFFFFFFull;
inline constexpr uint64_t QAR_MAX_ARCHIVE_SIZE = 0x7FFFFFFFull;

// One entry of an archive to be written.
struct qar_entry_t {
    std::string name;    // the archive name; a folder's ends with "/"
    std::string source;  // the native path it comes from
    bool is_dir = false;
    uint64_t size = 0;   // bytes of a file
};

// Gathers the entries under the folders, sorted by name. False when anything is refused;
// every reason is appended to errors (one line each) and entries is then unspecified.
bool qar_collect(const std::vector<std::string>& folders, std::vector<qar_entry_t>* entries,
                 std::vector<std::string>* errors);

// Checks the entries against the device's limits (the name lengths, the count, the file and
// archive sizes); false with every reason appended to errors.
bool qar_check_limits(const std::vector<qar_entry_t>& entries, std::vector<std::string>* errors);

// Writes the entries, in the order given, into the archive at the native path through a
// temporary file beside it. False with the reason appended to errors; the archive is then
// untouched and the temporary file removed.
bool qar_write(const std::vector<qar_entry_t>& entries, const std::string& archive,
               std::vector<std::string>* errors);

// Collects the folders, checks the result and writes the archive; false with every reason
// in errors, and then nothing was written.
bool qar_pack(const std::vector<std::string>& folders, const std::string& archive,
              std::vector<std::string>* errors);

}  // namespace zelvo
