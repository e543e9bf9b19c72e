// The common application process.
//
// The main process of an application (the game process derives from it) owns the
// application's video: from a gfx_mode_t it finds the graphics driver and device by name
// in the host's graphics front end, sets a video mode, chooses a pixel format, opens the
// rendering window with its frame-buffer context, and takes all of it down again. Asking
// for a mode the device does not list in full screen falls back to 640 x 480 x 16, then to
// the device's first mode; a mode that cannot be set is tried again at the default
// refresh rate and then in full screen; a pixel format that is refused is asked for again
// with 16 colour bits and then with 16 depth bits as well. Every step that gives up logs
// its "[vid]" error, takes the device down and forgets driver and device, so the next
// set-up starts afresh.
//
// When a full-screen application loses the focus its video is frozen (taken down, a 1 x 1
// placeholder window standing in for it) and thawed when the focus returns; in a window
// drawing goes on. While the application is inactive the host is paused (every frame
// sleeps). The process also runs the start-up command file "/autoexec.cfg".
//
// The process reaches the host only through its exported functions (host_api.h).
#pragma once

#include <cstdint>

#include "zxcore/files/std_mounts.h"
#include "zxshared/common/gfx_mode.h"
#include "zxshared/process/vprocess.h"

namespace zelvo {

class r_context_t;
class r_device_t;
class r_driver_t;
struct oswindow_t;

// The bytes of the pixel-format request that the set-up hands to the device, little-endian
// words at their offsets: 0x03 0x0D 0x40 0x02 at bytes 0 to 3, colour bits at 8, depth bits
// at 12, 1 at byte 40, 2 at 44, 0 at 52, 1 at bytes 72 and 75; every other byte 0.
void common_pixelformat_request(uint8_t (&request)[100], uint32_t colour_bits, uint32_t depth_bits);

// Created by the application with new and handed to the host's scheduler, which deletes it
// once it has died; a derived class renames it. Its handler and system do nothing. The
// video it set up is taken down by shutdown_gfx2, never by the destructor.
class common_proc_t : public vprocess_t {
public:
    // Named "[common_proc]"; no video, active, the window flag set.
    explicit common_proc_t(int priority);
    ~common_proc_t() override;

    // Copies mode and the window flag, then sets the video up (see above); whether it
    // succeeded. The mode kept in the process shows the fall-backs taken.
    virtual bool init_gfx2(const gfx_mode_t& requested, bool is_window_flag);
    // When a device is set: frees every hardware copy of the memory manager's items,
    // destroys the context and the rendering window, shuts the mode and the device down and
    // forgets device and driver.
    virtual void shutdown_gfx2();
    // Copies mode and sets the video up again; whether it succeeded.
    virtual bool thaw_gfx2(const gfx_mode_t& requested);
    // The same as shutdown_gfx2.
    virtual void freeze_gfx2();
    // Tells the process that the application gained (true) or lost the focus. Regaining
    // it thaws frozen video and closes the placeholder, then switches the input on;
    // losing it in full screen opens the placeholder, hides the rendering window and
    // freezes the video. Either way the flag is stored, the graphics front end may draw
    // exactly while no placeholder exists, and the host is paused while inactive. False
    // only when the video could not be thawed (nothing else changes then).
    virtual bool change_application_active(bool is_active);

    // Reads "/autoexec.cfg" of the mounted tree whole and runs its lines. A file that
    // cannot be opened or read logs "Failed to open /autoexec.cfg" or "Failed to read
    // /autoexec.cfg" as the process's error and runs nothing.
    void run_autoexec();

    r_driver_t* driver = nullptr;       // the chosen driver, or null
    r_device_t* device = nullptr;       // the chosen device, or null
    r_context_t* context = nullptr;     // the frame-buffer context of the rendering window, or null
    gfx_mode_t mode;                    // the current mode
    int render_path = 0;                // not used here: a derived process keeps its render path
    bool active = true;                 // whether the application has the focus
    oswindow_t* placeholder = nullptr;  // open while a full-screen application is in the background
    bool window_flag = true;            // init_gfx2's flag: rendering window of kind 2 (else 3)
    std_mount_t mounts;                 // the process's mounts; emptied by the owner

private:
    bool set_video_up();
    bool find_driver_and_device();
    bool choose_mode_index(int* index);
    bool set_mode(int index);
    bool choose_pixel_format(uint32_t* format);
    bool open_window_and_context(uint32_t format);
    // Takes the device down after a failed step (with its mode when that was set) and
    // forgets driver and device.
    void abandon_device(bool is_mode_set);
};

}  // namespace zelvo
