// The test plug-in: lets tests drive the host through its consoles.
//
// "-exec testplug" starts its process, which in its first frame runs the console line held
// by the variable tp_lines and then the lines of the native file named by tp_file (both
// usually given with "-lenv"). Commands of its queue run in the following frames; once
// the queue is empty the plug-in asks every process to shut down, so the host ends. The
// plug-in unloads when its guard has died.
//
// Its commands:
//   tp_mount_home [name]  mounts the home tree at "/home" ("<documents>/<name>", "zelvox_test")
//   tp_store path         writes the variable file at the tree path
//   tp_wait n             a queued command that runs n more frames, logging each step
//   tp_hw_suspend         (queued) suspends the device tp_device, logging the frame
//   tp_hw_revive          (queued) revives it, logging the frame
//   tp_window w h         opens the host's windows and a w x h rendering window, shows it
//                         and logs the client size the window system gives it; frames are
//                         slowed down by 2 ms while it is open, and the windows close when
//                         the process ends
//   tp_message_box text caption   shows a message box and logs its answer
//   tp_bind_f1 word       starts the input front end (device by i_device), switches input
//                         on and binds the key "f1" to "echo word"
//   tp_key code           (queued) sends a press and a release of the key to the input
//   tp_key_down code      (queued) sends a press of the key to the input, which holds it
//                         until tp_key_up
//   tp_key_up code        (queued) sends the release of the key
//   tp_pointer x y        (queued) sends the pointer's absolute position to the input, x
//                         and y from -1 to 1 (x rightwards, y upwards)
//   tp_button_down n      (queued) sends a press alone of mouse button n (0 left, 1 right,
//                         2 middle) to the input; tp_button_up n a release alone
//   quit                  logs "[testplug] quit" and asks every process to shut down
//   tp_crash kind         makes a real fault for the crash report's tests: "divide" (an
//                         integer division by zero), "store" (a store to an unmapped
//                         address), "jump" (a call to one), "recurse" (unbounded recursion)
//                         or "abort" (abort(), as a failed assert ends)
//   tp_hold name          obtains the named resource (a unit of this plug-in that locks the
//                         "mm" process and the plug-in's guard while bound) and never lets go
//   tp_obtain path        asks for the resource by path alone (its class chosen by the
//                         loaders), loaded, without keeping a reference, and logs
//                         "[testplug] obtained <path> as <class>" or "[testplug] no <path>"
//   tp_mount_base         mounts the sample archive "base.qar" of the program's folder, as
//                         the game's standard mounts do
//   tp_play name          (queued) selects the sound device when none is current, plays a
//                         one-shot of the named sound and waits (for at most about 5 s),
//                         logging the references on its resource, until the sound has been
//                         destroyed; fails at once when no sound device starts
//   tp_then line          (queued) runs the console line when its turn in the queue comes
//   tp_joystick name      attaches one of SDL's virtual joysticks (3 axes, 8 buttons, a hat)
//                         under the name, for the input driver to find; it goes with the
//                         process
//   tp_trigger_joystick trigger   logs the joystick name the input front end keeps in the
//                         trigger ("[testplug] js1 joystick 'name'")
//   tp_video driver device mode full [window]
//                         (queued) sets the process's video up (it is a common application
//                         process) with the mode text, in full screen for full 1, with the
//                         window flag (default 1); opens the host's windows and starts the
//                         graphics devices first, once; logs "[testplug] video <mode>" with
//                         the mode it got (" full" after it in full screen) or
//                         "[testplug] video set-up failed". The video is taken down when the
//                         process ends.
//   tp_window_size        (queued) logs the drawable's size, "[testplug] window size W x H"
//   tp_autoexec           (queued) runs "/autoexec.cfg"
//   tp_frame png          (queued) draws the end-to-end frame with the sample archive's test
//                         effect through the process's context and writes its screenshot
//                         to the native path png (testplug_frame.h)
//   tp_ui_init            starts the UI (ui_init) as the game does when it starts its devices,
//                         unless a UI runs already
//   tp_errors             (queued) logs each error message logged since the plug-in was
//                         registered, "[testplug] error logged: <text>", then their count,
//                         "[testplug] errors logged: N" (the log file does not mark errors)
// Its variables: tp_lines, tp_file and tp_watch (not stored) and tp_stored (stored,
// default "none"). When tp_watch names a variable, the plug-in's unregistration logs
// whether the host still lists it, "[testplug] variable <name> listed" or "... not listed"
// (what the modules unloaded before it left behind).
//
// Its devices: dl_register inserts tp_device, present and started with hw_init, and
// tp_absent, which is not detected; both count the frames their handler ran in. It also
// inserts the sound device "testsnd", which logs what the sound front end asks of it and
// whose voices sound for three frames; the process updates the sound front end every
// frame. The devices leave
// the host's table when the process ends, which logs their counts and the number of frames
// it lived (each frame's system step counts one), or at the latest when the plug-in is
// unregistered. The plug-in binds the host's hw_ functions itself, in dl_symbols.
//
// Its entity classes, for the sample UI scripts while the game module is not loaded:
// "ui.window" (a plain window, as the game registers it) and "ui.handler.sample" (a handler
// that does nothing), registered by tp_ui_init when no class of that name is registered yet.
// Each of their entities locks the guard while it lives.
//
// Mode 0 of dl_execute starts the process (dl_register has started it already when tp_lines
// or tp_file holds a value, as when the plug-in is only loaded); mode 1 refuses, for the tests of a failed
// execution; mode 2 starts nothing and makes the plug-in "forget" to unregister tp_store
// and tp_stored when it is unloaded, for the tests of what the host withdraws; other modes
// fail.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/tests/testplug/testplug_frame.h"
#include "drivers/dinputin/testing/dinputin_virtual_stick.h"
#include "inputbase/inp_event.h"
#include "platform/os/os_message_box.h"
#include "platform/os/os_window.h"
#include "soundbase/snd_device.h"
#include "soundbase/sound_resource.h"
#include "soundbase/sound_unit.h"
#include "zxcore/dl/dl_ops.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/std_mounts.h"
#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"
#include "zxshared/common/common_proc.h"
#include "zxshared/console/cmd_queue.h"
#include "zxshared/console/cmd_record.h"
#include "zxshared/console/cvar.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/host_api/host_binding.h"
#include "zxshared/host_api/inp_record.h"
#include "zxshared/host_api/oswindow_record.h"
#include "zxshared/hw/hw_device.h"
#include "zxshared/process/dlguard_proc.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/resource/resource_unit.h"
#include "zxshared/ui/ui_handler.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_window.h"

