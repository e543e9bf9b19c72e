// Model animation: channel stepping, the fade state machine, priorities, root motion,
// posing and skinning of the sample two-bone model, and the refusals of bad animations and
// channel indices. Models are made from the sample's recipe with test animations added.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/model/model_classes.h"
#include "game/model/model_object.h"
#include "game/model/testing/model_fixtures.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/skinning.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/tests/render_world.h"

namespace zelvo {
namespace {

constexpr float TOLERANCE = 1e-5f;
// The clear mask most tests pass as play_animation's third argument. Channels started with it have
// weight 1 at once and stop at a target; the fade test passes masks of its own.
constexpr uint32_t USUAL = MODEL_CHANNEL_USUAL_CLEAR;

// Animations added to the sample's recipe (bones root and tip).
const char* const TEST_ANIMATIONS = R"(
animation five
channels tip
frame 0.25
key rotation 1 0 0 0 move 0 1 0
frame 0.25
key rotation 0.9807853 0 0 0.1950903 move 0 1 0
frame 0.25
key rotation 0.9238795 0 0 0.3826834 move 0 1 0
frame 0.25
key rotation 0.8314696 0 0 0.5555702 move 0 1 0
frame 0.25
key rotation 0.7071068 0 0 0.7071068 move 0 1 0
end
animation one
channels tip
frame 0.25
key move 0 1 0
end
animation turn
channels tip
frame 0.5
key rotation 0.7071068 0 0 0.7071068 move 0 1 0
end
animation back
channels tip
frame 0.5
key rotation 0.7071068 0 0 -0.7071068 move 0 1 0
end
animation walk
channels root
frame 0.5 root 0 0 2
key
frame 0.5 root 0 0 4
key
end
animation quick
channels root
frame 0 root 0 0 1
key
frame 0.5 root 0 0 2
key
frame 0.5 root 0 0 2
key
end
animation zero
channels root
frame 0.5
key
frame 0
key
frame 0
key
end
animation zeroone
channels root
frame 0
key
end
)";

// A second part whose one piece mixes the two bones: set 0 is root 128 and tip 127, set 1
// tip alone (its second weight 0 ends it), set 2 starts with a weight of 0.
const char* const MIX_PART = R"(
part extra
piece 0
  positions 1 0 0  0 2 0  0 1.5 0  1 1 1
  normals 1 0 0  0 1 0  0 0 1  0.6 0.8 0
  tangents 1 0 0 1  0 1 0 -1  1 0 0 1  0.8 0.6 0 -1
  indices 0 1 2  1 2 3
  influences 2
  set root 128 tip 127
  set tip 255 root 0
  set tip 0 root 255
  vertex_sets 0 0 1 2
end
)";

// A file that can not be opened gives an empty string, which SetUp turns into a failure.
std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Turns counter-clockwise for positive degrees: (1, 0, 0) turned by 90 becomes (0, 1, 0), and z is
// kept.
vec3_t turned_about_z(const vec3_t& v, float degrees)
{
    const float a = degrees * 3.14159265358979f / 180.0f;
    return vec3_t(std::cos(a) * v.x - std::sin(a) * v.y, std::sin(a) * v.x + std::cos(a) * v.y, v.z);
}

void expect_near(const vec3_t& a, const vec3_t& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, TOLERANCE) << what;
    EXPECT_NEAR(a.y, b.y, TOLERANCE) << what;
    EXPECT_NEAR(a.z, b.z, TOLERANCE) << what;
}

