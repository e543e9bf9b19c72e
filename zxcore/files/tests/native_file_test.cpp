// Native files, the native device and the fs_ entry points on native paths.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "zxcore/files/fs.h"
#include "zxcore/files/native_device.h"
#include "zxcore/files/scramble_file.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/file_size_limit.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

using test::file_size_limit_t;
using test::read_file;
using test::temp_dir_t;
using test::write_file;

// The entries of a listing as name -> kind, deleting the listing.
std::map<std::string, fs_kind_t> take_listing(list_t<fs_direntry_t>* list)
{
    // Keying by name makes the comparison independent of the order in which the system lists a
    // directory.
    std::map<std::string, fs_kind_t> result;
    // A null listing becomes an empty map, so callers that care about null against empty test the
    // pointer themselves.
    if (!list) return result;
    for (fs_direntry_t& e : *list) result[e.name.c_str()] = e.kind;
    delete list;
    return result;
}

class native_file_test : public ::testing::Test {
protected:
    temp_dir_t dir;
};

// Follows the position through a whole write and read cycle: 12 bytes from write, then the 4
// characters of "42-x" from printf without a terminator, which makes 16.
TEST_F(native_file_test, write_then_read_back_with_positions_and_status)
{
    const std::string path = dir.at("sub/deeper/data.bin");
    file_t* out = fs_create(path.c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(out, nullptr) << "create makes the missing directories";
    EXPECT_EQ(out->get_fs_type(), FS_TYPE_NATIVE);
    EXPECT_TRUE(out->write("hello world!", 12));
    EXPECT_EQ(out->position, 12u);
    // The size counts bytes still buffered in the stream.
    EXPECT_EQ(out->size(), 12u);
    // End of file means that the position equals the size, even on a file open for writing.
    EXPECT_TRUE(out->eof());
    out->printf("%d-%s", 42, "x");
    EXPECT_EQ(out->position, 16u);
    // Deleting the file pushes out what is still buffered, so the content can be compared only
    // after this line.
    delete out;
    EXPECT_EQ(read_file(path), "hello world!42-x");

    file_t* in = fs_open(path.c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(in, nullptr);
    fs_stat_t st;
    ASSERT_TRUE(in->stat(&st));
    EXPECT_EQ(st.size, 16u);
    EXPECT_EQ(st.kind, FS_KIND_FILE);
    EXPECT_GT(st.time, 0);
    char buffer[16] = {};
    EXPECT_TRUE(in->read(buffer, 5));
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_FALSE(in->eof());
    // The caller supplies the string and keeps it; get_location only fills it in.
    mstring_t* location = new string_dyn_t;
    EXPECT_TRUE(in->get_location(location));
    EXPECT_EQ(std::string(location->c_str()), path);
    delete location;
    EXPECT_STREQ(in->device_name().c_str(), "");
    delete in;
}

TEST_F(native_file_test, close_reports_whether_everything_written_reached_the_file)
{
    const std::string path = dir.at("ok.bin");
    file_t* file = fs_create(path.c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->write("abc", 3));
    file->flush();
    EXPECT_EQ(file->get_error(), FS_ERROR_NONE);
    // This close also settles the delete below, which must cope with a file that is already
    // closed.
    EXPECT_TRUE(file->close());
    EXPECT_TRUE(file->close()) << "a second close has nothing left to do";
    delete file;  // closes nothing more
    EXPECT_EQ(read_file(path), "abc");
}

// On a full disk the buffered writes succeed; the flush, the close and the query tell.
TEST_F(native_file_test, a_write_error_found_late_is_kept_and_reported)
{
    const std::string block(1000, 'x');
    // Both passes expect identical results, so the wrapper has to forward the error state, flush
    // and close of the file it holds.
    for (int wrapped = 0; wrapped < 2; ++wrapped) {
        SCOPED_TRACE(wrapped ? "through the scrambling file" : "plain");
        const std::string path = dir.at(wrapped ? "full-wrapped.bin" : "full.bin");
        // The 100-byte limit plays the full disk. The 500 bytes fit into the stream's buffer, so
        // write succeeds, and the shortage shows up when the flush moves them to the file.
        file_size_limit_t full(100);
        ASSERT_TRUE(full.is_set());
        file_t* file = fs_create(path.c_str(), FS_TYPE_NATIVE);
        ASSERT_NE(file, nullptr);
        // From here the wrapper owns the native file, and the single delete at the end of the pass
        // frees both.
        if (wrapped) file = new cfile_t(file);
        EXPECT_TRUE(file->write(block.data(), 500)) << "buffered";
        EXPECT_EQ(file->get_write_error(), FS_ERROR_NONE);
        file->flush();
        EXPECT_EQ(file->get_error(), FS_ERROR_SHORT);
        EXPECT_EQ(file->get_write_error(), FS_ERROR_SHORT);
        // A successful seek and read reset get_error, which describes the latest operation.
        // get_write_error must keep the old failure, otherwise a caller who checks late would miss
        // the lost data.
        ASSERT_TRUE(file->seek(0, FS_SEEK_SET));
        char byte;
        EXPECT_TRUE(file->read(&byte, 1)) << "what did reach the file reads";
        EXPECT_EQ(file->get_error(), FS_ERROR_NONE);
        EXPECT_EQ(file->get_write_error(), FS_ERROR_SHORT) << "sticky";
        // The operations just before succeeded, so this result can come only from the remembered
        // write error.
        EXPECT_FALSE(file->close());
        delete file;
    }

    // A failure found only when the file is closed.
    const std::string path = dir.at("closed.bin");
    file_size_limit_t full(100);
    file_t* file = fs_create(path.c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(file, nullptr);
    // 200 bytes exceed the limit but stay buffered, and with no flush in between the close is the
    // first step that can notice.
    EXPECT_TRUE(file->write(block.data(), 200));
    EXPECT_FALSE(file->close());
    // The error must still be readable on the closed object, before it is deleted.
    EXPECT_EQ(file->get_write_error(), FS_ERROR_SHORT);
    delete file;
}

TEST_F(native_file_test, short_read_fails_and_keeps_the_position)
{
    write_file(dir.at("f"), "0123456789abcd");  // 14 bytes
    file_t* in = fs_open(dir.at("f").c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(in->seek(10, FS_SEEK_SET));
    char buffer[10];
    // A read is all or nothing: 10 bytes are asked for at offset 10 of 14, so it fails and the
    // position stays at 10 instead of moving on by the 4 bytes that exist.
    EXPECT_FALSE(in->read(buffer, 10)) << "4 bytes left";
    EXPECT_EQ(in->get_error(), FS_ERROR_SHORT);
    EXPECT_EQ(in->position, 10u);
    // The stream went back with the position: the next read starts where the field says,
    // also through the seek that skips the system call.
    EXPECT_TRUE(in->seek(10, FS_SEEK_SET));
    EXPECT_TRUE(in->read(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(in->get_error(), FS_ERROR_NONE);
    EXPECT_TRUE(in->eof());
    delete in;
}

TEST_F(native_file_test, seek_origins_and_refusals)
{
    write_file(dir.at("f"), "0123456789");
    file_t* in = fs_open(dir.at("f").c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(in, nullptr);
    // The rows run in order on one open file, and each starts where the row before left the
    // position: 4, then 4 + 2 = 6, then 6 - 3 = 3, then 10 - 1 = 9 from the end. Inserting or
    // moving a row changes what the later ones must expect. The refused seeks all come last and
    // must leave the position at 10.
    struct case_t {
        int32_t offset;
        fs_seek_t origin;
        bool ok;
        uint32_t position;  // after the call
        fs_error_t error;
    } cases[] = {
        {0, FS_SEEK_SET, true, 0, FS_ERROR_NONE},   // already there
        {4, FS_SEEK_SET, true, 4, FS_ERROR_NONE},
        {2, FS_SEEK_CUR, true, 6, FS_ERROR_NONE},
        {-3, FS_SEEK_CUR, true, 3, FS_ERROR_NONE},
        {-1, FS_SEEK_END, true, 9, FS_ERROR_NONE},
        {0, FS_SEEK_END, true, 10, FS_ERROR_NONE},
        {0, static_cast<fs_seek_t>(3), false, 10, FS_ERROR_SEEK},  // unknown origin
        {-20, FS_SEEK_CUR, false, 10, FS_ERROR_SEEK},  // before the start
        {-20, FS_SEEK_END, false, 10, FS_ERROR_SEEK},
        {-1, FS_SEEK_SET, false, 10, FS_ERROR_SEEK},
    };
    // The error is compared in every row, so a seek that succeeds must also report no error.
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "seek(" << c.offset << ", " << c.origin << ")");
        EXPECT_EQ(in->seek(c.offset, c.origin), c.ok);
        EXPECT_EQ(in->position, c.position);
        EXPECT_EQ(in->get_error(), c.error);
    }
    // The content is digits whose value equals their offset, so reading '7' at 7 proves that the
    // stream and the position field still agree after the refusals.
    ASSERT_TRUE(in->seek(7, FS_SEEK_SET));
    char c = 0;
    EXPECT_TRUE(in->read(&c, 1));
    EXPECT_EQ(c, '7');
    delete in;
}

TEST_F(native_file_test, requests_complete_at_once)
{
    write_file(dir.at("f"), "abcdefgh");
    file_t* in = fs_open(dir.at("f").c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(in->seek(2, FS_SEEK_SET));
    char buffer[8] = {};
    // The caller owns the request and deletes it. A native file does the transfer inside this
    // call, so the result and the buffer are valid as soon as it returns.
    file_request_t* request = in->read_request(buffer, 3);
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->is_done());
    EXPECT_EQ(request->get_result(), 3u);
    // The request's start is the position before the transfer, while the file has already moved on
    // to 2 + 3 = 5.
    EXPECT_EQ(request->start, 2u);
    EXPECT_EQ(request->file, in);
    EXPECT_EQ(in->position, 5u);
    EXPECT_EQ(std::string(buffer, 3), "cde");
    // On a finished request wait must return at once and cancel must find nothing to stop.
    request->wait();
    request->cancel();
    delete request;

    // A request that cannot be served reports nothing transferred.
    request = in->read_request(buffer, 8);
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->is_done());
    // Only 3 bytes remain after offset 5, yet the result is 0 and not 3, because a partial read
    // counts as a failure and leaves the position alone.
    EXPECT_EQ(request->get_result(), 0u);
    EXPECT_EQ(in->position, 5u);
    delete request;
    // A read-only stream refuses writes.
    request = in->write_request("zz", 2);
    ASSERT_NE(request, nullptr);
    // The failure shows in the result of the request, not in a null pointer, so callers have to
    // look at get_result.
    EXPECT_EQ(request->get_result(), 0u);
    EXPECT_EQ(in->get_error(), FS_ERROR_SHORT);
    delete request;
    delete in;

    file_t* out = fs_create(dir.at("g").c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(out, nullptr);
    request = out->write_request("xyz", 3);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->get_result(), 3u);
    EXPECT_EQ(out->position, 3u);
    delete request;
    delete out;
    EXPECT_EQ(read_file(dir.at("g")), "xyz");
}

TEST_F(native_file_test, create_reads_back_what_it_wrote_and_append_goes_to_the_end)
{
    file_t* file = fs_create(dir.at("rw").c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->write("abcdef", 6));
    // The bytes written may still sit in the buffer here; the seek must make them visible to the
    // read that follows.
    ASSERT_TRUE(file->seek(1, FS_SEEK_SET));
    char buffer[3];
    EXPECT_TRUE(file->read(buffer, 3)) << "a created file is also readable";
    EXPECT_EQ(std::string(buffer, 3), "bcd");
    // This write follows a read with no seek between them, which a C stream does not allow by
    // itself, so the file class has to handle the switch. The read ended at 1 + 3 = 4, so "XY"
    // replaces "ef".
    EXPECT_TRUE(file->write("XY", 2));
    delete file;
    EXPECT_EQ(read_file(dir.at("rw")), "abcdXY");

    file = fs_append(dir.at("rw").c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->position, 6u) << "appending starts at the end";
    EXPECT_TRUE(file->write("++", 2));
    EXPECT_EQ(file->position, 8u);
    EXPECT_TRUE(file->eof());
    delete file;
    EXPECT_EQ(read_file(dir.at("rw")), "abcdXY++");

    file = fs_append(dir.at("new/one").c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(file, nullptr) << "append creates a missing file and its directories";
    EXPECT_EQ(file->position, 0u);
    delete file;
}

TEST_F(native_file_test, appended_writes_go_to_the_end_and_the_position_follows)
{
    write_file(dir.at("log"), "abcdef");
    file_t* file = fs_append(dir.at("log").c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->seek(1, FS_SEEK_SET));
    char buffer[2];
    EXPECT_TRUE(file->read(buffer, 2)) << "an appended file is readable where it was moved to";
    EXPECT_EQ(std::string(buffer, 2), "bc");
    // The reads left the position at 3, but a file opened for appending writes at its end whatever
    // the position is. The field must therefore jump to 6 + 2 = 8 and not become 5.
    EXPECT_TRUE(file->write("zz", 2));
    EXPECT_EQ(file->position, 8u) << "the write landed at the end";
    EXPECT_TRUE(file->eof());
    // 8 - 3 = 5, so the two bytes read are the last old one and the first new one.
    ASSERT_TRUE(file->seek(-3, FS_SEEK_CUR));
    EXPECT_TRUE(file->read(buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "fz") << "reads start where the position says";
    delete file;
    EXPECT_EQ(read_file(dir.at("log")), "abcdefzz");
}

TEST_F(native_file_test, child_processes_do_not_inherit_native_files)
{
    write_file(dir.at("f"), "x");
    // One file from each way of opening, because each could pass its own flags to the system.
    file_t* files[] = {fs_open(dir.at("f").c_str(), FS_TYPE_NATIVE),
                       fs_create(dir.at("g").c_str(), FS_TYPE_NATIVE),
                       fs_append(dir.at("f").c_str(), FS_TYPE_NATIVE)};
    for (file_t* file : files) {
        ASSERT_NE(file, nullptr);
        // The cast is unchecked and holds because the files were opened with the native type. It
        // gives access to the stream, whose descriptor carries the flag.
        const int flags = ::fcntl(::fileno(static_cast<native_file_t*>(file)->stream), F_GETFD);
        // fcntl returns -1 on failure, a value with all bits set, so without the sign test a
        // failed call would look like a flag that is set.
        EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC)) << file->path.c_str();
        delete file;
    }
}

TEST_F(native_file_test, a_named_pipe_is_refused_without_waiting_for_a_writer)
{
    const std::string fifo = dir.at("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until someone opens it for writing. The call runs
    // on its own thread, so a wait turns into a test failure instead of a hang.
    std::future<file_t*> opened =
        std::async(std::launch::async, [&fifo] { return fs_open(fifo.c_str(), FS_TYPE_NATIVE); });
    // The future of std::async joins its thread when it is destroyed. A stuck open therefore has
    // to be released here, or the test could not end.
    if (opened.wait_for(std::chrono::seconds(2)) == std::future_status::timeout) {
        ADD_FAILURE() << "the open waits for a writer";
        // O_NONBLOCK keeps this open from blocking in turn: it fails at once if no reader is there
        // and otherwise becomes the writer the reader waits for.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets it return
        opened.wait();
        if (writer >= 0) ::close(writer);
    }
    EXPECT_EQ(opened.get(), nullptr);
    // Creating and appending are called directly on this thread, with the pipe still in place, and
    // must refuse it as well.
    EXPECT_EQ(fs_create(fifo.c_str(), FS_TYPE_NATIVE), nullptr);
    EXPECT_EQ(fs_append(fifo.c_str(), FS_TYPE_NATIVE), nullptr);
}

TEST_F(native_file_test, missing_and_unopenable_paths)
{
    EXPECT_EQ(fs_open(dir.at("nothing").c_str(), FS_TYPE_NATIVE), nullptr);
    EXPECT_EQ(fs_open(dir.path().c_str(), FS_TYPE_NATIVE), nullptr) << "a directory is not a file";
    // A null result pointer is allowed and turns fs_stat into a plain existence test, which counts
    // directories too.
    EXPECT_FALSE(fs_stat(dir.at("nothing").c_str(), nullptr, FS_TYPE_NATIVE));
    EXPECT_TRUE(fs_stat(dir.path().c_str(), nullptr, FS_TYPE_NATIVE));
    fs_stat_t st;
    ASSERT_TRUE(fs_stat(dir.path().c_str(), &st, FS_TYPE_NATIVE));
    EXPECT_EQ(st.kind, FS_KIND_DIRECTORY);
    // The path exists, but a device node fits neither of the two kinds, so the query fails rather
    // than reporting a wrong kind.
    EXPECT_FALSE(fs_stat("/dev/null", &st, FS_TYPE_NATIVE)) << "neither file nor directory";
    write_file(dir.at("plain"), "x");
    EXPECT_EQ(fs_create(dir.at("plain/inside").c_str(), FS_TYPE_NATIVE), nullptr)
        << "a file stands where a directory is needed";
}

TEST_F(native_file_test, directories_and_removal)
{
    const std::string deep = dir.at("a/b/c");
    // None of a, b and c exists yet, so one call has to make the whole chain.
    EXPECT_TRUE(fs_mkdir(deep.c_str(), FS_TYPE_NATIVE));
    EXPECT_TRUE(test::exists(deep));
    EXPECT_TRUE(fs_mkdir(deep.c_str(), FS_TYPE_NATIVE)) << "an existing directory is success";
    // The empty path has no part to create, so it counts as success.
    EXPECT_TRUE(fs_mkdir("", FS_TYPE_NATIVE));
    write_file(dir.at("blocker"), "x");
    EXPECT_FALSE(fs_mkdir(dir.at("blocker/sub").c_str(), FS_TYPE_NATIVE)) << "nothing could be made";
    write_file(dir.at("a/b/c/f.txt"), "x");
    EXPECT_FALSE(fs_rmdir(deep.c_str(), FS_TYPE_NATIVE)) << "not empty";
    EXPECT_TRUE(fs_remove(dir.at("a/b/c/f.txt").c_str(), FS_TYPE_NATIVE));
    // Removing a file that is already gone is a failure, unlike making a directory that already
    // exists.
    EXPECT_FALSE(fs_remove(dir.at("a/b/c/f.txt").c_str(), FS_TYPE_NATIVE));
    // The directory can go now because its one file was removed above; fs_rmdir does not empty it
    // by itself.
    EXPECT_TRUE(fs_rmdir(deep.c_str(), FS_TYPE_NATIVE));
    EXPECT_FALSE(test::exists(deep));
}

TEST_F(native_file_test, listing_skips_dot_entries_and_svn)
{
    write_file(dir.at("d/file.txt"), "x");
    write_file(dir.at("d/.svn/entries"), "x");
    write_file(dir.at("d/sub/inner.txt"), "x");
    write_file(dir.at("d/.hidden"), "x");
    const std::string d = dir.at("d");
    // ".hidden" stays in the result: the filter goes by particular names and not by a leading dot.
    EXPECT_EQ(take_listing(fs_read_dir(d.c_str(), false, FS_TYPE_NATIVE)),
              (std::map<std::string, fs_kind_t>{
                  {"file.txt", FS_KIND_FILE}, {"sub", FS_KIND_DIRECTORY}, {".hidden", FS_KIND_FILE}}));
    // With the second argument true the names carry the listed directory and one slash in front,
    // so they can be opened directly.
    EXPECT_EQ(take_listing(fs_read_dir(d.c_str(), true, FS_TYPE_NATIVE)),
              (std::map<std::string, fs_kind_t>{
                  {d + "/file.txt", FS_KIND_FILE},
                  {d + "/sub", FS_KIND_DIRECTORY},
                  {d + "/.hidden", FS_KIND_FILE}}));
    // The caller gets a list to delete even when the directory is missing, and a missing directory
    // looks the same as an empty one.
    list_t<fs_direntry_t>* none = fs_read_dir(dir.at("missing").c_str(), false, FS_TYPE_NATIVE);
    ASSERT_NE(none, nullptr) << "an unlistable directory gives an empty list";
    EXPECT_TRUE(none->is_empty());
    delete none;

    // The empty path lists the working directory; its full paths are the bare names, not
    // "/name" (which would be a path from the file system's root).
    char cwd[4096];
    // The working directory belongs to the whole process, so it is saved here and put back before
    // the comparison; a mismatch then cannot leave later tests in the wrong place.
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(::chdir(d.c_str()), 0);
    const std::map<std::string, fs_kind_t> here = take_listing(fs_read_dir("", true, FS_TYPE_NATIVE));
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(here, (std::map<std::string, fs_kind_t>{
                        {"file.txt", FS_KIND_FILE}, {"sub", FS_KIND_DIRECTORY}, {".hidden", FS_KIND_FILE}}));
}

TEST_F(native_file_test, match_files_by_extension_and_depth)
{
    write_file(dir.at("m/a.txt"), "x");
    write_file(dir.at("m/b.dat"), "x");
    write_file(dir.at("m/s/c.txt"), "x");
    write_file(dir.at("m/s/t/d.txt"), "x");
    write_file(dir.at("m/s/t/e.TXT"), "x");
    const std::string m = dir.at("m");
    // Takes over the list and deletes it. Sorting is needed because a directory walk promises no
    // order, and the check on each entry makes sure that directories walked through are not
    // returned as matches.
    auto names = [](list_t<fs_direntry_t>* list) {
        std::vector<std::string> out;
        for (fs_direntry_t& e : *list) {
            EXPECT_EQ(e.kind, FS_KIND_FILE);
            out.push_back(e.name.c_str());
        }
        delete list;
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(fs_match_files(m.c_str(), FS_TYPE_NATIVE, ".txt", false)),
              (std::vector<std::string>{m + "/a.txt"}));
    // "e.TXT" is missing on purpose: the extension is compared with regard to case.
    EXPECT_EQ(names(fs_match_files(m.c_str(), FS_TYPE_NATIVE, ".txt", true)),
              (std::vector<std::string>{m + "/a.txt", m + "/s/c.txt", m + "/s/t/d.txt"}));
    // An empty extension matches every file: the three .txt files, b.dat and e.TXT make 5.
    EXPECT_EQ(names(fs_match_files(m.c_str(), FS_TYPE_NATIVE, "", true)).size(), 5u);
    list_t<fs_direntry_t>* none = fs_match_files(dir.at("nowhere").c_str(), FS_TYPE_NATIVE, "", true);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->is_empty());
    delete none;
}

TEST_F(native_file_test, match_files_survives_a_directory_loop)
{
    write_file(dir.at("loop/a.txt"), "x");
    // The link leads back to its own parent, so every level below shows a.txt and back again, and
    // a walk without a depth limit would not end by itself.
    ASSERT_EQ(::symlink(dir.at("loop").c_str(), dir.at("loop/back").c_str()), 0);
    capture_log_t log;
    list_t<fs_direntry_t>* list = fs_match_files(dir.at("loop").c_str(), FS_TYPE_NATIVE, ".txt", true);
    ASSERT_NE(list, nullptr);
    // The same file is found once at the top and once on each deeper level that is allowed, which
    // gives the limit plus one.
    EXPECT_EQ(list->get_count(), FS_MATCH_MAX_DEPTH + 1);
    delete list;
    EXPECT_TRUE(log.contains("lies too deep", message_t::TYPE_WARNING));
}

TEST(fs_entry_points, invalid_tree_path_and_unknown_kinds)
{
    capture_log_t log;
    EXPECT_EQ(fs_open("relative/path.txt", FS_TYPE_TREE), nullptr);
    EXPECT_TRUE(log.contains("[fs] fs_open called with invalid path \"relative/path.txt\"",
                             message_t::TYPE_ERROR));
    // Emptied so that the zero count below speaks for fs_create alone.
    log.clear();
    // Only fs_open checks the slash; the others go to the tree, which serves nothing here.
    EXPECT_EQ(fs_create("relative/path.txt", FS_TYPE_TREE), nullptr);
    EXPECT_EQ(log.count(), 0u);

    // A value outside the known kinds. Each entry point answers with its own failure value, and
    // for a listing that is null, not the empty list a missing directory gives.
    const fs_type_t bad = static_cast<fs_type_t>(7);
    EXPECT_EQ(fs_open("/x", bad), nullptr);
    EXPECT_FALSE(fs_stat("/x", nullptr, bad));
    EXPECT_EQ(fs_read_dir("/x", false, bad), nullptr);
    EXPECT_TRUE(log.contains("[fs] invalid kind of path 7", message_t::TYPE_ERROR));
}

}  // namespace
}  // namespace zelvo