// The faulting functions of tp_crash, exported so that the report names them from the
// plug-in's dynamic symbols.
extern "C" {

__attribute__((noinline)) int testplug_divide(int dividend, int divisor)
{
    int quotient;
    // In assembly, so that no compiler check or sanitizer stands between us and the fault.
    asm volatile("cltd\n\tidivl %2" : "=a"(quotient) : "0"(dividend), "r"(divisor) : "rdx", "cc");
    return quotient;
}

__attribute__((noinline)) void testplug_store(volatile int* address)
{
    *address = 1;
}


volatile int testplug_sink = 0;

__attribute__((noinline)) void testplug_abort()
{
    // Through a pointer the compiler cannot see as abort, so the call is not the function's
    // last instruction and its return address names this function.
    void (*volatile end)() = std::abort;
    end();
    testplug_sink = 2;
}

__attribute__((noinline)) void testplug_jump(void (*target)())
{
    target();
    testplug_sink = 1;  // keeps the call a call, so its return address names this function
}

volatile int testplug_keep_recursing = 1;

__attribute__((noinline)) int testplug_recurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return testplug_keep_recursing ? testplug_recurse(depth + 1) + frame[0] : frame[0];
}

}  // extern "C"

namespace zelvo {
namespace {

constexpr int TESTPLUG_QUEUE = 7;

cvar_t tp_lines = {"tp_lines", "", cvar_t::TYPE_STRING, nullptr, false, false};
cvar_t tp_file = {"tp_file", "", cvar_t::TYPE_STRING, nullptr, false, false};
cvar_t tp_watch = {"tp_watch", "", cvar_t::TYPE_STRING, nullptr, false, false};
cvar_t tp_stored = {"tp_stored", "none", cvar_t::TYPE_STRING, nullptr, true, false};
cvar_t* const variables[] = {&tp_lines, &tp_file, &tp_watch, &tp_stored};

// The host's device table, bound in dl_symbols.
namespace hw_api {

int (*hw_device_insert)(hw_device_t* device) = nullptr;
int (*hw_device_remove)(hw_device_t* device) = nullptr;
int (*hw_device_count)() = nullptr;
hw_device_t* (*hw_device_get)(int index) = nullptr;
bool (*hw_init)(hw_device_t* device) = nullptr;
void (*hw_shutdown)(hw_device_t* device) = nullptr;
void (*hw_suspend)(hw_device_t* device) = nullptr;
void (*hw_revive)(hw_device_t* device) = nullptr;

const host_binding_entry_t family[] = {
    ZX_HOST_BINDING(hw_device_insert), ZX_HOST_BINDING(hw_device_remove), ZX_HOST_BINDING(hw_device_count),
    ZX_HOST_BINDING(hw_device_get),    ZX_HOST_BINDING(hw_init),          ZX_HOST_BINDING(hw_shutdown),
    ZX_HOST_BINDING(hw_suspend),       ZX_HOST_BINDING(hw_revive),
};

}  // namespace hw_api

// A test device: detected when present, started by init when present; counts its handler.
class tp_device_t : public hw_device_t {
public:
    tp_device_t(const char* device_name, bool present) : present_(present) { name = device_name; }

    bool detect() override { return present_; }
    bool init() override
    {
        if (present_) state = STATE_ACTIVE;
        return present_;
    }
    void handler() override { ++handled; }

    int handled = 0;

private:
    bool present_;
};

tp_device_t present_device("tp_device", true);
tp_device_t absent_device("tp_absent", false);
tp_device_t* const devices[] = {&present_device, &absent_device};
int frames_done = 0;  // frames the process has seen to their end

// The sound device "testsnd": voices are entries of its lists; each sounds for three
// frames after it started.
class tp_sound_device_t : public snd_device_t {
public:
    tp_sound_device_t() { name = "testsnd"; }

