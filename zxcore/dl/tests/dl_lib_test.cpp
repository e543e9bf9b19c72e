/*
 * Tests dl_lib_t against real libraries beside the test program and against entries that the
 * program itself exports. The file-based tests ask the dynamic loader whether a library is
 * resident, so a leaked or missing release shows. The hosted tests use one global entry object
 * whose answers are scripted and whose calls are recorded, which lets them check order and failure
 * paths. That object and the release hook outlive a single test, so tests set them up before
 * relying on them.
 */
#include "zxcore/dl/dl_lib.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "zxcore/testing/capture_log.h"

namespace {

// What the entry object that this program exports answers, and what it was asked.
struct hosted_script_t {
    // The field order matters: the tests fill this by position, so {true, true, false, true} is a
    // plug-in that refuses only dl_unregister.
    bool symbols = true;
    bool register_ = true;
    bool unregister = true;
    bool execute = true;
};

// Entry object that answers from its script and notes each call before answering, so a refused
// operation appears in calls as well.
class hosted_ops_t : public zelvo::dl_ops_t {
public:
    bool dl_symbols(void* main_module, void* library_module) override
    {
        record("symbols", main_module, library_module);
        return script.symbols;
    }
    bool dl_register(void* main_module, void* library_module) override
    {
        record("register", main_module, library_module);
        return script.register_;
    }
    bool dl_unregister(void* main_module, void* library_module) override
    {
        record("unregister", main_module, library_module);
        return script.unregister;
    }
    bool dl_execute(void* main_module, void* library_module, unsigned mode_, void* argument_) override
    {
        record("execute", main_module, library_module);
        mode = mode_;
        argument = argument_;
        return script.execute;
    }

    void reset(const hosted_script_t& new_script)
    {
        script = new_script;
        calls.clear();
        // A value no test passes as a mode, so a dl_execute that never ran cannot look like one
        // that ran with mode 3.
        mode = ~0u;
        argument = nullptr;
    }

    hosted_script_t script;
    std::vector<std::string> calls;
    void* seen_main = nullptr;
    void* seen_library = nullptr;
    unsigned mode = ~0u;
    void* argument = nullptr;

private:
    void record(const char* call, void* main_module, void* library_module)
    {
        calls.push_back(call);
        seen_main = main_module;
        seen_library = library_module;
    }
};

// One object serves every hosted test, so its script and calls carry over until reset() or an
// assignment replaces them.
hosted_ops_t hosted_ops;

}  // namespace

// Exports of this program: entries as a host with linked-in plug-ins has them, and a
// symbol the test plug-in binds by name.
extern "C" {
// Tests compare the address of this marker, not its value, to prove that a lookup reached this
// program's own export.
int dl_test_host_marker = 1;
// The handle named "dl_hosted" looks for exactly this symbol; C linkage keeps the name unmangled
// so that the lookup by text can match.
zelvo::dl_ops_t* dl_hosted_get_dl_ops() { return &hosted_ops; }
// An entry that is found but yields no object, which takes load() past the symbol lookup and into
// its null check.
zelvo::dl_ops_t* dl_nullops_get_dl_ops() { return nullptr; }
}

