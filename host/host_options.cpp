/*
 * Turns words of the command-line store into start-up choices: log file, processor mode, early
 * variables and plug-in libraries. A cdl_param search selects the occurrence that cdl_argc and
 * cdl_argv then read, with values starting at index 1, so nothing that searches again may come
 * between a search and its reads.
 */
#include "host/host_options.h"

#include <cstdio>
#include <cstring>

#include "host/cvar_registry.h"
#include "host/dll_registry.h"
#include "zxcore/log/message.h"
#include "zxcore/runtime/command_line.h"
#include "zxcore/system/dispatch.h"

namespace zelvo {

void host_log_file_name(mstring_t* out)
{
    out->assign(string::EMPTY);
    if (cdl_param("-log", 1) == CDL_NOT_FOUND) return;
    out->assign(cdl_argc() > 1 ? cdl_argv(1) : "zelvox.log");
}

uint32_t host_cpu_mode()
{
    return cdl_param("-nocpu", 1) == CDL_NOT_FOUND ? CPU_MODE_DETECT : CPU_MODE_DEFAULT;
}

bool host_split_env_word(const char* word, mstring_t* name, mstring_t* value)
{
    const char* equals = word ? std::strchr(word, '=') : nullptr;
    if (!equals) return false;
    // Only the first "=" splits: "a=b=c" gives name "a" and value "b=c". A name of 63 characters
    // is the longest accepted.
    const size_t name_length = static_cast<size_t>(equals - word);
    if (name_length >= ENV_NAME_LIMIT) return false;
    name->copy(word, 0, 0, name_length);
    value->copy(equals + 1, 0, 0, ENV_VALUE_SIZE - 1);
    return true;
}

void sys_apply_env(const char* option)
{
    // Searching again from at + 1 steps past the occurrence just handled; restarting at 1 would
    // find it forever.
    for (unsigned at = cdl_param(option, 1); at != CDL_NOT_FOUND; at = cdl_param(option, at + 1)) {
        const unsigned count = cdl_argc();
        for (unsigned i = 1; i < count; ++i) {
            const char* word = cdl_argv(i);
            string_fixed_t<ENV_NAME_LIMIT> name;
            string_fixed_t<ENV_VALUE_SIZE> value;
            if (!host_split_env_word(word, &name, &value)) {
                error("invalid env: %s", word);
                continue;
            }
            // Looking up the uncut name would miss a variable already stored under its shortened
            // form.
            const string_fixed_t<cvar_t::NAME_SIZE> stored_name(name);  // as the variable keeps it
            cvar_t* v = cvar_get(stored_name);
            if (!v) v = cvar_create_dynamic(stored_name, "");
            if (v) std::snprintf(v->value_text, sizeof v->value_text, "%s", value.c_str());
        }
    }
}

namespace {

// The value words of the first occurrence of the option, copied: a plug-in may read the
// command line itself, which moves the store's view.
struct option_words_t {
    string_dyn_t words[CDL_MAX_ARGS];
    unsigned count = 0;
};

bool read_option_words(const char* option, option_words_t* out)
{
    // Cleared before the search, so a reused struct keeps no count from an earlier option.
    out->count = 0;
    if (cdl_param(option, 1) == CDL_NOT_FOUND) return false;
    const unsigned argc = cdl_argc();
    for (unsigned i = 1; i < argc && out->count < CDL_MAX_ARGS; ++i) out->words[out->count++].assign(cdl_argv(i));
    return true;
}

}  // namespace

bool sys_load_libraries()
{
    option_words_t words;
    if (read_option_words("-load", &words)) {
        for (unsigned i = 0; i < words.count; ++i) dll_register(words.words[i]);
    }
    // Libraries from "-load" are registered by now and stay so whatever "-exec" yields.
    if (!read_option_words("-exec", &words)) return false;
    if (words.count != 1) {
        error("can exec only one DLL!");
        return false;
    }
    return dll_register_and_execute(words.words[0], 0, nullptr) != nullptr;
}

}  // namespace zelvo