    bool detect() override { return true; }
    bool init() override
    {
        message("[testsnd] init");
        state = STATE_ACTIVE;
        return true;
    }
    void shutdown() override
    {
        message("[testsnd] shutdown");
        snd_device_t::shutdown();
    }
    bool create_context(sound_u* sound) override
    {
        message("[testsnd] create context for %s", name_of(sound));
        context_list.append(sound);
        return true;
    }
    void release_context(sound_u* sound) override
    {
        message("[testsnd] release context of %s", name_of(sound));
        context_list.remove(sound);
    }
    bool play(sound_u* sound) override
    {
        message("[testsnd] play %s", name_of(sound));
        started_frame = frames_done;
        playing_list.append(sound);
        return true;
    }
    bool stop(sound_u* sound) override
    {
        message("[testsnd] stop %s", name_of(sound));
        playing_list.remove(sound);
        return false;
    }
    bool is_playing(sound_u*) override { return frames_done - started_frame < 3; }

    static const char* name_of(const sound_u* sound)
    {
        return sound->resource && sound->resource->item ? sound->resource->item->get_name() : "?";
    }

    int started_frame = 0;
};

tp_sound_device_t sound_device;

void insert_devices()
{
    frames_done = 0;
    for (tp_device_t* d : devices) {
        d->handled = 0;
        hw_api::hw_device_insert(d);
    }
    hw_api::hw_init(&present_device);
    hw_api::hw_device_insert(&sound_device);
}

// Takes the devices out of the host's table when they are still in it.
void remove_devices()
{
    // The front end lets go of the current sound device (this one's before it leaves the
    // table; another plug-in's, as the game does in its last frame, so that its guard can die).
    if (host_api::snd_device_current()) host_api::snd_device_shutdown();
    hw_api::hw_device_remove(&sound_device);
    for (tp_device_t* d : devices) {
        const int count = hw_api::hw_device_count();
        if (hw_api::hw_device_remove(d) == count) continue;
        hw_api::hw_shutdown(d);
        message("[testplug] device %s: handler ran %d times in %d frames", d->name, d->handled, frames_done);
    }
}

std_mount_t* plugin_mounts = nullptr;  // of the mount commands
dlguard_proc_t* guard = nullptr;  // null once it may have been deleted
int guard_pid = 0;
bool is_forgetful = false;  // mode 2: tp_store and tp_stored stay registered at unload

}  // namespace

// A resource whose unit keeps the "mm" process and this plug-in's code alive while bound.
class tp_resource_u : public resource_unit_u {
    ZX_UNIT(tp_resource_u, resource_unit_u);

    void bind_item(c_item_t* bound) override
    {
        resource_unit_u::bind_item(bound);
        host_api::process_mm_lock();
        locked_guard = guard;
        if (locked_guard) locked_guard->lock();
    }
    void unbind_item(c_item_t* bound) override
    {
        host_api::process_mm_unlock();
        if (locked_guard) locked_guard->unlock();
        locked_guard = nullptr;
        resource_unit_u::unbind_item(bound);
    }

