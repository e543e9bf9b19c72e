// Animations with and without root translations, and collision sets enumerated into a
// recording sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/model/model_anim.h"
#include "game/model/model_coll.h"
#include "game/model/testing/model_fixtures.h"
#include "model_world.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

using model_anim = model_world;
using model_coll = model_world;

// Keys lie frame by frame with one for each channel, so a key's index is frame * channels +
// channel. With two channels, key 2 is frame 1, channel 0.
TEST_F(model_anim, animations_give_their_tables_and_root_translations_only_when_flagged)
{
    model_anim_u* wave = model_anim_obtain("/model/fx/wave.pma");
    model_anim_u* still = model_anim_obtain("/model/fx/still.pma");
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(still, nullptr);

    EXPECT_EQ(wave->get_frame_count(), 2u);
    EXPECT_EQ(wave->get_flags(), 0x2u);
    EXPECT_EQ(wave->get_channel_count(), 2u);
    EXPECT_EQ(wave->get_length(), 0.5f);
    ASSERT_NE(wave->get_frame_durations(), nullptr);
    EXPECT_EQ(wave->get_frame_durations()[1], 0.25f);
    EXPECT_EQ(wave->get_channel_bones()[1], 1);
    const pma_key_t* keys = wave->get_keys();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys[1].rotation[1], 0.7071068f) << "frame 0, channel 1";
    EXPECT_EQ(keys[2].translation[1], 0.5f) << "frame 1, channel 0";
    EXPECT_EQ(keys[3].scale[2], 1.0f);
    const float* roots = wave->get_root_translations();
    ASSERT_NE(roots, nullptr);
    // Three floats a frame, so index 5 is the z of frame 1.
    EXPECT_EQ(roots[5], 1.0f);

    EXPECT_EQ(still->get_flags(), 0u);
    EXPECT_EQ(still->get_frame_count(), 1u);
    // The flags are 0 here, and the answer must be null rather than a pointer to the file's start.
    EXPECT_EQ(still->get_root_translations(), nullptr);
    EXPECT_EQ(still->get_channel_bones()[0], 1);
}

// Records each call as a line of text.
class recording_sink_t : public model_coll_sink_t {
public:
    bool box(const uint8_t*, uint32_t material, uint32_t user, const float* p, const float* q,
             const float* e) override
    {
        // p is a position, q a rotation with its scalar first and e three sizes. The first
        // argument of the call is left out of the text.
        return add("box " + numbers({float(material), float(user), p[0], p[1], p[2], q[0], q[1], q[2], q[3], e[0],
                                     e[1], e[2]}));
    }
    bool capped_cylinder(const uint8_t*, uint32_t material, uint32_t user, const float* p, const float* q,
                         float radius, float length) override
    {
        // Only q[0] and q[3] are recorded, the two parts of the fixture's rotation that are not
        // zero.
        return add("cylinder " +
                   numbers({float(material), float(user), p[0], p[1], p[2], q[0], q[3], radius, length}));
    }
    bool sphere(const uint8_t*, uint32_t material, uint32_t user, const float* p, float radius) override
    {
        return add("sphere " + numbers({float(material), float(user), p[0], p[1], p[2], radius}));
    }
    bool plane(const uint8_t*, uint32_t material, uint32_t user, const float* plane) override
    {
        return add("plane " + numbers({float(material), float(user), plane[0], plane[1], plane[2], plane[3]}));
    }
    bool mesh(uint32_t material, uint32_t user, uint32_t vertex_count, uint32_t index_count, const float* vertices,
              const uint16_t* indices) override
    {
        // One sample from each array stands for the mesh: the x of the second vertex and the
        // second index. A wrong start of either array would most likely change them.
        return add("mesh " + numbers({float(material), float(user), float(vertex_count), float(index_count),
                                      vertices[3], float(indices[1])}));
    }

    // Joins the values with single spaces. "%g" keeps six significant digits, so 0.7071068 reads
    // 0.707107 in the expected lines.
    static std::string numbers(std::initializer_list<float> values)
    {
        std::string text;
        char buffer[32];
        for (float v : values) {
            std::snprintf(buffer, sizeof buffer, "%s%g", text.empty() ? "" : " ", double(v));
            text += buffer;
        }
        return text;
    }

