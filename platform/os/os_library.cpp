#include "platform/os/os_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/os/os_modules.h"

namespace zelvo {

namespace {

// The handles are the loader's own handles; os_library is never defined.
char last_error_text[512];
unsigned long last_error_code;

void remember_failure(const char* text, int error_number)
{
    std::snprintf(last_error_text, sizeof last_error_text, "%s", text ? text : "unknown error");
    last_error_code = static_cast<unsigned long>(error_number > 0 ? error_number : 0);
}

// The loader's message of its last failure, read (and thereby cleared) once.
void remember_loader_failure(int error_number)
{
    remember_failure(dlerror(), error_number);
}

// The loader gives no error number: a file that cannot be found gives its stat error,
// a file that exists but does not load ENOEXEC.
int open_error_number(const char* native_path)
{
    struct stat status;
    if (stat(native_path, &status) != 0) return errno ? errno : ENOENT;
    return ENOEXEC;
}

os_library* open_with_flags(const char* native_path, int flags)
{
    dlerror();
    void* handle = dlopen(native_path, flags);
    if (!handle) remember_loader_failure(native_path ? open_error_number(native_path) : 0);
    else if (native_path) os_modules_changed();
    return static_cast<os_library*>(handle);
}

// The folder of the running executable with its trailing "/", or false.
bool program_folder(char* out, size_t capacity)
{
    const ssize_t length = readlink("/proc/self/exe", out, capacity - 1);
    if (length <= 0 || static_cast<size_t>(length) >= capacity - 1) return false;
    out[length] = '\0';
    char* slash = std::strrchr(out, '/');
    if (!slash) return false;
    slash[1] = '\0';
    return true;
}

}  // namespace

os_library* os_library_open(const char* native_path)
{
    if (!native_path || !native_path[0]) {
        remember_failure("no library path given", EINVAL);
        return nullptr;
    }
    return open_with_flags(native_path, RTLD_NOW | RTLD_LOCAL);
}

os_library* os_library_open_beside_program(const char* file_name)
{
    if (!file_name || !file_name[0] || std::strchr(file_name, '/')) {
        remember_failure("a library file name beside the program holds no folder", EINVAL);
        return nullptr;
    }
    char path[PATH_MAX];
    if (!program_folder(path, sizeof path)) {
        remember_failure("the program's folder is unknown", errno);
        return nullptr;
    }
    const size_t folder_length = std::strlen(path);
    const size_t name_length = std::strlen(file_name);
    if (folder_length + name_length >= sizeof path) {
        remember_failure("the library path is too long", ENAMETOOLONG);
        return nullptr;
    }
    std::memcpy(path + folder_length, file_name, name_length + 1);
    return open_with_flags(path, RTLD_NOW | RTLD_LOCAL);
}

os_library* os_library_open_program()
{
    return open_with_flags(nullptr, RTLD_NOW);
}

void* os_library_symbol(os_library* library, const char* name)
{
    if (!library || !name) return nullptr;
    dlerror();
    void* address = dlsym(library, name);
    if (!address) remember_loader_failure(0);
    return address;
}

os_library* os_library_of_address(const void* address)
{
    if (!address) return nullptr;
    Dl_info info;
    void* map = nullptr;
    // The loader's handle of a loaded object is its link map, so the map found for the
    // address is the handle that opening the object gave.
    if (!dladdr1(address, &info, &map, RTLD_DL_LINKMAP) || !map) return nullptr;
    return static_cast<os_library*>(map);
}

bool os_library_close(os_library* library)
{
    if (!library) return true;
    dlerror();
    if (dlclose(library) == 0) {
        os_modules_changed();
        return true;
    }
    remember_loader_failure(0);
    return false;
}

const char* os_library_last_error()
{
    return last_error_text;
}

unsigned long os_library_last_error_code()
{
    return last_error_code;
}

}  // namespace zelvo
