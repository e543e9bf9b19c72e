// Typed access of array attributes.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "zxcore/collections/arrays/arrays_fixed.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/tests/access_test_util.h"
#include "zxcore/units/tests/refuse_alloc.h"

namespace zelvo {
namespace {

using namespace access_test;

// As a position this means the end: append adds after the last element and remove takes the last
// one, while prepend refuses it. It is the largest 32-bit unsigned value, 4294967295, as the
// handler test at the end shows.
constexpr unsigned END = UNIT_ATTR_END_POSITION;

template <class T>
std::vector<T> values(const array_t<T>& array)
{
    // A std::vector copy lets one expectation compare the count, the order and the contents
    // together.
    return std::vector<T>(array.begin(), array.end());
}

template <class T>
void fill(array_t<T>& array, const std::vector<T>& items)
{
    // Works on the array directly, past the unit's accessors, so a fault in those cannot spoil the
    // starting contents. It also takes no references, which is why it is used for plain values and
    // not for units. A failed append ends fill only; the calling test goes on with a shorter
    // array.
    array.clear();
    for (const T& item : items) ASSERT_NE(array.append(item), nullptr);
}

template <class T>
bool same_items(const std::vector<T>& a, const std::vector<T>& b)
{
    // The loop indexes b by the size of a, so unequal lengths have to be ruled out first. Elements
    // are then compared byte by byte through same, which asks no operator== of the math types but
    // would tell 0.0 from -0.0.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

class unit_array_test : public access_world_t {
protected:
    void SetUp() override
    {
        access_world_t::SetUp();
        // Both units are made through make(), so the base class discards them at the end of each
        // test and no test may do so itself.
        truck = make<truck_u>();
        tied = make<tied_u>();
    }

    // Must split the codes as row_of does: 51 and 52 are rows of tied_u, the rest come from
    // truck_u's chain. With a row of the wrong class a refusal would say nothing about the value
    // type. The cast gives both branches of the conditional one common type.
    unit_base_t* unit_for(unsigned code) { return code >= 51 ? static_cast<unit_base_t*>(tied) : truck; }
    // snapshot copies sizeof of the static type, so it needs the derived pointers; through a
    // unit_base_t pointer it would cover only the base part and miss the attributes.
    std::vector<unsigned char> bytes_for(unsigned code) { return code >= 51 ? snapshot(tied) : snapshot(truck); }

    // Everything T offers on one array code: insertion at every kind of position,
    // element get and set, view, copy, removal, size and capacity; then every other code
    // refusing all of it.
    template <class T>
    void exercise(unsigned code)
    {
        const unit_attribute_t* attr = row_of(code);
        // A reference to the member itself, so the contents can be set up and checked without the
        // accessors under test.
        array_dyn_t<T>& array = truck->attribute_member<array_dyn_t<T>>(attr);
        // Float types get four different values, but bool only alternates: seeds 1 to 4 give true,
        // false, true, false, so there a equals c and b equals d.
        const T a = sample<T>(1), b = sample<T>(2), c = sample<T>(3), d = sample<T>(4);
        const std::vector<T> abc = {a, b, c};

        // Starts at 99 so that the 0 expected below must have been written by get_size.
        unsigned size = 99;
        EXPECT_TRUE(truck->get_size(attr, &size));
        EXPECT_EQ(size, 0u);
        // In an empty array position 0 names no element, so neither prepend nor append can refer
        // to it. Only an append at END can put in the first element.
        EXPECT_FALSE(truck->prepend_value(attr, 0, a));
        EXPECT_FALSE(truck->append_value(attr, 0, a));
        EXPECT_FALSE(truck->remove_value(attr, END));
        EXPECT_TRUE(truck->append_value(attr, END, a));
        EXPECT_TRUE(truck->append_value(attr, END, b));
        // Append places the value after the element at the position: 1 names b, so {a, b} becomes
        // {a, b, c}.
        EXPECT_TRUE(truck->append_value(attr, 1, c));
        EXPECT_TRUE(same_items(values(array), abc));

        struct insert_t {
            bool append;
            unsigned position;
            bool ok;
            std::vector<T> after;
        };
        // Append goes after the named element and prepend before it, so append at 0 and prepend at
        // 1 both give {a, d, b, c}. With three elements, append at 2 equals append at END, and
        // position 3 names nothing and is refused by both.
        const insert_t inserts[] = {
            {true, END, true, {a, b, c, d}},  {true, 0, true, {a, d, b, c}},  {true, 2, true, {a, b, c, d}},
            {true, 3, false, abc},            {false, 0, true, {d, a, b, c}}, {false, 1, true, {a, d, b, c}},
            {false, 3, false, abc},           {false, END, false, abc},
        };
        for (const insert_t& i : inserts) {
            SCOPED_TRACE(std::string(i.append ? "append at " : "prepend at ") + std::to_string(i.position));
            // Each case starts again from {a, b, c}; otherwise the result of one insertion would
            // shift the positions of the next.
            fill(array, abc);
            EXPECT_EQ(i.append ? truck->append_value(attr, i.position, d) : truck->prepend_value(attr, i.position, d),
                      i.ok);
            EXPECT_TRUE(same_items(values(array), i.after));
        }

        // Elements.
        fill(array, abc);
        T out = d;
        EXPECT_TRUE(truck->get_value(attr, 1, &out));
        EXPECT_TRUE(same(out, b));
        // Reset to d so that the refused read at index 3 can be seen to leave the caller's value
        // alone.
        out = d;
        EXPECT_FALSE(truck->get_value(attr, 3, &out));
        EXPECT_TRUE(same(out, d));
        EXPECT_TRUE(truck->set_value(attr, 1, d));
        EXPECT_FALSE(truck->set_value(attr, 3, d));
        EXPECT_TRUE(same_items(values(array), {a, d, c}));

        // View and copies.
        const array_t<T>* view = nullptr;
        EXPECT_TRUE(truck->get_value(attr, &view));
        // The view is the member's own address, not a copy: it shows later changes and is good
        // only as long as the truck lives.
        EXPECT_EQ(view, &array);
        array_dyn_t<T> copy;
        // The element put in beforehand shows that a copy replaces the old contents; appending
        // would give {b, a, d, c}.
        copy.append(b);
        EXPECT_TRUE(truck->get_value(attr, &copy));
        EXPECT_TRUE(same_items(values(copy), {a, d, c}));
        array_fixed_t<T, 2> small;
        EXPECT_FALSE(truck->get_value(attr, &small));  // full after two: those stay
        EXPECT_TRUE(same_items(values(small), {a, d}));
        // Source and target are the same array here, so emptying the target before reading the
        // source would lose all three elements.
        EXPECT_TRUE(truck->get_value(attr, static_cast<array_t<T>*>(&array)));  // into itself
        EXPECT_TRUE(same_items(values(array), {a, d, c}));

        // Removal.
        struct remove_t {
            unsigned index;
            bool ok;
            std::vector<T> after;
        };
        // Removal closes the gap and keeps the order: index 0 leaves {b, c}. END and 2 both take
        // the last of three elements, and 3 is past the end. The refused case comes last, which
        // leaves three elements for the size check further down.
        const remove_t removals[] = {{END, true, {a, b}}, {0, true, {b, c}}, {2, true, {a, b}}, {3, false, abc}};
        for (const remove_t& r : removals) {
            SCOPED_TRACE("remove at " + std::to_string(r.index));
            fill(array, abc);
            EXPECT_EQ(truck->remove_value(attr, r.index), r.ok);
            EXPECT_TRUE(same_items(values(array), r.after));
        }

        // Capacity is a hint only.
        EXPECT_TRUE(truck->request_capacity(attr, 1000));
        EXPECT_GE(array.get_capacity(), 1000u);
        EXPECT_TRUE(truck->get_size(attr, &size));
        EXPECT_EQ(size, 3u);  // the refused removal left {a, b, c}

        // Every other code refuses T.
        for (unsigned other = 1; other <= 52; ++other) {
            // Only calls that carry a T are tried on the other codes. get_size, request_capacity
            // and remove_value take no value, so their answer depends on the row alone and is
            // tested by type in a test of its own.
            if (other == code) continue;
            SCOPED_TRACE("type " + std::to_string(other));
            const unit_attribute_t* row = row_of(other);
            unit_base_t* unit = unit_for(other);
            const auto before = bytes_for(other);
            // element, other_view and kept all start with known contents, because a refused read
            // has to leave each of them as it was.
            T element = d;
            EXPECT_FALSE(unit->get_value(row, 0, &element));
            EXPECT_TRUE(same(element, d));
            EXPECT_FALSE(unit->set_value(row, 0, a));
            const array_t<T>* other_view = nullptr;
            EXPECT_FALSE(unit->get_value(row, &other_view));
            EXPECT_EQ(other_view, nullptr);
            array_dyn_t<T> kept;
            // The types run through here are not among the four integer kinds, so even an integer
            // array leaves this copy alone. integer_kind below shows the case where a refused copy
            // is emptied instead.
            kept.append(d);
            EXPECT_FALSE(unit->get_value(row, &kept));
            EXPECT_TRUE(same_items(values(kept), {d}));
            EXPECT_FALSE(unit->append_value(row, END, a));
            EXPECT_FALSE(unit->prepend_value(row, 0, a));
            // The snapshot holds the unit's own bytes, including the count of each array member,
            // so an insertion that was wrongly accepted shows up as a difference.
            EXPECT_EQ(bytes_for(other), before);
        }
    }

    truck_u* truck = nullptr;
    tied_u* tied = nullptr;
};

TEST_F(unit_array_test, every_plain_array_type)
{
    struct case_t {
        const char* name;
        unsigned code;
        void (unit_array_test::*run)(unsigned);
    };
    // Each row pairs a code with the exercise for its element type. All rows share one truck, and
    // every run begins by expecting size 0, so a code may appear only once and no run may leave
    // anything in another code's array.
    const case_t cases[] = {
        {"float", 6, &unit_array_test::exercise<float>},
        {"vec2", 8, &unit_array_test::exercise<vec2_t>},
        {"vec3", 10, &unit_array_test::exercise<vec3_t>},
        {"vec4", 12, &unit_array_test::exercise<vec4_t>},
        {"mat4", 14, &unit_array_test::exercise<mat4_t>},
        {"quat", 16, &unit_array_test::exercise<quat_t>},
        {"placement", 18, &unit_array_test::exercise<placement_t>},
        {"placement_scale", 20, &unit_array_test::exercise<placement_scale_t>},
        {"placement_nonuniform", 22, &unit_array_test::exercise<placement_nonuniform_t>},
        {"plane", 24, &unit_array_test::exercise<plane_t>},
        {"sphere", 26, &unit_array_test::exercise<sphere_t>},
        {"aabox", 28, &unit_array_test::exercise<aabox_t>},
        {"bool", 44, &unit_array_test::exercise<bool>},
    };
    // Opened before the first run so that it sees every refusal: being refused for the wrong type
    // or position is an ordinary answer and logs nothing.
    capture_log_t log;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        (this->*c.run)(c.code);
    }
    EXPECT_EQ(log.count(), 0u);
}

// The integer elements of code as 64-bit numbers (signed codes sign-extended), and back.
std::vector<int64_t> elements(truck_u* truck, unsigned code)
{
    const unit_attribute_t* row = row_of(code);
    std::vector<int64_t> out;
    // The cases group the codes by the member's element type: 30, 34 and 46 hold int32_t, 32, 36
    // and 42 uint32_t, 38 int64_t. The default takes 4 and 40 as uint64_t, and would read the code
    // of any non-integer array as the wrong type, so only codes from integer_arrays belong here.
    switch (code) {
    case 30: case 34: case 46: for (int32_t v : truck->attribute_member<array_dyn_t<int32_t>>(row)) out.push_back(v); break;
    case 32: case 36: case 42: for (uint32_t v : truck->attribute_member<array_dyn_t<uint32_t>>(row)) out.push_back(v); break;
    case 38: for (int64_t v : truck->attribute_member<array_dyn_t<int64_t>>(row)) out.push_back(v); break;
    // The cast turns the largest uint64_t into -1, while the largest uint32_t above stays
    // 4294967295. Expected values have to follow the same rule.
    default: for (uint64_t v : truck->attribute_member<array_dyn_t<uint64_t>>(row)) out.push_back(int64_t(v)); break;
    }
    return out;
}

void set_elements(truck_u* truck, unsigned code, const std::vector<int64_t>& items)
{
    const unit_attribute_t* row = row_of(code);
    // Must group the codes exactly as elements does. The conversions to unsigned wrap, so a -1
    // stored in a uint32_t member comes back from elements as 4294967295.
    switch (code) {
    case 30: case 34: case 46: {
        auto& a = truck->attribute_member<array_dyn_t<int32_t>>(row);
        a.clear();
        for (int64_t v : items) a.append(int32_t(v));
        break;
    }
    case 32: case 36: case 42: {
        auto& a = truck->attribute_member<array_dyn_t<uint32_t>>(row);
        a.clear();
        for (int64_t v : items) a.append(uint32_t(v));
        break;
    }
    case 38: {
        auto& a = truck->attribute_member<array_dyn_t<int64_t>>(row);
        a.clear();
        for (int64_t v : items) a.append(v);
        break;
    }
    default: {
        auto& a = truck->attribute_member<array_dyn_t<uint64_t>>(row);
        a.clear();
        for (int64_t v : items) a.append(uint64_t(v));
        break;
    }
    }
}

// integer_kind walks this set, so a new integer array code has to be added here and to the
// switches of elements and set_elements, unless their default fits it.
const std::set<unsigned> integer_arrays = {4, 30, 32, 34, 36, 38, 40, 42, 46};

// One integer kind T over every integer array code: the member holds {-1 of its width,
// 2}; T's own -1 is written.
template <class T>
void integer_kind(truck_u* truck, const std::set<unsigned>& reads, const std::set<unsigned>& writes,
                  const std::set<unsigned>& views)
{
    for (unsigned code : integer_arrays) {
        SCOPED_TRACE("type " + std::to_string(code));
        const unit_attribute_t* row = row_of(code);
        // The three sets name the codes that accept T for reading, writing and viewing; a code
        // missing from a set must refuse that access.
        const bool reads_it = reads.count(code) == 1;
        const bool writes_it = writes.count(code) == 1;
        const bool member_uint32 = code == 32 || code == 36 || code == 42;
        const int64_t member_minus_one = member_uint32 ? 0xFFFFFFFFll : -1;
        // What T's -1 leaves in the member: zeros above 32 bits for the unsigned 32-bit T
        // widened into a 64-bit member, the member's own -1 otherwise.
        const int64_t written = std::is_same_v<T, uint32_t> ? 0xFFFFFFFFll : member_minus_one;

        set_elements(truck, code, {-1, 2});
        // 77 is neither of the member's values, so it tells a refused read from a successful one.
        T out = T(77);
        EXPECT_EQ(truck->get_value(row, 0, &out), reads_it);
        // Widened by the member's signedness: a 32-bit unsigned member's -1 stays 2^32 - 1.
        EXPECT_EQ(int64_t(out), reads_it ? member_minus_one : 77);

        array_dyn_t<T> copy;
        copy.append(T(55));
        EXPECT_EQ(truck->get_value(row, &copy), reads_it);
        if (reads_it) {
            ASSERT_EQ(copy.count, 2u);
            EXPECT_EQ(copy[0], out);
            EXPECT_EQ(copy[1], T(2));
        } else {
            EXPECT_EQ(copy.count, 0u);  // an integer array of another kind empties the copy
        }

        const array_t<T>* view = nullptr;
        // A view hands out the member itself, so it needs elements of exactly type T. Codes that T
        // can read only by widening therefore have a copy but no view.
        EXPECT_EQ(truck->get_value(row, &view), views.count(code) == 1);

        // The cast makes the argument a T; a bare -1 is an int and would test the int32_t access
        // for every kind.
        EXPECT_EQ(truck->set_value(row, 1, static_cast<T>(-1)), writes_it);
        EXPECT_EQ(elements(truck, code)[1], writes_it ? written : 2);
        EXPECT_EQ(truck->append_value(row, END, static_cast<T>(-1)), writes_it);
        EXPECT_EQ(truck->prepend_value(row, 0, static_cast<T>(-1)), writes_it);
        const std::vector<int64_t> after = elements(truck, code);
        // Starting from {m, 2} with m the member's -1 and w the written value, the set at 1 gives
        // {m, w}, the append {m, w, w} and the prepend {w, m, w, w}. For uint32_t on code 40 that
        // is {4294967295, -1, 4294967295, 4294967295}.
        if (writes_it) EXPECT_EQ(after, (std::vector<int64_t>{written, member_minus_one, written, written}));
        else EXPECT_EQ(after, (std::vector<int64_t>{member_minus_one, 2}));
    }
    // Other arrays leave the caller's array alone.
    for (unsigned code : {2u, 6u, 44u, 48u}) {
        SCOPED_TRACE("type " + std::to_string(code));
        array_dyn_t<T> kept;
        kept.append(T(55));
        EXPECT_FALSE(truck->get_value(row_of(code), &kept));
        ASSERT_EQ(kept.count, 1u);
        EXPECT_EQ(kept[0], T(55));
    }
}

TEST_F(unit_array_test, integer_arrays_pair_and_widen_like_single_values)
{
    capture_log_t log;
    {
        SCOPED_TRACE("int32");
        // Values may widen but not narrow, and signedness must match. So int32_t can be written
        // into the 64-bit code 38 but not read from it, while int64_t below reads the 32-bit codes
        // 30, 34 and 46 but writes only 38. The unsigned kinds mirror this.
        integer_kind<int32_t>(truck, {30, 34, 46}, {30, 34, 46, 38}, {30, 34, 46});
    }
    {
        SCOPED_TRACE("uint32");
        integer_kind<uint32_t>(truck, {32, 36, 42}, {32, 36, 42, 4, 40}, {32, 36, 42});
    }
    {
        SCOPED_TRACE("int64");
        integer_kind<int64_t>(truck, {38, 30, 34, 46}, {38}, {38});
    }
    {
        SCOPED_TRACE("uint64");
        integer_kind<uint64_t>(truck, {4, 40, 32, 36, 42}, {4, 40}, {4, 40});
    }
    EXPECT_EQ(log.count(), 0u);

    // The cases by name: {-1, 2} of type 30 copied as 64-bit signed; the 32-bit signed
    // copy of 32 empties the caller's array; of a real array leaves it alone.
    fill<int32_t>(truck->gears, {-1, 2});
    array_dyn_t<int64_t> wide;
    EXPECT_TRUE(truck->get_value(row_of(UNIT_ATTR_INT_ARRAY), &wide));
    EXPECT_EQ(values(wide), (std::vector<int64_t>{-1, 2}));
    fill<uint32_t>(truck->axles, {1});
    array_dyn_t<int32_t> narrow;
    narrow.append(9);
    EXPECT_FALSE(truck->get_value(row_of(UNIT_ATTR_UINT_ARRAY), &narrow));
    EXPECT_EQ(narrow.count, 0u);
    // The refusal above emptied the array, so it needs an element again to show that the next one
    // leaves it alone.
    narrow.append(9);
    EXPECT_FALSE(truck->get_value(row_of(UNIT_ATTR_REAL_ARRAY), &narrow));
    EXPECT_EQ(values(narrow), (std::vector<int32_t>{9}));
}

TEST_F(unit_array_test, size_capacity_and_removal_by_type)
{
    unsigned size = 7;
    // Odd codes up to 49 are single values and even codes up to 50 are arrays, hence the steps of
    // two here and in the next loop. Array calls refuse single values and leave size at 7.
    for (unsigned code = 1; code <= 49; code += 2) {
        SCOPED_TRACE("type " + std::to_string(code));
        EXPECT_FALSE(truck->get_size(row_of(code), &size));
        EXPECT_FALSE(truck->request_capacity(row_of(code), 10));
        EXPECT_FALSE(truck->remove_value(row_of(code), END));
    }
    EXPECT_EQ(size, 7u);
    for (unsigned code = 2; code <= 50; code += 2) {
        SCOPED_TRACE("type " + std::to_string(code));
        EXPECT_TRUE(truck->get_size(row_of(code), &size));
        EXPECT_EQ(size, 0u);
        EXPECT_FALSE(truck->remove_value(row_of(code), END));
        EXPECT_TRUE(truck->request_capacity(row_of(code), 40));
        EXPECT_TRUE(truck->get_size(row_of(code), &size));
        EXPECT_EQ(size, 0u);
    }
    EXPECT_GE(truck->boxes.get_capacity(), 40u);
    EXPECT_GE(truck->labels.get_capacity(), 40u);
    EXPECT_FALSE(truck->get_size(nullptr, &size));
    cargo_u* cargo = make<cargo_u>();
    // The row comes from truck_u's chain, so a cargo_u has to refuse it although the row itself is
    // a proper array row.
    EXPECT_FALSE(cargo->get_size(row_of(UNIT_ATTR_REAL_ARRAY), &size));
    EXPECT_FALSE(cargo->remove_value(row_of(UNIT_ATTR_REAL_ARRAY), END));

    // A reserve that fails is still answered true; the count never changes.
    fill<float>(truck->masses, {1, 2});
    // Compacting removes spare room, so that an insertion under refused allocations has to grow.
    // The test on capacity below covers the case where room for a third element remains and the
    // append would succeed.
    truck->masses.compact();
    const unsigned capacity = truck->masses.get_capacity();
    {
        refuse_vector_allocations_t refuse;
        EXPECT_TRUE(truck->request_capacity(row_of(UNIT_ATTR_REAL_ARRAY), 1000));
        EXPECT_EQ(truck->masses.get_capacity(), capacity);
        // An insertion that cannot grow changes nothing.
        if (capacity == 2) {
            EXPECT_FALSE(truck->append_value(row_of(UNIT_ATTR_REAL_ARRAY), END, 3.0f));
            EXPECT_FALSE(truck->prepend_value(row_of(UNIT_ATTR_REAL_ARRAY), 0, 3.0f));
        }
    }
    EXPECT_EQ(values(truck->masses), (std::vector<float>{1, 2}));
}

TEST_F(unit_array_test, owned_unit_arrays)
{
    const unit_attribute_t* trailers = row_of(UNIT_ATTR_OWNED_UNIT_ARRAY);
    // a, c and d are deleted by the garbage collection below; b stays in the truck.
    part_u* a = unit_world_t::make<part_u>();
    part_u* b = unit_world_t::make<part_u>();
    part_u* c = unit_world_t::make<part_u>();
    part_u* d = unit_world_t::make<part_u>();
    // The cast makes the value type unit_base_t*, the element type of unit arrays; a part_u* would
    // be taken as a type of its own.
    EXPECT_TRUE(truck->append_value(trailers, END, static_cast<unit_base_t*>(b)));
    EXPECT_TRUE(truck->append_value(trailers, END, static_cast<unit_base_t*>(c)));
    EXPECT_TRUE(truck->prepend_value(trailers, 0, static_cast<unit_base_t*>(a)));
    EXPECT_EQ(values(truck->trailers), (std::vector<unit_base_t*>{a, b, c}));
    for (part_u* p : {a, b, c}) {
        // Insertion itself marks the unit as owned and takes the one reference, wherever in the
        // array it lands.
        EXPECT_TRUE(p->is_owned());
        EXPECT_EQ(p->get_ref_count(), 1u);
    }

    // Element get, and a copy that adds no references.
    unit_base_t* out = nullptr;
    EXPECT_TRUE(truck->get_value(trailers, 2, &out));
    EXPECT_EQ(out, c);
    EXPECT_FALSE(truck->get_value(trailers, 3, &out));
    EXPECT_EQ(out, c);
    array_dyn_t<unit_base_t*> copy;
    EXPECT_TRUE(truck->get_value(trailers, &copy));
    EXPECT_EQ(values(copy), (std::vector<unit_base_t*>{a, b, c}));
    EXPECT_EQ(a->get_ref_count(), 1u);

    // Replacing an element with the unit it holds changes nothing.
    EXPECT_TRUE(truck->set_value(trailers, 1, static_cast<unit_base_t*>(b)));
    // Releasing the old element before looking at the new one would drop b's only reference and
    // destroy it while the array still holds it.
    EXPECT_TRUE(b->is_alive());
    EXPECT_TRUE(b->is_owned());
    EXPECT_EQ(b->get_ref_count(), 1u);

    // Removing element 0 destroys it; the others keep their order and flags.
    EXPECT_TRUE(truck->remove_value(trailers, 0));
    EXPECT_FALSE(a->is_alive());
    // A destroyed unit waits in the queue until clean_garbage, so a can still be asked about its
    // state here.
    EXPECT_TRUE(a->is_queued());
    EXPECT_EQ(values(truck->trailers), (std::vector<unit_base_t*>{b, c}));
    EXPECT_TRUE(b->is_owned() && c->is_owned() && b->is_alive() && c->is_alive());

    // Replacing with another unit destroys the one before.
    EXPECT_TRUE(truck->set_value(trailers, 1, static_cast<unit_base_t*>(d)));
    EXPECT_FALSE(c->is_alive());
    EXPECT_TRUE(d->is_owned());
    EXPECT_EQ(d->get_ref_count(), 1u);
    EXPECT_FALSE(truck->set_value(trailers, 2, static_cast<unit_base_t*>(d)));

    // An insertion that cannot grow takes no reference.
    part_u* e = make<part_u>();
    // An append has to allocate only when the array is full, so the refusal is tested just when
    // compacting brings the capacity down to the count.
    truck->trailers.compact();
    if (truck->trailers.get_capacity() == truck->trailers.count) {
        refuse_vector_allocations_t refuse;
        EXPECT_FALSE(truck->append_value(trailers, END, static_cast<unit_base_t*>(e)));
        EXPECT_FALSE(e->is_owned());
        EXPECT_EQ(e->get_ref_count(), 0u);
    }
    // The refused append left {b, d}, so END takes d.
    EXPECT_TRUE(truck->remove_value(trailers, END));
    EXPECT_FALSE(d->is_alive());
    // Deletes the queued units, after which a, c and d dangle; from here on only the static
    // counter is read. The truck still owns b, so it is not counted.
    unit_system_t::clean_garbage();
    EXPECT_EQ(part_u::deleted, 3);  // a, c and d
}

TEST_F(unit_array_test, linked_unit_arrays)
{
    const unit_attribute_t* convoy = row_of(UNIT_ATTR_LINKED_UNIT_ARRAY);
    // Links do not own their units, so these are made through make() and the fixture discards
    // them.
    part_u* a = make<part_u>();
    part_u* b = make<part_u>();
    part_u* d = make<part_u>();
    EXPECT_TRUE(truck->append_value(convoy, END, static_cast<unit_base_t*>(a)));
    EXPECT_TRUE(truck->append_value(convoy, 0, static_cast<unit_base_t*>(b)));
    EXPECT_TRUE(truck->append_value(convoy, END, static_cast<unit_base_t*>(a)));  // linked twice
    // Each element holds a reference of its own: the array is {a, b, a}, so a counts 2 and b
    // counts 1.
    EXPECT_EQ(a->get_ref_count(), 2u);
    EXPECT_FALSE(a->is_owned());

    EXPECT_TRUE(truck->set_value(convoy, 1, static_cast<unit_base_t*>(b)));
    // As with owned units, putting b where b already is must leave its count at 1.
    EXPECT_EQ(b->get_ref_count(), 1u);
    EXPECT_TRUE(truck->set_value(convoy, 1, static_cast<unit_base_t*>(d)));
    EXPECT_TRUE(b->is_alive());  // released, not destroyed
    // Losing the last reference queues b for the garbage collection but, unlike removal from an
    // owned array, does not destroy it.
    EXPECT_TRUE(b->is_queued());
    EXPECT_EQ(d->get_ref_count(), 1u);
    EXPECT_TRUE(truck->remove_value(convoy, END));
    EXPECT_TRUE(a->is_alive());
    // Only the reference of the removed last element goes; the one of element 0 remains, so a is
    // not queued for lack of references.
    EXPECT_EQ(a->get_ref_count(), 1u);
    EXPECT_EQ(values(truck->convoy), (std::vector<unit_base_t*>{a, d}));
    EXPECT_TRUE(truck->append_value(convoy, 1, static_cast<unit_base_t*>(nullptr)));  // no null check
    EXPECT_EQ(values(truck->convoy), (std::vector<unit_base_t*>{a, d, nullptr}));
    EXPECT_TRUE(truck->remove_value(convoy, END));

    // Unit pointers are refused by every other code, and unit arrays have no view.
    for (unsigned code = 1; code <= 50; ++code) {
        // 48 and 50 are the two arrays of unit pointers, which accept these calls. The loop ends
        // at 50 because 51 and 52 are rows of tied_u and are served by a handler.
        if (code == 48 || code == 50) continue;
        SCOPED_TRACE("type " + std::to_string(code));
        const auto before = snapshot(truck);
        unit_base_t* out = a;
        array_dyn_t<unit_base_t*> kept;
        kept.append(d);
        EXPECT_FALSE(truck->get_value(row_of(code), 0, &out));
        EXPECT_FALSE(truck->set_value(row_of(code), 0, static_cast<unit_base_t*>(d)));
        EXPECT_FALSE(truck->get_value(row_of(code), &kept));
        EXPECT_FALSE(truck->append_value(row_of(code), END, static_cast<unit_base_t*>(d)));
        EXPECT_FALSE(truck->prepend_value(row_of(code), 0, static_cast<unit_base_t*>(d)));
        EXPECT_EQ(out, a);
        EXPECT_EQ(values(kept), (std::vector<unit_base_t*>{d}));
        EXPECT_EQ(snapshot(truck), before);
    }
}

// A handler that records the typed array calls and answers with a chosen result.
class recording_tie_t : public unit_resource_tie_t {
public:
    // Each override records its name with the index, position or capacity it was given, or 0 when
    // it has none, and returns the chosen answer. Units, rows and values are ignored, so a null
    // value does no harm and get_element leaves the caller's pointer as it was.
    bool remove_element(unit_base_t*, const unit_attribute_t*, unsigned index) override { return note("remove", index); }
    bool get_array_size(const unit_base_t*, const unit_attribute_t*, unsigned* out) override
    {
        *out = 5;
        return note("size", 0);
    }
    bool set_array_capacity(unit_base_t*, const unit_attribute_t*, unsigned capacity) override
    {
        return note("capacity", capacity);
    }
    bool get_element(const unit_base_t*, const unit_attribute_t*, unsigned index, unit_base_t**) override
    {
        return note("get", index);
    }
    bool get_array_copy(const unit_base_t*, const unit_attribute_t*, array_t<unit_base_t*>*) override
    {
        return note("copy", 0);
    }
    bool set_element(unit_base_t*, const unit_attribute_t*, unsigned index, unit_base_t*) override
    {
        return note("set", index);
    }
    bool append_value(unit_base_t*, const unit_attribute_t*, unsigned position, unit_base_t*) override
    {
        return note("append", position);
    }
    bool prepend_value(unit_base_t*, const unit_attribute_t*, unsigned position, unit_base_t*) override
    {
        return note("prepend", position);
    }

