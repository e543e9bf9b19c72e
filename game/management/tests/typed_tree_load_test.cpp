// The typed tree load over unit texts: what it hands out and what it refuses, with the
// reader's messages.
#include <gtest/gtest.h>

#include <string>

#include "game/management/typed_tree_load.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_declare.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"

namespace zelvo {
namespace {

// The expected class, a class derived from it and an unrelated one; a "fading" unit
// destroys itself once it is read.
class load_base_u : public unit_t {
    ZX_UNIT(load_base_u, unit_t);
};
class load_derived_u : public load_base_u {
    ZX_UNIT(load_derived_u, load_base_u);
};
class load_other_u : public unit_t {
    ZX_UNIT(load_other_u, unit_t);
};
class load_fading_u : public load_base_u {
    ZX_UNIT(load_fading_u, load_base_u);

public:
    // Reports success although the unit has just destroyed itself, so the load meets a root that
    // was read without an error but is no longer alive.
    bool _call_post_load() override
    {
        destroy();
        return true;
    }
};

ZX_UNIT_DEFINE(load_base_u);
ZX_UNIT_DEFINE(load_derived_u);
ZX_UNIT_DEFINE(load_other_u);
ZX_UNIT_DEFINE(load_fading_u);

class typed_tree_load : public testing::Test {
protected:
    // The classes go into the bank before the system is built on it, with the base registered
    // ahead of the classes derived from it.
    void SetUp() override
    {
        ASSERT_TRUE(load_base_u::register_class(bank_));
        ASSERT_TRUE(load_derived_u::register_class(bank_));
        ASSERT_TRUE(load_other_u::register_class(bank_));
        ASSERT_TRUE(load_fading_u::register_class(bank_));
        system_ = new unit_system_t(bank_);
        ASSERT_TRUE(system_->is_usable());
    }
    void TearDown() override
    {
        // Destroyed units are collected while their system still exists. The bank is a member and
        // so outlives the system deleted here.
        unit_system_t::clean_garbage();
        delete system_;
    }

    unit_bank_t bank_;
    unit_system_t* system_ = nullptr;
};

TEST_F(typed_tree_load, hands_out_only_a_live_root_of_the_expected_class)
{
    // Texts and messages use the registered class names, which lack the _u suffix, and the file
    // name comes from the path given to the memory file.
    const std::string type_message =
        "[unit] The unit 'a.b' in file 'police.kvi' has type 'load_other', but the code expected 'load_base' type.";
    struct case_t {
        const char* name;
        const char* text;
        const char* expected_class;
        const char* class_given;  // null: nothing handed out
        std::string error;        // a message the log must hold; empty: no error at all
    };
    // An empty file, two roots and a dead root are refused without a message being required. An
    // unregistered expected class is still named in the type message, and a derived class passes
    // where its base is expected.
    const case_t cases[] = {
        {"no unit", "KviNunit{\n}\n", "load_base", nullptr, ""},
        {"two trees", "KviNunit{\nload_base : a.b {\n}\nload_base : a.c {\n}\n}\n", "load_base", nullptr, ""},
        {"a dead root", "KviNunit{\nload_fading : a.b {\n}\n}\n", "load_base", nullptr, ""},
        {"another class", "KviNunit{\nload_other : a.b {\n}\n}\n", "load_base", nullptr, type_message},
        {"a class nobody registered", "KviNunit{\nload_other : a.b {\n}\n}\n", "police_ctrl", nullptr,
         "[unit] The unit 'a.b' in file 'police.kvi' has type 'load_other', but the code expected 'police_ctrl' type."},
        {"a read error", "KviNunit{\nload_base : a.b {\n mass: 1\n}\n}\n", "load_base", nullptr,
         "[unit] The unit 'a.b' of type 'load_base' has no attribute named 'mass'."},
        {"the expected class", "KviNunit{\nload_base : a.b {\n}\n}\n", "load_base", "load_base", ""},
        {"a derived class", "KviNunit{\nload_derived : a.b {\n}\n}\n", "load_base", "load_derived", ""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        memory_file_t file;
        file.path.assign(string("police.kvi"));
        // The length excludes the terminating zero, so the reader sees only the text itself.
        file.bytes.assign(c.text, c.text + std::char_traits<char>::length(c.text));
        capture_log_t log;
        owner_ptr_t<unit_base_t> root;
        {
            // The reader is gone before the checks run, so a root that was handed out must not
            // depend on it.
            unit_load_t reader(file, *system_);
            root = unit_load_typed_tree(reader, c.expected_class);
        }
        // Collecting first matters for the refused cases: the name lookup below expects null once
        // the destroyed unit has been cleared away.
        unit_system_t::clean_garbage();
        if (c.class_given) {
            // Stops here on a null root, because the next lines read through it.
            ASSERT_TRUE(root);
            EXPECT_TRUE(root->is_alive());
            EXPECT_STREQ(root->get_descriptor()->get_name(), c.class_given);
            EXPECT_EQ(static_cast<unit_base_t*>(unit_system_t::find_unit(string("a.b"))), root.get()) << "its name stays bound";
        } else {
            EXPECT_FALSE(root);
            EXPECT_EQ(unit_system_t::find_unit(string("a.b")), nullptr) << "the refused root is gone";
        }
        if (!c.error.empty()) {
            EXPECT_TRUE(log.contains(c.error.c_str(), message_t::TYPE_ERROR)) << c.error;
        } else if (c.class_given) {
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
        }
        // Every case with a single tree names its unit a.b, so the root is released and collected
        // to free that name for the next one.
        root.reset();
        unit_system_t::clean_garbage();
    }
}

}  // namespace
}  // namespace zelvo
