/*
 * Adds the lock counters and the fixtures' folder on top of game_world and takes them away in
 * reverse, so each test starts with zero counts and newly written fixtures.
 */
#include "model_world.h"

#include "game/model/model_lock.h"
#include "game/model/testing/model_fixtures.h"

namespace zelvo {

int model_world::locks = 0;
int model_world::unlocks = 0;

void model_world::SetUp()
{
    game_world::SetUp();
    locks = unlocks = 0;
    // Lambdas without captures can reach the counters only because these are static.
    models_set_lock_callbacks([] { ++locks; }, [] { ++unlocks; });
    folder_ = new mounted_folder_t("/model/fx");
    write("fixture.pmg", model_fixture_pmg());
    write("fixture.pmd", model_fixture_pmd());
    write("wave.pma", model_fixture_pma_wave());
    write("still.pma", model_fixture_pma_still());
    write("fixture.pmc", model_fixture_pmc());
}

void model_world::TearDown()
{
    // Runs while the folder and the lock callbacks are still in place.
    run_to_the_end();
    delete folder_;
    models_set_lock_callbacks(nullptr, nullptr);
    game_world::TearDown();
}

void model_world::write(const std::string& name, const std::string& bytes)
{
    folder_->write(name, bytes);
}

}  // namespace zelvo