namespace zelvo {
namespace {

std::string program_folder()
{
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte of the buffer is held back for the one written
    // below.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    path[length] = '\0';
    std::string folder(path);
    // Keeps the final slash, so "/a/b/test" gives "/a/b/" and a file name can be appended
    // directly.
    return folder.substr(0, folder.rfind('/') + 1);
}

// Whether the process holds the library of that file name beside the program.
bool is_loaded(const char* file_name)
{
    // RTLD_NOLOAD gives a handle only if the library is already resident, so the question does not
    // load it. Success still adds a reference, which dlclose has to give back or the library would
    // stay loaded after its release.
    void* handle = dlopen((program_folder() + file_name).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

template <class T>
T read_export(const dl_lib_t& lib, const char* name)
{
    void* address = lib.lookup_data(name);
    EXPECT_NE(address, nullptr) << name;
    // A missing export has already failed the test above; the default value avoids reading through
    // null so that the remaining checks can run.
    return address ? *static_cast<T*>(address) : T();
}

void expect_empty(const dl_lib_t& lib)
{
    EXPECT_EQ(lib.get_module(), nullptr);
    EXPECT_EQ(lib.get_ops(), nullptr);
}

// googletest builds a new fixture for each test, so every test has its own log object.
class dl_lib_test : public testing::Test {
protected:
    capture_log_t log;
};

TEST_F(dl_lib_test, file_name_is_the_name_with_the_plugin_suffix)
{
    EXPECT_STREQ(dl_lib_t("gl").get_file_name().c_str(), "gl.so");
    EXPECT_STREQ(dl_lib_t().get_file_name().c_str(), "");
    const std::string long_name(70, 'a');
    // 70 letters and ".so" make 73 characters; the cut to 63 removes the suffix as well, leaving
    // letters only.
    EXPECT_EQ(std::string(dl_lib_t(long_name.c_str()).get_file_name().c_str()), std::string(63, 'a'));
    expect_empty(dl_lib_t("gl"));
}

TEST_F(dl_lib_test, loads_a_plugin_beside_the_program_and_unloads_it)
{
    // The second round would read counters of 2 if the library had stayed resident after the
    // first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        dl_lib_t lib("dl_test_plugin");
        ASSERT_TRUE(lib.register_only());
        ASSERT_NE(lib.get_module(), nullptr);
        EXPECT_NE(lib.get_module(), dl_lib_t::get_main_handle());
        EXPECT_NE(lib.get_ops(), nullptr);
        EXPECT_TRUE(is_loaded("dl_test_plugin.so"));

        // A fresh load starts from fresh counters, so the first round's unload was real.
        EXPECT_EQ(read_export<unsigned>(lib, "dl_test_plugin_symbols_calls"), 1u);
        EXPECT_EQ(read_export<unsigned>(lib, "dl_test_plugin_register_calls"), 1u);
        EXPECT_EQ(read_export<void*>(lib, "dl_test_plugin_seen_main"), dl_lib_t::get_main_handle());
        EXPECT_EQ(read_export<void*>(lib, "dl_test_plugin_seen_library"), lib.get_module());
        // The plug-in looked this address up through the main handle it was given, so equality
        // shows that the host's exports can be reached from inside a plug-in.
        EXPECT_EQ(read_export<void*>(lib, "dl_test_plugin_host_marker"), &dl_test_host_marker);
        EXPECT_NE(lib.lookup_code("dl_test_plugin_get_dl_ops"), nullptr);
        EXPECT_EQ(lib.lookup_code("dl_test_plugin_no_such_symbol"), nullptr);

        EXPECT_TRUE(lib.unregister());
        expect_empty(lib);
        EXPECT_EQ(lib.lookup_code("dl_test_plugin_get_dl_ops"), nullptr);
        EXPECT_FALSE(is_loaded("dl_test_plugin.so"));
    }
    // Covers both rounds, including the lookups that found nothing: a null symbol is an ordinary
    // answer and logs no error.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

// The modules the release hook saw, and whether each was still loaded then.
std::vector<void*> released_modules;
std::vector<bool> released_while_loaded;

// Asks the loader during the hook itself, because by the time unregister() returns the library is
// gone and the order could no longer be seen.
void remember_release(void* module)
{
    released_modules.push_back(module);
    released_while_loaded.push_back(is_loaded("dl_test_plugin.so"));
}

TEST_F(dl_lib_test, release_hook_runs_while_the_library_is_still_loaded)
{
    released_modules.clear();
    released_while_loaded.clear();
    dl_lib_t::set_release_hook(remember_release);
    dl_lib_t lib("dl_test_plugin");
    ASSERT_TRUE(lib.register_only());
    // Saved now because unregister() clears the handle's module pointer, and the hook's argument
    // is compared with it afterwards.
    void* module = lib.get_module();
    EXPECT_TRUE(released_modules.empty());
    EXPECT_TRUE(lib.unregister());
    // The hook is global, so it is taken out before the checks; otherwise releases in later tests
    // would be recorded too.
    dl_lib_t::set_release_hook(nullptr);
    EXPECT_EQ(released_modules, std::vector<void*>{module});
    EXPECT_EQ(released_while_loaded, std::vector<bool>{true});
    EXPECT_FALSE(is_loaded("dl_test_plugin.so"));

    // A library found in the host program is never released.
    hosted_ops.script = hosted_script_t();
    dl_lib_t::set_release_hook(remember_release);
    dl_lib_t hosted("dl_hosted");
    ASSERT_TRUE(hosted.register_only());
    EXPECT_TRUE(hosted.unregister());
    dl_lib_t::set_release_hook(nullptr);
    // Still the one entry from the first half: the hosted library was unregistered without a call
    // of the hook.
    EXPECT_EQ(released_modules.size(), 1u);
}

TEST_F(dl_lib_test, library_without_entry_is_released)
{
    // This file opens but exports no entry, so the handle already holds the module when the lookup
    // fails and has to give it back.
    dl_lib_t lib("dl_test_noentry");
    EXPECT_FALSE(lib.register_only());
    expect_empty(lib);
    EXPECT_FALSE(is_loaded("dl_test_noentry.so"));
    EXPECT_TRUE(log.contains(
        "[sys] 'dl_test_noentry.so' is not a Zelvox dynamic library - misses entrypoint 'dl_test_noentry_get_dl_ops'",
        message_t::TYPE_ERROR));
}

TEST_F(dl_lib_test, missing_library_reports_both_errors)
{
    dl_lib_t lib("dl_test_no_such_library");
    EXPECT_FALSE(lib.register_and_execute(0, nullptr));
    expect_empty(lib);
    // The expected text stops before the number, because the error code comes from the platform.
    EXPECT_TRUE(log.contains("[sys] Can't load library 'dl_test_no_such_library.so': errorcode ", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[sys] Can not load the library 'dl_test_no_such_library.so'", message_t::TYPE_ERROR));
}

TEST_F(dl_lib_test, names_that_are_paths_are_refused)
{
    // The constructor adds ".so" before the check, so "" becomes ".so" and ".." becomes "...so";
    // both fail on the leading dot. The others fail on a slash, a backslash or a leading dot.
    const char* names[] = {"../bin/dl_test_plugin", "sub/dl_test_plugin", "/tmp/dl_test_plugin", "", "..",
                           ".dl_test_plugin", "a\\b", "dl_test_plugin/.."};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Cleared for each name, so that errors from an earlier name cannot satisfy the checks for
        // this one.
        log.clear();
        dl_lib_t lib(name);
        EXPECT_FALSE(lib.register_only());
        expect_empty(lib);
        EXPECT_TRUE(log.contains("[sys] Refused the library '", message_t::TYPE_ERROR));
        EXPECT_TRUE(log.contains("[sys] Can not load the library '", message_t::TYPE_ERROR));
    }
    // Unlike the name "", the default handle has no suffix either, so this reaches the test for an
    // empty file name.
    dl_lib_t empty;
    EXPECT_FALSE(empty.register_only());
    EXPECT_FALSE(is_loaded("dl_test_plugin.so"));
}

TEST_F(dl_lib_test, entry_in_the_host_program_is_used_without_loading)
{
    hosted_ops.reset({});
    dl_lib_t lib("dl_hosted");
    ASSERT_TRUE(lib.register_only());
    // The file "dl_hosted.so" lies beside the program too; the program's entry wins.
    EXPECT_FALSE(is_loaded("dl_hosted.so"));
    EXPECT_EQ(lib.get_module(), dl_lib_t::get_main_handle());
    EXPECT_EQ(lib.get_ops(), &hosted_ops);
    EXPECT_EQ(hosted_ops.seen_main, dl_lib_t::get_main_handle());
    // With the entry found in the host, the plug-in receives the same handle for both modules.
    EXPECT_EQ(hosted_ops.seen_library, dl_lib_t::get_main_handle());
    EXPECT_EQ(lib.lookup_data("dl_test_host_marker"), &dl_test_host_marker);

    EXPECT_TRUE(lib.unregister());
    expect_empty(lib);
    EXPECT_EQ(hosted_ops.calls, (std::vector<std::string>{"symbols", "register", "unregister"}));
    // The program's own handle was not given back: it still finds the program's exports.
    EXPECT_EQ(dlsym(dl_lib_t::get_main_handle(), "dl_test_host_marker"), &dl_test_host_marker);
}

TEST_F(dl_lib_test, operations_run_in_order_and_failures_release)
{
    // One row of the table: the scripted answers, the call to make and the state expected
    // afterwards. The result and stays_loaded are separate because a failed call can still leave
    // the library registered.
    struct sequence_case_t {
        const char* title;
        hosted_script_t script;
        bool execute;  // register_and_execute rather than register_only
        bool result;
        std::vector<std::string> calls;
        bool stays_loaded;
        const char* error;  // null: no error at all
    };
    // In "execute refused" dl_execute answers false, unregister() is then accepted and the handle
    // ends empty. In the last row dl_unregister refuses too, so the call fails yet the module and
    // entry object remain, with one logged error. Refusals by the other operations log nothing in
    // dl_lib_t, hence their null error.
    const sequence_case_t cases[] = {
        {"symbols refused", {false, true, true, true}, false, false, {"symbols"}, false, nullptr},
        {"register refused", {true, false, true, true}, false, false, {"symbols", "register"}, false, nullptr},
        {"registered", {}, false, true, {"symbols", "register"}, true, nullptr},
        {"executed", {}, true, true, {"symbols", "register", "execute"}, true, nullptr},
        {"execute refused", {true, true, true, false}, true, false, {"symbols", "register", "execute", "unregister"},
         false, nullptr},
        {"execute and unregister refused", {true, true, false, false}, true, false,
         {"symbols", "register", "execute", "unregister"}, true,
         "[sys] Can not unload the library 'dl_hosted.so' - it does not support unloading."},
    };
    int argument = 0;
    for (const sequence_case_t& c : cases) {
        SCOPED_TRACE(c.title);
        log.clear();
        hosted_ops.reset(c.script);
        dl_lib_t lib("dl_hosted");
        // The mode and the argument's address only have to arrive unchanged; nothing reads the
        // integer behind the pointer.
        const bool result = c.execute ? lib.register_and_execute(3, &argument) : lib.register_only();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(hosted_ops.calls, c.calls);
        if (c.execute) {
            EXPECT_EQ(hosted_ops.mode, 3u);
            EXPECT_EQ(hosted_ops.argument, &argument);
        }
        if (c.stays_loaded) {
            EXPECT_EQ(lib.get_module(), dl_lib_t::get_main_handle());
            EXPECT_EQ(lib.get_ops(), &hosted_ops);
        } else {
            expect_empty(lib);
        }
        if (c.error) {
            EXPECT_TRUE(log.contains(c.error, message_t::TYPE_ERROR));
            // The exact count also rules out additional errors next to the expected one.
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
        } else {
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
        }
    }
}

TEST_F(dl_lib_test, refused_unregister_keeps_the_library)
{
    hosted_ops.reset({true, true, false, true});
    dl_lib_t lib("dl_hosted");
    ASSERT_TRUE(lib.register_only());
    EXPECT_FALSE(lib.unregister());
    EXPECT_EQ(lib.get_ops(), &hosted_ops);
    EXPECT_TRUE(log.contains("[sys] Can not unload the library 'dl_hosted.so' - it does not support unloading.",
                             message_t::TYPE_ERROR));
    // Changing the answer on the same handle shows that a refusal is not final: unregister() can
    // be tried again and then empties the handle.
    hosted_ops.script.unregister = true;
    EXPECT_TRUE(lib.unregister());
    expect_empty(lib);
}

TEST_F(dl_lib_test, entry_without_entry_object_is_refused)
{
    // The entry is found in the host, so the module is already set to the main handle when the
    // null object is noticed, and both fields must be cleared again.
    dl_lib_t lib("dl_nullops");
    EXPECT_FALSE(lib.register_only());
    expect_empty(lib);
    EXPECT_TRUE(log.contains("[sys] 'dl_nullops.so' gave no entry object from 'dl_nullops_get_dl_ops'",
                             message_t::TYPE_ERROR));
}

TEST_F(dl_lib_test, registering_twice_or_unregistering_an_empty_handle_is_refused)
{
    dl_lib_t lib("dl_test_plugin");
    ASSERT_TRUE(lib.register_only());
    // Refused before load() runs, so no second reference is taken and the single unregister()
    // below is enough to unload the file.
    EXPECT_FALSE(lib.register_only());
    EXPECT_TRUE(log.contains("[sys] The library 'dl_test_plugin.so' is already registered", message_t::TYPE_ERROR));
    EXPECT_TRUE(lib.unregister());
    // One load was taken, one given back.
    EXPECT_FALSE(is_loaded("dl_test_plugin.so"));

    log.clear();
    // The first unregister() cleared the entry object, so this call stops at the null check and
    // never reaches the plug-in.
    EXPECT_FALSE(lib.unregister());
    EXPECT_TRUE(log.contains("[sys] Can not unload the library 'dl_test_plugin.so' - it is not loaded.",
                             message_t::TYPE_ERROR));
}

TEST_F(dl_lib_test, assignment_copies_name_module_and_entry_object)
{
    dl_lib_t lib("dl_test_plugin");
    ASSERT_TRUE(lib.register_only());
    dl_lib_t slot;
    slot = lib;
    EXPECT_STREQ(slot.get_file_name().c_str(), "dl_test_plugin.so");
    EXPECT_EQ(slot.get_module(), lib.get_module());
    EXPECT_EQ(slot.get_ops(), lib.get_ops());
    // Copying took no additional load, so releasing through the copy unloads the file. The
    // original still holds the old pointers and is not used again; its destructor does not touch
    // the module.
    EXPECT_TRUE(slot.unregister());
    EXPECT_FALSE(is_loaded("dl_test_plugin.so"));
}

}  // namespace
}  // namespace zelvo
