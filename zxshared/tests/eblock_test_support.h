// The world of the entity block tests: the host's scheduler with the "mm" process and the
// shared library started (its system process registers the ".esc" loader), test entity
// classes registered, an entity process, and a stored-entry archive of ".esc" files mounted
// at the tree's root.
//
// Test classes:
//   "test.node"   label (string), items (table of ints), fail (bool: init(0) answers -1);
//                 records its init and destroy levels, moves and destruction in events
//   "test.big"    a node of 300,000 bytes, so that three of them overflow a block
//   "test.client" a node that exists on the client side only
//   "test.flaky"  a node whose factory fails while flaky_is_failing is set
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zxcore/testing/capture_log.h"
#include "zxshared/entity/entity.h"
#include "zxshared/entity/entity_proc.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

class ufs_device_t;
class vprocess_t;

// What the test entities did, in order: "<label>.<event>".
extern std::vector<std::string> events;

class node_t : public entity_t {
    ZX_EVALUES(node_t);

    ~node_t() override;
    int init(int level) override;
    int destroy(int level) override;
    void mem_move(int delta) override;

    char label[32] = {};
    int32_t items[4] = {};
    uint32_t item_count = 0;
    uint8_t fail = 0;
};

class big_node_t : public node_t {
public:
    char padding[300000 - sizeof(node_t)] = {};
};

extern const entity_reg_t node_class;
extern const entity_reg_t big_class;
extern const entity_reg_t client_class;
extern const entity_reg_t flaky_class;
extern bool flaky_is_failing;

// The entity process of the tests, named "entities".
class test_eproc_t : public entity_proc_t {
public:
    test_eproc_t() : entity_proc_t(10) { set_name("entities"); }
};

class eblock_test : public testing::Test {
protected:
    // archive: (tree name without the leading '/', bytes) entries of the mounted archive.
    void start(const std::vector<std::pair<std::string, std::string>>& archive);
    void SetUp() override { events.clear(); }
    void TearDown() override;

    // One frame of the scheduler; the events it caused.
    std::vector<std::string> frame();

    capture_log_t log;
    test_eproc_t* process = nullptr;
    vprocess_t* guard = nullptr;
    int guard_locks = 0;

private:
    std::string folder_;
    ufs_device_t* archive_ = nullptr;
    bool is_started_ = false;
};

// The entity in an item's resident data.
inline node_t* node_of(const c_item_t* item)
{
    return static_cast<node_t*>(static_cast<entity_base_t*>(item->data));
}

// The labels of the entities below item in child-list order, nested ones in parentheses.
std::string describe(const c_item_t* item);

}  // namespace zelvo
