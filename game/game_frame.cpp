// The game process's frame and its menu music.
#include <algorithm>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/management/controller_unit.h"
#include "game/render/packets/camera_feed.h"
#include "soundbase/sound_unit.h"
#include "zxshared/host_api/inp_record.h"
#include "zxcore/timing/profiler.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/ui/ui_proc.h"

namespace zelvo {

namespace {

constexpr unsigned MUSIC_FLAGS = 6;           // _snd_create: a looped music sound
constexpr int MUSIC_TAG = -1;                 // no tag
constexpr float MUSIC_FADE_SECONDS = 3.0f;
constexpr unsigned TRIGGER_LEFT_ALT = 0x38;
constexpr unsigned TRIGGER_F4 = 0x3E;
constexpr unsigned MATRIX_KIND_MODELVIEW = 0;
// gfx_query codes of the statistics line: the counts of the frame.
constexpr int QUERY_TRIANGLES = 19;
constexpr int QUERY_VERTICES = 21;
constexpr int QUERY_DRAWS = 23;

uint32_t query_count(r_context_t* context, int code)
{
    // Stays 0 when the query writes nothing.
    uint32_t count = 0;
    engine_api_table.gfx_query(context, code, &count);
    return count;
}

bool is_trigger_down(unsigned code)
{
    const inp_trigger_t* trigger = engine_api_table._inp_get_trigger_code(code);
    return trigger && trigger->is_down;
}

}  // namespace

void game_proc_t::handler()
{
    // The fade runs on frame time, even while updates are paused. The gain falls in a straight
    // line: 1.5 seconds in it is 0.5, and from 3 seconds on it is 0. By then the fade time is
    // above zero, so update_music ends the music instead of starting a fade.
    if (is_music_fading_) {
        music_fade_time_ += float(engine_api_table.sys_get_lastdelta());
        if (music_) {
            music_->gain = std::max(0.0f, 1.0f - music_fade_time_ / MUSIC_FADE_SECONDS);
            music_->state |= SOUND_CHANGED;
        }
        if (music_fade_time_ >= MUSIC_FADE_SECONDS) update_music();
    }
    const bool is_controller_alive = controller_ && controller_->is_alive();
    // A pause stops only the update; the frame is still drawn.
    if (is_controller_alive && !is_update_paused_) controller_->update();
    // Without a context (no video mode could be set) there is nothing to draw into.
    if (engine_api_table.gfx_is_active() && context) draw_frame();

    const bool is_application_active = engine_api_table.oswindow_is_application_active();
    if (is_application_active != active && !change_application_active(is_application_active))
        game_report_no_graphics();
    // Commands run after the frame is drawn, so a controller is replaced between frames and not in
    // the middle of one. The "quit" sent below misses this pass and waits for the next frame.
    engine_api_table.cmd_process_queue(GAME_QUEUE_ID);
    if (is_trigger_down(TRIGGER_LEFT_ALT) && is_trigger_down(TRIGGER_F4))
        engine_api_table._cmd_execute(string("quit"), -1);
    engine_api_table.snd_update_state();
    profiler_advance_frame();
}

void game_proc_t::draw_frame()
{
    // Any value that does not begin with 0 turns the line on. With a delta of 0.02 s and 100000
    // triangles it shows 20 ms, 50 fps and 5.0 M triangles per second.
    if (g_fps.get_string()[0] != '0') {
        const double delta = engine_api_table.sys_get_lastdelta();
        const double fps = delta > 0.0 ? 1.0 / delta : 0.0;
        const uint32_t triangles = query_count(context, QUERY_TRIANGLES);
        const uint32_t vertices = query_count(context, QUERY_VERTICES);
        const uint32_t draws = query_count(context, QUERY_DRAWS);
        verbose("%-5.1f\tms / %-5.1f fps\t/ tc:%u\t/ vc:%u / dc:%u / TPS: %-5.1f M", delta * 1000.0, fps, triangles,
                vertices, draws, double(triangles) * fps / 1000000.0);
    }
    // Must follow the queries above, which read the counts gathered since the last reset.
    engine_api_table.gfx_reset_stats(context);
    engine_api_table.gfx_begin_frame(device);
    // A controller switch may have destroyed the controller during the update.
    const bool is_drawn = controller_ && controller_->is_alive() && !is_render_paused_;
    // Runs inside the device's frame but before the context's update begins, apart from render()
    // below.
    if (is_drawn) controller_->prepare_frame();
    engine_api_table.gfx_begin_update(context, gfx_path_t(render_path));
    set_projection_packets(&view_desc_, context);
    gfx_view_push(&view_desc_);
    if (is_drawn) {
        controller_->render();
    } else {
        engine_api_table.gfx_clear_color(context, vec4_t(0.0f, 0.0f, 0.0f, 1.0f));
        engine_api_table.gfx_clear(context, true, true, true);
    }
    engine_api_table.gfx_cache_sweep();
    // Takes off the view pushed above, so the UI is drawn without it, over the controller's
    // picture.
    gfx_view_pop();
    engine_api_table.gfx_cache_push();
    engine_api_table.gfx_matrix_identity(context, MATRIX_KIND_MODELVIEW);
    engine_api_table.gfx_clear(context, false, true, true);
    ui_process(context);
    engine_api_table.gfx_cache_pop();
    engine_api_table.gfx_end_update(context);
    engine_api_table.gfx_end_frame(device);
    // The capture comes after the UI is drawn and before the buffers are swapped.
    engine_api_table.gfx_try_capture(context);
    engine_api_table.gfx_swapbuffers(context);
}

void game_proc_t::play_music(const string& path)
{
    // While a music sound is held, a request for another path is ignored; release_music has to
    // come first.
    if (music_) return;
    music_ = engine_api_table._snd_create(path, MUSIC_FLAGS, MUSIC_TAG);
    if (!music_) return;
    music_->add_ref();
    music_->state |= SOUND_CHANGED | SOUND_REQUESTED;
}

void game_proc_t::update_music()
{
    if (!music_ || !music_->is_alive() || !(music_->state & SOUND_REQUESTED)) return;
    // The first call, with no fade time yet, only starts the fade. A call with time on the clock
    // ends the music at once: handler() makes it after 3 seconds, and any other call during the
    // fade cuts it short.
    if (music_fade_time_ == 0.0f) {
        is_music_fading_ = true;
        return;
    }
    is_music_fading_ = false;
    music_->state &= ~uint32_t(SOUND_REQUESTED);
    music_->gain = 1.0f;
    music_->state |= SOUND_CHANGED;
    music_fade_time_ = 0.0f;
    release_music();
}

void game_proc_t::release_music()
{
    if (!music_) return;
    unit_base_t::release_owned(music_);
    music_ = nullptr;
}

void game_proc_t::set_controller(controller_u* controller)
{
    if (controller == controller_) return;
    // The new controller is referenced before the old one is released, so it survives even if the
    // old one held its last reference. Null just releases the old one.
    if (controller) controller->add_ref();
    release_controller();
    controller_ = controller;
}

void game_proc_t::release_controller()
{
    if (!controller_) return;
    unit_base_t::release_owned(controller_);
    controller_ = nullptr;
}

}  // namespace zelvo
