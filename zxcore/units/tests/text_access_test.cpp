// Text access of text and token attributes and arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zxcore/testing/capture_log.h"
#include "zxcore/text/name_token.h"
#include "zxcore/units/tests/access_test_util.h"
#include "zxcore/units/tests/refuse_alloc.h"

namespace zelvo {
namespace {

using namespace access_test;

// Gives each test a new truck, which has both the single text and token attributes, inherited from
// vehicle_u, and the arrays of them.
class unit_text_test : public access_world_t {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because make creates the truck in the world it
        // prepares.
        access_world_t::SetUp();
        truck = make<truck_u>();
    }

    // Searches from truck_u, so the rows of vehicle_u are found as well. The result may therefore
    // belong to either class, which the last test relies on.
    const unit_attribute_t* attr(const char* name) { return named(&truck_u::unit_descriptor, name); }

    // Unpacks the stored tokens into names so that a whole array can be compared with readable
    // text. The names come back in lower case, whatever case was stored.
    std::vector<std::string> tokens()
    {
        std::vector<std::string> names;
        for (uint64_t token : truck->codes) {
            string_dyn_t text;
            token_to_string(&text, token);
            names.push_back(text.c_str());
        }
        return names;
    }

    void set_tokens(std::initializer_list<const char*> names)
    {
        truck->codes.clear();
        for (const char* name : names) {
            uint64_t token = 0;
            // An ASSERT in a helper leaves only the helper, not the test that called it; a bad
            // name would leave the array partly filled and mark the test as failed.
            ASSERT_TRUE(string_to_token(&token, name));
            truck->codes.append(token);
        }
    }

