// The test graphics driver plug-in: "-load testgfx" registers the driver "testgfx" with
// one device, "testdev", the driver base's recording fake (rendbase/testing), which offers
// the modes 640 x 480 x 16, 640 x 480 x 32 and 800 x 600 x 32 and answers the pixel format
// 0x2018. Each video call of a set-up or take-down is logged as "[testgfx] " and the call
// ("[testgfx] mode_init(-1, 0, 0)"); the driver's start logs "[testgfx] driver init". The
// variable tg_refuse names the calls the device refuses every time, separated by blanks:
// "mode_init", "pixelformat_choose" and "fbuffer_create".
//
// The plug-in stays loaded until the program ends: it has no guard process.
#include <cstring>
#include <string>

#include "rendbase/testing/fake_context.h"
#include "rendbase/testing/fake_device.h"
#include "rendbase/testing/fake_driver.h"
#include "zxcore/dl/dl_ops.h"
#include "zxcore/log/message.h"
#include "zxshared/console/cvar.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {
namespace {

cvar_t tg_refuse = {"tg_refuse", "", cvar_t::TYPE_STRING, nullptr, false, false};

bool is_refused(const char* call)
{
    const std::string words = std::string(" ") + tg_refuse.get_string() + " ";
    return words.find(std::string(" ") + call + " ") != std::string::npos;
}

class tg_device_t : public fake_device_t {
public:
    tg_device_t() : fake_device_t("testdev")
    {
        modes.resize(3);
        const uint32_t sizes[3][3] = {{640, 480, 16}, {640, 480, 32}, {800, 600, 32}};
        for (unsigned i = 0; i < 3; ++i) {
            modes[i].width = sizes[i][0];
            modes[i].height = sizes[i][1];
            modes[i].bits_per_pixel = sizes[i][2];
        }
    }

    bool init() override { return logged(fake_device_t::init()); }
    void shutdown() override
    {
        fake_device_t::shutdown();
        logged();
    }
    bool mode_init(int index, unsigned refresh, bool full_screen) override
    {
        const bool is_set = fake_device_t::mode_init(index, refresh, full_screen);
        return logged(is_set && !is_refused("mode_init"));
    }
    void mode_shutdown() override
    {
        fake_device_t::mode_shutdown();
        logged();
    }
    bool pixelformat_choose(const uint8_t* request, uint32_t* format) override
    {
        const bool is_chosen = fake_device_t::pixelformat_choose(request, format) && !is_refused("pixelformat_choose");
        message("[testgfx] pixelformat_choose(%u, %u)%s", word_at(request, 8), word_at(request, 12),
                is_chosen ? "" : " refused");
        return is_chosen;
    }
    r_context_t* fbuffer_create(oswindow_t* window, uint32_t format) override
    {
        if (is_refused("fbuffer_create")) {
            message("[testgfx] fbuffer_create refused");
            return nullptr;
        }
        r_context_t* context = fake_device_t::fbuffer_create(window, format);
        logged();
        return context;
    }
    void fbuffer_destroy(r_context_t* context) override
    {
        fake_device_t::fbuffer_destroy(context);
        logged();
    }

private:
    static uint32_t word_at(const uint8_t* bytes, unsigned offset)
    {
        uint32_t value = 0;
        for (unsigned i = 0; i < 4; ++i) value |= uint32_t(bytes[offset + i]) << (8 * i);
        return value;
    }
    // Logs the latest call, with " refused" when answer is false.
    bool logged(bool answer = true)
    {
        message("[testgfx] %s%s", calls.calls.back().to_string().c_str(), answer ? "" : " refused");
        return answer;
    }
};

class tg_driver_t : public fake_driver_t {
public:
    tg_driver_t() : fake_driver_t("testgfx") {}

    void init() override
    {
        fake_driver_t::init();
        message("[testgfx] driver init");
    }

    using fake_driver_t::add_device;
};

tg_device_t device;
tg_driver_t driver;

class testgfx_ops_t : public dl_ops_t {
public:
    bool dl_symbols(void*, void*) override { return true; }

    bool dl_register(void*, void*) override
    {
        host_api::_cvar_register_variable(&tg_refuse, false);
        if (driver.device_count() == 0 && !driver.add_device(&device)) return false;
        return host_api::gfx_driver_register(&driver) == &driver;
    }

    bool dl_unregister(void*, void*) override
    {
        host_api::gfx_driver_unregister(&driver);
        host_api::cvar_unregister_variable(&tg_refuse);
        return true;
    }
};

testgfx_ops_t testgfx_ops;

}  // namespace
}  // namespace zelvo

extern "C" zelvo::dl_ops_t* testgfx_get_dl_ops()
{
    return &zelvo::testgfx_ops;
}
