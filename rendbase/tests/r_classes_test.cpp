// The base behaviours of drivers, devices and contexts.
#include <gtest/gtest.h>

#include "rendbase/r_context.h"
#include "rendbase/r_device.h"
#include "rendbase/r_driver.h"
#include "rendbase/testing/fake_context.h"
#include "rendbase/testing/fake_device.h"
#include "rendbase/testing/fake_driver.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// A driver that keeps the base's name.
class bare_driver_t : public r_driver_t {
public:
    // Does nothing, so the test sees the name and the empty device table as the base set them.
    void init() override {}
};

TEST(r_driver, starts_without_devices_named_undefined)
{
    bare_driver_t driver;
    EXPECT_STREQ(driver.name, "undefined");
    EXPECT_EQ(driver.device_count(), 0u);
    // Even index 0 is out of range while the table is empty, and the answer is null.
    EXPECT_EQ(driver.device_get(0), nullptr);
}

TEST(r_driver, registers_four_devices_and_refuses_a_fifth)
{
    fake_driver_t driver("four");
    fake_device_t devices[5];
    for (unsigned i = 0; i < 4; ++i) ASSERT_TRUE(driver.add_device(&devices[i]));
    // The capture must exist before the refused call, since that call writes the message checked
    // next.
    capture_log_t log;
    EXPECT_FALSE(driver.add_device(&devices[4]));
    EXPECT_TRUE(log.contains("[gfx] Device table overflow in driver (four).", message_t::TYPE_ERROR));
    EXPECT_EQ(driver.device_count(), 4u);
    // Devices are found by index in the order they were registered, and registration also points
    // each device back at its driver.
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(driver.device_get(i), &devices[i]);
        EXPECT_EQ(devices[i].driver, &driver);
    }
    // A refused registration must leave the device without a driver and the count at 4.
    EXPECT_EQ(devices[4].driver, nullptr);
    EXPECT_EQ(driver.device_get(4), nullptr);
    // The largest unsigned index catches a bounds check that adds one and wraps to 0.
    EXPECT_EQ(driver.device_get(~0u), nullptr);
}

// A device that overrides only what the driver must supply.
class plain_device_t : public r_device_t {
public:
    unsigned mode_count() override { return 0; }
    bool mode_get(unsigned, gfx_mode_info_t*) override { return false; }
    bool mode_init(int, unsigned, bool) override { return false; }
    // Counted so that a test can see the base calling it, as suspend does.
    void mode_shutdown() override { ++mode_shutdowns; }
    bool get_image(uint8_t*, const rect_t*) override { return false; }
    void buffer_attach(r_buffer_t*) override {}
    void buffer_detach(r_buffer_t*) override {}
    void begin_frame() override {}
    void end_frame() override {}
    void set_gamma(float) override {}
    bool pixelformat_choose(const uint8_t*, uint32_t*) override { return false; }
    r_context_t* fbuffer_create(oswindow_t*, uint32_t) override { return nullptr; }
    void fbuffer_destroy(r_context_t*) override {}
    r_drawable_t* drawable_create(int, c_item_t*) override { return nullptr; }
    void drawable_destroy(r_drawable_t*) override {}

    unsigned mode_shutdowns = 0;
};

