// Writing and reading back: every attribute type keeps its exact value, and the writer's
// text is exactly the one the format prescribes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "zxcore/units/tests/kvi_test_util.h"

namespace zelvo {
namespace {

using kvi_test::errors;
using kvi_test::kvi_world_t;
using kvi_test::text_file_t;

// Copies the representation with memcpy, which avoids reading a float through an integer pointer.
// Tests compare these bits because == takes -0 for 0 and finds a NaN unequal to itself.
uint32_t bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The inverse of bits(), used to make values that have no convenient literal, such as a NaN with a
// chosen payload or the smallest denormal.
float from_bits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

// The text with every nameless name replaced by its order of first appearance, so that
// texts of units at other addresses compare.
std::string normalise_nameless(const std::string& text)
{
    // Matches the prefix followed by one or more groups of a dot and four upper-case hex digits,
    // so a name of several groups is replaced as a whole. Static, so the expression is compiled
    // once.
    static const std::regex nameless("_nameless(\\.[0-9A-F]{4})+");
    std::map<std::string, int> seen;
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), nameless);
    size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        // Copies the text between the previous match and this one; the piece after the last match
        // is added once the loop ends.
        out.append(text, last, it->position() - last);
        // The size is evaluated before the insertion, so the first name gets 0 and the next new
        // one 1. For a name seen before, emplace inserts nothing and returns the entry with its
        // old number, so references still agree with definitions.
        const auto found = seen.emplace(it->str(), int(seen.size())).first;
        out += "_nameless#" + std::to_string(found->second);
        last = it->position() + it->length();
    }
    out.append(text, last, std::string::npos);
    return out;
}

class kvi_roundtrip_t : public kvi_world_t {
protected:
    // EXPECT_NE reports a misspelt name but does not stop the test, so a null row can still be
    // returned to the caller.
    const unit_attribute_t* row(const unit_descriptor_t& d, const char* name)
    {
        const unit_attribute_t* r = unit_system_t::get_attribute_descriptor(&d, name);
        EXPECT_NE(r, nullptr) << name;
        return r;
    }

    // A truck with every single-value type (vehicle_u's rows) and every array type, owning a
    // named part, a nameless part, an anonymous cargo and a unit with resource ties, and
    // linked to a named part and to itself.
    truck_u* build()
    {
        const unit_descriptor_t& d = truck_u::unit_descriptor;
        truck_u* t = make<truck_u>();
        EXPECT_TRUE(t->set_name("t1"));
        t->serial = 77;
        // The dot matters: this label has to be written in quotes, while the code "abc" is written
        // bare.
        t->label.assign(string("x.y"));
        EXPECT_TRUE(t->set_value(row(d, "code"), "abc"));
        t->mass = 0.1f;
        // Seven significant digits and a negative zero, two values that plain short formatting or
        // an == comparison would let slip.
        t->size = vec2_t(1234567.0f, -0.0f);
        t->offset = vec3_t(0.5f, -1.0f, 1e-3f);
        // A NaN with a payload bit, both infinities and the smallest denormal: the text has to
        // carry their exact bits.
        t->colour = vec4_t(from_bits(0x7fc00001), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), from_bits(0x00000001));
        // Each element holds its own index, so the written rows reveal the storage order: the
        // first row is (0, 4, 8, 12), every fourth element.
        for (unsigned i = 0; i < 16; ++i) t->frame.m[i] = float(i);
        t->turn = quat_t(0.70710677f, 0.0f, 0.70710677f, 0.0f);
        t->place.position = vec3_t(1, 2, 3);
        t->place.rotation = quat_t(0.5f, 0.5f, 0.5f, 0.5f);
        t->place_scaled.position = vec3_t(-1, -2, -3);
        t->place_scaled.scale = 8000000.0f;
        t->place_stretched.scale = vec3_t(1, 8000001.0f, 3);
        t->ground = plane_t(0, 0, 1, -2.5f);
        t->reach = sphere_t(vec3_t(4, 5, 6), 7.25f);
        t->bounds = aabox_t(vec3_t(-1, -1, -1), vec3_t(1e30f, 2, 3));
        t->gear = -1;
        t->wheels = 4000000000u;
        t->lane = std::numeric_limits<int32_t>::min();
        t->colour_id = 255;
        t->distance = -10;
        t->odometer = std::numeric_limits<uint64_t>::max();
        t->flags = 0xFFFFFFFFu;
        t->running = true;
        t->fuel = 2;