    dlguard_proc_t* locked_guard = nullptr;
};

ZX_UNIT_DEFINE(tp_resource_u);

namespace {

int mount_home_handler(cmd_call_t* call)
{
    if (!plugin_mounts) plugin_mounts = zx_create<std_mount_t>();
    if (!plugin_mounts) return CMD_FAILED;
    plugin_mounts->mount_home(call->args.count > 1 ? call->args[1].c_str() : "zelvox_test");
    return CMD_DONE;
}

int store_handler(cmd_call_t* call)
{
    if (call->args.count != 2 || !host_api::process_store_cfg) return CMD_FAILED;
    host_api::process_store_cfg(call->args[1]);
    return CMD_DONE;
}

int wait_handler(cmd_call_t* call)
{
    const int frames = call->args.count > 1 ? std::atoi(call->args[1].c_str()) : 0;
    const int step = call->step < 0 ? 0 : call->step;
    message("[testplug] tp_wait step %d", step);
    return step < frames ? step + 1 : CMD_DONE;
}

int hw_suspend_handler(cmd_call_t*)
{
    hw_api::hw_suspend(&present_device);
    message("[testplug] %s suspended in frame %d", present_device.name, frames_done + 1);
    return CMD_DONE;
}

int hw_revive_handler(cmd_call_t*)
{
    hw_api::hw_revive(&present_device);
    message("[testplug] %s revived in frame %d", present_device.name, frames_done + 1);
    return CMD_DONE;
}

bool is_window_open = false;

int window_handler(cmd_call_t* call)
{
    if (call->args.count != 3) return CMD_FAILED;
    const unsigned width = static_cast<unsigned>(std::atoi(call->args[1].c_str()));
    const unsigned height = static_cast<unsigned>(std::atoi(call->args[2].c_str()));
    if (!host_api::oswindow_init("Zelvox test", "", 0)) return CMD_FAILED;
    is_window_open = true;
    oswindow_t* window = host_api::oswindow_create(OSWINDOW_RENDER, "", 0, width, height, false);
    if (!window) return CMD_FAILED;
    host_api::oswindow_show(window);
    host_api::oswindow_activate_main_window();
    unsigned client_width = 0, client_height = 0;
    os_window_get_client_size(window->native, &client_width, &client_height);
    message("[testplug] window %u x %u%s", client_width, client_height, os_video_is_headless() ? " headless" : "");
    return CMD_DONE;
}

void close_windows()
{
    if (!is_window_open) return;
    is_window_open = false;
    host_api::oswindow_shutdown();
    message("[testplug] windows closed");
}

int message_box_handler(cmd_call_t* call)
{
    if (call->args.count != 3) return CMD_FAILED;
    const int answer = os_message_box(call->args[1].c_str(), call->args[2].c_str(), OS_MESSAGE_BOX_EXCLAMATION);
    message("[testplug] message box answered %d", answer);
    return CMD_DONE;
}

int quit_handler(cmd_call_t*)
{
    message("[testplug] quit");
    host_api::process_terminate_all();
    return CMD_DONE;
}

int hold_handler(cmd_call_t* call)
{
    if (call->args.count != 2) return CMD_FAILED;
    c_item_t* item = host_api::_mm_obtain_resource(5, call->args[1], &tp_resource_u::unit_descriptor, 0);
    if (!item) return CMD_FAILED;
    message("[testplug] holding %s", item->get_name());
    return CMD_DONE;
}

int obtain_handler(cmd_call_t* call)
{
    if (call->args.count != 2) return CMD_FAILED;
    c_item_t* item = host_api::_mm_obtain_resource(3, call->args[1], nullptr, 0);
    if (!item) {
        message("[testplug] no %s", call->args[1].c_str());
        return CMD_FAILED;
    }
    message("[testplug] obtained %s as %s", item->get_name(), item->unit->get_descriptor()->get_name());
    return CMD_DONE;
}

int mount_base_handler(cmd_call_t*)
{
    if (!plugin_mounts) plugin_mounts = zx_create<std_mount_t>();
    if (!plugin_mounts) return CMD_FAILED;
    plugin_mounts->mount_directories(STD_MOUNT_BASE_ARCHIVE);
    return CMD_DONE;
}

// Runs while the one-shot lives; this command holds one reference on the sound's resource
// item meanwhile, so the item's count shows when the sound has let go of it.
c_item_t* played_item = nullptr;
constexpr int PLAY_STEPS = 5000;

int play_handler(cmd_call_t* call)
{
    if (call->step < 0) {
        if (call->args.count != 2) return CMD_FAILED;
        if (!host_api::snd_device_current()) host_api::snd_init_devices();
        if (!host_api::snd_device_current()) {
            message("[testplug] no sound device to play %s", call->args[1].c_str());
            return CMD_FAILED;
        }
        sound_u* sound = host_api::_snd_create_oneshot(call->args[1], 0, -1);
        if (!sound || !sound->resource || !sound->resource->item) return CMD_FAILED;
        played_item = sound->resource->item;
        played_item->add_ref();
        sound->play();
        message("[testplug] playing %s", call->args[1].c_str());
        return 0;
    }
    message("[testplug] %s references %u", played_item->get_name(), played_item->ref_count);
    if (played_item->ref_count > 1) {
        // A device that plays in real time needs its time: about a millisecond a step.
        usleep(1000);
        return call->step < PLAY_STEPS ? call->step + 1 : CMD_FAILED;
    }
    message("[testplug] sound of %s destroyed", played_item->get_name());
    played_item->release();
    played_item = nullptr;
    return CMD_DONE;
}

int then_handler(cmd_call_t* call)
{
    string_dyn_t line;
    for (unsigned i = 1; i < call->args.count; ++i) {
        if (i > 1) line.append(" ");
        line.append(call->args[i].c_str());
    }
    return host_api::_cmd_execute(line, CMD_NO_QUEUE) ? CMD_DONE : CMD_FAILED;
}

// Keeps the texts of the error messages while the plug-in is registered.
class error_recorder_t : public message_handler_t {
public:
    void process_message(const string& text, message_t::type_t type) override
    {
        if (type == message_t::TYPE_ERROR) texts.emplace_back(text.c_str());
    }

