// The scrambling file: what one wrapper writes another reads back, nothing is stored in
// plain form, and the wrapper owns the file it wraps.
#include <gtest/gtest.h>

#include <string>

#include "zxcore/files/fs.h"
#include "zxcore/files/fs_device.h"
#include "zxcore/files/scramble_file.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

using test::read_file;
using test::temp_dir_t;

TEST(scramble_file_test, what_is_written_reads_back_and_is_stored_scrambled)
{
    temp_dir_t dir;
    const std::string path = dir.at("saved.txt");
    std::string text = "player name = \"anna\"\r\nscore = 1234\n";
    // A zero byte and the scrambling constant itself join the text as edge values. The zero byte
    // also shows that lengths come from the count passed in, not from a terminator.
    text.push_back('\0');
    text.push_back(static_cast<char>(CFILE_SCRAMBLE_BYTE));

    cfile_t* out = new cfile_t(fs_create(path.c_str(), FS_TYPE_NATIVE));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->write(text.data(), static_cast<uint32_t>(text.size())));
    out->printf("%s", "tail");
    // Checked before "tail" is added to the expected text, hence the + 4; the terminator of the
    // formatted string is not written.
    EXPECT_EQ(out->position, text.size() + 4);
    delete out;
    text += "tail";

    const std::string stored = read_file(path);
    // One stored byte per byte written: sizes and offsets are the same in the wrapper and in the
    // wrapped file, which is what lets seeks pass through unchanged.
    ASSERT_EQ(stored.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i) EXPECT_NE(stored[i], text[i]) << "byte " << i;

    cfile_t* in = new cfile_t(fs_open(path.c_str(), FS_TYPE_NATIVE));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->size(), text.size());
    std::string back(text.size(), '\0');
    EXPECT_TRUE(in->read(back.data(), static_cast<uint32_t>(back.size())));
    EXPECT_EQ(back, text);
    EXPECT_TRUE(in->eof());
    // Seeking passes through; a read past the end fails and changes nothing.
    EXPECT_TRUE(in->seek(7, FS_SEEK_SET));
    char word[4];
    // "player " takes 7 bytes, so offset 7 starts "name". Reading it correctly from there shows
    // that a byte can be restored without those before it.
    EXPECT_TRUE(in->read(word, 4));
    EXPECT_EQ(std::string(word, 4), "name");
    EXPECT_TRUE(in->seek(0, FS_SEEK_END));
    EXPECT_FALSE(in->read(word, 1));
    delete in;
}

// A device that counts the closes of its files.
class counting_device_t : public fs_device_t {
public:
    counting_device_t() : fs_device_t(FS_TYPE_NATIVE) {}
    file_t* open(const string&) override { return nullptr; }
    file_t* create(const string&) override { return nullptr; }
    file_t* append(const string&) override { return nullptr; }
    // Counts and frees nothing, so that closing a file and deleting it can be observed separately.
    void close(file_t*) override { ++closes; }
    bool remove(const string&) override { return false; }
    bool mkdir(const string&) override { return false; }
    bool rmdir(const string&) override { return false; }
    bool stat(const string&, fs_stat_t*) override { return false; }
    // The result is a reference, so it has to name an object that outlives the call.
    const string& get_name() const override { return string::EMPTY; }
    list_t<fs_direntry_t>* read_dir(const string&, bool) override { return nullptr; }
    int closes = 0;
};

// Reports its own destruction through a flag that belongs to the test and must outlive the file.
class counted_file_t : public file_t {
public:
    counted_file_t(fs_device_t* device, bool* deleted) : file_t(device, "/counted"), deleted(deleted) {}
    ~counted_file_t() override { *deleted = true; }
    bool* deleted;
};

TEST(scramble_file_test, deleting_the_wrapper_closes_and_deletes_the_wrapped_file_once)
{
    // The device stands before the wrapper and on the stack because deleting the wrapper still
    // calls its close.
    counting_device_t device;
    bool deleted = false;
    cfile_t* wrapper = new cfile_t(new counted_file_t(&device, &deleted));
    ASSERT_NE(wrapper, nullptr);
    // The wrapper takes the device and the path from the file it wraps.
    EXPECT_EQ(wrapper->device, &device);
    EXPECT_STREQ(wrapper->path.c_str(), "/counted");
    delete wrapper;
    EXPECT_TRUE(deleted);
    // Wrapper and wrapped file share one device, so both destructors could close through it;
    // exactly one close may arrive.
    EXPECT_EQ(device.closes, 1);
}

TEST(scramble_file_test, a_wrapper_without_a_file_refuses_everything)
{
    // This is what wrapping the result of a failed open gives: a valid object whose operations
    // fail, so the pointer alone does not tell whether there is a file.
    cfile_t* wrapper = new cfile_t(nullptr);
    ASSERT_NE(wrapper, nullptr);
    char byte = 0;
    EXPECT_FALSE(wrapper->read(&byte, 1));
    EXPECT_FALSE(wrapper->write(&byte, 1));
    EXPECT_FALSE(wrapper->seek(0, FS_SEEK_SET));
    delete wrapper;
}

}  // namespace
}  // namespace zelvo
