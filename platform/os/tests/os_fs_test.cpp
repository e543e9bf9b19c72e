/*
 * Exercises the file and directory calls of the layer on real files in a temporary directory. Each
 * test gets its own directory from the fixture's constructor, builds paths in it with at, and
 * fills it through touch, which uses plain stdio so that the setup doesn't lean on the calls under
 * test. The destructor then lists and deletes what is left through the layer. The last test
 * changes the working directory of the whole process and has to set it back before it ends.
 */
#include "platform/os/os_fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace zelvo {
namespace {

// A fresh temporary directory, removed (it and one level of entries) at the end through
// the layer under test.
class os_fs_test : public ::testing::Test {
protected:
    os_fs_test()
    {
        const char* base = std::getenv("TEST_TMPDIR");
        // An unset and an empty variable count the same, so the search goes on to TMPDIR and then
        // to /tmp.
        if (!base || !*base) base = std::getenv("TMPDIR");
        if (!base || !*base) base = "/tmp";
        std::string pattern = std::string(base) + "/zx_os_fs.XXXXXX";
        // mkdtemp writes the final name over the six X in place, hence the writable string. The
        // failure is recorded with ADD_FAILURE because the ASSERT macros return from the function,
        // which a constructor doesn't allow.
        if (mkdtemp(pattern.data())) root = pattern;
        else ADD_FAILURE() << "cannot make a temporary folder under " << base;
    }
    ~os_fs_test() override
    {
        if (os_dir* dir = os_dir_open(root.c_str())) {
            // The names are gathered before anything is deleted, so the directory doesn't change
            // while it is being read.
            std::vector<std::string> names;
            while (const char* name = os_dir_next(dir)) names.push_back(name);
            os_dir_close(dir);
            for (const std::string& n : names) {
                if (n == "." || n == "..") continue;
                const std::string p = root + "/" + n;
                // os_fs_remove refuses directories, so what it leaves is tried as an empty
                // directory.
                if (!os_fs_remove(p.c_str())) os_fs_rmdir(p.c_str());
            }
        }
        os_fs_rmdir(root.c_str());
    }
    std::string at(const char* name) const { return root + "/" + name; }
    void touch(const char* name, const char* text)
    {
        FILE* f = std::fopen(at(name).c_str(), "wb");
        // The assertion leaves touch only; the calling test runs on.
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }

    std::string root;
};

TEST_F(os_fs_test, only_regular_files_open_and_a_named_pipe_does_not_block)
{
    touch("f", "12345");
    // A plain open of a pipe for reading waits until a writer comes, so a layer that didn't guard
    // against it would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    struct case_t {
        const char* name;
        os_fs_open_t how;
        bool opens;
    } cases[] = {
        {"f", OS_FS_OPEN_READ, true},
        {"missing", OS_FS_OPEN_READ, false},
        {"", OS_FS_OPEN_READ, false},  // the directory itself
        {"", OS_FS_OPEN_APPEND, false},
        {"pipe", OS_FS_OPEN_READ, false},  // no writer: refused at once, not waited for
        {"pipe", OS_FS_OPEN_CREATE, false},
        {"pipe", OS_FS_OPEN_APPEND, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.how);
        FILE* stream = os_fs_open_file(at(c.name).c_str(), c.how);
        EXPECT_EQ(stream != nullptr, c.opens);
        if (stream) std::fclose(stream);
    }
    EXPECT_EQ(os_fs_open_file(nullptr, OS_FS_OPEN_READ), nullptr);
    // A character device is refused like the directory and the pipe, although it exists and could
    // be read.
    EXPECT_EQ(os_fs_open_file("/dev/null", OS_FS_OPEN_READ), nullptr);

    // Appending keeps what is there; creating empties it; a read stream reads it.
    FILE* append = os_fs_open_file(at("f").c_str(), OS_FS_OPEN_APPEND);
    ASSERT_NE(append, nullptr);
    std::fputs("67", append);
    std::fclose(append);
    FILE* in = os_fs_open_file(at("f").c_str(), OS_FS_OPEN_READ);
    ASSERT_NE(in, nullptr);
    char text[16] = {};
    // The five bytes from touch and the two appended make 7.
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, in), 7u);
    EXPECT_STREQ(text, "1234567");
    std::fclose(in);
    FILE* created = os_fs_open_file(at("f").c_str(), OS_FS_OPEN_CREATE);
    ASSERT_NE(created, nullptr);
    os_fs_status_t st;
    // The size is taken from the open stream before anything is written, so the 0 shows that
    // opening alone emptied the file.
    ASSERT_TRUE(os_fs_stream_status(created, &st));
    EXPECT_EQ(st.size, 0u);
    std::fclose(created);
    FILE* fresh = os_fs_open_file(at("new").c_str(), OS_FS_OPEN_CREATE);
    EXPECT_NE(fresh, nullptr);
    if (fresh) std::fclose(fresh);
}

