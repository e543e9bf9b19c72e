// The module's registrations: the constant tables, the bound rows entered in order with
// the unbound ones skipped, the classes' fingerprints and the editor callbacks of the
// game's UI values.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "game/game_classes.h"
#include "game/game_evalue.h"
#include "game_world.h"
#include "soundbase/sound_unit.h"
#include "zxcore/collections/vptrlist.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_declare.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/entity/entity.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {

// Small classes of the test's own, bound to the rows of a test table.
class a_u : public unit_t {
    // Gives the class its unit descriptor and register_class, the function a table row points to.
    // The second name is the parent the descriptor will link to.
    ZX_UNIT(a_u, unit_t);
};
class b_u : public unit_t {
    ZX_UNIT(b_u, unit_t);
};
// Has a parent from this same test, so that a link between two of its classes can be checked as
// well as one to unit_t.
class c_u : public b_u {
    ZX_UNIT(c_u, b_u);
};
// The definitions stand outside the unnamed namespace, in the namespace where the classes are
// declared.
ZX_UNIT_DEFINE(a_u);
ZX_UNIT_DEFINE(b_u);
ZX_UNIT_DEFINE(c_u);

namespace {

// The bank's index follows the order of registration, so the list can be compared with the order
// of a table.
std::vector<std::string> class_names(const unit_bank_t& bank)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < bank.get_class_count(); ++i) names.push_back(bank.get_class_name(i));
    return names;
}

TEST(game_classes, the_tables_hold_the_classes_in_registration_order)
{
    EXPECT_STREQ(game_unit_rows[0].name, "menu_ctrl");
    EXPECT_STREQ(game_unit_rows[2].name, "segment_cache");
    EXPECT_STREQ(game_unit_rows[GAME_UNIT_ROW_COUNT - 1].name, "police_vehicle");
    EXPECT_STREQ(game_entity_rows[0].name, "ui.handler.system.console");
    // A row in the middle is pinned too: an insertion before it would leave the first and last
    // rows as they are.
    EXPECT_STREQ(game_entity_rows[27].name, "ui.window");
    EXPECT_STREQ(game_entity_rows[GAME_ENTITY_ROW_COUNT - 1].name, "ui.handler.editor.help");
    // No name twice, and the abstract bases are no rows.
    for (unsigned i = 0; i < GAME_UNIT_ROW_COUNT; ++i) {
        // Starting at i + 1 compares each pair once and no row with itself.
        for (unsigned j = i + 1; j < GAME_UNIT_ROW_COUNT; ++j)
            EXPECT_STRNE(game_unit_rows[i].name, game_unit_rows[j].name);
        for (const char* base : {"controller", "base_ctrl", "mission_item", "vehicle", "model_hookup", "base_camera"})
            EXPECT_STRNE(game_unit_rows[i].name, base);
    }
    for (unsigned i = 0; i < GAME_ENTITY_ROW_COUNT; ++i) {
        for (unsigned j = i + 1; j < GAME_ENTITY_ROW_COUNT; ++j)
            EXPECT_STRNE(game_entity_rows[i].name, game_entity_rows[j].name);
    }
}

TEST(game_classes, bound_unit_rows_register_in_order_and_unbound_ones_are_skipped)
{
    // The order is neither alphabetical nor by descent: c comes before its parent b. A
    // registration that sorted the rows or put parents first would be noticed.
    const game_unit_row_t rows[] = {
        {"c", &c_u::register_class}, {"unbuilt", nullptr}, {"a", &a_u::register_class},
        {"later", nullptr},          {"b", &b_u::register_class},
    };
    unit_bank_t bank;
    // A new bank may already hold classes, so only what comes after this count is compared.
    const unsigned before = bank.get_class_count();
    // The answer counts the rows that were bound: three of the five.
    EXPECT_EQ(game_register_unit_rows(bank, rows, std::size(rows)), 3u);
    std::vector<std::string> names = class_names(bank);
    names.erase(names.begin(), names.begin() + before);
    EXPECT_EQ(names, (std::vector<std::string>{"c", "a", "b"}));

}

