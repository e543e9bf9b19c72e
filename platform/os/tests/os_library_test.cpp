/*
 * Checks how shared libraries are opened, searched for symbols and matched to addresses. A handle
 * comes from the program itself, from a path or from a file name beside the program; it goes to
 * os_library_symbol and ends with os_library_close. A failed open returns null and leaves a text
 * and an error number to be asked for afterwards. Symbols are looked up by mangled name, so a
 * changed signature must also be changed in the strings here.
 */
#include "platform/os/os_library.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace zelvo {
namespace {

TEST(os_library, program_handle_finds_what_the_program_was_started_with)
{
    os_library* program = os_library_open_program();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(os_library_symbol(program, "_ZN5zelvo15os_library_openEPKc"),
              reinterpret_cast<void*>(&os_library_open));
    EXPECT_EQ(os_library_symbol(program, "os_library_no_such_symbol"), nullptr);
    EXPECT_STRNE(os_library_last_error(), "");
}

TEST(os_library, library_beside_the_program_is_opened_and_closed)
{
    os_library* library = os_library_open_beside_program("libplat_os.so");
    ASSERT_NE(library, nullptr) << os_library_last_error();
    EXPECT_EQ(os_library_symbol(library, "_ZN5zelvo17os_library_symbolEPNS_10os_libraryEPKc"),
              reinterpret_cast<void*>(&os_library_symbol));
    EXPECT_TRUE(os_library_close(library));
}

// Has static storage, so its address lies in the program's own image, unlike the stack and heap
// words of the test below.
int static_word = 0;

TEST(os_library, an_address_names_the_library_that_holds_it)
{
    os_library* library = os_library_open_beside_program("libplat_os.so");
    ASSERT_NE(library, nullptr) << os_library_last_error();
    // Compares the handles themselves: the lookup must return the very handle the open gave.
    EXPECT_EQ(os_library_of_address(reinterpret_cast<const void*>(&os_library_symbol)), library);
    os_library* program = os_library_open_program();
    EXPECT_EQ(os_library_of_address(&static_word), program);
    int stack_word = 0;
    const int* heap_word = new int(0);
    // Stack and heap belong to no library, so the answer is null and not the nearest one.
    EXPECT_EQ(os_library_of_address(&stack_word), nullptr);
    EXPECT_EQ(os_library_of_address(heap_word), nullptr);
    EXPECT_EQ(os_library_of_address(nullptr), nullptr);
    delete heap_word;
    EXPECT_TRUE(os_library_close(library));
}

TEST(os_library, failures_give_null_and_say_why)
{
    struct open_case_t {
        const char* title;
        os_library* (*open)(const char*);
        const char* argument;
        unsigned long code;
    };
    const open_case_t cases[] = {
        {"missing path", os_library_open, "/nonexistent/os_library_test.so", ENOENT},
        {"not a library", os_library_open, "/proc/self/status", ENOEXEC},
        {"null path", os_library_open, nullptr, EINVAL},
        {"missing file beside the program", os_library_open_beside_program, "os_library_no_such.so", ENOENT},
        {"folder in the file name", os_library_open_beside_program, "../libplat_os.so", EINVAL},
        {"empty file name", os_library_open_beside_program, "", EINVAL},
    };
    for (const open_case_t& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.open(c.argument), nullptr);
        EXPECT_STRNE(os_library_last_error(), "");
        // The codes are errno values: ENOENT for a file that isn't there, ENOEXEC for one that
        // exists but is no library, EINVAL for an argument refused as such, like a file name that
        // contains a folder.
        EXPECT_EQ(os_library_last_error_code(), c.code);
    }
    EXPECT_EQ(os_library_symbol(nullptr, "malloc"), nullptr);
    EXPECT_EQ(os_library_symbol(os_library_open_program(), nullptr), nullptr);
    EXPECT_TRUE(os_library_close(nullptr));
}

}  // namespace
}  // namespace zelvo