    std::vector<std::string> texts;
};

error_recorder_t* error_recorder = nullptr;

int errors_handler(cmd_call_t*)
{
    if (!error_recorder) return CMD_FAILED;
    const std::vector<std::string> texts = error_recorder->texts;
    for (const std::string& text : texts) message("[testplug] error logged: %s", text.c_str());
    message("[testplug] errors logged: %u", unsigned(texts.size()));
    return CMD_DONE;
}

int bind_f1_handler(cmd_call_t* call)
{
    if (call->args.count != 2) return CMD_FAILED;
    host_api::inp_init_devices();
    host_api::inp_init_input(nullptr);
    host_api::inp_set_active(true);
    string_dyn_t line("echo ");
    line += call->args[1];
    host_api::_inp_bind_command(host_api::_inp_get_trigger_name("f1"), line.c_str(), false, 0);
    return CMD_DONE;
}

int key_handler(cmd_call_t* call)
{
    if (call->args.count != 2) return CMD_FAILED;
    inp_event_t event = {};
    event.a = std::atoi(call->args[1].c_str());
    event.type = INP_EVENT_KEY_DOWN;
    host_api::inp_event(&event);
    event.type = INP_EVENT_KEY_UP;
    host_api::inp_event(&event);
    message("[testplug] key %d sent", event.a);
    return CMD_DONE;
}

// A coordinate of tp_pointer: a number, finite, kept within -1..1.
bool read_coordinate(const char* text, float* value)
{
    char* end = nullptr;
    const float read = std::strtof(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(read)) return false;
    *value = std::clamp(read, -1.0f, 1.0f);
    return true;
}

// tp_pointer x y: the pointer's absolute position, x and y from -1 to 1 (x rightwards,
// y upwards) as the input front end keeps it; the pixel fields follow the rendering
// window's client size when there is one.
int pointer_handler(cmd_call_t* call)
{
    float x = 0.0f;
    float y = 0.0f;
    if (call->args.count != 3 || !read_coordinate(call->args[1].c_str(), &x) ||
        !read_coordinate(call->args[2].c_str(), &y)) {
        error("[testplug] tp_pointer needs two numbers from -1 to 1");
        return CMD_FAILED;
    }
    unsigned width = 0;
    unsigned height = 0;
    if (host_api::oswindow_get_properties) host_api::oswindow_get_properties(nullptr, &width, &height);
    inp_event_t event = {};
    event.type = INP_EVENT_CURSOR;
    event.a = static_cast<int32_t>((x + 1.0f) * 0.5f * static_cast<float>(width));
    event.b = static_cast<int32_t>((1.0f - y) * 0.5f * static_cast<float>(height));
    event.c = inp_event_field(x);
    event.d = inp_event_field(y);
    host_api::inp_event(&event);
    message("[testplug] pointer %g %g sent", double(x), double(y));
    return CMD_DONE;
}

// tp_button_down n and tp_button_up n: a press or a release alone of mouse button n (0
// left, 1 right, 2 middle).
int send_button(cmd_call_t* call, bool is_pressed)
{
    const char* text = call->args.count == 2 ? call->args[1].c_str() : "";
    char* end = nullptr;
    const long button = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || button < 0 || button > 2) {
        error("[testplug] %s needs a button number 0, 1 or 2", is_pressed ? "tp_button_down" : "tp_button_up");
        return CMD_FAILED;
    }
    inp_event_t event = {};
    event.type = is_pressed ? INP_EVENT_BUTTON_DOWN : INP_EVENT_BUTTON_UP;
    event.a = static_cast<int32_t>(button);
    host_api::inp_event(&event);
    message("[testplug] button %d %s sent", event.a, is_pressed ? "down" : "up");
    return CMD_DONE;
}

int button_down_handler(cmd_call_t* call)
{
    return send_button(call, true);
}

int button_up_handler(cmd_call_t* call)
{
    return send_button(call, false);
}
// Sends one key event of the type for the key code of the call (its only argument).
int send_key_event(cmd_call_t* call, unsigned type, const char* what)
{
    if (call->args.count != 2) return CMD_FAILED;
    inp_event_t event = {};
    event.a = std::atoi(call->args[1].c_str());
    event.type = type;
    host_api::inp_event(&event);
    message("[testplug] key %d %s", event.a, what);
    return CMD_DONE;
}

int key_down_handler(cmd_call_t* call) { return send_key_event(call, INP_EVENT_KEY_DOWN, "down"); }

int key_up_handler(cmd_call_t* call) { return send_key_event(call, INP_EVENT_KEY_UP, "up"); }

dinputin_virtual_stick_t* virtual_stick = nullptr;

void detach_virtual_stick()
{
    delete virtual_stick;
    virtual_stick = nullptr;
}

int joystick_handler(cmd_call_t* call)
{
    if (call->args.count < 2) return CMD_FAILED;
    string_dyn_t name;
    for (unsigned i = 1; i < call->args.count; ++i) {
        if (i > 1) name.append(" ");
        name.append(call->args[i].c_str());
    }
    detach_virtual_stick();
    virtual_stick = new dinputin_virtual_stick_t(name.c_str(), 3, 8, 1);
    if (!virtual_stick || !virtual_stick->is_attached()) {
        error("[testplug] can not attach the joystick '%s'", name.c_str());
        detach_virtual_stick();
        return CMD_FAILED;
    }
    message("[testplug] joystick '%s' attached", name.c_str());
    return CMD_DONE;
}

int trigger_joystick_handler(cmd_call_t* call)
{
    if (call->args.count != 2) return CMD_FAILED;
    const inp_trigger_t* trigger = host_api::_inp_get_trigger_name(call->args[1].c_str());
    if (!trigger) return CMD_FAILED;
    message("[testplug] %s joystick '%s'", trigger->name, trigger->joystick_name);
    return CMD_DONE;
}

cmd_record_t joystick_record = {"tp_joystick", joystick_handler};
cmd_record_t trigger_joystick_record = {"tp_trigger_joystick", trigger_joystick_handler};
cmd_record_t bind_f1_record = {"tp_bind_f1", bind_f1_handler};
cmd_record_t key_record = {"tp_key", key_handler};
cmd_record_t key_down_record = {"tp_key_down", key_down_handler};
cmd_record_t key_up_record = {"tp_key_up", key_up_handler};
cmd_record_t pointer_record = {"tp_pointer", pointer_handler};
cmd_record_t button_down_record = {"tp_button_down", button_down_handler};
cmd_record_t button_up_record = {"tp_button_up", button_up_handler};
cmd_record_t mount_home_record = {"tp_mount_home", mount_home_handler};
cmd_record_t mount_base_record = {"tp_mount_base", mount_base_handler};


// The factory and destroy function of the plug-in's entity classes: the guard stays locked
// while an entity of the plug-in's code lives.
template <class T>
entity_base_t* tp_entity_create(void* place)
{
    if (guard) guard->lock();
    return ::new (place) T();
}

template <class T>
void tp_entity_destroy(entity_base_t* entity, void*)
{
    static_cast<T*>(entity)->~T();
    if (guard) guard->unlock();
}

template <class T>
constexpr entity_reg_t tp_entity_reg_of(const char* name)
{
    return entity_reg_t{name, 0, static_cast<uint32_t>(sizeof(T)), &tp_entity_create<T>, &tp_entity_destroy<T>,
                        static_cast<uint32_t>(sizeof(T)), &tp_entity_create<T>, &tp_entity_destroy<T>};
}

const entity_reg_t window_class = tp_entity_reg_of<ui_window_t>("ui.window");
const entity_reg_t sample_handler_class = tp_entity_reg_of<ui_handler_t>("ui.handler.sample");

int ui_init_handler(cmd_call_t*)
{
    for (const entity_reg_t* record : {&window_class, &sample_handler_class}) {
        if (!entity_get_struct(record->name)) entity_register(record);
    }
    // Beside the game, whose UI runs already, only the classes above are added.
    if (!ui_proc()) ui_init();
    return CMD_DONE;
}

cmd_record_t ui_init_record = {"tp_ui_init", ui_init_handler};
cmd_record_t play_record = {"tp_play", play_handler};
cmd_record_t then_record = {"tp_then", then_handler};
cmd_record_t errors_record = {"tp_errors", errors_handler};
cmd_record_t window_record = {"tp_window", window_handler};
cmd_record_t message_box_record = {"tp_message_box", message_box_handler};
cmd_record_t quit_record = {"quit", quit_handler};
// The middle of three pages that were mapped and released again: nothing lies around it.
void* unmapped_address()
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* block = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    munmap(block, 3 * page);
    return static_cast<char*>(block) + page;
}