TEST(game_classes, fingerprints_are_the_hash_of_the_full_class_name)
{
    // h = h * 31 + b over the bytes, 32-bit wrap-around.
    auto expected = [](const char* name) {
        // Unsigned arithmetic wraps by definition, so a long name gives the same value on every
        // platform. Reading the bytes as unsigned matters as well, since plain char may be signed.
        uint32_t h = 0;
        for (const unsigned char* b = reinterpret_cast<const unsigned char*>(name); *b; ++b) h = h * 31u + *b;
        return h;
    };
    EXPECT_EQ(unit_compute_fingerprint(""), 0u);
    // Worked out by hand so the test does not lean on its own helper: "a" is 97, then 97 * 31 + 95
    // = 3102 for "_", then 3102 * 31 + 117 = 96279 for "u".
    EXPECT_EQ(*a_u::unit_descriptor.fingerprint, 96279u);
    EXPECT_EQ(*a_u::unit_descriptor.fingerprint, expected("a_u"));
    // The hash takes the class name with its ending, not the shorter "segment_cache" that the
    // table row carries. Renaming a class therefore changes its fingerprint.
    EXPECT_EQ(unit_compute_fingerprint("segment_cache_u"), expected("segment_cache_u"));
    EXPECT_EQ(*sound_u::unit_descriptor.fingerprint, expected("sound_u"));
    EXPECT_EQ(*pp_camera_u::unit_descriptor.fingerprint, expected("pp_camera_u"));
    // The outside parent is linked once the module is loaded.
    EXPECT_EQ(c_u::unit_descriptor.parent, &b_u::unit_descriptor);
    EXPECT_EQ(b_u::unit_descriptor.parent, &unit_t::unit_descriptor);
}

using game_registration = game_world;

TEST_F(game_registration, bound_entity_rows_register_in_order)
{
    // Static because the list keeps the address of a record and not a copy, as the walk below
    // shows when it reads the names back through the nodes.
    static const entity_reg_t first = {"test.first", 0, 0, nullptr, nullptr, 0, nullptr, nullptr};
    static const entity_reg_t second = {"test.second", 0, 0, nullptr, nullptr, 0, nullptr, nullptr};
    const game_entity_row_t rows[] = {
        {"test.second", &second}, {"ui.window", nullptr}, {"test.first", &first}};
    // The fixture's world may have entities registered already; these are cut off the front before
    // comparing.
    const unsigned before = entity_list_structs()->get_count();
    EXPECT_EQ(game_register_entity_rows(rows, std::size(rows)), 2u);
    std::vector<std::string> names;
    for (const vptrlist_node_t* node = entity_list_structs()->get_head(); node; node = node->next)
        names.push_back(static_cast<const entity_reg_t*>(node->value)->name);
    names.erase(names.begin(), names.begin() + before);
    EXPECT_EQ(names, (std::vector<std::string>{"test.second", "test.first"}));
}

