// Dynamic libraries.
//
// Loads shared libraries, finds the addresses they export by name and releases them again,
// over the platform's dynamic loader. The running program itself is a library too: its
// handle finds what the program and the libraries it was started with export, so that the
// host's C API and plug-ins linked into the host are found by name like any other export.
// Failures are reported by a null or false result; os_library_last_error tells why. Each
// load and release refreshes the module table of the crash report (os_modules.h) once
// that table exists.
#pragma once

namespace zelvo {

// A loaded library, or the running program. Created by the os_library_open family and
// released by os_library_close; the program's handle never needs releasing.
typedef struct os_library os_library;

// Loads the library at a native path, resolving all its references at once; its exports
// do not become visible to other libraries. Null on failure.
os_library* os_library_open(const char* native_path);

// Loads the library of that file name from the folder that holds the running program's
// executable. The file name must not contain "/". Null on failure.
os_library* os_library_open_beside_program(const char* file_name);

// The running program's own handle: its lookups search the program and the libraries it
// was started with. Null only if the loader refuses it.
os_library* os_library_open_program();

// The address the library exports under the name, or null when it exports no such name
// (or the handle or the name is null).
void* os_library_symbol(os_library* library, const char* name);

// The loaded library, or the running program, whose image holds the address (code or
// static data); null for any other address (heap, stack) and for null. The handle is
// the one os_library_open gave for that library, not a new load: it needs no release.
os_library* os_library_of_address(const void* address);

// Releases one load of the library; null is ignored (true). The code and data of the
// library may be gone afterwards. False when the loader refuses.
bool os_library_close(os_library* library);

// The text of the last failure of this family, "" when none happened yet. The text stays
// until the next failure.
const char* os_library_last_error();

// The system error number of the last failure of this family (0 when the loader gave
// none).
unsigned long os_library_last_error_code();

}  // namespace zelvo