    bool note(const char* what, unsigned number)
    {
        calls.push_back(std::string(what) + " " + std::to_string(number));
        return answer;
    }

    // Returned by every override, so that a test can see whether the accessor passes the handler's
    // result on.
    bool answer = true;
    std::vector<std::string> calls;
};

TEST_F(unit_array_test, resource_tie_arrays_go_to_the_handler_unchecked)
{
    const unit_attribute_t* textures = row_of(UNIT_ATTR_RESOURCE_TIE_ARRAY);
    // No call hands this object over, yet the accesses below reach it: constructing a handler is
    // what puts it in place.
    recording_tie_t* handler = new recording_tie_t;
    ASSERT_NE(handler, nullptr);
    unit_base_t* out = nullptr;
    array_dyn_t<unit_base_t*> copy;
    unsigned size = 0;
    // A typed null, since a bare nullptr has a type of its own and would not count as a unit
    // pointer.
    unit_base_t* none = nullptr;
    // No index or position is tested here: the handler gets them as they are.
    EXPECT_TRUE(tied->get_value(textures, 9, &out));
    EXPECT_TRUE(tied->set_value(textures, 9, none));
    EXPECT_TRUE(tied->get_value(textures, &copy));
    EXPECT_TRUE(tied->append_value(textures, 8, none));
    EXPECT_TRUE(tied->prepend_value(textures, 7, none));
    EXPECT_TRUE(tied->remove_value(textures, END));
    EXPECT_TRUE(tied->get_size(textures, &size));
    // The 5 can only come from the handler, which writes it whatever its answer is.
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(tied->request_capacity(textures, 100));
    EXPECT_EQ(handler->calls, (std::vector<std::string>{"get 9", "set 9", "copy 0", "append 8", "prepend 7",
                                                         "remove 4294967295", "size 0", "capacity 100"}));
    // With the answer turned round, the accessors must return false too. This differs from plain
    // arrays, where a reserve that fails is still answered true.
    handler->answer = false;
    EXPECT_FALSE(tied->remove_value(textures, 0));
    EXPECT_FALSE(tied->request_capacity(textures, 1));
    // The single-value tie code is not an array.
    EXPECT_FALSE(tied->get_size(row_of(UNIT_ATTR_RESOURCE_TIE), &size));
    // The handler in place is gone after the delete, so the start-up call has to follow to set up
    // tie handling again.
    delete handler;
    unit_resource_tie_startup();
}

}  // namespace
}  // namespace zelvo
