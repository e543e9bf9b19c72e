/*
 * Checks how values enter an entity's pins, how they are converted and marked, and how changed
 * outputs travel along wires to other entities. A pin table ties each member to a kind, flags, a
 * handler and the offsets of its mark, origin and sender. The handler converts the incoming value,
 * stores it and sets the mark; pin_io then passes marked outputs to the handlers of the wired
 * pins. Two small entities serve as receiver and sender, the first covering the conversions and
 * flags, the second the wire lists.
 */
#include "zxshared/entity/pin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "zxshared/entity/entity.h"

namespace zelvo {
namespace {

// An entity with one input pin of every type and the variants of the flags.
class receiver_t : public entity_t {
    ZX_PINS(receiver_t);

    uint8_t on = 0;
    int32_t count = 0;
    int32_t count_only_changes = 0;
    int32_t count_sum = 0;
    float real = 0;
    float real_sum = 0;
    // text follows directly, so a write past these four bytes would land in text[0], where a test
    // can see it.
    char short_text[4] = {};
    char text[16] = {};
    // Each pin of the table has its own byte here, so a mark can be traced to a single pin.
    uint8_t changed[9] = {};
    entity_base_t* origin = nullptr;
    entity_base_t* sender = nullptr;
};

// clang-format off
ZX_PIN_TABLE(receiver_t, entity_t,
    ZX_PIN("on", on, PIN_KIND_BOOL, mp_gen_set_bool).changes(ZX_PIN_AT(changed[0])),
    ZX_PIN("count", count, PIN_KIND_INT, mp_gen_set_int)
        .changes(ZX_PIN_AT(changed[1])).origin(ZX_PIN_AT(origin)).sender(ZX_PIN_AT(sender)),
    ZX_PIN("count_only_changes", count_only_changes, PIN_KIND_INT, mp_gen_set_int)
        .flag_bits(PIN_ONLY_CHANGES).changes(ZX_PIN_AT(changed[2])),
    ZX_PIN("count_sum", count_sum, PIN_KIND_INT, mp_gen_set_int).flag_bits(PIN_ACCUMULATE).changes(ZX_PIN_AT(changed[3])),
    ZX_PIN("real", real, PIN_KIND_REAL, mp_gen_set_real).changes(ZX_PIN_AT(changed[4])),
    ZX_PIN("real_sum", real_sum, PIN_KIND_REAL, mp_gen_set_real)
        .flag_bits(PIN_ACCUMULATE | PIN_ONLY_CHANGES).changes(ZX_PIN_AT(changed[5])),
    ZX_PIN("short_text", short_text, PIN_KIND_STRING, mp_gen_set_string)
        .flag_bits(PIN_ONLY_CHANGES).changes(ZX_PIN_AT(changed[6])),
    ZX_PIN("text", text, PIN_KIND_STRING, mp_gen_set_string).changes(ZX_PIN_AT(changed[7])));
// clang-format on

template <class T>
class placed_t {
public:
    // Builds the entity inside the object's own storage. ::new selects the global placement form,
    // so an operator new declared by the class is not used. As nothing is allocated, the
    // destructor is called by hand and no memory is freed. The object must stay where it is made,
    // because entity points into it.
    placed_t() : entity(::new (storage) T()) {}
    ~placed_t() { entity->~T(); }
    T* operator->() { return entity; }
    T* get() { return entity; }

private:
    alignas(T) unsigned char storage[sizeof(T)];
    T* entity;
};

// A value as it travels along a wire.
struct incoming_t {
    // Selects which of the fields below counts. The helpers fill the struct by position, so the
    // field order must match them.
    int kind;
    int32_t i;
    float f;
    uint8_t b;
    const char* text;