int crash_handler(cmd_call_t* call)
{
    const char* kind = call->args.count > 1 ? call->args[1].c_str() : "";
    volatile int zero = 0;
    if (!std::strcmp(kind, "divide")) {
        message("[testplug] %d", testplug_divide(1, zero));
    } else if (!std::strcmp(kind, "store")) {
        if (void* address = unmapped_address()) testplug_store(static_cast<volatile int*>(address));
    } else if (!std::strcmp(kind, "jump")) {
        if (void* address = unmapped_address()) testplug_jump(reinterpret_cast<void (*)()>(address));
    } else if (!std::strcmp(kind, "recurse")) {
        message("[testplug] %d", testplug_recurse(0));
    } else if (!std::strcmp(kind, "abort")) {
        testplug_abort();
    }
    error("[testplug] tp_crash %s made no fault", kind);
    return CMD_FAILED;
}

cmd_record_t crash_record = {"tp_crash", crash_handler};
cmd_record_t store_record = {"tp_store", store_handler};
cmd_record_t wait_record = {"tp_wait", wait_handler};
cmd_record_t hw_suspend_record = {"tp_hw_suspend", hw_suspend_handler};
cmd_record_t hw_revive_record = {"tp_hw_revive", hw_revive_handler};
cmd_record_t hold_record = {"tp_hold", hold_handler};
cmd_record_t obtain_record = {"tp_obtain", obtain_handler};

class testplug_proc_t;
testplug_proc_t* video_proc = nullptr;  // the running process
bool are_devices_started = false;      // gfx_init_devices ran

// Reads the native file whole and runs it as a block of lines.
void run_file(const char* path)
{
    file_t* file = fs_open(path, FS_TYPE_NATIVE);
    if (!file) {
        error("[testplug] can not open '%s'", path);
        return;
    }
    const uint32_t size = file->size();
    char* text = static_cast<char*>(zx_alloc_vector(size + 1u));
    if (text && file->read(text, size)) {
        text[size] = '\0';
        host_api::_cmd_execute_block(text, static_cast<int>(size));
    } else {
        error("[testplug] can not read '%s'", path);
    }
    zx_free_vector(text);
    delete file;
}