    truck_u* truck = nullptr;
};

TEST_F(unit_text_test, text_and_token_attributes_round_trip)
{
    string_dyn_t out;
    // Type 1: copied both ways, and a view of the attribute's own string. The domain's
    // max_length of 3 is not applied on storing.
    EXPECT_TRUE(truck->set_value(attr("label"), string("longer than three")));
    EXPECT_STREQ(truck->label.c_str(), "longer than three");
    EXPECT_TRUE(truck->get_value(attr("label"), &out));
    EXPECT_STREQ(out.c_str(), "longer than three");
    const mstring_t* view = nullptr;
    EXPECT_TRUE(truck->get_value(attr("label"), &view));
    // The addresses are compared, not the characters: the view is the attribute's own string, so a
    // later change of label is seen through it.
    EXPECT_EQ(view, &truck->label);
    EXPECT_TRUE(truck->set_value(attr("label"), "abc"));  // characters go to the text form
    EXPECT_STREQ(truck->label.c_str(), "abc");
    // A character pointer converts to bool without a cast, so a call with a literal could end up
    // in the form for flags. The label has taken the text, and running has stayed false.
    EXPECT_FALSE(truck->running);

    // Type 3: text packed into a token; read back as its (lower-case) name.
    EXPECT_TRUE(truck->set_value(attr("code"), string("Wheel_2")));
    uint64_t expected = 0;
    // Packed from the lower-case name, while the attribute was set from "Wheel_2"; equal tokens
    // show that case is dropped when packing.
    ASSERT_TRUE(string_to_token(&expected, "wheel_2"));
    EXPECT_EQ(truck->code, expected);
    EXPECT_TRUE(truck->get_value(attr("code"), &out));
    EXPECT_STREQ(out.c_str(), "wheel_2");
    EXPECT_FALSE(truck->get_value(attr("code"), &view));  // a token has no string to view
    // No valid token: refused, token kept.
    EXPECT_FALSE(truck->set_value(attr("code"), string("no-dash")));
    // Made only of letters and an underscore, but 13 characters long, which is too many for a
    // token.
    EXPECT_FALSE(truck->set_value(attr("code"), string("thirteen_char")));
    EXPECT_EQ(truck->code, expected);

    // Text that does not fit the caller's string: the copy's result.
    string_fixed_t<4> small;
    // The row and the type are right, and yet the call gives false, because the seven characters
    // of "wheel_2" do not fit the small string. False therefore does not always mean that the
    // attribute was refused.
    EXPECT_FALSE(truck->get_value(attr("code"), &small));
    truck->label.assign("abcdefgh");
    EXPECT_FALSE(truck->get_value(attr("label"), &small));
}

TEST_F(unit_text_test, text_and_token_array_elements)
{
    // Filled directly through the array, since a text array cannot be made to grow through the
    // text calls.
    truck->labels.append(string_dyn_t("first"));
    truck->labels.append(string_dyn_t("second"));
    set_tokens({"alpha", "beta"});
    string_dyn_t out;

    EXPECT_TRUE(truck->get_value(attr("labels"), 1, &out));
    EXPECT_STREQ(out.c_str(), "second");
    EXPECT_TRUE(truck->set_value(attr("labels"), 0, string("replaced")));
    EXPECT_STREQ(truck->labels[0].c_str(), "replaced");
    EXPECT_TRUE(truck->get_value(attr("codes"), 1, &out));
    EXPECT_STREQ(out.c_str(), "beta");
    // The plain literal must reach the text form here too; it is stored as the token of "gamma".
    EXPECT_TRUE(truck->set_value(attr("codes"), 0, "GAMMA"));
    EXPECT_EQ(tokens(), (std::vector<std::string>{"gamma", "beta"}));
    EXPECT_FALSE(truck->set_value(attr("codes"), 0, string("not a token")));
    EXPECT_EQ(tokens(), (std::vector<std::string>{"gamma", "beta"}));

    // Index equal to the count, and the element view that never exists.
    out.assign("kept");
    // Both arrays hold two elements, so index 2 is the first one past the end. Reading must leave
    // the caller's text alone, and writing must not add an element.
    EXPECT_FALSE(truck->get_value(attr("labels"), 2, &out));
    EXPECT_FALSE(truck->get_value(attr("codes"), 2, &out));
    EXPECT_FALSE(truck->set_value(attr("labels"), 2, string("x")));
    EXPECT_FALSE(truck->set_value(attr("codes"), 2, string("x")));
    EXPECT_STREQ(out.c_str(), "kept");
    const mstring_t* view = nullptr;
    // Index 0 exists, so it is the view form itself that is refused for elements; the caller's
    // pointer stays null.
    EXPECT_FALSE(truck->get_value(attr("labels"), 0, &view));
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(truck->labels.count, 2u);
    EXPECT_EQ(truck->codes.count, 2u);

    // Removal and sizes of text arrays go through the array operations.
    unsigned size = 0;
    EXPECT_TRUE(truck->get_size(attr("labels"), &size));
    EXPECT_EQ(size, 2u);
    // The end position means the last element: "second" goes and "replaced" stays. Once the array
    // is empty there is no last element, and the same call fails.
    EXPECT_TRUE(truck->remove_value(attr("labels"), UNIT_ATTR_END_POSITION));
    ASSERT_EQ(truck->labels.count, 1u);
    EXPECT_STREQ(truck->labels[0].c_str(), "replaced");
    EXPECT_TRUE(truck->remove_value(attr("labels"), 0));
    EXPECT_FALSE(truck->remove_value(attr("labels"), UNIT_ATTR_END_POSITION));
}

// Appending inserts behind the given element and prepending inserts in front of it, so append at 0
// and prepend at 1 both give a, new, b. The position must name an existing element: with two
// elements, 2 is refused by both. Only appending also takes the end position.
TEST_F(unit_text_test, token_insertion_positions)
{
    struct case_t {
        bool append;
        unsigned position;
        bool ok;
        std::vector<std::string> after;
    };
    const case_t cases[] = {
        {true, UNIT_ATTR_END_POSITION, true, {"a", "b", "new"}},
        {true, 0, true, {"a", "new", "b"}},
        {true, 1, true, {"a", "b", "new"}},
        {true, 2, false, {"a", "b"}},
        {true, 3, false, {"a", "b"}},
        {false, 0, true, {"new", "a", "b"}},
        {false, 1, true, {"a", "new", "b"}},
        {false, 2, false, {"a", "b"}},
        {false, UNIT_ATTR_END_POSITION, false, {"a", "b"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.append ? "append at " : "prepend at ") + std::to_string(c.position));
        // Puts the array back to two elements, so that no case depends on the one before it.
        set_tokens({"a", "b"});
        // Appending passes "NEW" and prepending "new", yet one expected list serves both, because
        // tokens are stored in lower case.
        const bool ok = c.append ? truck->append_value(attr("codes"), c.position, string("NEW"))
                                 : truck->prepend_value(attr("codes"), c.position, string("new"));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(tokens(), c.after);
    }

    // Empty arrays: only appending at the end works.
    set_tokens({});
    // Position 0 fails here because an empty array has no element to insert next to. The end
    // position needs none.
    EXPECT_FALSE(truck->prepend_value(attr("codes"), 0, string("x")));
    EXPECT_FALSE(truck->append_value(attr("codes"), 0, string("x")));
    EXPECT_TRUE(truck->append_value(attr("codes"), UNIT_ATTR_END_POSITION, "x"));
    EXPECT_EQ(tokens(), (std::vector<std::string>{"x"}));
    // A text that is no token is refused before the position is looked at.
    EXPECT_FALSE(truck->append_value(attr("codes"), UNIT_ATTR_END_POSITION, string("x y")));
    EXPECT_EQ(tokens(), (std::vector<std::string>{"x"}));
}

// The positions used are valid for an array of one element, so it is the type that causes the
// refusal; token arrays accept the same calls.
TEST_F(unit_text_test, text_arrays_cannot_grow_through_text)
{
    truck->labels.append(string_dyn_t("only"));
    EXPECT_FALSE(truck->append_value(attr("labels"), UNIT_ATTR_END_POSITION, string("more")));
    EXPECT_FALSE(truck->append_value(attr("labels"), 0, string("more")));
    EXPECT_FALSE(truck->prepend_value(attr("labels"), 0, string("more")));
    EXPECT_EQ(truck->labels.count, 1u);
}

TEST_F(unit_text_test, an_insertion_that_cannot_grow_changes_nothing)
{
    set_tokens({"a", "b"});
    truck->codes.compact();  // capacity 2: the next insertion must allocate
    ASSERT_EQ(truck->codes.get_capacity(), 2u);
    {
        // With the default arguments no allocation is allowed and the failures never run out, so
        // both insertions meet a refusal. The helper is confined to this block so that allocation
        // works again when the array is read back below.
        refuse_vector_allocations_t refuse;
        EXPECT_FALSE(truck->append_value(attr("codes"), UNIT_ATTR_END_POSITION, string("c")));
        EXPECT_FALSE(truck->prepend_value(attr("codes"), 0, string("c")));
    }
    EXPECT_EQ(tokens(), (std::vector<std::string>{"a", "b"}));
}

// Runs the text calls over the type codes from 5 to 52, leaving out the lower ones that belong to
// text and tokens. A refused call must change neither the unit nor the caller's variables.
TEST_F(unit_text_test, every_other_type_refuses_text)
{
    tied_u* tied = make<tied_u>();
    capture_log_t log;
    for (unsigned code = 5; code <= 52; ++code) {
        SCOPED_TRACE("type " + std::to_string(code));
        // Codes 51 and 52 are the resource ties, which only tied_u has; the others are found on
        // the truck. The cast gives both branches a common pointer type, since neither class
        // derives from the other.
        unit_base_t* unit = code >= 51 ? static_cast<unit_base_t*>(tied) : truck;
        const unit_attribute_t* row = row_of(code);
        // Taken before the calls and compared after them, so a write that reports false but still
        // changes a member is caught.
        const auto before = code >= 51 ? snapshot(tied) : snapshot(truck);
        string_dyn_t out("kept");
        const mstring_t* view = nullptr;
        EXPECT_FALSE(unit->get_value(row, &out));
        EXPECT_FALSE(unit->get_value(row, &view));
        EXPECT_FALSE(unit->get_value(row, 0, &out));
        EXPECT_FALSE(unit->set_value(row, string("1")));
        EXPECT_FALSE(unit->set_value(row, 0, string("1")));
        EXPECT_FALSE(unit->append_value(row, UNIT_ATTR_END_POSITION, string("1")));
        EXPECT_FALSE(unit->prepend_value(row, 0, string("1")));
        EXPECT_STREQ(out.c_str(), "kept");
        EXPECT_EQ(view, nullptr);
        EXPECT_EQ(code >= 51 ? snapshot(tied) : snapshot(truck), before);
    }
    // The single-value forms refuse the array codes and back.
    string_dyn_t out;
    // The row itself is fine here, but the form of the call does not match it: a single-value call
    // on an array, then an indexed call on a single value.
    EXPECT_FALSE(truck->get_value(attr("labels"), &out));
    EXPECT_FALSE(truck->set_value(attr("codes"), string("a")));
    EXPECT_FALSE(truck->get_value(attr("label"), 0, &out));
    EXPECT_FALSE(truck->set_value(attr("code"), 0, string("a")));
    // The log has been open since the start of the test, so this covers the refusals above as a
    // whole: they are reported by the result alone.
    EXPECT_EQ(log.count(), 0u);
}

// A row describes a member of its own class, so using it on a unit of another class would reach
// memory that is not that member. The class must be checked before anything is read or written.
TEST_F(unit_text_test, rows_of_other_classes_and_null_rows_are_refused)
{
    cargo_u* cargo = make<cargo_u>();
    // Compared at the end to show that the refused calls left the cargo unit unchanged.
    const auto before = snapshot(cargo);
    string_dyn_t out("kept");
    const mstring_t* view = nullptr;
    EXPECT_FALSE(cargo->set_value(attr("label"), string("x")));
    EXPECT_FALSE(cargo->get_value(attr("label"), &out));
    EXPECT_FALSE(cargo->get_value(attr("label"), &view));
    EXPECT_FALSE(cargo->append_value(attr("codes"), UNIT_ATTR_END_POSITION, string("x")));
    // A null row is refused in the single, indexed and appending forms, so a failed lookup by name
    // can be passed on without a check of its own.
    EXPECT_FALSE(truck->set_value(nullptr, string("x")));
    EXPECT_FALSE(truck->get_value(nullptr, &out));
    EXPECT_FALSE(truck->get_value(nullptr, 0, &out));
    EXPECT_FALSE(truck->append_value(nullptr, UNIT_ATTR_END_POSITION, string("x")));
    EXPECT_STREQ(out.c_str(), "kept");
    EXPECT_EQ(snapshot(cargo), before);

    // A row of a derived class does not belong to a unit of its parent class.
    vehicle_u* vehicle = make<vehicle_u>();
    // The counterpart that must work: the vehicle accepts its own label row, so the refusal in the
    // next line is due to labels belonging to truck_u.
    EXPECT_TRUE(vehicle->set_value(named(&vehicle_u::unit_descriptor, "label"), string("ok")));
    EXPECT_FALSE(vehicle->set_value(attr("labels"), 0, string("x")));
}

}  // namespace
}  // namespace zelvo
