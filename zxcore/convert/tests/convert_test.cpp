// The converting device: a stale or missing converted resource runs the converter once
// before the lookup goes on, a fresh one does not; failures are reported with the exit
// code and the callback hears of every conversion.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "zxcore/convert/convert_device.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"
#include "zxcore/files/ufs_root.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/process_env.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

using test::exists;
using test::read_file;
using test::set_file_time;
using test::temp_dir_t;
using test::write_file;

constexpr long T = 1600000000;

// The converter of the tests: /x.bin is made from /x.src by turning it to upper case.
// Each run appends "<argument count>|<first argument>" to convert.log; a file exit_code
// makes it fail with that code before converting.
const char* const CONVERTER = R"sh(printf '%s|%s\n' "$#" "$1" >> convert.log
if [ -f exit_code ]; then exit "$(cat exit_code)"; fi
src="${1%.bin}.src"
mkdir -p "$(dirname "rsrc$1")" "$(dirname ".dep$1")"
tr a-z A-Z < "base$src" > "rsrc$1" || exit 7
printf '%s\r\n' "$src" > ".dep$1.dep"
)sh";

struct recorder_t : ufs_cvfs_callback_t {
    void notify(const string& path, bool starting) override { calls.emplace_back(path.c_str(), starting); }
    std::vector<std::pair<std::string, bool>> calls;
};

std::string tree_contents(const char* path)
{
    file_t* file = fs_open(path, FS_TYPE_TREE);
    if (!file) return "<none>";
    std::string text(file->size(), '\0');
    if (!text.empty()) {
        EXPECT_TRUE(file->read(text.data(), static_cast<uint32_t>(text.size())));
    }
    delete file;
    return text;
}

// The development order of a temporary tree: sources, the converting device, converted
// resources, dependency files; the working directory is the tree, where the converter
// lies.
class convert_test : public ::testing::Test {
protected:
    convert_test() : cwd(dir.path())
    {
        test::write_script(dir.at("tools/resconvert.exe"), CONVERTER);
        mount(FS_DEVICE_LISTING, "base", 450);
        mount(FS_DEVICE_CONVERTING, "", 200);
        mount(FS_DEVICE_DIRECTORY, "rsrc", 150);
        mount(FS_DEVICE_DIRECTORY, ".dep", 0);
        previous = ufs_cvfs_device_t::set_notification(&recorder);
    }
    ~convert_test() override
    {
        ufs_cvfs_device_t::set_notification(previous);
        for (ufs_device_t* d : mounted) ufs_unmount(d);
    }
    void mount(fs_device_type_t type, const char* root, int priority)
    {
        ufs_device_t* d = ufs_mount(type, root, "", true, priority);
        ASSERT_NE(d, nullptr) << root;
        mounted.push_back(d);
    }
    // A source, a converted resource and its dependency file with the given times.
    void converted(const std::string& name, long source_time, long resource_time)
    {
        write_file(dir.at("base/" + name + ".src"), "source of " + name);
        set_file_time(dir.at("base/" + name + ".src"), source_time);
        write_file(dir.at("rsrc/" + name + ".bin"), "old conversion");
        set_file_time(dir.at("rsrc/" + name + ".bin"), resource_time);
        write_file(dir.at(".dep/" + name + ".bin.dep"), "/" + name + ".src\r\n");
    }
    std::string conversions() const { return read_file(dir.at("convert.log")); }

    temp_dir_t dir;
    test::cwd_override_t cwd;
    std::vector<ufs_device_t*> mounted;
    recorder_t recorder;
    ufs_cvfs_callback_t* previous = nullptr;
};

// The kind works from the start: nothing in this program mounts the standard set.
TEST(ufs_cvfs_mount, a_direct_mount_makes_a_converting_device)
{
    ufs_device_t* device = ufs_mount(FS_DEVICE_CONVERTING, "", "", true, 200);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(dynamic_cast<ufs_cvfs_device_t*>(device), nullptr);
    EXPECT_EQ(device->priority, 200);
    ufs_unmount(device);
}