// The plug-in's process: runs the given lines, then its queue, then ends the program.
class testplug_proc_t : public common_proc_t, public cmd_queue_t {
public:
    testplug_proc_t() : common_proc_t(-100)
    {
        set_name("testplug");
        host_api::cmd_register_queue(this, TESTPLUG_QUEUE);
        if (guard) guard->lock();
        video_proc = this;
    }
    ~testplug_proc_t() override
    {
        video_proc = nullptr;
        host_api::cmd_unregister_queue(this);
        take_video_down();
        close_windows();
        remove_devices();
        detach_virtual_stick();
        if (plugin_mounts) plugin_mounts->unmount_directories();
        zx_destroy(plugin_mounts);
        plugin_mounts = nullptr;
        if (guard) guard->unlock();
    }

    void handler() override
    {
        if (!started_) {
            started_ = true;
            if (tp_lines.get_string()[0]) host_api::_cmd_execute(tp_lines.get_string(), CMD_NO_QUEUE);
            if (tp_file.get_string()[0]) run_file(tp_file.get_string());
        }
        host_api::cmd_process_queue(TESTPLUG_QUEUE);
        host_api::snd_update_state();
        if (is_window_open) usleep(2000);  // a run kept alive for a window need not spin
        if (is_empty() && !quitting_) {
            quitting_ = true;
            take_video_down();  // while the memory manager still runs
            message("done");    // the process puts "[testplug] " in front
            host_api::process_terminate_all();
        }
    }

    void system() override
    {
        vprocess_t::system();
        ++frames_done;
    }

    void take_video_down()
    {
        shutdown_gfx2();
        if (are_devices_started) host_api::gfx_shutdown_devices();
        are_devices_started = false;
    }

private:
    bool started_ = false;
    bool quitting_ = false;
};

int video_handler(cmd_call_t* call)
{
    if (!video_proc || call->args.count < 5 || call->args.count > 6) return CMD_FAILED;
    if (!is_window_open) {
        if (!host_api::oswindow_init("Zelvox test", "", 0)) return CMD_FAILED;
        is_window_open = true;
    }
    if (!are_devices_started) {
        host_api::gfx_init_devices();
        are_devices_started = true;
    }
    gfx_mode_t mode;
    mode.parse(call->args[1].c_str(), call->args[2].c_str(), call->args[3].c_str(), call->args[4] == "1");
    const bool is_window_flag = call->args.count < 6 || call->args[5] != "0";
    if (!video_proc->init_gfx2(mode, is_window_flag)) {
        message("[testplug] video set-up failed");
        return CMD_DONE;
    }
    char text[64];
    video_proc->mode.format_mode(text, sizeof text);
    message("[testplug] video %s%s", text, video_proc->mode.full_screen ? " full" : "");
    return CMD_DONE;
}

int window_size_handler(cmd_call_t*)
{
    if (!video_proc || !video_proc->context) return CMD_FAILED;
    int width = 0, height = 0;
    host_api::gfx_get_window_size(video_proc->context, &width, &height);
    message("[testplug] window size %d x %d", width, height);
    return CMD_DONE;
}

int autoexec_handler(cmd_call_t*)
{
    if (!video_proc) return CMD_FAILED;
    video_proc->run_autoexec();
    return CMD_DONE;
}

r_context_t* process_context() { return video_proc ? video_proc->context : nullptr; }

cmd_record_t video_record = {"tp_video", video_handler};
cmd_record_t window_size_record = {"tp_window_size", window_size_handler};
cmd_record_t autoexec_record = {"tp_autoexec", autoexec_handler};

class testplug_ops_t : public dl_ops_t {
public:
    bool dl_symbols(void* main_module, void*) override
    {
        return host_bind_family(main_module, "hardware device", hw_api::family, std::size(hw_api::family)) == 0;
    }