TEST_F(os_fs_test, status_of_paths_and_streams)
{
    touch("f", "12345");
    os_fs_status_t st;
    ASSERT_TRUE(os_fs_status(at("f").c_str(), &st));
    EXPECT_EQ(st.kind, OS_FS_FILE);
    EXPECT_EQ(st.size, 5u);
    EXPECT_GT(st.time, 0);
    ASSERT_TRUE(os_fs_status(root.c_str(), &st));
    EXPECT_EQ(st.kind, OS_FS_DIRECTORY);
    ASSERT_TRUE(os_fs_status("/dev/null", &st));
    EXPECT_EQ(st.kind, OS_FS_OTHER);
    // The result pointer may be null when the caller only wants to know whether the path exists.
    EXPECT_TRUE(os_fs_status(at("f").c_str(), nullptr));
    EXPECT_FALSE(os_fs_status(at("missing").c_str(), &st));
    EXPECT_FALSE(os_fs_status(nullptr, &st));

    FILE* stream = std::fopen(at("f").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(os_fs_stream_status(stream, &st));
    EXPECT_EQ(st.size, 5u);
    std::fclose(stream);
    // A null stream is answered with false, like a null path.
    EXPECT_FALSE(os_fs_stream_status(nullptr, &st));
}

TEST_F(os_fs_test, directories_files_and_renames)
{
    EXPECT_TRUE(os_fs_mkdir(at("d").c_str()));
    EXPECT_FALSE(os_fs_mkdir(at("d").c_str())) << "exists already";
    EXPECT_FALSE(os_fs_mkdir(at("x/y").c_str())) << "no parent";
    touch("d/inner", "x");
    EXPECT_FALSE(os_fs_rmdir(at("d").c_str())) << "not empty";
    EXPECT_FALSE(os_fs_remove(at("d").c_str())) << "a directory is not removed as a file";
    // The move also empties "d", so the rmdir that failed above succeeds below.
    EXPECT_TRUE(os_fs_rename(at("d/inner").c_str(), at("moved").c_str()));
    EXPECT_FALSE(os_fs_status(at("d/inner").c_str(), nullptr));
    EXPECT_TRUE(os_fs_rmdir(at("d").c_str()));
    EXPECT_TRUE(os_fs_remove(at("moved").c_str()));
    EXPECT_FALSE(os_fs_remove(at("moved").c_str()));
    EXPECT_FALSE(os_fs_rename(at("moved").c_str(), at("again").c_str()));
}

TEST_F(os_fs_test, listing_matching_and_current_directory)
{
    touch("a.txt", "");
    touch("b.dat", "");
    os_dir* dir = os_dir_open(root.c_str());
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> names;
    while (const char* name = os_dir_next(dir)) names.push_back(name);
    // Asking again after the end gives null again.
    EXPECT_EQ(os_dir_next(dir), nullptr);
    os_dir_close(dir);
    // A directory is read in no fixed order, so the names are sorted. "." and ".." are part of the
    // listing, which is why the destructor skips them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a.txt", "b.dat"}));
    EXPECT_EQ(os_dir_open(at("missing").c_str()), nullptr);
    os_dir_close(nullptr);

    EXPECT_TRUE(os_fs_match("*.txt", "a.txt"));
    EXPECT_FALSE(os_fs_match("*.txt", "a.TXT"));
    // The star also takes a leading dot, which a shell by default doesn't allow.
    EXPECT_TRUE(os_fs_match("*", ".hidden"));
    EXPECT_TRUE(os_fs_match("?.dat", "b.dat"));

    char saved[4096];
    // Saved first because the working directory belongs to the process, and later tests would
    // otherwise run in a directory that has been removed.
    ASSERT_TRUE(os_fs_get_cwd(saved, sizeof(saved)));
    ASSERT_TRUE(os_fs_set_cwd(root.c_str()));
    EXPECT_TRUE(os_fs_status("a.txt", nullptr));
    // Two bytes can't hold the path of root; the call must fail and leave an empty string, not a
    // cut path.
    char tiny[2] = "x";
    EXPECT_FALSE(os_fs_get_cwd(tiny, sizeof(tiny)));
    EXPECT_EQ(tiny[0], '\0');
    EXPECT_TRUE(os_fs_set_cwd(saved));
    EXPECT_FALSE(os_fs_set_cwd(at("missing").c_str()));
}

}  // namespace
}  // namespace zelvo
