// Definition units and their name tokens.
#include "game/world/items/def_tokens.h"
#include "game/world/testing/world_fixture.h"
#include "zxcore/text/name_token.h"

namespace zelvo {
namespace {

class def_tokens : public world_test {
protected:
    // Makes a unit in the fixture's system under the given name; the calling test has to discard
    // it.
    unit_t* named(const char* name)
    {
        unit_t* unit = static_cast<unit_t*>(unit_t::create_instance(system));
        EXPECT_TRUE(unit->set_name(string(name)));
        return unit;
    }
};

uint64_t token_of(const char* text)
{
    // The conversion is itself an expectation, so a text that string_to_token refuses fails the
    // test at this point.
    uint64_t token = 0;
    EXPECT_TRUE(string_to_token(&token, string(text)));
    return token;
}

TEST_F(def_tokens, a_unit_name_gives_the_token_of_its_rest_after_the_first_dot)
{
    const struct {
        const char* name;  // null: no unit
        bool ok;
        const char* token;  // expected when ok
    } cases[] = {
        {nullptr, true, ""}, {"city.alpha", true, "alpha"}, {"alpha", true, "alpha"}, {"a.b.c", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        unit_t* unit = c.name ? named(c.name) : nullptr;
        // Starts at a value other than 0, so that an output left unwritten shows up in the
        // accepted rows.
        uint64_t token = 77;
        EXPECT_EQ(def_name_to_token(&token, unit), c.ok);
        // The token is compared only for accepted names, since the value after a refusal is not
        // part of what this test checks.
        if (c.ok) {
            EXPECT_EQ(token, token_of(c.token));
        }
        unit_base_t::discard(unit);
    }
}

TEST_F(def_tokens, a_token_finds_the_live_unit_of_its_family)
{
    EXPECT_EQ(find_def_by_token(0, "city"), nullptr);
    unit_t* alpha = named("city.alpha");
    EXPECT_EQ(find_def_by_token(token_of("alpha"), "city"), alpha);
    // The same token under another family asks for "road.alpha", a name that no unit made here
    // has.
    EXPECT_EQ(find_def_by_token(token_of("alpha"), "road"), nullptr);
    EXPECT_EQ(find_def_by_token(token_of("beta"), "city"), nullptr);
    // After destroy the name no longer finds the unit, but the object still exists and is
    // discarded below.
    alpha->destroy();
    EXPECT_EQ(find_def_by_token(token_of("alpha"), "city"), nullptr) << "not once it is dead";
    unit_base_t::discard(alpha);
}

}  // namespace
}  // namespace zelvo
