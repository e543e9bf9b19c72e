/*
 * Finds, starts and releases plug-in libraries. load() derives the entry name from the file name,
 * seeks that entry in the host program and then in a file beside it, and stores the module and
 * entry object; the register calls drive that object, and release() undoes the load. A non-null
 * ops_ marks a handle as loaded, and comparing module_ with the main handle decides whether there
 * is a library to close. The release hook is shared by all handles.
 */
#include "zxcore/dl/dl_lib.h"

#include <cstring>

#include "platform/os/os_library.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

dl_release_fn release_hook = nullptr;

// A library is named by a plain name, so that its file can only be the one beside the
// program: no folder, no "..", nothing hidden, nothing empty.
bool is_plain_file_name(const string& file_name)
{
    const char* text = file_name.c_str();
    // The leading dot test also catches ".so", which the constructor makes from an empty name.
    return text[0] != '\0' && text[0] != '.' && !std::strchr(text, '/') && !std::strchr(text, '\\') &&
           !std::strstr(text, "..");
}

// "<base>_get_dl_ops", where base is the file name without its extension.
bool make_entry_name(mstring_t* out, const string& file_name)
{
    const char* text = file_name.c_str();
    const char* dot = std::strrchr(text, '.');
    // "gl.so" gives a base length of 2 and so "gl_get_dl_ops". A long name cut to 63 characters
    // may have lost its dot and is then used whole.
    const size_t base_length = (dot && dot != text) ? static_cast<size_t>(dot - text) : std::strlen(text);
    return out->copy(file_name, 0, 0, base_length) && out->append("_get_dl_ops");
}

}  // namespace

dl_lib_t::dl_lib_t() = default;

dl_lib_t::dl_lib_t(const string& name)
{
    file_name_.printf("%s.so", name.c_str());
}

os_library* dl_lib_t::get_main_handle()
{
    static os_library* main_handle = nullptr;
    if (!main_handle) main_handle = os_library_open_program();
    return main_handle;
}

void dl_lib_t::set_release_hook(dl_release_fn hook)
{
    release_hook = hook;
}

void* dl_lib_t::lookup_code(const string& name) const
{
    return os_library_symbol(module_, name.c_str());
}

void* dl_lib_t::lookup_data(const string& name) const
{
    return os_library_symbol(module_, name.c_str());
}

bool dl_lib_t::load()
{
    const char* file_name = file_name_.c_str();
    if (!is_plain_file_name(file_name_)) {
        error("[sys] Refused the library '%s' - a library is named without a path", file_name);
        error("[sys] Can not load the library '%s'", file_name);
        return false;
    }
    // Holds every entry name: at most 63 characters of base, 11 of suffix and the terminator make
    // 75.
    string_fixed_t<96> entry_name;
    make_entry_name(&entry_name, file_name_);

    os_library* main_handle = get_main_handle();
    void* entry = os_library_symbol(main_handle, entry_name.c_str());
    if (entry) {
        module_ = main_handle;
    } else {
        os_library* library = os_library_open_beside_program(file_name);
        if (!library) {
            error("[sys] Can't load library '%s': errorcode %lu", file_name, os_library_last_error_code());
            verbose("[sys] %s", os_library_last_error());
            error("[sys] Can not load the library '%s'", file_name);
            return false;
        }
        // Stored before the entry is sought, so that release() closes the library when a later
        // step fails.
        module_ = library;
        entry = os_library_symbol(library, entry_name.c_str());
        if (!entry) {
            error("[sys] '%s' is not a Zelvox dynamic library - misses entrypoint '%s'", file_name, entry_name.c_str());
            release();
            return false;
        }
    }
    ops_ = reinterpret_cast<dl_get_ops_fn>(entry)();
    if (!ops_) {
        error("[sys] '%s' gave no entry object from '%s'", file_name, entry_name.c_str());
        release();
        return false;
    }
    return true;
}

void dl_lib_t::release()
{
    if (module_ && module_ != get_main_handle()) {
        if (release_hook) release_hook(module_);
        os_library_close(module_);
    }
    // Clears this handle only; copies keep their old pointers, so a shared module is unregistered
    // through just one of them.
    module_ = nullptr;
    ops_ = nullptr;
}

bool dl_lib_t::register_only()
{
    if (ops_) {
        error("[sys] The library '%s' is already registered", file_name_.c_str());
        return false;
    }
    if (!load()) return false;
    os_library* main_handle = get_main_handle();
    // A refusal by dl_symbols skips dl_register, and either refusal goes to release() without a
    // call of dl_unregister.
    if (!ops_->dl_symbols(main_handle, module_) || !ops_->dl_register(main_handle, module_)) {
        release();
        return false;
    }
    return true;
}

bool dl_lib_t::register_and_execute(unsigned mode, void* argument)
{
    if (!register_only()) return false;
    if (ops_->dl_execute(get_main_handle(), module_, mode, argument)) return true;
    // The result is dropped: if the plug-in refuses to unload, the caller gets false while module_
    // and ops_ stay set.
    unregister();
    return false;
}

bool dl_lib_t::unregister()
{
    if (!ops_) {
        error("[sys] Can not unload the library '%s' - it is not loaded.", file_name_.c_str());
        return false;
    }
    // Has to precede release(), since the entry object may live in the library that is closed
    // there.
    if (!ops_->dl_unregister(get_main_handle(), module_)) {
        error("[sys] Can not unload the library '%s' - it does not support unloading.", file_name_.c_str());
        return false;
    }
    release();
    return true;
}

}  // namespace zelvo