    bool dl_register(void*, void* library_module) override
    {
        if (!host_api::process_add || !host_api::_cmd_register_command || !host_api::_cvar_register_variable)
            return false;
        is_forgetful = false;
        if (!error_recorder) error_recorder = new error_recorder_t();
        guard = new dlguard_proc_t(library_module);
        if (!guard) return false;
        host_api::process_add(guard, nullptr);
        guard_pid = guard->pid;
        for (cvar_t* v : variables) host_api::_cvar_register_variable(v, false);
        host_api::_cmd_register_command(&mount_home_record, CMD_NO_QUEUE);
        host_api::_cmd_register_command(&store_record, CMD_NO_QUEUE);
        host_api::_cmd_register_command(&wait_record, TESTPLUG_QUEUE);
        host_api::_cmd_register_command(&hw_suspend_record, TESTPLUG_QUEUE);
        host_api::_cmd_register_command(&hw_revive_record, TESTPLUG_QUEUE);
        host_api::_cmd_register_command(&window_record, CMD_NO_QUEUE);
        host_api::_cmd_register_command(&message_box_record, CMD_NO_QUEUE);
        host_api::_cmd_register_command(&quit_record, CMD_NO_QUEUE);
        host_api::_cmd_register_command(&bind_f1_record, CMD_NO_QUEUE);
        host_api::_cmd_register_command(&key_record, TESTPLUG_QUEUE);
        host_api::_cmd_register_command(&key_down_record, TESTPLUG_QUEUE);
        host_api::_cmd_register_command(&key_up_record, TESTPLUG_QUEUE);
        host_api::_cmd_register_command(&pointer_record, TESTPLUG_QUEUE);
        host_api::_cmd_register_command(&button_down_record, TESTPLUG_QUEUE);
        host_api::_cmd_register_command(&button_up_record, TESTPLUG_QUEUE);
        insert_devices();
        host_api::_cmd_register_command(&crash_record, CMD_NO_QUEUE);
        host_api::_cmd_register_command(&hold_record, CMD_NO_QUEUE);
        host_api::_cmd_register_command(&obtain_record, CMD_NO_QUEUE);
        host_api::_cmd_register_command(&mount_base_record, CMD_NO_QUEUE);
        host_api::_cmd_register_command(&play_record, TESTPLUG_QUEUE);
        host_api::_cmd_register_command(&then_record, TESTPLUG_QUEUE);
        host_api::_cmd_register_command(&errors_record, TESTPLUG_QUEUE);
        host_api::_cmd_register_command(&joystick_record, CMD_NO_QUEUE);
        host_api::_cmd_register_command(&trigger_joystick_record, CMD_NO_QUEUE);
        host_api::_cmd_register_command(&video_record, TESTPLUG_QUEUE);
        host_api::_cmd_register_command(&window_size_record, TESTPLUG_QUEUE);
        host_api::_cmd_register_command(&autoexec_record, TESTPLUG_QUEUE);
        tp_frame_register(process_context);
        // Loaded beside another executed library ("-load testplug -exec game"), the plug-in
        // still runs the lines it was given.
        if (tp_lines.get_string()[0] || tp_file.get_string()[0]) start_process();
        host_api::_cmd_register_command(&ui_init_record, CMD_NO_QUEUE);
        return true;
    }

    bool dl_unregister(void*, void*) override
    {
        host_api::cmd_unregister_command(&mount_home_record);
        if (!is_forgetful) host_api::cmd_unregister_command(&store_record);
        host_api::cmd_unregister_command(&wait_record);
        host_api::cmd_unregister_command(&hw_suspend_record);
        host_api::cmd_unregister_command(&hw_revive_record);
        host_api::cmd_unregister_command(&window_record);
        host_api::cmd_unregister_command(&message_box_record);
        host_api::cmd_unregister_command(&quit_record);
        host_api::cmd_unregister_command(&bind_f1_record);
        host_api::cmd_unregister_command(&key_record);
        host_api::cmd_unregister_command(&key_down_record);
        host_api::cmd_unregister_command(&key_up_record);
        host_api::cmd_unregister_command(&pointer_record);
        host_api::cmd_unregister_command(&button_down_record);
        host_api::cmd_unregister_command(&button_up_record);
        host_api::cmd_unregister_command(&crash_record);
        host_api::cmd_unregister_command(&hold_record);
        host_api::cmd_unregister_command(&obtain_record);
        host_api::cmd_unregister_command(&mount_base_record);
        host_api::cmd_unregister_command(&play_record);
        host_api::cmd_unregister_command(&then_record);
        host_api::cmd_unregister_command(&errors_record);
        host_api::cmd_unregister_command(&joystick_record);
        host_api::cmd_unregister_command(&trigger_joystick_record);
        host_api::cmd_unregister_command(&video_record);
        host_api::cmd_unregister_command(&window_size_record);
        host_api::cmd_unregister_command(&autoexec_record);
        tp_frame_unregister();
        host_api::cmd_unregister_command(&ui_init_record);
        remove_devices();
        detach_virtual_stick();
        if (const char* watched = tp_watch.get_string(); watched[0] && host_api::cvar_get) {
            message("[testplug] variable %s %s", watched, host_api::cvar_get(watched) ? "listed" : "not listed");
        }
        for (cvar_t* v : variables) {
            if (!is_forgetful || v != &tp_stored) host_api::cvar_unregister_variable(v);
        }
        // Unregistered while the guard lives (a refused execution): it no longer waits for
        // anything. A guard that died has been deleted by the scheduler already.
        if (guard && host_api::process_pid_get && host_api::process_pid_get(guard_pid) == guard)
            guard->shutdown(false);
        guard = nullptr;
        delete error_recorder;
        error_recorder = nullptr;
        message("[testplug] unregistered");
        return true;
    }

    bool dl_execute(void*, void*, unsigned mode, void*) override
    {
        if (mode == 2) {
            is_forgetful = true;
            return true;
        }
        if (mode != 0) return false;
        return video_proc || start_process();
    }

private:
    static bool start_process()
    {
        testplug_proc_t* p = new testplug_proc_t();
        if (!p) return false;
        host_api::process_add(p, nullptr);
        return true;
    }
};

testplug_ops_t testplug_ops;

}  // namespace
}  // namespace zelvo

extern "C" zelvo::dl_ops_t* testplug_get_dl_ops()
{
    return &zelvo::testplug_ops;
}