TEST_F(game_registration, the_module_registers_into_the_default_system_and_not_the_abstract_bases)
{
    // Taken before the entity classes register, so the last check can count exactly what they
    // added.
    const unsigned entities = entity_list_structs()->get_count();
    ASSERT_TRUE(game_register_unit_classes());
    unit_system_t* units = unit_system_t::get_default();
    ASSERT_NE(units, nullptr);
    const unit_bank_t& bank = units->get_bank();
    EXPECT_EQ(bank.get_descriptor("controller"), nullptr);
    EXPECT_EQ(bank.get_descriptor("base_ctrl"), nullptr);
    // One comparison covers both kinds of row: a bound one must be found in the bank and an
    // unbound one must not.
    for (const game_unit_row_t& row : game_unit_rows)
        EXPECT_EQ(bank.get_descriptor(row.name) != nullptr, row.register_class != nullptr) << row.name;
    // The bus line with the special model comes with the bus line's row.
    EXPECT_NE(bank.get_descriptor("bus_model_mission_ctrl"), nullptr);
    // The double trailer, which has no row, follows the player's trailer.
    const unit_descriptor_t* pair = bank.get_descriptor("trailer_double_actor");
    // Needed before the parent is read through it.
    ASSERT_NE(pair, nullptr);
    // Both sides come from the same bank, so the parent has to be the registered class itself and
    // not another descriptor of the same name.
    EXPECT_EQ(pair->parent, bank.get_descriptor("trailer_actor"));
    // The world items beyond the rows are there too, so a map's cities and movers load.
    for (const game_unit_row_t& row : game_item_unit_rows) EXPECT_NE(bank.get_descriptor(row.name), nullptr) << row.name;

    game_register_entity_classes();
    unsigned bound = 0;
    for (const game_entity_row_t& row : game_entity_rows) {
        bound += row.record != nullptr;
        // For an unbound row the record is null, and the lookup must answer null as well.
        EXPECT_EQ(entity_get_struct(row.name), row.record) << row.name;
    }
    // The total rules out entities that were registered without a row, which the lookup by name
    // cannot see.
    EXPECT_EQ(entity_list_structs()->get_count(), entities + bound);
}

// The editor callbacks of each value type: the type's own where named, else the generic.
TEST(game_values, each_type_has_its_own_callbacks_and_the_generic_ones_elsewhere)
{
    // One row of expected callbacks for a value type. Remove, insert and realloc have no column
    // because every family uses the generic ones. Types may share functions: unsigned is written
    // by the u32 setter and stored like int, while rect is stored like real but compares by its
    // own function.
    struct case_t {
        const char* type;
        const me_family_t& family;
        me_get_fn get;
        me_set_fn set;
        me_diff_orig_fn diff_orig;
        me_constr_fn constr;
        me_destr_fn destr;
        me_bstore_fn bstore;
        me_brestore_fn brestore;
        me_copy_fn copy;
    };
    // clang-format off
    const case_t cases[] = {
        {"bool", game_ev_bool, me_bool_get, me_bool_set, me_bool_diff_orig, me_gen_constr, me_gen_destr,
         me_bool_bstore, me_bool_brestore, me_gen_copy},
        {"int", game_ev_int, me_int_get, me_int_set, me_int_diff_orig, me_gen_constr, me_gen_destr,
         me_int_bstore, me_int_brestore, me_gen_copy},
        {"unsigned", game_ev_unsigned, me_unsigned_get, me_u32_set, me_int_diff_orig, me_gen_constr, me_gen_destr,
         me_int_bstore, me_int_brestore, me_gen_copy},
        {"u32", game_ev_u32, me_u32_get, me_u32_set, me_int_diff_orig, me_gen_constr, me_gen_destr,
         me_int_bstore, me_int_brestore, me_gen_copy},
        {"real", game_ev_real, me_real_get, me_real_set, me_real_diff_orig, me_gen_constr, me_gen_destr,
         me_real_bstore, me_real_brestore, me_gen_copy},
        {"string", game_ev_string, me_string_get, me_string_set, me_string_diff_orig, me_string_constr,
         me_gen_destr, me_string_bstore, me_string_brestore, me_gen_copy},
        {"dstring", game_ev_dstring, me_dstring_get, me_dstring_set, me_dstring_diff_orig, me_dstring_constr,
         me_dstring_destr, me_dstring_bstore, me_dstring_brestore, me_dstring_copy},
        {"rect", game_ev_rect, me_rect_get, me_rect_set, me_rect_diff_orig, me_gen_constr, me_gen_destr,
         me_real_bstore, me_real_brestore, me_gen_copy},
        {"uirect", game_ev_uirect, me_uirect_get, me_uirect_set, me_gen_diff_orig, me_gen_constr, me_gen_destr,
         me_gen_bstore, me_gen_brestore, me_gen_copy},
    };
    // clang-format on
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.family.get, c.get);
        EXPECT_EQ(c.family.set, c.set);
        // A type that gets its own version of one of these three needs a new column, as the loop
        // expects the generic one for all.
        EXPECT_EQ(c.family.remove, me_gen_remove);
        EXPECT_EQ(c.family.insert, me_gen_insert);
        EXPECT_EQ(c.family.realloc, me_gen_realloc);
        EXPECT_EQ(c.family.diff_orig, c.diff_orig);
        EXPECT_EQ(c.family.constr, c.constr);
        EXPECT_EQ(c.family.destr, c.destr);
        EXPECT_EQ(c.family.bstore, c.bstore);
        EXPECT_EQ(c.family.brestore, c.brestore);
        EXPECT_EQ(c.family.copy, c.copy);
    }
}

