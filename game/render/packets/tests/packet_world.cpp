/*
 * Builds the unit system and the global packets before each packet test and takes them down
 * afterwards in the reverse order. It also supplies a float comparison that prints both lists when
 * they differ.
 */
#include "packet_world.h"

#include <cmath>
#include <sstream>

#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/common/common_usystem.h"

namespace zelvo {

void packet_world::SetUp()
{
    console_test::SetUp();
    engine_api_bind(os_library_open_program());
    ASSERT_TRUE(common_create_usystem());
    // The classes have to be in the bank before the globals are created from them.
    ASSERT_TRUE(vek4_packet_classes_register(unit_system_t::get_default()->get_bank()));
    ASSERT_TRUE(create_global_packets());
}

void packet_world::TearDown()
{
    destroy_global_packets();
    // Deletes the destroyed packets while their unit system still exists.
    unit_system_t::clean_garbage();
    common_destroy_usystem();
    console_test::TearDown();
}

mat4_t packet_world::identity()
{
    mat4_t m;
    matrix_set_identity(&m);
    return m;
}

::testing::AssertionResult near_all(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Lists of different length fail before an element is read, so the index stays valid for both.
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i) same = std::fabs(actual[i] - expected[i]) <= 1e-5f;
    if (same) return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << "got (";
    for (float f : actual) text << f << " ";
    text << ") expected (";
    for (float f : expected) text << f << " ";
    text << ")";
    return ::testing::AssertionFailure() << text.str();
}

}  // namespace zelvo