TEST_F(convert_test, a_resource_older_than_its_source_is_converted_once)
{
    converted("a", T + 10, T);
    EXPECT_EQ(tree_contents("/a.bin"), "SOURCE OF A");
    EXPECT_EQ(conversions(), "1|/a.bin\n");
    // Now fresh: the second lookup goes straight to the converted file.
    EXPECT_EQ(tree_contents("/a.bin"), "SOURCE OF A");
    EXPECT_EQ(conversions(), "1|/a.bin\n");
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<std::string, bool>>{{"/a.bin", true}, {"/a.bin", false}}));
}

TEST_F(convert_test, a_resource_newer_than_or_as_old_as_its_source_is_not_converted)
{
    converted("newer", T, T + 10);
    converted("same", T, T);
    EXPECT_EQ(tree_contents("/newer.bin"), "old conversion");
    EXPECT_EQ(tree_contents("/same.bin"), "old conversion");
    EXPECT_FALSE(exists(dir.at("convert.log")));
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(convert_test, a_missing_resource_is_converted_by_open_and_by_stat)
{
    write_file(dir.at("base/m.src"), "made");
    fs_stat_t st;
    EXPECT_TRUE(fs_stat("/m.bin", &st, FS_TYPE_TREE));
    EXPECT_EQ(st.size, 4u);
    EXPECT_EQ(read_file(dir.at(".dep/m.bin.dep")), "/m.src\r\n");
    write_file(dir.at("base/n.src"), "opened");
    EXPECT_EQ(tree_contents("/n.bin"), "OPENED");
    EXPECT_EQ(conversions(), "1|/m.bin\n1|/n.bin\n");
}

TEST_F(convert_test, the_path_reaches_the_converter_as_one_argument)
{
    const std::string name = "dir with space/it's \"quoted\" $HOME;";
    write_file(dir.at("base/" + name + ".src"), "odd");
    EXPECT_EQ(tree_contents(("/" + name + ".bin").c_str()), "ODD");
    EXPECT_EQ(conversions(), "1|/" + name + ".bin\n");
}

TEST_F(convert_test, paths_without_the_leading_slash_are_never_converted)
{
    // No directory of the tree serves such a path, so a conversion could never be read,
    // and the converter would take "-x" for an option.
    write_file(dir.at("base/rel.src"), "relative");
    capture_log_t log;
    for (const char* path : {"rel.bin", "-rf"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(fs_stat(path, nullptr, FS_TYPE_TREE));
        EXPECT_EQ(ufs_get_root()->open(path), nullptr);
    }
    EXPECT_EQ(conversions(), "");
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

TEST_F(convert_test, a_failing_converter_is_reported_with_its_exit_code)
{
    write_file(dir.at("base/f.src"), "fails");
    write_file(dir.at("exit_code"), "3");
    capture_log_t log;
    EXPECT_EQ(tree_contents("/f.bin"), "<none>");
    EXPECT_TRUE(log.contains("Failed to convert the file '/f.bin' (error 3).", message_t::TYPE_ERROR));
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<std::string, bool>>{{"/f.bin", true}, {"/f.bin", false}}));
}

TEST_F(convert_test, a_missing_converter_fails_the_conversion)
{
    std::filesystem::remove_all(dir.at("tools"));
    converted("a", T + 10, T);
    capture_log_t log;
    // The lookup goes on with what the converted resources hold.
    EXPECT_EQ(tree_contents("/a.bin"), "old conversion");
    EXPECT_TRUE(log.contains("Failed to convert the file '/a.bin' (error -1).", message_t::TYPE_ERROR));
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST_F(convert_test, the_converting_device_serves_nothing_itself)
{
    ufs_device_t* device = mounted[1];
    EXPECT_NE(dynamic_cast<ufs_cvfs_device_t*>(device), nullptr);
    EXPECT_EQ(device->create("/x.bin"), nullptr);
    EXPECT_EQ(device->append("/x.bin"), nullptr);
    EXPECT_FALSE(device->remove("/x.bin"));
    EXPECT_FALSE(device->mkdir("/x"));
    EXPECT_EQ(device->read_dir("/", false), nullptr);
    EXPECT_STREQ(device->get_name().c_str(), "");
    EXPECT_EQ(ufs_cvfs_device_t::set_notification(nullptr), &recorder);
    EXPECT_EQ(ufs_cvfs_device_t::set_notification(&recorder), nullptr);
}

}  // namespace
}  // namespace zelvo