// A base and a derived class with values of the game's families.
class valued_base_t : public entity_t {
    // Declares the class's part of the value chain; the rows themselves come from the table
    // defined below.
    ZX_EVALUES(valued_base_t);
    float speed = 0.0f;
};
class valued_derived_t : public valued_base_t {
    // Needed here again, since a class that adds values has a table of its own in front of its
    // parent's.
    ZX_EVALUES(valued_derived_t);
    // The string family works on the characters inside the object, so a caption has room for 15
    // and the closing null.
    char caption[16] = {};
    uint8_t is_on = 0;
};

// clang-format off
ZX_EVALUE_TABLE(valued_base_t, entity_t, ZX_EVALUE("speed", speed, game_ev_real));
// The second name is the class whose table follows this one. Naming a class further up would skip
// the values in between, here "speed".
ZX_EVALUE_TABLE(valued_derived_t, valued_base_t,
    ZX_EVALUE("caption", caption, game_ev_string),
    ZX_EVALUE("is_on", is_on, game_ev_bool));
// clang-format on

TEST(game_values, a_class_chain_follows_its_base_chain_and_its_values_read_and_write)
{
    // Raw storage of the right size and alignment, so the entity needs no allocation and its end
    // can be run by hand below.
    alignas(valued_derived_t) unsigned char storage[sizeof(valued_derived_t)];
    valued_derived_t* e = ::new (storage) valued_derived_t();
    std::vector<std::string> names;
    // The walk starts at the most derived class: first its own rows in the order written, then
    // those of its base, then entity_t's "rid" and "name".
    for (evalue_def_t* row = e->get_evalue_root(); row; row = row->next) names.push_back(row->name);
    EXPECT_EQ(names, (std::vector<std::string>{"caption", "is_on", "speed", "rid", "name"}));
    // The last own row points straight at the first row of the base's table. The tables are joined
    // and not copied, so a lookup by name can run through all of them as one list.
    EXPECT_EQ(e->get_evalue_def("is_on")->next, valued_base_t::evalue_table());

    // Values go in and out as text, whatever the member's type is, and are reached by name through
    // the derived object even when the base declares them.
    EXPECT_TRUE(e->set_value("caption", 0, "hello"));
    EXPECT_TRUE(e->set_value("speed", 0, "2.5"));
    char text[32];
    e->get_value("caption", 0, text, sizeof text);
    EXPECT_STREQ(text, "hello");
    e->get_value("speed", 0, text, sizeof text);
    // A real is written with five decimals. 2.5 has an exact binary form, so no rounding can
    // disturb the text.
    EXPECT_STREQ(text, "2.50000");
    // Comes before the destructor, while the derived object is still whole. The destructor is then
    // called explicitly because the object lies in the local storage, which must not be deleted.
    e->pre_destructor();
    e->~valued_derived_t();
}

}  // namespace
}  // namespace zelvo