TEST(r_device, starts_shut_down_as_a_graphics_device)
{
    plain_device_t device;
    EXPECT_EQ(device.state, hw_device_t::STATE_SHUT_DOWN);
    EXPECT_EQ(device.kind, hw_device_t::KIND_GRAPHICS);
    EXPECT_EQ(device.name, nullptr);
    // The base's driver_name gives a printable text even though the device's own name is null.
    EXPECT_STREQ(device.driver_name(), "n/a");
    EXPECT_FALSE(device.detect());
    // The base defaults differ: detect answers false until overridden, while init succeeds.
    EXPECT_TRUE(device.init());
    EXPECT_EQ(device.path_count, 0u);
    EXPECT_EQ(device.driver, nullptr);
    EXPECT_EQ(device.current_context, nullptr);
    EXPECT_EQ(device.texel_offset, 0.0f);
    // The base answers true even though the first argument is false.
    EXPECT_TRUE(device.validate_method(false, "a", "b"));
    // The driver's block, as the base leaves it.
    const r_device_driver_block_t& block = device.driver_block;
    EXPECT_FALSE(device.driver_flag);
    EXPECT_FALSE(block.flag_a);
    EXPECT_EQ(block.word_a, 0u);
    EXPECT_FALSE(block.flags_b[19]);
    // Not all of the block starts false or zero. Among the elements checked, flags_c, flags_j and
    // flags_l are true, floats_d, floats_k, ints_e and ints_m are 1, and ints_h is 32.
    EXPECT_TRUE(block.flags_c[0] && block.flags_c[7]);
    EXPECT_EQ(block.floats_d[3], 1.0f);
    EXPECT_EQ(block.ints_e[1], 1);
    EXPECT_EQ(block.ints_f[3], 0);
    EXPECT_FALSE(block.flags_g[1]);
    EXPECT_EQ(block.ints_h[0], 32);
    EXPECT_EQ(block.ints_h[1], 32);
    EXPECT_FALSE(block.flags_i[9]);
    EXPECT_TRUE(block.flags_j[3]);
    EXPECT_EQ(block.floats_k[1], 1.0f);
    EXPECT_TRUE(block.flags_l[0] && block.flags_l[1]);
    EXPECT_EQ(block.ints_m[1], 1);
    EXPECT_FALSE(block.flags_n[0] || block.flags_n[1]);
}

TEST(r_device, shutdown_suspend_and_revive_keep_the_state_rules)
{
    plain_device_t device;
    // Set by hand, so the suspend rule is tested without depending on init.
    device.state = hw_device_t::STATE_ACTIVE;
    device.suspend();  // suspended, and the video mode goes with it
    EXPECT_EQ(device.state, hw_device_t::STATE_SUSPENDED);
    EXPECT_EQ(device.mode_shutdowns, 1u);
    device.revive();  // the front end sets the state itself
    EXPECT_EQ(device.state, hw_device_t::STATE_SUSPENDED);
    // Shutdown is reached from the suspended state here, so a device need not be revived first.
    device.shutdown();
    EXPECT_EQ(device.state, hw_device_t::STATE_SHUT_DOWN);

    fake_device_t fake;
    fake.shutdown();  // shut down already: the base leaves it
    EXPECT_EQ(fake.state, hw_device_t::STATE_SHUT_DOWN);
    // The single record shows that the base did not call mode_shutdown on a device that was
    // already shut down.
    EXPECT_EQ(fake.calls.strings(), std::vector<std::string>{"shutdown()"});
}

TEST(r_context, is_current_after_make_current)
{
    fake_device_t device;
    // Contexts built directly are not in the device's list, so the device does not delete them and
    // they can live on the stack.
    fake_context_t first(&device);
    fake_context_t second(&device);
    EXPECT_FALSE(first.is_current());
    EXPECT_TRUE(first.make_current());
    EXPECT_EQ(device.current_context, &first);
    EXPECT_TRUE(first.is_current());
    EXPECT_FALSE(second.is_current());
    // Making the second context current is enough to displace the first, which gets no call of its
    // own: the device holds one current_context.
    second.make_current();
    EXPECT_FALSE(first.is_current());
    EXPECT_TRUE(second.is_current());
}

TEST(r_context, starts_cleared_and_resets_its_statistics)
{
    fake_device_t device;
    fake_context_t context(&device);
    EXPECT_EQ(context.device, &device);
    EXPECT_EQ(context.render_path, GFX_PATH_NONE);
    EXPECT_EQ(context.driver_word, 0u);
    EXPECT_EQ(context.time, 0.0f);
    for (uint32_t counter : context.stats) EXPECT_EQ(counter, 0u);
    // Taken by reference to fill every counter with 7; without this the zeros after reset_stats
    // would prove nothing, as the counters start at zero.
    for (uint32_t& counter : context.stats) counter = 7;
    context.reset_stats();
    for (uint32_t counter : context.stats) EXPECT_EQ(counter, 0u);
}

}  // namespace
}  // namespace zelvo
