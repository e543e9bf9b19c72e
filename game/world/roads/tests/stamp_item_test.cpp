// Terrain stamps: their record over memory files, copying and cloning.
#include "game/world/roads/stamp_item.h"
#include "game/world/testing/world_fixture.h"
#include "zxcore/testing/memory_file.h"

namespace zelvo {
namespace {

// Checks the saved form of a terrain stamp and what copying and cloning carry over. Stamps come
// from the class's own factory in the fixture's unit system, get distinct field values, and are
// then saved, loaded, copied or cloned and compared field by field. Expected records are put
// together as raw bytes by a helper, so the layout is tested apart from the save and load pair.
// The tests discard the units they make.
class stamp_item : public world_test {
protected:
    stamp_item_u* new_stamp() { return static_cast<stamp_item_u*>(stamp_item_u::create_instance(system)); }
};

// Lays each value out as four bytes, lowest first, whatever the host's byte order: 3 becomes 03 00
// 00 00 and uint32_t(-2) becomes FE FF FF FF.
std::vector<uint8_t> words(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> bytes;
    for (uint32_t value : values)
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
    return bytes;
}

// Lists the template before the shader, the reverse of the record, so braced expectations read
// {template, shader, row, column}.
struct stamp_fields_t {
    uint32_t template_index, shader_index, row;
    int32_t column;
};

stamp_fields_t fields_of(const stamp_item_u* stamp)
{
    return {stamp->template_index, stamp->shader_index, stamp->row, stamp->column};
}

void expect_fields(const stamp_item_u* stamp, const stamp_fields_t& expected)
{
    EXPECT_EQ(stamp->template_index, expected.template_index);
    EXPECT_EQ(stamp->shader_index, expected.shader_index);
    EXPECT_EQ(stamp->row, expected.row);
    EXPECT_EQ(stamp->column, expected.column);
}

TEST_F(stamp_item, the_record_puts_the_shader_first_and_reads_back)
{
    stamp_item_u* stamp = new_stamp();
    stamp->template_index = 7;
    stamp->shader_index = 3;
    stamp->row = 12;
    stamp->column = -2;
    stamp->render_slot = 40;
    memory_file_t file;
    ASSERT_TRUE(stamp->save(&file));
    EXPECT_EQ(file.bytes, words({3, 7, 12, uint32_t(-2)}));
    EXPECT_EQ(file.bytes.size(), STAMP_RECORD_BYTES);

    stamp_item_u* read = new_stamp();
    file.position = 0;
    EXPECT_TRUE(read->load(&file));
    expect_fields(read, {7, 3, 12, -2});
    EXPECT_EQ(read->render_slot, 0u) << "the builder's slot is not saved";

    // Each limit falls just before one of the four fields, so a failed write of any of them must
    // make save return false.
    for (size_t limit : {0, 4, 8, 12}) {
        SCOPED_TRACE(limit);
        memory_file_t short_file;
        short_file.write_limit = limit;
        EXPECT_FALSE(stamp->save(&short_file));
    }
    unit_base_t::discard(stamp);
    unit_base_t::discard(read);
}

TEST_F(stamp_item, a_read_failing_at_a_field_leaves_that_field_and_the_rest)
{
    const std::vector<uint8_t> record = words({3, 7, 12, uint32_t(-2)});
    // The last case cuts column after two of its four bytes (14 = 3 x 4 + 2), so the first three
    // fields are set and column keeps its default 0.
    const struct {
        size_t bytes;  // of the record in the file
        stamp_fields_t expected;
    } cases[] = {
        {0, {~0u, ~0u, 0, 0}},
        {4, {~0u, 3, 0, 0}},
        {8, {7, 3, 0, 0}},
        {14, {7, 3, 12, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        memory_file_t file;
        file.bytes.assign(record.begin(), record.begin() + c.bytes);
        stamp_item_u* stamp = new_stamp();
        EXPECT_FALSE(stamp->load(&file));
        expect_fields(stamp, c.expected);
        unit_base_t::discard(stamp);
    }
}

TEST_F(stamp_item, copying_takes_the_fields_and_a_clone_the_defaults)
{
    stamp_item_u* source = new_stamp();
    source->template_index = 5;
    source->shader_index = 6;
    source->row = 9;
    source->column = 4;
    source->render_slot = 11;
    stamp_item_u* copy = new_stamp();
    copy->copy_from(source);
    expect_fields(copy, fields_of(source));
    EXPECT_EQ(copy->render_slot, 0u);

    ASSERT_TRUE(stamp_item_u::register_class(bank));
    unit_base_t* clone = source->clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->get_descriptor(), &stamp_item_u::unit_descriptor);
    EXPECT_EQ(clone->get_system(), system);
    // The clone has the defaults of a new stamp, ~0u for both indices, not the source's 5 and 6.
    expect_fields(static_cast<stamp_item_u*>(clone), {~0u, ~0u, 0, 0});
    for (unit_base_t* unit : {static_cast<unit_base_t*>(source), static_cast<unit_base_t*>(copy), clone})
        unit_base_t::discard(unit);
}

}  // namespace
}  // namespace zelvo