// Writes a fresh set of model files for each test, made from one recipe. Tests get instances from
// object(), which remembers them for TearDown, and animations by file name from anim().
class model_animation : public render_world {
protected:
    void SetUp() override
    {
        render_world::SetUp();
        engine_api_bind(os_library_open_program());
        ASSERT_TRUE(common_create_usystem());
        ASSERT_TRUE(models_register_classes());
        // The sample recipe is read from the source tree, so the tests need ZX_SOURCE_DIR in their
        // environment.
        const char* source = std::getenv("ZX_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        sample_ = read_text(std::string(source) + "/data/recipes/model/sample/bones2.model");
        ASSERT_FALSE(sample_.empty());
        // The extra part comes after the sample's own, which makes it part 1 and its piece the
        // instance's piece 2; the tests use these numbers. Both added texts begin with a line
        // break, so they can not run into the sample's last line.
        const std::string recipe = sample_ + MIX_PART + TEST_ANIMATIONS;
        ASSERT_TRUE(model_recipe_parse(recipe, "test", &recipe_, &why_)) << why_;
        // An animation added to TEST_ANIMATIONS must be named here as well, or there is no file
        // for anim() to find.
        for (const char* file : {"bones2.pmg", "bones2.pmd", "bones2.pma", "five.pma", "one.pma", "turn.pma",
                                 "back.pma", "walk.pma", "quick.pma", "zero.pma", "zeroone.pma"})
            write(std::string("/model/at/") + file, bytes(file));
        std::string empty = bytes("one.pma");
        // The frame count and the flags are neighbouring 16-bit fields, so one 32-bit write
        // replaces both.
        model_fixture_put_u32(&empty, PMA_H_FRAME_COUNT, 0);  // frame count 0, flags 0
        write("/model/at/empty.pma", empty);
        std::string far = bytes("one.pma");
        // The header holds the offset of the channel bone table. Its first byte becomes 2, while
        // the model has only bones 0 and 1.
        far[model_fixture_get_u32(far, PMA_H_CHANNEL_BONES)] = 2;
        write("/model/at/far.pma", far);
        std::string spin = bytes("walk.pma");
        // Keeps the two frames in the low half and puts both root flags in the high half. Only the
        // flag is added, no rotation data, so the test that plays this file sets the rotation in
        // the channel itself.
        model_fixture_put_u32(&spin, PMA_H_FRAME_COUNT, 2 | (uint32_t(PMA_ROOT_TRANSLATION | PMA_ROOT_ROTATION) << 16));
        write("/model/at/spin.pma", spin);
    }
    void TearDown() override
    {
        // Teardown runs against the order of SetUp: the instances are discarded and collected
        // while the unit system still exists, and the base class goes last.
        for (unit_base_t* unit : units_) unit_base_t::discard(unit);
        units_.clear();
        unit_system_t::clean_garbage();
        common_destroy_usystem();
        render_world::TearDown();
    }

    std::string bytes(const char* output)
    {
        std::string out;
        // A failure here is recorded but does not stop SetUp; the file is then written with
        // whatever out holds.
        EXPECT_TRUE(model_recipe_bytes(recipe_, output, &out, &why_)) << output << ": " << why_;
        return out;
    }
    // Creates an instance of the sample model and keeps it in units_ for TearDown to discard. It
    // gives null, with a failure recorded, when the model can not be made, so callers check it
    // before use.
    model_object_u* object(bool is_rigid = false)
    {
        model_desc_u* desc = model_desc_obtain(string("/model/at/bones2.pmd"));
        EXPECT_NE(desc, nullptr);
        model_object_u* made = desc ? desc->create_object(0, 0, nullptr, is_rigid) : nullptr;
        EXPECT_NE(made, nullptr);
        if (made) units_.push_back(made);
        return made;
    }
    static model_anim_u* anim(const char* name)
    {
        model_anim_u* a = model_anim_obtain(string((std::string("/model/at/") + name + ".pma").c_str()));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // The posed model-space matrix of the tip bone, less its bind translation: the turn.
    static mat4_t tip(model_inst_u* inst)
    {
        mat4_t m;
        EXPECT_TRUE(inst->get_bone_matrix(&m, 1));
        return m;
    }
    static float tip_angle(model_inst_u* inst)
    {
        // Translations sit at 3, 7 and 11, so the matrix is stored by rows, and elements 0 and 4
        // are the turned x axis: the cosine and sine of a turn about z. A uniform scale cancels
        // out in atan2.
        const mat4_t m = tip(inst);
        return std::atan2(m[4], m[0]) * 180.0f / 3.14159265358979f;
    }

    std::string sample_;
    model_recipe_t recipe_;
    std::string why_;
    std::vector<unit_base_t*> units_;
};

// After the last frame a loop goes on at frame 1, not 0, and the counter skips a number with it so
// that counter modulo frame count stays the frame. With five frames, counter 4 is followed by 6,
// and a target of 5 is passed over.
TEST_F(model_animation, stepping_visits_frames_and_counts_by_the_table)
{
    // A time step and the state expected after it. The steps of a case add up on one channel.
    struct step_t {
        double dt;
        uint32_t frame, counter;
        bool running;
    };
    struct case_t {
        const char* what;
        const char* animation;
        uint32_t set;
        // -1 can not mean "none" because negative targets are valid and count back from the end.
        int32_t target;  // -2: none
        std::vector<step_t> steps;
    };
    const case_t cases[] = {
        {"a loop of five visits 1 to 4 again", "five", 0, -2,
         {{0.25, 1, 1, true}, {0.5, 3, 3, true}, {0.25, 4, 4, true}, {0.25, 1, 6, true}, {0.25, 2, 7, true},
          {0.1, 2, 7, true}}},
        {"one frame holds while its counter counts", "one", 0, -2,
         {{0.25, 0, 1, true}, {0.75, 0, 4, true}}},
        {"a target multiple of the frame count is never reached", "five", 0, 5,
         {{1.0, 4, 4, true}, {0.25, 1, 6, true}, {0.5, 3, 8, true}}},
        {"the usual flags stop at the target", "five", 0, 3,
         {{0.5, 2, 2, true}, {0.5, 3, 3, false}, {1.0, 3, 3, false}}},
        {"frozen time passes without stepping", "five", MODEL_CHANNEL_FROZEN, -2,
         {{0.5, 0, 0, true}, {2.0, 0, 0, true}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        model_object_u* inst = object();
        ASSERT_NE(inst, nullptr);
        // Arguments after the animation are the flags to set, the flags to clear, the priority and
        // the blend over the rest pose.
        const uint32_t ch = inst->play_animation(anim(c.animation), c.set, USUAL, 0xFFFFFFFF, 1.0f);
        ASSERT_NE(ch, MODEL_NO_CHANNEL);
        EXPECT_EQ(inst->get_channel(ch)->weight, 1.0f);
        // The target has to be in place before the first step, as the channel could otherwise run
        // past it.
        if (c.target != -2) inst->set_target_frame(ch, c.target);
        for (const step_t& s : c.steps) {
            EXPECT_EQ(inst->advance_channel(ch, s.dt), s.running) << s.dt;
            const model_channel_t* state = inst->get_channel(ch);
            ASSERT_NE(state, nullptr);
            EXPECT_EQ(state->frame, s.frame) << s.dt;
            EXPECT_EQ(state->counter, s.counter) << s.dt;
            // Holds for a single frame too: its counter grows while the remainder stays 0.
            EXPECT_EQ(state->counter % state->frame_count, state->frame);
            EXPECT_EQ(inst->is_channel_finished(ch), !s.running);
        }
    }
}

TEST_F(model_animation, targets_jumps_stops_and_the_counter_limit)
{
    model_object_u* inst = object();
    ASSERT_NE(inst, nullptr);
    const uint32_t ch = inst->play_animation(anim("five"), 0, USUAL, 0xFFFFFFFF, 1.0f);
    model_channel_t* c = inst->get_channel(ch);
    // Counter and frame are set together because they must agree: 7 modulo 5 is 2.
    c->counter = 7;
    c->frame = 2;
    // A negative target counts back from the frame count and becomes the next counter value
    // showing that frame. From counter 7, -1 means frame 4 and gives 9; -4 means frame 1 and gives
    // 11, since 6 is already past.
    EXPECT_EQ(inst->set_target_frame(ch, -1), 9u);
    EXPECT_EQ(inst->set_target_frame(ch, -4), 11u);
    // A target that is not negative is taken as a counter value as it stands, even when it lies
    // behind the current 7.
    EXPECT_EQ(inst->set_target_frame(ch, 4), 4u);

    // A stopped channel keeps showing its target frame; resuming and clearing the target
    // let it run on.
    inst->set_target_frame(ch, 9);
    // Two steps of 0.25 reach counter 9, frame 4, and the other 0.5 seconds remain pending. Frame
    // 4 holds the 90-degree key checked below.
    EXPECT_FALSE(inst->advance_channel(ch, 1.0));
    EXPECT_EQ(c->frame, 4u);
    EXPECT_NEAR(tip_angle(inst), 90.0f, 1e-3f);
    EXPECT_EQ(inst->get_active_channels().get_count(), 1u);
    EXPECT_EQ(inst->resume_channel(ch) & MODEL_CHANNEL_STOPPED, 0u);
    EXPECT_FALSE(inst->advance_channel(ch, 0.25));  // still at its target
    // The time not used at the target stays pending.
    EXPECT_NEAR(c->pending_time, 0.75, 1e-9);
    inst->resume_channel(ch);
    inst->clear_target_frame(ch);
    // The pending 0.75 and the new 0.25 make four steps: 9 to 11 (10 is skipped), 12, 13 and 14,
    // which is frame 4 again.
    EXPECT_TRUE(inst->advance_channel(ch, 0.25));
    EXPECT_EQ(c->frame, 4u);
    EXPECT_EQ(c->counter, 14u);

    // set_frame ends the channel at that frame on the next advance.
    inst->set_frame(ch, 0);
    EXPECT_EQ(c->frame, 0u);
    EXPECT_FALSE(inst->advance_channel(ch, 0.25));
    EXPECT_EQ(c->frame, 0u);
    EXPECT_TRUE(inst->is_channel_finished(ch));
    // A negative jump stays inside the frames.
    inst->resume_channel(ch);
    inst->set_frame(ch, -1);
    EXPECT_LT(c->frame, 5u);
    EXPECT_EQ(c->counter % 5, c->frame);

    // The counter is reduced modulo the frame count when it reaches 2^30.
    inst->clear_target_frame(ch);
    // One step short of the limit, with no time left over, so that 0.25 seconds make exactly one
    // step. 2^30 modulo 5 is 4, so both counter and frame must become 4.
    c->counter = MODEL_COUNTER_LIMIT - 1;
    c->frame = c->counter % 5;
    c->frame_time = 0;
    c->pending_time = 0;
    EXPECT_TRUE(inst->advance_channel(ch, 0.25));
    EXPECT_EQ(c->counter, MODEL_COUNTER_LIMIT % 5);
    EXPECT_EQ(c->frame, c->counter);

    // Stopping keeps the channel unless it frees itself (0x4).
    inst->stop_animation(ch);
    EXPECT_TRUE(inst->is_channel_finished(ch));
    EXPECT_EQ(inst->get_active_channels().get_count(), 1u);
    // Setting the flag frees nothing by itself; the next stop does, even though the channel has
    // already stopped.
    c->flags |= MODEL_CHANNEL_AUTO_FREE;
    inst->stop_animation(ch);
    EXPECT_EQ(inst->get_active_channels().get_count(), 0u);
    capture_log_t log;
    EXPECT_EQ(inst->get_channel(ch), nullptr);
    // The freed channel is reused.
    EXPECT_EQ(inst->play_animation(anim("one"), 0, USUAL, 0, 1.0f), ch);
}

TEST_F(model_animation, fades_switch_states_with_the_exact_remainders)
{
    struct step_t {
        double dt;
        float weight;
        double pending;
        bool running;
        uint32_t frame;
    };
    struct case_t {
        const char* what;
        // Given to play_animation in place of USUAL; they decide which of the fade states the
        // channel goes through.
        uint32_t set, clear;
        float fade_in, fade_out, full;
        int32_t target;
        std::vector<step_t> steps;
    };
    // With the hold flag, the second step of 0.5 spends 0.25 on finishing the fade and the rest on
    // one frame. In the fade-out to target 2, frames take the first 0.5 of 0.75 seconds and the
    // remaining 0.25 lowers the weight by 0.5.
    const case_t cases[] = {
        {"fade-in alone stops at the full weight", MODEL_CHANNEL_FADE_IN, 0x29, 2, 1, 0.8f, -2,
         {{0.25, 0.5f, 0, true, 0}, {0.5, 0.8f, 0.5 - 0.3 / 2, false, 0}}},
        {"fade-in while playing", 0, 0x61, 2, 1, 1, -2,
         {{0.25, 0.5f, 0, true, 1}, {0.5, 1.0f, 0, true, 3}, {0.25, 1.0f, 0, true, 4}}},
        {"0x40 holds the frames until the fade-in ends", MODEL_CHANNEL_HOLD_FADE, 0x21, 2, 1, 1, -2,
         {{0.25, 0.5f, 0, true, 0}, {0.5, 1.0f, 0, true, 1}, {0.25, 1.0f, 0, true, 2}}},
        {"fade-out at the target reaches 0 and stops", 0, 0x3, 1, -2, 1, 2,
         {{0.75, 0.5f, 0, true, 2}, {0.5, 0.0f, 0.5 - 0.5 / 2, false, 2}}},
        {"a fade-out at the target with a slower negative rate", 0, 0x3, 1, -0.5f, 1, 1,
         {{0.25, 1.0f, 0, true, 1}, {1.0, 0.5f, 0, true, 1}, {2.0, 0.0f, 2.0 - 0.5 / 0.5, false, 1}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        model_object_u* inst = object();
        ASSERT_NE(inst, nullptr);
        const uint32_t ch = inst->play_animation(anim("five"), c.set, c.clear, 0, 1.0f);
        ASSERT_NE(ch, MODEL_NO_CHANNEL);
        model_channel_t* state = inst->get_channel(ch);
        // The rates are written after the channel is made and before its first advance, so no time
        // has yet passed at other values.
        state->fade_in_rate = c.fade_in;
        state->fade_out_rate = c.fade_out;
        state->full_weight = c.full;
        if (c.target != -2) inst->set_target_frame(ch, c.target);
        for (const step_t& s : c.steps) {
            EXPECT_EQ(inst->advance_channel(ch, s.dt), s.running) << s.dt;
            EXPECT_NEAR(state->weight, s.weight, 1e-6f) << s.dt;
            EXPECT_NEAR(state->pending_time, s.pending, 1e-6) << s.dt;
            EXPECT_EQ(state->frame, s.frame) << s.dt;
        }
    }
}

TEST_F(model_animation, priorities_order_the_blend_and_the_later_channel_wins_by_its_weight)
{
    model_object_u* inst = object();
    ASSERT_NE(inst, nullptr);
    // Played first but with a higher priority than the rest animation, which must therefore come
    // before it in the blend.
    const uint32_t turn = inst->play_animation(anim("turn"), 0, USUAL, 5, 1.0f);
    const uint32_t rest = inst->play_animation(anim("one"), 0, USUAL, 1, 1.0f);
    const uint32_t back = inst->play_animation(anim("back"), 0, USUAL, 5, 1.0f);
    std::vector<uint32_t> order;
    for (uint32_t index : inst->get_active_channels()) order.push_back(index);
    // Lower priorities come first, and equal ones keep the order in which they were played.
    EXPECT_EQ(order, (std::vector<uint32_t>{rest, turn, back}));

    struct case_t {
        float turn_weight, back_weight, angle;
    };
    // rest (0), then turn (+90), then back (-90), each over what came before.
    const case_t cases[] = {{1, 0, 90}, {0.5f, 0, 45}, {0, 0, 0}, {0.5f, 1, -90}, {1, 0.5f, 0}};
    // Each channel moves the result so far towards its own pose by its weight. With weights 1 and
    // 0.5 the tip goes to +90 and then halfway to -90, which is 0; with back at 1 nothing of turn
    // remains.
    for (const case_t& c : cases) {
        inst->get_channel(turn)->weight = c.turn_weight;
        inst->get_channel(back)->weight = c.back_weight;
        // The weights are changed directly in the channels, so the pose has to be marked by hand
        // as out of date before it is read.
        inst->mark_pose_dirty();
        EXPECT_NEAR(tip_angle(inst), c.angle, 1e-3f) << c.turn_weight << " " << c.back_weight;
    }
}

TEST_F(model_animation, root_motion_counts_the_weight_once_and_folds_by_weight_and_rest_blend)
{
    model_object_u* inst = object();
    ASSERT_NE(inst, nullptr);
    const uint32_t ch = inst->play_animation(anim("walk"), 0, USUAL, 0, 0.5f);
    model_channel_t* c = inst->get_channel(ch);
    c->weight = 0.5f;
    // A quarter of frame 0, then its rest and half of frame 1: 2 x 0.5 x 0.5 + 2 x 0.5 x 0.5
    // + 4 x 0.5 x 0.5, the same wherever the frame boundary falls.
    inst->advance_channel(ch, 0.25);
    EXPECT_NEAR(c->root_translation.z, 0.5f, TOLERANCE);
    inst->advance_channel(ch, 0.5);
    EXPECT_NEAR(c->root_translation.z, 2.0f, TOLERANCE);
    EXPECT_TRUE(inst->get_instance_flags() & MODEL_INST_ROOT_PENDING);
    inst->prepare_render();
    // The collected 2.0 is multiplied by the weight 0.5 and the rest blend 0.5, so 0.5 reaches the
    // instance. The channel's own sum goes back to 0, or the next fold would add it again.
    EXPECT_NEAR(inst->get_root_translation().z, 2.0f * 0.5f * 0.5f, TOLERANCE);
    EXPECT_EQ(c->root_translation.z, 0.0f);
    EXPECT_FALSE(inst->get_instance_flags() & MODEL_INST_ROOT_PENDING);

    // Freeing folds what was collected since.
    inst->advance_channel(ch, 0.25);
    c->flags |= MODEL_CHANNEL_AUTO_FREE;
    inst->stop_animation(ch);
    // The last quarter second is the other half of frame 1 and collects 4 x 0.5 x 0.5 = 1. Weight
    // and rest blend make 0.25 of it, added to the 0.5 folded before.
    EXPECT_NEAR(inst->get_root_translation().z, 0.5f + 0.25f * (4 * 0.5f * 0.5f), TOLERANCE);

    // A frame of no time passes whole at once.
    model_object_u* quick = object();
    const uint32_t q = quick->play_animation(anim("quick"), 0, USUAL, 0, 1.0f);
    quick->advance_channel(q, 0.25);
    // Frame 0 takes no time and adds its whole 1.0; the quarter second then covers half of frame 1
    // and adds another 1.0.
    EXPECT_NEAR(quick->get_channel(q)->root_translation.z, 1.0f + 2.0f * 0.5f, TOLERANCE);

    // With flag 0x4 the rotation is slerped by the weight.
    model_object_u* spin = object();
    const uint32_t s = spin->play_animation(anim("spin"), 0, USUAL, 0, 1.0f);
    model_channel_t* sc = spin->get_channel(s);
    sc->weight = 0.5f;
    // spin.pma has the rotation flag but no rotations of its own, so the turn to be folded is set
    // here. Half of 90 degrees must arrive.
    sc->root_rotation.set(vec3_t(0, 1, 0), 90.0f);
    spin->advance_channel(s, 0.25);
    spin->prepare_render();
    EXPECT_NEAR(spin->get_root_rotation().get_rotation(), 45.0f, 1e-3f);
    // Half of frame 0's translation of 2, times the weight when it is collected and once more when
    // it is folded, gives 0.25; the rest blend is 1 here.
    EXPECT_NEAR(spin->get_root_translation().z, 0.5f * 2.0f * 0.5f * 0.5f, TOLERANCE);
}

TEST_F(model_animation, posing_and_skinning_the_two_bone_sample)
{
    model_object_u* inst = object();
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(inst->get_piece_count(), 3u);
    model_geom_u* geom = inst->get_geom();
    // Copies the bind positions from the geometry, which give the expected places once the
    // instance is posed.
    std::vector<float> rest(geom->get_piece_positions(1), geom->get_piece_positions(1) + 3 * geom->get_piece_vertex_count(1));
    ASSERT_NE(inst->play_animation(anim("turn"), 0, USUAL, 0, 1.0f), MODEL_NO_CHANNEL);
    inst->prepare_render();

    // The upper block turns 90 degrees about z around the tip's joint at (0, 1, 0).
    const model_piece_data_t& upper = inst->get_piece(1);
    for (uint32_t v = 0; v < upper.vertex_count; ++v) {
        // The joint is moved to the origin before the turn and back after it; turning about the
        // model's origin would swing the whole block away.
        const vec3_t r = turned_about_z(vec3_t(rest[3 * v], rest[3 * v + 1] - 1, rest[3 * v + 2]), 90);
        expect_near(vec3_t(upper.positions[3 * v], upper.positions[3 * v + 1], upper.positions[3 * v + 2]),
                    vec3_t(r.x, r.y + 1, r.z), "upper block");
    }
    // The lower block stays.
    for (uint32_t i = 0; i < 3 * inst->get_piece(0).vertex_count; ++i)
        EXPECT_NEAR(inst->get_piece(0).positions[i], geom->get_piece_positions(0)[i], TOLERANCE);

    // The mixed piece: (0, 2, 0) split 128/127, (0, 1.5, 0) on the tip alone, (1, 1, 1)
    // blended to nothing by its leading weight of 0; tangents turned with their w kept.
    const model_piece_data_t& mix = inst->get_piece(2);
    // The factor is 1/255 rounded, so the two weights add up to 1. The root leaves (0, 2, 0) in
    // place and the tip takes it to (-1, 1, 0), so the result is about (-0.498, 1.502, 0).
    const float a = 128 * 0.003921569f, b = 127 * 0.003921569f;
    expect_near(vec3_t(mix.positions[3], mix.positions[4], mix.positions[5]),
                vec3_t(a * 0 + b * -1, a * 2 + b * 1, 0), "128/127");
    expect_near(vec3_t(mix.positions[6], mix.positions[7], mix.positions[8]), vec3_t(-0.5f, 1, 0), "tip alone");
    expect_near(vec3_t(mix.positions[9], mix.positions[10], mix.positions[11]), vec3_t(0, 0, 0), "leading 0");
    // Vertex 2 is on the tip alone, so its tangent along x turns to y. Elements 7, 11 and 15 are
    // the w of vertices 1 to 3.
    EXPECT_NEAR(mix.tangents[8], 0.0f, TOLERANCE);
    EXPECT_NEAR(mix.tangents[9], 1.0f, TOLERANCE);
    EXPECT_EQ(mix.tangents[11], 1.0f);
    EXPECT_EQ(mix.tangents[7], -1.0f);
    EXPECT_EQ(mix.tangents[15], -1.0f);

    // Every copy equals the core's per-vertex kernels over the same matrices.
    std::vector<mat4_t> matrices;
    for (unsigned bone = 0; bone < inst->get_bone_matrix_count(); ++bone)
        matrices.push_back(inst->get_skinning_matrix(bone));
    for (uint32_t piece = 0; piece < inst->get_piece_count(); ++piece) {
        const uint32_t n = geom->get_piece_vertex_count(piece), k = geom->get_piece_influences(piece);
        // A piece without influences has no weight sets to compare with.
        if (k == 0) continue;
        std::vector<float> weights;
        std::vector<uint8_t> indices;
        for (uint32_t v = 0; v < n; ++v)
            for (uint32_t j = 0; j < k; ++j) {
                // The geometry shares weight sets between vertices, while the kernels take k
                // weights for each vertex, so the sets are written out in full. Vertex 2 of the
                // mixed piece uses set 1, which is entries 2 and 3.
                const uint32_t set = geom->get_piece_weight_sets(piece)[v];
                weights.push_back(geom->get_piece_weights(piece)[set * k + j] * 0.003921569f);
                indices.push_back(geom->get_piece_bone_indices(piece)[set * k + j]);
            }
        std::vector<vec3_t> p(n), nn(n);
        std::vector<vec4_t> t(n);
        mult_weighted_parray(p.data(), reinterpret_cast<const vec3_t*>(geom->get_piece_positions(piece)),
                             weights.data(), indices.data(), matrices.data(), k, n);
        mult_weighted_narray(nn.data(), reinterpret_cast<const vec3_t*>(geom->get_piece_normals(piece)),
                             weights.data(), indices.data(), matrices.data(), k, n);
        const model_piece_data_t& data = inst->get_piece(piece);
        for (uint32_t v = 0; v < n; ++v) {
            expect_near(vec3_t(data.positions[3 * v], data.positions[3 * v + 1], data.positions[3 * v + 2]), p[v],
                        "position");
            expect_near(vec3_t(data.normals[3 * v], data.normals[3 * v + 1], data.normals[3 * v + 2]), nn[v],
                        "normal");
        }
        if (!geom->has_piece_tangents(piece)) continue;
        mult_weighted_tarray(t.data(), reinterpret_cast<const vec4_t*>(geom->get_piece_tangents(piece)),
                             weights.data(), indices.data(), matrices.data(), k, n);
        for (uint32_t v = 0; v < n; ++v)
            for (unsigned i = 0; i < 4; ++i) EXPECT_NEAR(data.tangents[4 * v + i], t[v][i], TOLERANCE);
    }
}

TEST_F(model_animation, rest_blend_rigid_bones_and_hidden_parts)
{
    // Rest blend 0.5 goes halfway from the rest pose.
    model_object_u* half = object();
    ASSERT_NE(half->play_animation(anim("turn"), 0, USUAL, 0, 0.5f), MODEL_NO_CHANNEL);
    const mat4_t m = tip(half);
    EXPECT_NEAR(tip_angle(half), 45.0f, 1e-3f);
    // The joint itself stays at height 1, because both the rest pose and the key place it there.
    EXPECT_NEAR(m[7], 1.0f, TOLERANCE);

    // A rigid instance answers its bind matrices whatever plays.
    model_object_u* rigid = object(true);
    ASSERT_TRUE(rigid->is_rigid());
    rigid->play_animation(anim("turn"), 0, USUAL, 0, 1.0f);
    rigid->update_animations(0.25);
    rigid->prepare_render();
    mat4_t bind;
    ASSERT_TRUE(rigid->get_bone_matrix(&bind, 1));
    // Compared exactly: a rigid instance must give the stored matrix, not one recomputed from a
    // pose.
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(bind[i], rigid->get_geom()->get_bones()[1].bind[i]);
    EXPECT_FALSE(rigid->get_bone_matrix(&bind, 2));

    // A hidden part's copies stay as they were until it is shown and drawn.
    model_object_u* inst = object();
    // Part 1 is the added one, so piece 2 is hidden while both pieces of part 0 are still drawn.
    inst->set_part_visible(1, false);
    inst->play_animation(anim("turn"), 0, USUAL, 0, 1.0f);
    inst->prepare_render();
    const model_piece_data_t& mix = inst->get_piece(2);
    // The y of vertex 2, which is 1.5 at rest and would be 1 after the turn. The part stays marked
    // as dirty, so the skinning is put off and not lost.
    EXPECT_EQ(mix.positions[7], 1.5f);
    EXPECT_TRUE(inst->get_part_flags(1) & MODEL_PART_SKIN_DIRTY);
    EXPECT_FALSE(inst->get_part_flags(0) & MODEL_PART_SKIN_DIRTY);
    inst->set_part_visible(1, true);
    inst->prepare_render();
    // The reference taken before is read again here, so the test also relies on the piece staying
    // where it is across prepare_render.
    EXPECT_NEAR(mix.positions[6], -0.5f, TOLERANCE);
    EXPECT_FALSE(inst->get_part_flags(1) & MODEL_PART_SKIN_DIRTY);
}

TEST_F(model_animation, bad_animations_and_channels_are_refused)
{
    model_object_u* inst = object();
    ASSERT_NE(inst, nullptr);
    struct case_t {
        const char* animation;
        const char* message;
    };
    // "zero" has one frame with a duration, but a loop only returns to frames 1 and 2, which take
    // none, so stepping could not use up its time. "quick" in the root motion test is accepted
    // because only its frame 0 takes no time.
    const case_t cases[] = {
        {"empty", "[model] Animation '/model/at/empty.pma' has no frames and can not be played on model "
                  "'/model/at/bones2.pmg'."},
        {"zero", "[model] Animation '/model/at/zero.pma' loops over frames that take no time and can not be "
                 "played on model '/model/at/bones2.pmg'."},
        {"zeroone", "[model] Animation '/model/at/zeroone.pma' loops over frames that take no time and can not "
                    "be played on model '/model/at/bones2.pmg'."},
        {"far", "[model] Animation '/model/at/far.pma' moves bone 2, beyond the 2 bones of model "
                "'/model/at/bones2.pmg'."},
    };
    for (const case_t& c : cases) {
        capture_log_t log;
        EXPECT_EQ(inst->play_animation(anim(c.animation), 0, USUAL, 0, 1.0f), MODEL_NO_CHANNEL) << c.animation;
        EXPECT_TRUE(log.contains(c.message)) << c.animation;
    }
    EXPECT_EQ(inst->play_animation(nullptr, 0, USUAL, 0, 1.0f), MODEL_NO_CHANNEL);
    // A refused animation must not leave a channel behind, not even an unused one.
    EXPECT_EQ(inst->get_channel_count(), 0u);
    EXPECT_EQ(inst->get_active_channels().get_count(), 0u);

    // Channel 5 of 2, and a freed channel: every operation refuses with an error.
    inst->play_animation(anim("five"), 0, USUAL, 0, 1.0f);
    const uint32_t freed = inst->play_animation(anim("one"), 0, USUAL, 0, 1.0f);
    inst->get_channel(freed)->flags |= MODEL_CHANNEL_AUTO_FREE;
    inst->stop_animation(freed);
    // Two ways to be invalid: an index past the end, and one inside the range whose channel has
    // been given back.
    for (uint32_t ch : {5u, freed}) {
        capture_log_t log;
        EXPECT_FALSE(inst->advance_channel(ch, 0.25));
        EXPECT_EQ(inst->set_target_frame(ch, 1), MODEL_NO_TARGET);
        inst->set_frame(ch, 1);
        inst->clear_target_frame(ch);
        inst->stop_animation(ch);
        EXPECT_EQ(inst->resume_channel(ch), 0u);
        EXPECT_TRUE(inst->is_channel_finished(ch));
        // One error for each of the seven calls above. The answers are the ones that let a
        // caller's loop end: not running, and finished.
        EXPECT_EQ(log.count(message_t::TYPE_ERROR), 7u) << ch;
        EXPECT_TRUE(log.contains("[model] advance_channel: channel " + std::to_string(ch) +
                                 " is not a channel in use on model '/model/at/bones2.pmg'."));
    }
    // The channel still playing is untouched by the calls made with bad indices.
    EXPECT_EQ(inst->get_active_channels().get_count(), 1u);
}

// The first and last channels reach their target in this update and free themselves while the
// active list is being walked. The middle one must still be advanced, and exactly once.
TEST_F(model_animation, a_channel_freed_by_its_own_advance_does_not_break_the_walk)
{
    model_object_u* inst = object();
    ASSERT_NE(inst, nullptr);
    const uint32_t a = inst->play_animation(anim("five"), MODEL_CHANNEL_AUTO_FREE, USUAL, 0, 1.0f);
    const uint32_t b = inst->play_animation(anim("five"), 0, USUAL, 1, 1.0f);
    const uint32_t c = inst->play_animation(anim("five"), MODEL_CHANNEL_AUTO_FREE, USUAL, 2, 1.0f);
    inst->set_target_frame(a, 1);
    inst->set_target_frame(c, 1);
    // True because the middle channel is still running; the two that ended do not count.
    EXPECT_TRUE(inst->update_animations(0.25));
    EXPECT_EQ(inst->get_active_channels().get_count(), 1u);
    EXPECT_EQ(inst->get_channel(b)->frame, 1u);
    inst->get_channel(b)->flags |= MODEL_CHANNEL_SKIPPED;
    // A skipped channel stays active but gets no time, so nothing is reported as running and its
    // frame stays 1.
    EXPECT_FALSE(inst->update_animations(0.25));
    EXPECT_EQ(inst->get_channel(b)->frame, 1u);
}

}  // namespace
}  // namespace zelvo
