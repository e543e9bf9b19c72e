// Math values as raw little-endian floats: every type round-trips, the floats lie in the
// order of raw_io.h, short files stop the read, planes are normalised on reading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "zxcore/files/fs.h"
#include "zxcore/serial/raw_io.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

using test::read_file;
using test::temp_dir_t;
using test::write_file;

// The bytes of the floats, little-endian.
std::string float_bytes(const std::vector<float>& values)
{
    std::string bytes;
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        // Shifting the bits out from the lowest byte gives little-endian order whatever the host's
        // byte order: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    return bytes;
}

// Passes values through real files in a temporary directory. written and read_back are separate so
// that a test can compare exact bytes, or feed the reader bytes that no writer produced, such as a
// truncated value. GoogleTest builds a new fixture for each test, so the fixed file names do not
// clash between tests.
class raw_io_test : public ::testing::Test {
protected:
    // Writes the value to a new file and returns the file's bytes.
    template <class T>
    std::string written(const T& value)
    {
        const std::string path = dir.at("value.bin");
        file_t* file = fs_create(path.c_str(), FS_TYPE_NATIVE);
        // ASSERT_NE can only be used in functions returning void, so the failure is recorded here
        // and the null pointer is handled by an early return.
        EXPECT_NE(file, nullptr);
        if (!file) return "";
        EXPECT_TRUE(file_trait_t<T>::write(value, *file));
        // The file object belongs to this function and is destroyed before the same path is opened
        // again for reading.
        delete file;
        return read_file(path);
    }

    // Reads a value from a file holding the bytes; *out starts as it is given.
    template <class T>
    bool read_back(T* out, const std::string& bytes)
    {
        const std::string path = dir.at("read.bin");
        write_file(path, bytes);
        file_t* file = fs_open(path.c_str(), FS_TYPE_NATIVE);
        EXPECT_NE(file, nullptr);
        if (!file) return false;
        // The result is returned rather than checked, because several tests expect the read to
        // fail; a file that does not open is reported separately above.
        const bool read = file_trait_t<T>::read(out, *file);
        delete file;
        return read;
    }

    // The value as it lies in memory: its floats.
    template <class T>
    static std::vector<float> floats_of(const T& value)
    {
        // Works only for trivially copyable types made of floats alone; padding would appear here
        // as extra floats and break the comparisons with the file.
        std::vector<float> floats(sizeof(T) / sizeof(float));
        std::memcpy(floats.data(), &value, sizeof(T));
        return floats;
    }

    // A value whose floats are 1.5, -2.25, 3.125, ... in memory order.
    template <class T>
    static T numbered()
    {
        std::vector<float> floats(sizeof(T) / sizeof(float));
        // Signs alternate and magnitudes grow by 0.75: indices 0 to 3 give 1.5, -2.25, 3 and
        // -3.75. The values are distinct, so swapped floats show, and exact in binary, so they can
        // be compared with ==.
        for (size_t i = 0; i < floats.size(); ++i) floats[i] = (i % 2 ? -1.0f : 1.0f) * (1.5f + 0.75f * i);
        T value;
        // The cast to void* avoids compiler warnings about copying raw bytes into a class type.
        std::memcpy(static_cast<void*>(&value), floats.data(), sizeof(T));
        return value;
    }

    template <class T>
    void check_round_trip(const char* name, unsigned float_count)
    {
        SCOPED_TRACE(name);
        const T value = numbered<T>();
        const std::string bytes = written(value);
        // The count is given by the caller, not taken from sizeof(T), so a change in the type's
        // size cannot silently change the expected file size.
        EXPECT_EQ(bytes.size(), float_count * 4u);
        EXPECT_EQ(bytes, float_bytes(floats_of(value)));
        T back = T();
        EXPECT_TRUE(read_back(&back, bytes));
        EXPECT_EQ(floats_of(back), floats_of(value));
    }

    temp_dir_t dir;
};

TEST_F(raw_io_test, every_type_round_trips_as_its_floats)
{
    // plane_t is left out because its numbered normal is not of unit length and would change on
    // reading. The quaternions and the box corners are equally arbitrary, and must come back
    // exactly as written.
    check_round_trip<vec2_t>("vec2", 2);
    check_round_trip<vec3_t>("vec3", 3);
    check_round_trip<vec4_t>("vec4", 4);
    check_round_trip<mat2_t>("mat2", 4);
    check_round_trip<mat3_t>("mat3", 9);
    check_round_trip<mat4_t>("mat4", 16);
    check_round_trip<quat_t>("quat", 4);
    check_round_trip<placement_t>("placement", 7);
    check_round_trip<placement_scale_t>("placement_scale", 8);
    check_round_trip<placement_nonuniform_t>("placement_nonuniform", 10);
    check_round_trip<sphere_t>("sphere", 4);
    check_round_trip<aabox_t>("aabox", 6);
}

TEST_F(raw_io_test, a_unit_plane_round_trips)
{
    const plane_t plane(0.6f, 0.0f, 0.8f, -3.5f);
    const std::string bytes = written(plane);
    EXPECT_EQ(bytes, float_bytes({0.6f, 0.0f, 0.8f, -3.5f}));
    plane_t back;
    ASSERT_TRUE(read_back(&back, bytes));
    // 0.36 + 0.64 = 1, so normalising changes the plane by rounding at most; hence the approximate
    // comparison here and the exact one for the written bytes.
    EXPECT_FLOAT_EQ(back.a, 0.6f);
    EXPECT_FLOAT_EQ(back.c, 0.8f);
    EXPECT_FLOAT_EQ(back.d, -3.5f);
}

