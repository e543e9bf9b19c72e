// The driver's tests: the host's sound front end, the memory manager over an archive of
// generated sounds, the audio layer on a capture backend, and the plug-in registered as
// the host registers it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_test_util.h"
#include "drivers/dsoundout/dsoundout_device.h"
#include "drivers/dsoundout/dsoundout_module.h"
#include "platform/dsound/aud_capture.h"
#include "soundbase/sound_unit.h"
#include "zxcore/files/ufs.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {

// The sounds of the test archive, their seconds, channels and rate.
//   /sound/tone.ogg    0.25 s mono 22050, 440 Hz
//   /sound/stereo.ogg  0.25 s stereo 22050
//   /sound/long.ogg    3 s mono 22050, 440 Hz
class dsoundout_test : public console_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // dl_symbols and dl_register on the program's own module, as the host calls them.
    void load();
    // The host variables of the output format, then the device chosen by "s_device".
    bool select(const char* rate = "22050", const char* depth = "16", const char* channels = "1");
    // One frame: the output plays ms on, the devices' handlers run, then the front end's update.
    void frame(unsigned ms = 10);
    // The kept output as 16-bit samples.
    std::vector<int16_t> captured_16() const;
    // The decoded samples of a sound of the archive.
    static std::vector<int16_t> decoded(const std::string& name, size_t samples);
    // The guard's lock count (-1 without a guard).
    static int guard_locks();
    // The messages of the log that begin with the prefix, in order.
    std::vector<std::string> texts(const std::string& prefix = "") const;

    dsoundout_device_t* device = nullptr;
    aud_capture_t* capture = nullptr;
    capture_log_t log;
    temp_folder_t folder_;
    ufs_device_t* archive_ = nullptr;
};

}  // namespace zelvo
