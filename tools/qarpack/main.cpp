// qarpack: packs folders into a game archive.
//
//   qarpack ARCHIVE FOLDER [FOLDER...]
//
// Writes every file and folder under the folders into ARCHIVE (see tools/qar/qar_pack.h).
// Exit status 0 when the archive was written, 1 when the pack was refused or failed (each
// reason on standard error; an existing archive is left as it was), 2 for a wrong command
// line.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/qar/qar_pack.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qarpack ARCHIVE FOLDER [FOLDER...]\n");
        return 2;
    }
    const std::vector<std::string> folders(argv + 2, argv + argc);
    std::vector<std::string> errors;
    if (zelvo::qar_pack(folders, argv[1], &errors)) return 0;
    for (const std::string& line : errors) std::fprintf(stderr, "%s\n", line.c_str());
    std::fprintf(stderr, "qarpack: '%s' was not written\n", argv[1]);
    return 1;
}