TEST_F(raw_io_test, position_comes_before_scale_before_rotation_and_w_before_xyz)
{
    // The length 8 is given because the literal contains zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(written(vec2_t(1.0f, -2.0f)), std::string("\x00\x00\x80\x3F\x00\x00\x00\xC0", 8));
    EXPECT_EQ(written(quat_t(1, 2, 3, 4)), float_bytes({1, 2, 3, 4}));
    EXPECT_EQ(written(placement_t(vec3_t(1, 2, 3), quat_t(4, 5, 6, 7))), float_bytes({1, 2, 3, 4, 5, 6, 7}));
    // The members are set by name, so the expected bytes test the order in the file, not the order
    // of constructor arguments.
    placement_scale_t scaled;
    scaled.position = vec3_t(1, 2, 3);
    scaled.scale = 4;
    scaled.rotation = quat_t(5, 6, 7, 8);
    EXPECT_EQ(written(scaled), float_bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    placement_nonuniform_t stretched;
    stretched.position = vec3_t(1, 2, 3);
    stretched.scale = vec3_t(4, 5, 6);
    stretched.rotation = quat_t(7, 8, 9, 10);
    EXPECT_EQ(written(stretched), float_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(written(sphere_t(vec3_t(1, 2, 3), 4)), float_bytes({1, 2, 3, 4}));
    EXPECT_EQ(written(aabox_t(vec3_t(1, 2, 3), vec3_t(4, 5, 6))), float_bytes({1, 2, 3, 4, 5, 6}));
    mat2_t m{{1, 2, 3, 4}};
    EXPECT_EQ(written(m), float_bytes({1, 2, 3, 4}));
}

TEST_F(raw_io_test, a_short_file_stops_the_read_at_the_missing_float)
{
    vec3_t v(7, 7, 7);
    EXPECT_FALSE(read_back(&v, float_bytes({1, 2})));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 0.0f);

    // The failed float is 0, the ones after it keep their values.
    quat_t q(9, 9, 9, 9);
    // Two bytes are only half of the second float, which counts as missing: x becomes 0 and the
    // partial bytes are not used.
    EXPECT_FALSE(read_back(&q, float_bytes({1}) + "\x01\x02"));
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 9.0f);
    EXPECT_EQ(q.z, 9.0f);
}

TEST_F(raw_io_test, a_plane_is_normalised_on_reading_and_kept_whole_on_failure)
{
    plane_t plane;
    // The normal (0, 2, 0) has length 2, and the distance is divided by it too: 4 becomes 2.
    ASSERT_TRUE(read_back(&plane, float_bytes({0, 2, 0, 4})));
    EXPECT_FLOAT_EQ(plane.a, 0.0f);
    EXPECT_FLOAT_EQ(plane.b, 1.0f);
    EXPECT_FLOAT_EQ(plane.c, 0.0f);
    EXPECT_FLOAT_EQ(plane.d, 2.0f);

    plane_t untouched(1, 2, 3, 4);
    // Three floats are read before the fourth fails, yet none of them reaches the output, unlike
    // in a vector.
    EXPECT_FALSE(read_back(&untouched, float_bytes({5, 6, 7})));
    EXPECT_EQ(untouched.a, 1.0f);
    EXPECT_EQ(untouched.d, 4.0f);

    // A zero normal cannot be scaled: the plane is kept as stored, not turned into NaNs.
    plane_t zero(1, 1, 1, 1);
    ASSERT_TRUE(read_back(&zero, float_bytes({0, 0, 0, 5})));
    EXPECT_EQ(zero.a, 0.0f);
    EXPECT_EQ(zero.d, 5.0f);
}

TEST_F(raw_io_test, a_null_output_reads_and_drops_the_value)
{
    const std::string path = dir.at("two.bin");
    // Eight floats make 32 bytes: a plane, then a vec4. The two types take different paths in the
    // reader, one stored whole and one float by float, and both must accept null.
    write_file(path, float_bytes({0, 0, 3, 1, 9, 8, 7, 6}));
    file_t* file = fs_open(path.c_str(), FS_TYPE_NATIVE);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file_trait_t<plane_t>::read(nullptr, *file));
    // The position must advance by the full 16 bytes, or the next value would be read from the
    // wrong place.
    EXPECT_EQ(file->position, 16u);
    EXPECT_TRUE(file_trait_t<vec4_t>::read(nullptr, *file));
    EXPECT_EQ(file->position, 32u);
    // At the end of the file a null output still reports the failure.
    EXPECT_FALSE(file_trait_t<vec2_t>::read(nullptr, *file));
    delete file;
}

TEST_F(raw_io_test, a_box_is_stored_only_when_all_six_floats_were_read)
{
    aabox_t box = numbered<aabox_t>();
    const std::vector<float> before = floats_of(box);
    // Five of six floats are present, so the box must keep all its earlier values, including those
    // whose floats were read.
    EXPECT_FALSE(read_back(&box, float_bytes({1, 2, 3, 4, 5})));
    EXPECT_EQ(floats_of(box), before);
    EXPECT_TRUE(read_back(&box, float_bytes({1, 2, 3, 4, 5, 6})));
    EXPECT_EQ(floats_of(box), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST_F(raw_io_test, a_failed_write_returns_false)
{
    const std::string path = dir.at("read_only.bin");
    // An empty file is created first so that fs_open has something to open.
    write_file(path, "");
    file_t* file = fs_open(path.c_str(), FS_TYPE_NATIVE);  // opened for reading only
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file_trait_t<mat4_t>::write(numbered<mat4_t>(), *file));
    EXPECT_FALSE(file_trait_t<plane_t>::write(plane_t(0, 1, 0, 0), *file));
    delete file;
}

}  // namespace
}  // namespace zelvo