    // For numbers the result points into this object, so it is valid only as long as the object
    // is. A text is passed as its own pointer, not as the address of the field.
    const void* pointer() const
    {
        switch (kind) {
        case PIN_KIND_BOOL:
            return &b;
        case PIN_KIND_INT:
            return &i;
        case PIN_KIND_REAL:
            return &f;
        default:
            return text;
        }
    }
};

incoming_t as_text(const char* t)
{
    return {PIN_KIND_STRING, 0, 0, 0, t};
}
incoming_t as_int(int32_t v)
{
    return {PIN_KIND_INT, v, 0, 0, nullptr};
}
incoming_t as_real(float v)
{
    return {PIN_KIND_REAL, 0, v, 0, nullptr};
}
incoming_t as_byte(uint8_t v)
{
    return {PIN_KIND_BOOL, 0, 0, v, nullptr};
}

// Reads the member through the pin's offset, without the conversion code under test. The pin must
// exist, as the name is not checked here.
std::string stored_text(receiver_t* r, const char* pin_name)
{
    pin_def_t* pin = r->get_pin_def(pin_name);
    if (pin->kind >= PIN_KIND_STRING) return reinterpret_cast<const char*>(r) + pin->value_offset;
    const char* value = reinterpret_cast<const char*>(r) + pin->value_offset;
    char buffer[64];
    // The byte is printed as it is, so a stored 2 reads "2" and is not reduced to 1.
    if (pin->kind == PIN_KIND_BOOL)
        std::snprintf(buffer, sizeof buffer, "%u", *reinterpret_cast<const uint8_t*>(value));
    if (pin->kind == PIN_KIND_INT) std::snprintf(buffer, sizeof buffer, "%d", *reinterpret_cast<const int32_t*>(value));
    if (pin->kind == PIN_KIND_REAL) std::snprintf(buffer, sizeof buffer, "%g", *reinterpret_cast<const float*>(value));
    return buffer;
}

TEST(pins, generic_setters_convert_between_kinds)
{
    struct case_t {
        const char* pin;
        const char* start;  // set first as text (null: as constructed)
        incoming_t value;
        // What the handler should return; the mark must agree with it.
        bool is_stored;
        const char* result;
    };
    // Reals are cut toward zero for an integer pin: 2.9 gives 2, -2.9 gives -2, 1e20 stops at
    // 2147483647 and NaN gives 0. A byte reaches a boolean pin unchanged, while the integer -3
    // becomes 1. Accumulating pins add: 5 and 3 give 8. Pins that take only changes compare the
    // final value: adding 0.0 to 1.5 stores nothing, nor does "abcdef" once it is cut to the "abc"
    // already there.
    const case_t cases[] = {
        {"count", nullptr, as_text("-5"), true, "-5"},
        {"count", nullptr, as_text("+7"), true, "7"},
        {"count", nullptr, as_text("0x20"), true, "32"},
        {"count", nullptr, as_text("010"), true, "8"},
        {"count", nullptr, as_text("TRUE"), true, "1"},
        {"count", nullptr, as_text("yes"), true, "0"},
        {"count", nullptr, as_text("99999999999"), true, "2147483647"},
        {"count", nullptr, as_real(2.9f), true, "2"},
        {"count", nullptr, as_real(-2.9f), true, "-2"},
        {"count", nullptr, as_real(1e20f), true, "2147483647"},
        {"count", nullptr, as_real(-1e20f), true, "-2147483648"},
        {"count", nullptr, as_real(std::nanf("")), true, "0"},
        {"count", nullptr, as_byte(200), true, "200"},
        {"on", nullptr, as_byte(2), true, "2"},
        {"on", nullptr, as_int(-3), true, "1"},
        {"on", nullptr, as_real(0.0f), true, "0"},
        {"on", nullptr, as_text("-5"), true, "1"},
        {"on", nullptr, as_text("0"), true, "0"},
        {"on", nullptr, as_text("True"), true, "1"},
        {"count_only_changes", "4", as_int(4), false, "4"},
        {"count_only_changes", "4", as_int(5), true, "5"},
        {"count_sum", "5", as_int(3), true, "8"},
        {"count_sum", "5", as_text("-2"), true, "3"},
        {"real", nullptr, as_text("1.25"), true, "1.25"},
        {"real", nullptr, as_text(".5"), true, "0"},
        {"real", nullptr, as_text("true"), true, "1"},
        {"real", nullptr, as_int(3), true, "3"},
        {"real_sum", "1.5", as_real(0.0f), false, "1.5"},
        {"real_sum", "1.5", as_real(1.0f), true, "2.5"},
        {"short_text", nullptr, as_text("abcdef"), true, "abc"},
        {"short_text", "abc", as_text("abcdef"), false, "abc"},
        {"text", nullptr, as_real(1.5f), true, "1.5"},
        {"text", nullptr, as_int(-12), true, "-12"},
        {"text", nullptr, as_byte(255), true, "255"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.pin) + " " + (c.value.text ? c.value.text : "") + " -> " + c.result);
        placed_t<receiver_t> r;
        pin_def_t* pin = r->get_pin_def(c.pin);
        ASSERT_NE(pin, nullptr);
        // Goes through the pin like any other value. On an accumulating pin it is added to the
        // constructed 0, so "5" gives 5.
        if (c.start) {
            ASSERT_TRUE(r->set_pin(c.pin, nullptr, nullptr, c.start));
        }
        uint8_t& mark = *(reinterpret_cast<uint8_t*>(r.get()) + pin->changed_offset);
        // The start value has set the mark already; without clearing it, a refused store would
        // look like a successful one.
        mark = 0;
        // Calls the handler directly, because the value must arrive with its own kind, while
        // set_pin above is given text.
        EXPECT_EQ(pin->handler(r.get(), pin, nullptr, nullptr, c.value.kind, c.value.pointer()), c.is_stored);
        EXPECT_EQ(stored_text(r.get(), c.pin), c.result);
        EXPECT_EQ(mark, c.is_stored ? 1 : 0);
    }
}

TEST(pins, a_stored_value_records_origin_and_sender)
{
    placed_t<receiver_t> r;
    placed_t<entity_t> origin;
    placed_t<entity_t> sender;
    EXPECT_TRUE(r->set_pin("count", origin.get(), sender.get(), "3"));
    EXPECT_EQ(r->origin, origin.get());
    EXPECT_EQ(r->sender, sender.get());
    // An unknown name is answered with false.
    EXPECT_FALSE(r->set_pin("missing", nullptr, nullptr, "3"));

    pin_def_t* count = r->get_pin_def("count");
    // Forgets who set the value, so no pointer to those entities stays behind.
    pin_gen_ent_unlock(r.get(), count);
    EXPECT_EQ(r->origin, nullptr);
    EXPECT_EQ(r->sender, nullptr);

    // Raw bytes never pass the pin's size: the 4-byte text before "text" takes 8 bytes.
    pin_def_t* raw = r->get_pin_def("short_text");
    // Twice the size of short_text, without a terminator.
    const char bytes[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
    EXPECT_TRUE(mp_gen_set(r.get(), raw, nullptr, nullptr, bytes, sizeof bytes));
    // All four bytes are characters, so the length is given; reading up to a terminator would run
    // on into text.
    EXPECT_EQ(std::string(r->short_text, 4), "1234");
    EXPECT_EQ(r->text[0], 0);
    // The comparison covers only the four bytes that fit, so the same input is equal now although
    // it is longer than the pin.
    EXPECT_FALSE(mp_gen_set(r.get(), raw, nullptr, nullptr, bytes, sizeof bytes));  // equal, PIN_ONLY_CHANGES
}

// A source entity with three output pins: with wires, with PIN_KEEP_CHANGED, without a list.
class sender_t : public entity_t {
    ZX_PINS(sender_t);

    int32_t level = 0;
    char label[8] = {};
    int32_t quiet = 0;
    uint8_t level_changed = 0;
    uint8_t label_changed = 0;
    uint8_t quiet_changed = 0;
    // Head of the pin's wire list; null means no wires. quiet has no such member, and its row
    // names none.
    wire_t* level_wires = nullptr;
    wire_t* label_wires = nullptr;
};

// clang-format off
ZX_PIN_TABLE(sender_t, entity_t,
    ZX_PIN("level", level, PIN_KIND_INT, mp_gen_set_int)
        .flag_bits(PIN_OUTPUT).changes(ZX_PIN_AT(level_changed)).wires(ZX_PIN_AT(level_wires)),
    ZX_PIN("label", label, PIN_KIND_STRING, mp_gen_set_string)
        .flag_bits(PIN_OUTPUT | PIN_KEEP_CHANGED).changes(ZX_PIN_AT(label_changed)).wires(ZX_PIN_AT(label_wires)),
    ZX_PIN("quiet", quiet, PIN_KIND_INT, mp_gen_set_int).flag_bits(PIN_OUTPUT).changes(ZX_PIN_AT(quiet_changed)));
// clang-format on

class pin_io : public testing::Test {
protected:
    // The body runs before the members are destroyed, so the pins are torn down while the sender
    // and the receivers still exist.
    ~pin_io() override
    {
        for (pin_def_t* pin = s->get_pin_root(); pin; pin = pin->next) pin_gen_destroy(s.get(), pin);
    }
    // Returns void because ASSERT_TRUE needs it; a failure ends this helper only, not the calling
    // test.
    void wire(const char* pin, receiver_t* target, const char* target_pin)
    {
        pin_def_t* from = s->get_pin_def(pin);
        ASSERT_TRUE(pin_wire_add(s.get(), from, target, target->get_pin_def(target_pin), pin_wire_alloc()));
    }

    placed_t<sender_t> s;
    placed_t<receiver_t> r[3];
};

TEST_F(pin_io, the_mark_is_cleared_after_sending_unless_kept)
{
    s->level_changed = 1;
    s->label_changed = 1;
    s->quiet_changed = 1;
    s->pin_io();
    EXPECT_EQ(s->level_changed, 0);  // no wires
    EXPECT_EQ(s->label_changed, 1);  // PIN_KEEP_CHANGED
    EXPECT_EQ(s->quiet_changed, 0);  // no wire list
    EXPECT_EQ(s->get_pin_wires(s->get_pin_def("quiet")), nullptr);
    EXPECT_EQ(pin_get_wires(s.get(), s->get_pin_def("quiet")), nullptr);
    // A pin without a list refuses the wire. The wire is null here, so the refusal leaves nothing
    // to release.
    EXPECT_FALSE(pin_wire_add(s.get(), s->get_pin_def("quiet"), r[0].get(), r[0]->get_pin_def("count"), nullptr));
}

TEST_F(pin_io, changed_outputs_reach_every_wire_in_list_order)
{
    // Static so that the handler below can use it without a capture. It outlives the test, hence
    // the clear.
    static std::vector<entity_base_t*> calls;
    calls.clear();
    // A copy of the pin with another handler, so recording does not alter the table all receivers
    // share. Its offsets still lead to count, so the value is stored as usual.
    pin_def_t recording = *r[0]->get_pin_def("count");
    recording.handler = [](entity_base_t* target, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender,
                           int kind, const void* value) {
        calls.push_back(target);
        return mp_gen_set_int(target, pin, origin, sender, kind, value);
    };
    for (receiver_t* target : {r[0].get(), r[1].get(), r[2].get()}) {
        ASSERT_TRUE(pin_wire_add(s.get(), s->get_pin_def("level"), target, &recording, pin_wire_alloc()));
    }
    wire("label", r[0].get(), "text");
    s->level = 42;
    std::strcpy(s->label, "go");

    // The values have changed, but only the marks decide what is sent.
    s->pin_io();  // nothing marked: nothing sent
    EXPECT_TRUE(calls.empty());

    s->level_changed = 1;
    s->label_changed = 1;
    s->pin_io();
    std::vector<entity_base_t*> list_order;
    for (wire_t* w = s->get_pin_wires(s->get_pin_def("level")); w; w = w->next) list_order.push_back(w->target);
    EXPECT_EQ(calls, list_order);
    // A wire is added at the head of the list, so the receiver wired last is served first.
    EXPECT_EQ(list_order, (std::vector<entity_base_t*>{r[2].get(), r[1].get(), r[0].get()}));
    for (auto& target : r) EXPECT_EQ(target->count, 42);
    EXPECT_STREQ(r[0]->text, "go");
    EXPECT_EQ(s->level_changed, 0);

    // Removing a wire takes it out of the list; a wire not in it is left alone.
    wire_t* middle = s->get_pin_wires(s->get_pin_def("level"))->next;
    pin_wire_remove(s.get(), s->get_pin_def("level"), middle);
    wire_t stranger = {};
    pin_wire_remove(s.get(), s->get_pin_def("level"), &stranger);
    // Empties the record, so only the sends after the removal are compared.
    calls.clear();
    s->level_changed = 1;
    s->pin_io();
    EXPECT_EQ(calls, (std::vector<entity_base_t*>{r[2].get(), r[0].get()}));
}

TEST(pins, init_and_reset_restore_the_defaults)
{
    placed_t<receiver_t> r;
    static const int32_t five = 5;
    // The default is set on a copy, which leaves the pin of the class unchanged for other tests.
    pin_def_t count = *r->get_pin_def("count");
    count.default_value = &five;
    // The mark, origin and sender start out dirty, so that init has something to clear.
    r->changed[1] = 0xFF;
    r->origin = r.get();
    r->sender = r.get();
    pin_gen_init(r.get(), &count);
    EXPECT_EQ(r->count, 5);
    EXPECT_EQ(r->changed[1], 0);
    EXPECT_EQ(r->origin, nullptr);
    EXPECT_EQ(r->sender, nullptr);

    r->count = 9;
    // Puts the default 5 back over the 9 through the pin's definition.
    mp_gen_reset(r.get(), &count);
    EXPECT_EQ(r->count, 5);
    r->count = 9;
    r->sender = r.get();
    pin_gen_reinit(r.get(), &count);
    EXPECT_EQ(r->count, 5);
    EXPECT_EQ(r->sender, nullptr);
    // Sets the mark and records the origin without storing a value.
    pin_gen_changed(r.get(), &count, r.get(), nullptr);
    EXPECT_EQ(r->changed[1], 1);
    EXPECT_EQ(r->origin, r.get());

    // Without a default the value is zeroed; the wire list head is cleared.
    placed_t<sender_t> s;
    wire_t wire = {};
    s->level = 3;
    // Init drops the head of the list, so it belongs before any wires are added: wires linked
    // earlier would no longer be reached from the pin.
    s->level_wires = &wire;
    pin_gen_init(s.get(), s->get_pin_def("level"));
    EXPECT_EQ(s->level, 0);
    EXPECT_EQ(s->level_wires, nullptr);
}

}  // namespace
}  // namespace zelvo
