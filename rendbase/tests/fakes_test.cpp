// The recording fakes answer from their scripts and copy what they are given.
#include <gtest/gtest.h>

#include "rendbase/r_driver_enums.h"
#include "rendbase/testing/fake_context.h"
#include "rendbase/testing/fake_device.h"
#include "rendbase/testing/fake_driver.h"
#include "zxcore/geometry/projection.h"
#include "zxshared/render/r_stream.h"
#include "zxshared/render/viewport.h"

namespace zelvo {
namespace {

TEST(fake_context, answers_from_its_scripts)
{
    fake_device_t device;
    fake_context_t context(&device);
    // The script stores sizeof(T) bytes, so the literal is unsigned to match the variable that
    // query fills below.
    context.set_query_answer(R_QUERY_DRAWS, 42u);
    unsigned draws = 7;
    context.query(R_QUERY_DRAWS, &draws);
    EXPECT_EQ(draws, 42u);
    unsigned untouched = 7;
    // No answer was scripted for this code, so the 7 set beforehand must survive. A query that
    // zeroed its output would fail here.
    context.query(R_QUERY_TRIANGLES, &untouched);
    EXPECT_EQ(untouched, 7u);

    context.uniform_addresses["color"] = 3;
    EXPECT_EQ(context.uniform_address(nullptr, "color"), 3);
    EXPECT_EQ(context.uniform_address(nullptr, "other"), -1);

    // The sizes differ from the defaults of 640 by 480, so the answer must come from the script
    // fields.
    context.window_width = 320;
    context.window_height = 240;
    int width = 0, height = 0;
    context.get_window_size(&width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    // Only operations leave records: setting answers, addresses and sizes adds nothing to the log,
    // and a query without a scripted answer is logged like the others.
    EXPECT_EQ(context.calls.strings(), (std::vector<std::string>{"query(23)", "query(19)", "uniform_address(\"color\")",
                                                                 "uniform_address(\"other\")", "get_window_size()"}));
}

TEST(fake_context, copies_records_and_uniform_values_by_their_type)
{
    fake_device_t device;
    fake_context_t context(&device);
    const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The source array holds sixteen floats, but type 2 must take only the first three. The record
    // reads type, address, then values, hence uniform(2, 5, 1, 2, 3).
    context.uniform(nullptr, 2, 5, values);  // float3
    context.uniform(nullptr, 8, 6, values);  // a sampler carries no floats
    r_vertex_stream_t streams;
    streams.slots[1].format = 0x20306;
    streams.vertex_count = 4;
    context.vertex_stream(&streams);
    streams.vertex_count = 9;  // the record was copied
    context.vertex_stream(nullptr);
    viewport_t view;
    view.rect.right = 640;
    context.viewport(&view);
    r_fog_t fog;
    fog.mode = 2;
    context.fog(&fog);
    context.fog(nullptr);
    // A copied record does not appear in the text, so vertex_stream() means a structure was given
    // and vertex_stream(null) means a null pointer. The contents are checked separately through
    // record_as.
    EXPECT_EQ(context.calls.strings(),
              (std::vector<std::string>{"uniform(2, 5, 1, 2, 3)", "uniform(8, 6)", "vertex_stream()",
                                        "vertex_stream(null)", "viewport()", "fog()", "fog(null)"}));
    // Index 2 is the first vertex_stream call, after the two uniforms. Its count must still be 4
    // although the caller's structure has since changed to 9.
    const r_vertex_stream_t copied = context.calls.calls[2].record_as<r_vertex_stream_t>();
    EXPECT_EQ(copied.vertex_count, 4u);
    EXPECT_EQ(copied.slots[1].format, 0x20306u);
    EXPECT_EQ(context.calls.last("viewport")->record_as<viewport_t>().rect.right, 640.0f);
    EXPECT_EQ(context.calls.calls[5].record_as<r_fog_t>().mode, 2u);
}

TEST(fake_device, refuses_on_the_scripted_attempts_and_counts)
{
    fake_device_t device("gl");
    device.modes = {{640, 480, 16, 60, 0}, {800, 600, 32, 0, 0}};
    device.mode_init_refusals = {1, 2};
    device.pixelformat_refusals = {1};
    device.fbuffer_refusals = {1};
    EXPECT_EQ(device.mode_count(), 2u);
    gfx_mode_info_t mode;
    ASSERT_TRUE(device.mode_get(1, &mode));
    EXPECT_EQ(mode.width, 800u);
    // Two modes are listed, so index 2 is the first one out of range.
    EXPECT_FALSE(device.mode_get(2, &mode));
    EXPECT_FALSE(device.mode_init(1, 75, true));
    EXPECT_FALSE(device.mode_init(1, 0, true));
    // Attempts 1 and 2 are refused whatever their arguments; this is the third, so it passes.
    EXPECT_TRUE(device.mode_init(-1, 0, false));
    uint8_t request[GFX_PIXELFORMAT_REQUEST_SIZE] = {3};
    uint32_t format = 0;
    EXPECT_FALSE(device.pixelformat_choose(request, &format));
    EXPECT_TRUE(device.pixelformat_choose(request, &format));
    EXPECT_EQ(format, device.pixel_format);
    // The record has the full request size even though the initialiser names only the first byte.
    EXPECT_EQ(device.calls.last("pixelformat_choose")->record.size(), GFX_PIXELFORMAT_REQUEST_SIZE);

    EXPECT_EQ(device.fbuffer_create(nullptr, format), nullptr);
    r_context_t* context = device.fbuffer_create(nullptr, format);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->device, &device);
    // Made current so that the destruction below has a current_context to clear.
    context->make_current();
    device.swap_buffers(context);
    device.begin_frame();
    device.end_frame();
    int buffer = 0;
    // The address of a local int serves as a buffer handle, which works because the fake stores
    // and compares the pointer without reading through it.
    device.buffer_attach(reinterpret_cast<r_buffer_t*>(&buffer));
    device.buffer_detach(reinterpret_cast<r_buffer_t*>(&buffer));
    EXPECT_EQ(device.swaps, 1u);
    EXPECT_EQ(device.frames_begun, 1u);
    EXPECT_EQ(device.frames_ended, 1u);
    EXPECT_EQ(device.attaches, 1u);
    EXPECT_EQ(device.detaches, 1u);
    EXPECT_TRUE(device.attached.empty());
    // Deletes the context, so the pointer must not be used after this call.
    device.fbuffer_destroy(context);
    EXPECT_TRUE(device.contexts.empty());
    EXPECT_EQ(device.current_context, nullptr);
}

TEST(fake_device, get_image_writes_its_pattern_rows_from_the_top)
{
    fake_device_t device;
    device.image_width = 3;
    device.image_height = 2;
    std::vector<uint8_t> whole(3 * 2 * 3);
    ASSERT_TRUE(device.get_image(whole.data(), nullptr));
    EXPECT_EQ(whole[0], fake_image_byte(0, 0, 0));
    // A row takes 3 * 3 = 9 bytes, so offset 11 is the blue byte of the second row's first pixel:
    // 29 + 202 = 231.
    EXPECT_EQ(whole[3 * 3 + 2], fake_image_byte(0, 1, 2));
    // Top and bottom are swapped on purpose. The area still covers one row, y 0, with the pixels
    // at x 1 and 2.
    const rect_t area{1, 3, 1, 0};  // left, right, top, bottom
    std::vector<uint8_t> part(2 * 1 * 3);
    ASSERT_TRUE(device.get_image(part.data(), &area));
    EXPECT_EQ(part[0], fake_image_byte(1, 0, 0));
    // The last byte is blue at x 2, y 0: 6 + 202 = 208.
    EXPECT_EQ(part[5], fake_image_byte(2, 0, 2));
}

TEST(fake_driver, registers_devices_and_counts_init)
{
    fake_driver_t driver("gl");
    fake_device_t device;
    ASSERT_TRUE(driver.add_device(&device));
    unsigned seen_devices = 0;
    // The callback runs inside init and writes through a reference, so seen_devices must be alive
    // when init is called. Seeing 1 shows that the device was registered before init ran.
    driver.on_init = [&] { seen_devices = driver.device_count(); };
    driver.init();
    EXPECT_EQ(driver.init_count, 1u);
    EXPECT_EQ(seen_devices, 1u);
    EXPECT_STREQ(driver.name, "gl");
}

}  // namespace
}  // namespace zelvo
