// The application's effects start and stop with the effect registry's render path.
#include "zxshared/common/common_effects.h"

#include <gtest/gtest.h>

#include "zxshared/effect/effect_registry.h"

namespace zelvo {
namespace {

TEST(common_effects, start_and_stop_the_registry_for_the_path)
{
    r_effect_registry_start();
    common_init_effects(nullptr, gfx_path_t(5));
    EXPECT_EQ(r_effect_get_path(), gfx_path_t(5));
    common_shutdown_effects(nullptr, gfx_path_t(5));
    EXPECT_EQ(r_effect_get_path(), gfx_path_t(0));
    r_effect_registry_stop();
}

}  // namespace
}  // namespace zelvo