    std::vector<std::string> calls;
    bool answer = true;

private:
    // Records the call before answering, so a refused call is counted too.
    bool add(const std::string& call)
    {
        calls.push_back(call);
        return answer;
    }
};

TEST_F(model_coll, a_set_enumerates_every_primitive_with_its_material_from_row_0)
{
    model_coll_u* collision = model_coll_obtain("/model/fx/fixture.pmc");
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(collision->get_material(0, 0), 12u);
    EXPECT_EQ(collision->get_material(0, 1), 13u);
    // The set table directly follows the row's two materials, so an unchecked read here would give
    // 72, the offset of set 0.
    EXPECT_EQ(collision->get_material(0, 2), 0u) << "past the row";
    recording_sink_t sink;
    EXPECT_TRUE(collision->enumerate(&sink, 0, 0));
    const std::vector<std::string> expected = {
        "box 12 7 0 1 0 1 0 0 0 1 0.5 2",
        "sphere 13 8 0 0.5 1 0.5",
        "cylinder 12 9 1 0 0 0.707107 0.707107 0.25 2",
        "plane 13 10 0 1 0 -0.5",
        "mesh 12 11 3 3 1 2",
    };
    // Comparing the whole list also fixes the order of the calls and shows that the closing record
    // makes none.
    EXPECT_EQ(sink.calls, expected);
}

TEST_F(model_coll, enumeration_skips_unknown_types_and_reports_what_the_sink_answered)
{
    using L = model_fixture_layout_t;
    std::string unknown = model_fixture_pmc();
    // Only the type changes. The distance to the next record stays 64, so the walk can step over
    // the box and still reach the other four.
    model_fixture_put_u32(&unknown, L::pmc_records, 9);  // the box becomes a type nobody reads
    std::string empty_first = model_fixture_pmc();
    // The first entry of the set table now leads to the closing record at 312.
    model_fixture_put_u32(&empty_first, L::pmc_sets, L::pmc_set1);  // set 0 is the empty set
    write("unknown.pmc", unknown);
    write("empty.pmc", empty_first);
    const struct {
        const char* path;
        uint32_t set;
        bool answer;  // the sink's
        bool expected;
        size_t calls;
    } cases[] = {
        {"/model/fx/unknown.pmc", 0, true, true, 4},
        {"/model/fx/empty.pmc", 0, true, true, 0},
        {"/model/fx/fixture.pmc", 1, true, true, 0},
        {"/model/fx/fixture.pmc", 0, false, false, 5},
    };
    // The last case shows that a false answer does not end the walk: all five calls are made, and
    // the false comes back as the result.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " set " + std::to_string(c.set));
        model_coll_u* collision = model_coll_obtain(c.path);
        ASSERT_NE(collision, nullptr);
        recording_sink_t sink;
        sink.answer = c.answer;
        EXPECT_EQ(collision->enumerate(&sink, 0, c.set), c.expected);
        EXPECT_EQ(sink.calls.size(), c.calls);
    }
}

TEST_F(model_coll, a_set_past_those_checked_at_load_is_checked_before_its_walk)
{
    model_coll_u* collision = model_coll_obtain("/model/fx/fixture.pmc");
    ASSERT_NE(collision, nullptr);
    capture_log_t log;
    recording_sink_t sink;
    // With 4 bytes a set, entry 200 would be at 48 + 800 = 848, while the file has 372 bytes.
    EXPECT_FALSE(collision->enumerate(&sink, 0, 200)) << "its entry lies past the end of the file";
    // Rows of two materials take 8 bytes, so row 100 would be at 40 + 800 = 840. The set itself is
    // valid, which leaves the row as the only reason to refuse.
    EXPECT_FALSE(collision->enumerate(&sink, 100, 0)) << "row 100 lies past the end of the file";
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_TRUE(log.contains("[model] Model collision '/model/fx/fixture.pmc' is malformed.", message_t::TYPE_ERROR));
}

}  // namespace
}  // namespace zelvo