        part_u* engine = make<part_u>();
        EXPECT_TRUE(engine->set_name("eng"));
        engine->weight = 3.0f;
        part_u* inner = make<part_u>();  // nameless
        inner->weight = -0.0f;
        // Owned units go in through set_value and not by assigning the field, so that ownership is
        // recorded along with the pointer.
        EXPECT_TRUE(engine->set_value(row(part_u::unit_descriptor, "inner"), static_cast<unit_base_t*>(inner)));
        EXPECT_TRUE(t->set_value(row(d, "engine"), static_cast<unit_base_t*>(engine)));
        // Only linked, so the truck does not own it. The pointer is kept in the fixture for the
        // test to take ownership.
        lead = make<part_u>();
        EXPECT_TRUE(lead->set_name("world.lead"));
        EXPECT_TRUE(t->set_value(row(d, "leader"), static_cast<unit_base_t*>(lead)));

        // One text for each way of writing: empty, quoted for its space, escaped, and bare.
        const char* labels[] = {"", "with space", "tab\t\x01\xff\"\\", "plain_9"};
        auto& label_array = t->labels;
        for (const char* l : labels) label_array.append(string_dyn_t(l));
        for (const char* c : {"a", "", "z_9"}) EXPECT_TRUE(t->append_value(row(d, "codes"), ~0u, c));
        for (float m : {0.0f, 1.0f, 0.25f}) t->masses.append(m);
        t->sizes.append(vec2_t(1, 2));
        t->points.append(vec3_t(3, 4, 5));
        t->points.append(vec3_t(-3, 1e-20f, 5));
        t->colours.append(vec4_t(1, 2, 3, 4));
        mat4_t m{};
        for (unsigned i = 0; i < 16; ++i) m.m[i] = float(i) * -0.5f;
        t->frames.append(m);
        t->frames.append(t->frame);
        t->turns.append(quat_t(1, 0, 0, 0));
        t->places.append(t->place);
        t->places_scaled.append(t->place_scaled);
        t->places_stretched.append(t->place_stretched);
        t->grounds.append(plane_t(1, 0, 0, 3));
        t->reaches.append(t->reach);
        t->boxes.append(t->bounds);
        for (int32_t g : {-1, 6}) t->gears.append(g);
        for (uint32_t a : {0u, 4294967295u}) t->axles.append(a);
        t->lanes.append(-5);
        t->colour_ids.append(0);
        for (int64_t x : {int64_t(-10), int64_t(10)}) t->distances.append(x);
        t->odometers.append(uint64_t(1) << 63);
        t->masks.append(7);
        for (bool b : {true, false}) t->lights.append(b);
        for (int32_t f : {-3, 0, 2}) t->fuels.append(f);

        part_u* nameless_part = make<part_u>();
        nameless_part->weight = 9.0f;
        cargo_u* cargo = make<cargo_u>();
        cargo->load = 1.5f;
        tied_u* tied = make<tied_u>();
        EXPECT_TRUE(tied->set_name("tie1"));
        stone = make<cargo_u>();
        // Resources are entered by name in the fixture's ties, because the file stores a name and
        // not the unit. The second name holds a quote and a backslash.
        ties->resources["stone.mat"] = stone;
        ties->resources["we\"ird\\name.tex"] = stone;
        grass = make<cargo_u>();
        ties->resources["grass.tex"] = grass;
        tied->material = stone;
        tied->textures.append(grass);
        // An empty slot inside an array has to keep its place; it is written as "null".
        tied->textures.append(nullptr);
        // The order is relied on later: the tied unit is read back as trailers[2].
        for (unit_base_t* u : {static_cast<unit_base_t*>(nameless_part), static_cast<unit_base_t*>(cargo),
                               static_cast<unit_base_t*>(tied)})
            EXPECT_TRUE(t->append_value(row(d, "trailers"), ~0u, u));
        // A link to another unit, an empty one and a link to the truck itself, in the order the
        // checks on convoy expect.
        for (unit_base_t* u : {static_cast<unit_base_t*>(lead), static_cast<unit_base_t*>(nullptr),
                               static_cast<unit_base_t*>(t)})
            EXPECT_TRUE(t->append_value(row(d, "convoy"), ~0u, u));
        return t;
    }

    // Filled in by build() as plain pointers. The caller wraps them in owners, since the truck
    // releases neither its leader nor the resources.
    part_u* lead = nullptr;
    cargo_u* stone = nullptr;
    cargo_u* grass = nullptr;
};

