// Road signs: their record over memory files, with board tokens resolved to the road and
// city units of the world, and copying.
#include <cstring>

#include "game/world/roads/sign_item.h"
#include "game/world/testing/world_fixture.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/text/name_token.h"

namespace zelvo {
namespace {

// The fixture keeps no list of what it creates, so each test must discard its own signs and units.
class sign_record : public world_test {
protected:
    sign_item_u* new_sign() { return static_cast<sign_item_u*>(sign_item_u::create_instance(system)); }
    // The name has a prefix for the kind of unit, such as road. or city., and the rest is what a
    // record stores as token.
    unit_t* named(const char* name)
    {
        unit_t* unit = static_cast<unit_t*>(unit_t::create_instance(system));
        EXPECT_TRUE(unit->set_name(string(name)));
        return unit;
    }
};

uint64_t token_of(const char* text)
{
    uint64_t token = 0;
    EXPECT_TRUE(string_to_token(&token, string(text)));
    return token;
}

void put(std::vector<uint8_t>* bytes, uint64_t value, int size)
{
    // Low byte first, whatever the host's byte order: 0x321 in four bytes becomes 21 03 00 00.
    for (int i = 0; i < size; ++i) bytes->push_back(uint8_t(value >> (8 * i)));
}

void put_f32(std::vector<uint8_t>* bytes, float value)
{
    uint32_t bits;
    // Copies the bit pattern unchanged, so a value like 0.2 can be compared byte for byte after a
    // load and a save.
    std::memcpy(&bits, &value, 4);
    put(bytes, bits, 4);
}

// A record with the given board tokens, in record order (road, city 1, city 2 per board).
std::vector<uint8_t> record(uint32_t model, float side, uint32_t bits, float position, float height,
                            const uint64_t (&tokens)[9])
{
    // Five fields of 4 bytes fill offsets 0 to 19, then nine tokens of 8 bytes follow, 92 bytes in
    // all. The tokens of board b start at 20 + 24 * b.
    std::vector<uint8_t> bytes;
    put(&bytes, model, 4);
    put_f32(&bytes, side);
    put(&bytes, bits, 4);
    put_f32(&bytes, position);
    put_f32(&bytes, height);
    for (uint64_t token : tokens) put(&bytes, token, 8);
    return bytes;
}

TEST_F(sign_record, a_record_without_boards_reads_and_saves_the_same_bytes)
{
    // The empty braces zero all nine tokens, and a zero token stands for an empty slot.
    const std::vector<uint8_t> bytes = record(4, -2.5f, 0x321, 0.75f, 0.2f, {});
    ASSERT_EQ(bytes.size(), SIGN_RECORD_BYTES);
    memory_file_t file;
    file.bytes = bytes;
    sign_item_u* sign = new_sign();
    ASSERT_TRUE(sign->load(&file));
    EXPECT_EQ(sign->model_index, 4u);
    EXPECT_EQ(sign->side_offset, -2.5f);
    EXPECT_EQ(sign->board_bits, 0x321u);
    EXPECT_EQ(sign->position, 0.75f);
    EXPECT_EQ(sign->height, 0.2f);
    for (unsigned b = 0; b < SIGN_BOARDS; ++b) {
        EXPECT_EQ(sign->board_roads[b].get(), nullptr);
        EXPECT_EQ(sign->board_cities_1[b].get(), nullptr);
        EXPECT_EQ(sign->board_cities_2[b].get(), nullptr);
    }
    // Saved to a second file, so the bytes compared are those written by save and not the ones
    // loaded.
    memory_file_t saved;
    ASSERT_TRUE(sign->save(&saved));
    EXPECT_EQ(saved.bytes, bytes);
    unit_base_t::discard(sign);
}

TEST_F(sign_record, board_tokens_name_road_and_city_units)
{
    unit_t* r1 = named("road.r1");
    unit_t* alpha = named("city.alpha");
    unit_t* beta = named("city.beta");
    sign_item_u* sign = new_sign();
    sign->board_roads[1].set(r1);
    sign->board_cities_1[1].set(alpha);
    sign->board_cities_2[1].set(beta);
    memory_file_t file;
    ASSERT_TRUE(sign->save(&file));
    // Only the part after the prefix is stored: city.alpha is written as the token of alpha.
    // Tokens 3, 4 and 5 belong to board 1, and 20 + 3 * 8 = 44. The other values are the defaults
    // of a new sign.
    EXPECT_EQ(file.bytes, record(0, 1.0f, 0, 0, 0, {0, 0, 0, token_of("r1"), token_of("alpha"), token_of("beta"), 0, 0, 0}))
        << "board 1 at 44, 52 and 60";

    sign_item_u* read = new_sign();
    // Saving left the file position at the end; loading has to start at the first byte of the
    // record.
    file.position = 0;
    EXPECT_TRUE(read->load(&file));
    EXPECT_EQ(read->board_roads[1].get(), r1);
    EXPECT_EQ(read->board_cities_1[1].get(), alpha);
    EXPECT_EQ(read->board_cities_2[1].get(), beta);
    EXPECT_EQ(read->board_roads[0].get(), nullptr);

    // Each limit stops the save at a different write: the first field, the height at 16, the first
    // token at 20, a token in the middle at 52 and the last one at 84. Every failed write must
    // make save answer false.
    for (size_t limit : {0, 16, 20, 52, 84}) {
        SCOPED_TRACE(limit);
        memory_file_t short_file;
        short_file.write_limit = limit;
        EXPECT_FALSE(sign->save(&short_file));
    }
    // A braced list needs one common element type, hence the casts.
    for (unit_base_t* unit : {static_cast<unit_base_t*>(sign), static_cast<unit_base_t*>(read),
                              static_cast<unit_base_t*>(r1), static_cast<unit_base_t*>(alpha),
                              static_cast<unit_base_t*>(beta)})
        unit_base_t::discard(unit);
}

// A token is looked up only among units of the slot's kind, so alpha, which exists as a city, is
// not found for a road slot. A missing unit is not a read error: load still answers true, but the
// token is lost and the next save writes 0.
TEST_F(sign_record, a_token_of_a_missing_unit_leaves_the_slot_empty)
{
    unit_t* alpha = named("city.alpha");
    const struct {
        const char* what;
        uint64_t tokens[9];
    } cases[] = {
        {"no such city", {0, token_of("gamma"), 0, 0, 0, 0, 0, 0, 0}},
        {"a city token in a road slot", {token_of("alpha"), 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        memory_file_t file;
        file.bytes = record(0, 1.0f, 0, 0, 0, c.tokens);
        sign_item_u* sign = new_sign();
        ASSERT_TRUE(sign->load(&file));
        EXPECT_EQ(sign->board_roads[0].get(), nullptr);
        EXPECT_EQ(sign->board_cities_1[0].get(), nullptr);
        memory_file_t saved;
        ASSERT_TRUE(sign->save(&saved));
        EXPECT_EQ(saved.bytes, record(0, 1.0f, 0, 0, 0, {})) << "an empty slot saves as 0";
        unit_base_t::discard(sign);
    }
    unit_base_t::discard(alpha);
}

TEST_F(sign_record, a_read_failing_in_the_middle_answers_false)
{
    unit_t* alpha = named("city.alpha");
    const std::vector<uint8_t> bytes = record(2, 3.0f, 5, 0.5f, 1.0f, {0, token_of("alpha"), 0, 0, 0, 0, 0, 0, 0});
    // The cuts fall before the first field, halfway through the side offset, after the 20 bytes of
    // fixed fields, two bytes into the second token (28 to 35) and one byte before the end.
    for (size_t length : {0, 6, 20, 30, 91}) {
        SCOPED_TRACE(length);
        memory_file_t file;
        file.bytes.assign(bytes.begin(), bytes.begin() + length);
        sign_item_u* sign = new_sign();
        EXPECT_FALSE(sign->load(&file));
        // Four of the six bytes complete the model index, which is already stored when the load
        // fails. The side offset gets only two bytes, so it keeps the default 1 and not the
        // record's 3.
        if (length == 6) {
            EXPECT_EQ(sign->model_index, 2u);
            EXPECT_EQ(sign->side_offset, 1.0f) << "the failed field keeps its value";
        }
        unit_base_t::discard(sign);
    }
    unit_base_t::discard(alpha);
}

TEST_F(sign_record, copying_takes_the_fields_and_only_live_references)
{
    unit_t* r1 = named("road.r1");
    unit_t* alpha = named("city.alpha");
    sign_item_u* source = new_sign();
    source->model_index = 3;
    source->side_offset = -4.0f;
    // Bits 0 and 1 hold 1, the left arrow of board 0; bits 12 to 15 hold 3, south for board 1.
    // Board 0's direction in bits 8 to 11 stays none. The getters at the end of the test decode
    // the copied value.
    source->board_bits = 0x3001;
    source->position = 0.4f;
    source->height = 0.5f;
    source->board_roads[2].set(r1);
    source->board_cities_2[0].set(alpha);
    // Destroyed before the copy, while the source's slot still refers to it; the other order would
    // copy a live reference.
    alpha->destroy();

    sign_item_u* copy = new_sign();
    // Filled beforehand where the source has nothing, so the test sees that copying also clears
    // slots and does not merely add to them.
    copy->board_cities_1[1].set(r1);
    copy->copy_from(source);
    EXPECT_EQ(copy->model_index, 3u);
    EXPECT_EQ(copy->side_offset, -4.0f);
    EXPECT_EQ(copy->board_bits, 0x3001u);
    EXPECT_EQ(copy->position, 0.4f);
    EXPECT_EQ(copy->height, 0.5f);
    EXPECT_EQ(copy->board_roads[2].get(), r1);
    // The raw pointer is read here, so the slot itself must be empty and not just report null for
    // a dead unit.
    EXPECT_EQ(copy->board_cities_2[0].get_raw(), nullptr) << "a dead unit is not copied";
    EXPECT_EQ(copy->board_cities_1[1].get_raw(), nullptr) << "the copy's own slots are replaced";
    EXPECT_EQ(copy->get_arrow(0), SIGN_ARROW_LEFT);
    EXPECT_EQ(copy->get_direction(1), SIGN_DIRECTION_SOUTH);
    EXPECT_EQ(copy->get_direction(0), SIGN_DIRECTION_NONE);
    for (unit_base_t* unit : {static_cast<unit_base_t*>(source), static_cast<unit_base_t*>(copy),
                              static_cast<unit_base_t*>(r1), static_cast<unit_base_t*>(alpha)})
        unit_base_t::discard(unit);
}

}  // namespace
}  // namespace zelvo
