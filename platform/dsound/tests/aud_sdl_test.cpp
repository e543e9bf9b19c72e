// A smoke run over SDL's audio queue with SDL's "dummy" driver, which plays silently in
// real time: the output list, a system object, a playing buffer and SDL's start count.
// (The dummy driver opens one device at a time, so one system object is made here.)
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/dsound/aud_backend.h"
#include "platform/dsound/tests/aud_test_support.h"

namespace zelvo::aud_test {
namespace {

class aud_sdl_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        aud_set_backend_factory(nullptr, nullptr);
    }
};

bool collect(const char* description, const char* module, void* context)
{
    static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(description, module);
    return true;
}

TEST_F(aud_sdl_test, the_output_list_is_never_empty_and_names_the_driver)
{
    std::vector<std::pair<std::string, std::string>> outputs;
    ASSERT_EQ(aud_list_outputs(collect, &outputs), AUD_OK);
    ASSERT_FALSE(outputs.empty());
    for (const auto& output : outputs) {
        EXPECT_FALSE(output.first.empty());
        EXPECT_EQ(output.second, "dummy");
    }
    EXPECT_EQ(aud_list_outputs(nullptr, nullptr), AUD_INVALID_PARAM);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(aud_sdl_test, a_buffer_plays_through_the_dummy_driver_and_sdl_stops_with_its_last_user)
{
    aud_system_t* made = nullptr;
    ASSERT_EQ(aud_system_create(&made), AUD_OK);
    system_ptr system(made);
    ASSERT_EQ(aud_system_set_cooperative_level(system.get(), nullptr, AUD_COOPERATION_PRIORITY), AUD_OK);

    aud_buffer_desc_t primary_desc;
    primary_desc.flags = AUD_BUFFER_PRIMARY | AUD_BUFFER_CTRL_3D;
    aud_buffer_t* primary_made = nullptr;
    ASSERT_EQ(aud_system_create_buffer(system.get(), &primary_desc, &primary_made), AUD_OK);
    buffer_ptr primary(primary_made);
    const aud_format_t output = aud_format_pcm(22050, 16, 2);
    ASSERT_EQ(aud_buffer_set_format(primary.get(), &output), AUD_OK);

    const aud_format_t format = aud_format_pcm(22050, 16, 1);
    aud_buffer_desc_t desc;
    desc.flags = AUD_BUFFER_CTRL_VOLUME;
    desc.bytes = 2 * 22050;
    desc.format = &format;
    aud_buffer_t* buffer_made = nullptr;
    ASSERT_EQ(aud_system_create_buffer(system.get(), &desc, &buffer_made), AUD_OK);
    buffer_ptr buffer(buffer_made);
    ASSERT_EQ(aud_buffer_play(buffer.get(), AUD_PLAY_LOOPING), AUD_OK);

    // Listing starts and quits SDL's audio too; the system's start still holds.
    std::vector<std::pair<std::string, std::string>> outputs;
    ASSERT_EQ(aud_list_outputs(collect, &outputs), AUD_OK);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    uint32_t play = 0;
    ASSERT_EQ(aud_buffer_get_cursors(buffer.get(), &play, nullptr), AUD_OK);
    // The first mixing fills the queue to its target at once.
    EXPECT_EQ(play, 2 * aud_backend_target_frames(22050));
    // SDL's thread drains the queue in real time; the cursor follows within two seconds.
    uint32_t later = play;
    for (int i = 0; i < 200 && later == play; ++i) {
        SDL_Delay(10);
        ASSERT_EQ(aud_buffer_get_cursors(buffer.get(), &later, nullptr), AUD_OK);
    }
    EXPECT_GT(later, play);

    system.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(aud_buffer_get_cursors(buffer.get(), &play, nullptr), AUD_UNINITIALISED);
}

}  // namespace
}  // namespace zelvo::aud_test