TEST_F(kvi_roundtrip_t, every_attribute_type_reads_back_with_the_same_value)
{
    owner_ptr_t<unit_base_t> truck(build());
    owner_ptr_t<unit_base_t> leader(lead);
    // The resources stay alive through the saving and the reading, so the names in the text can
    // resolve to the very same units.
    owner_ptr_t<unit_base_t> resources[] = {owner_ptr_t<unit_base_t>(stone), owner_ptr_t<unit_base_t>(grass)};

    bool saved = false;
    // The linked leader is written too, although only the truck is passed in. That is why two
    // roots come back.
    const std::string first = save({truck.get()}, UNIT_TRAVERSE_OWNED_LINKED, &saved);
    ASSERT_TRUE(saved);
    // These checks pin the written text itself. Comparing two saves alone would miss a form that
    // is wrong in the same way both times.
    EXPECT_NE(first.find(" frame:\r\n  (0, 4, 8, 12)\r\n  (1, 5, 9, 13)\r\n  (2, 6, 10, 14)\r\n  (3, 7, 11, 15)\r\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find(" size: (&4996b438, -0)\r\n"), std::string::npos) << first;  // 1234567 keeps its digits
    EXPECT_NE(first.find(" place_scaled: (-1, -2, -3) 8e+06 (1; 0, 0, 0)\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find(" place_stretched: (0, 0, 0) (1, &4af42402, 3) (1; 0, 0, 0)\r\n"), std::string::npos);
    EXPECT_NE(first.find(" colour: (&7fc00001, &7f800000, &ff800000, &00000001)\r\n"), std::string::npos);
    EXPECT_NE(first.find(" labels: 4\r\n labels[0]: \"\"\r\n labels[1]: \"with space\"\r\n"
                         " labels[2]: \"tab\\x09\\x01\\xff\\\"\\\\\"\r\n labels[3]: plain_9\r\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find(" label: \"x.y\"\r\n code: abc\r\n"), std::string::npos);
    EXPECT_NE(first.find(" fuel: diesel\r\n"), std::string::npos);
    EXPECT_NE(first.find(" material: \"stone.mat\"\r\n textures: 2\r\n textures[0]: \"grass.tex\"\r\n"
                         " textures[1]: \"null\"\r\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find(" leader: world.lead\r\n"), std::string::npos);

    // The originals go, so their names are free for the units read back.
    truck.reset();
    leader.reset();
    unit_system_t::clean_garbage();

    text_file_t file(first);
    unit_load_t reader(file, *system);
    capture_log_t log;
    ASSERT_TRUE(reader.load()) << errors(log).size();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    unit_t* back = unit_system_t::find_unit("t1");
    ASSERT_NE(back, nullptr);
    // The type is confirmed before the downcast that follows.
    ASSERT_EQ(back->get_descriptor(), &truck_u::unit_descriptor);
    truck_u* t = static_cast<truck_u*>(static_cast<unit_base_t*>(back));

    // A second save compares all written attributes at once. Nameless names differ between the two
    // sets of units, so both texts are normalised first.
    EXPECT_EQ(normalise_nameless(save({t}, UNIT_TRAVERSE_OWNED_LINKED)), normalise_nameless(first));

    // Spot checks of the values whose text forms are the trickiest.
    EXPECT_EQ(bits(t->size.x), bits(1234567.0f));
    EXPECT_EQ(bits(t->size.y), 0x80000000u);
    EXPECT_EQ(bits(t->colour.x), 0x7fc00001u);
    EXPECT_EQ(bits(t->colour.w), 1u);
    EXPECT_EQ(t->mass, 0.1f);
    EXPECT_EQ(t->odometer, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(t->lane, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(t->fuel, 2);
    ASSERT_EQ(t->labels.count, 4u);
    EXPECT_STREQ(t->labels[2].c_str(), "tab\t\x01\xff\"\\");
    EXPECT_EQ(t->frame.m[12], 12.0f);
    ASSERT_EQ(t->convoy.count, 3u);
    // The self link has to lead to the new truck, just as leader and convoy[0] below have to be
    // one and the same unit.
    EXPECT_EQ(t->convoy[2], t);
    EXPECT_EQ(t->convoy[1], nullptr);
    EXPECT_EQ(t->leader, t->convoy[0]);
    ASSERT_NE(t->engine, nullptr);
    EXPECT_TRUE(t->engine->is_owned());
    const part_u* inner = static_cast<const part_u*>(static_cast<part_u*>(t->engine)->inner);
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->is_nameless());
    EXPECT_EQ(bits(inner->weight), 0x80000000u);
    ASSERT_EQ(t->trailers.count, 3u);
    const tied_u* tied = static_cast<const tied_u*>(t->trailers[2]);
    // The same resource as before the save, not a copy of it.
    EXPECT_EQ(tied->material, stone);
    ASSERT_EQ(tied->textures.count, 2u);
    EXPECT_EQ(tied->textures[0], grass);
    EXPECT_EQ(tied->textures[1], nullptr);
    // The truck and its leader are the roots; owned units are not.
    EXPECT_EQ(reader.get_root_count(), 2u);
}

TEST_F(kvi_roundtrip_t, a_large_file_reads_back_to_the_same_text)
{
    // 10,000 vehicles in one namespace, each linking the next (written before it is
    // defined) and owning a named part: reals of every written form (whole numbers,
    // negative zero, bit patterns of any value), quoted and bare texts, and the integers.
    constexpr unsigned count = 10000;
    std::vector<vehicle_u*> vehicles(count);
    // A fixed seed and unsigned arithmetic that wraps give the same bit patterns on every run, so
    // a failure can be repeated.
    uint32_t pattern = 0x12345678;
    auto next_bits = [&pattern] { return pattern = pattern * 1664525u + 1013904223u; };
    char text[64];
    for (unsigned i = 0; i < count; ++i) {
        vehicle_u* v = make<vehicle_u>();
        std::snprintf(text, sizeof text, "fleet.v%05u", i);
        ASSERT_TRUE(v->set_name(text));
        // The format and its argument are chosen by the same parity: 7 gives the bare text "c7",
        // 12 gives "x.2", which needs quotes. The limit of three characters keeps within the
        // label's domain; "abcd" is refused in the load tests.
        std::snprintf(text, sizeof text, i % 2 ? "c%u" : "x.%u", i % 2 ? i % 100 : i % 10);  // at most 3 characters
        v->label.assign(string(text));
        v->serial = i * 2654435761u;
        // Multiples of 4 give whole numbers, 4 becoming 1 and 8 becoming 0. The others are
        // thousandths, so 5 gives 0.005.
        v->mass = i % 4 == 0 ? float(i % 8 / 4) : float(i % 1000) / 1000.0f;
        v->size = vec2_t(-0.0f, float(i % 1000000));
        v->offset = vec3_t(0.5f, -0.25f, float(i % 3) - 1.0f);
        // The order in which the four arguments are evaluated is not fixed, so which component
        // gets which pattern may vary between compilers. The test does not depend on it, as it
        // compares what was saved with what is read.
        v->colour = vec4_t(from_bits(next_bits()), from_bits(next_bits()), from_bits(next_bits()), from_bits(next_bits()));
        v->turn = quat_t(1, 0, from_bits(next_bits()), 0);
        v->place_scaled.scale = float(i) - 10000.0f;
        // Runs from -1 to 6 and so stays below 7, which the domain of gear refuses.
        v->gear = int32_t(i % 8) - 1;
        v->wheels = i * 7;
        v->lane = int32_t(i * 2654435761u);
        v->distance = int64_t(i % 21) - 10;
        // Shifted so that most values need more than 32 bits.
        v->odometer = uint64_t(i) << 40;
        v->running = i % 2 == 0;
        part_u* part = make<part_u>();
        std::snprintf(text, sizeof text, "fleet.parts.p%05u", i);
        ASSERT_TRUE(part->set_name(text));
        part->weight = from_bits(next_bits());
        EXPECT_TRUE(v->set_value(row(vehicle_u::unit_descriptor, "engine"), static_cast<unit_base_t*>(part)));
        vehicles[i] = v;
    }
    // A separate pass, because a vehicle can only be linked once it exists. The last one has no
    // successor and keeps an empty leader.
    for (unsigned i = 0; i + 1 < count; ++i)
        EXPECT_TRUE(vehicles[i]->set_value(row(vehicle_u::unit_descriptor, "leader"), static_cast<unit_base_t*>(vehicles[i + 1])));

    bool saved = false;
    // Links are not followed here, so every vehicle is passed in; the parts are reached through
    // their owners.
    const std::string first = save(std::vector<unit_base_t*>(vehicles.begin(), vehicles.end()), UNIT_TRAVERSE_OWNED, &saved);
    ASSERT_TRUE(saved);
    // No owner pointer holds the vehicles, so they are discarded by hand. Their names have to be
    // free before the same names are read back.
    for (vehicle_u* v : vehicles) unit_base_t::discard(v);
    vehicles.clear();
    unit_system_t::clean_garbage();

    text_file_t file(first);
    unit_load_t reader(file, *system);
    capture_log_t log;
    ASSERT_TRUE(reader.load()) << testing::PrintToString(errors(log));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    // The parts are owned by their vehicles, so only the vehicles count as roots.
    ASSERT_EQ(reader.get_root_count(), count);
    std::vector<unit_base_t*> back;
    for (unsigned i = 0; i < count; ++i) back.push_back(reader.get_root(i));
    // All units are named, so the texts compare without normalising. Comparing inside EXPECT_TRUE
    // keeps a failure from printing two very large strings.
    EXPECT_TRUE(save(back, UNIT_TRAVERSE_OWNED) == first);
    const vehicle_u* last = static_cast<const vehicle_u*>(static_cast<unit_base_t*>(unit_system_t::find_unit("fleet.v09998")));
    ASSERT_NE(last, nullptr);
    // Looked up in upper case on purpose: names are found without regard to case. This is also the
    // last forward link in the file.
    EXPECT_EQ(last->leader, unit_system_t::find_unit("FLEET.V09999"));
}

TEST_F(kvi_roundtrip_t, the_writer_writes_names_hex_reals_and_nameless_owned_units_byte_for_byte)
{
    part_u* p = make<part_u>();
    ASSERT_TRUE(p->set_name("p1"));
    p->weight = 2.5f;
    cargo_u* c = make<cargo_u>();
    c->load = 1.0f;
    owner_ptr_t<unit_base_t> owner(p);
    ASSERT_TRUE(p->set_value(row(part_u::unit_descriptor, "inner"), static_cast<unit_base_t*>(c)));
    string_dyn_t nameless;
    // A nameless unit's generated name is not known in advance, so it is asked for and built into
    // the expected text.
    ASSERT_TRUE(c->get_name(&nameless));

    const std::string text = save({p});
    // Fixes the layout: CRLF line ends, a blank line after each unit, the owned unit after its
    // owner, and an empty link still written as null. 2.5 has a fraction and appears as its bits,
    // while 1 stays decimal.
    EXPECT_EQ(text, std::string("KviNunit\r\n{\r\n"
                                "part : p1 {\r\n weight: &40200000\r\n inner: ") +
                        nameless.c_str() +
                        "\r\n buddy: null\r\n}\r\n\r\n"
                        "cargo : " + nameless.c_str() + " {\r\n load: 1\r\n}\r\n\r\n"
                        "}\r\n");
}

TEST_F(kvi_roundtrip_t, reals_are_written_in_their_shortest_exact_form)
{
    struct case_t {
        float value;
        const char* text;
    };
    // Whole numbers stay decimal if that text gives the same value back: 8000000 is exact as
    // 8e+06, but 8000001 would lose its last digit and is written as bits. Fractions, infinities
    // and NaN are also written as bits.
    const case_t cases[] = {
        {1.0f, "1"},
        {-0.5f, "&bf000000"},
        {8000000.0f, "8e+06"},
        {8000001.0f, "&4af42402"},
        {-8000000.0f, "-8e+06"},
        {123456.0f, "123456"},
        {1234567.0f, "&4996b438"},  // "%g" would give 1.23457e+06
        {std::numeric_limits<float>::quiet_NaN(), "&7fc00000"},
        {std::numeric_limits<float>::infinity(), "&7f800000"},
        {-0.0f, "-0"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        string_fixed_t<32> out;
        ASSERT_TRUE(unit_text_format_real(&out, c.value));
        EXPECT_STREQ(out.c_str(), c.text);
        float back = 0;
        ASSERT_TRUE(string_to_float(&back, out));
        // Compared by bits, as the NaN would fail == and a lost sign on -0 would pass it.
        EXPECT_EQ(bits(back), bits(c.value));
    }
    string_dyn_t text;
    // The four texts are appended with nothing between them: abc_9 is bare, the empty text is a
    // pair of quotes, the dot forces quotes on a.b, and the last one shows the escapes, with \x
    // and two digits for bytes without a short form.
    for (const char* t : {"abc_9", "", "a.b", "q\"\\\r\n\x7f\x80"}) unit_text_append_text(&text, t);
    EXPECT_STREQ(text.c_str(), "abc_9\"\"\"a.b\"\"q\\\"\\\\\\r\\n\\x7f\\x80\"");
}

TEST_F(kvi_roundtrip_t, an_enumeration_value_without_symbol_is_written_as_a_number_with_a_warning)
{
    vehicle_u* v = make<vehicle_u>();
    owner_ptr_t<unit_base_t> owner(v);
    ASSERT_TRUE(v->set_name("v7"));
    // Assigned directly to the field, so no domain check stands in the way of a value without a
    // symbol.
    v->fuel = 7;
    capture_log_t log;
    const std::string text = save({v});
    EXPECT_NE(text.find(" fuel: 7\r\n"), std::string::npos);
    EXPECT_TRUE(log.contains("[unit] Unit 'v7' (type 'vehicle') attribute 'fuel' value is outside its domain - 7!",
                             message_t::TYPE_WARNING));
}

}  // namespace
}  // namespace zelvo
