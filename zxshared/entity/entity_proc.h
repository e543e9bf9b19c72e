// Entity processes.
//
// An entity process is a cooperative process of the host's scheduler that runs entities
// (entity.h). It keeps the items of its entities in a sleeping, an awake and a dying list
// and its live entity blocks in a list of their own. Once a frame its handler calls, for
// every awake entity in list order, the entity's handler and then its pin output; an
// entity may sleep, wake or destroy itself or another entity of the process meanwhile.
// Destroyed entities wait in the dying list until only the process references their item,
// and are released at the process's system step, which runs every frame.
//
// Every entity and every live block in the lists holds a reference on its item and one
// lock on the process, so the process dies only after the last of them is gone.
//
// Blocks (eblock.h): clone_eblock makes a live block of a structure's template block,
// init_eblock runs its entities' initialisation level by level and puts them to work,
// destroy_eblock marks the block for teardown, which runs later in the same frame (after the
// handlers) or at the next system step: the entities' destruction levels, then each entity
// goes to the dying list. A caller that shows a UI script obtains the structure item by file
// name, clones it with clone_eblock(structure, 0), calls init_eblock and, when done,
// destroy_eblock.
//
// The handler profile (entity_profile.h): while the console variable
// "p_profile_handlers" does not begin with '0', the handlers of all entity processes are
// timed with the processor's cycle counter, and each process logs after its pass
//   TOP HANDLERS(<awake entities>) [<total> ms total]
// then one line "<class> [item <address>] time <t> ms" per kept handler, slowest first,
// then "---".
#pragma once

#include <cstdint>

#include "zxcore/collections/bmem_manager.h"
#include "zxcore/collections/vptrlist.h"
#include "zxshared/process/vprocess.h"

namespace zelvo {

class c_item_t;
struct vptrlist_node_t;

// A process of entities. Created with new by its owner (the UI derives its process from
// it) and added to the scheduler, which deletes it after its death.
class entity_proc_t : public vprocess_t {
public:
    static constexpr unsigned NODES_PER_CHUNK = 128;

    explicit entity_proc_t(int priority);
    // Empties the lists (a dead process has nothing left in them).
    ~entity_proc_t() override;

    // Runs the awake entities (see the top of this file).
    void handler() override;
    // In life state 1 tears every live block down; in life states 0 to 2 tears the dying
    // blocks down and releases each dying entity that only the process still references
    // (entity_remove).
    void system() override;

    // Locks the process, adds a reference to the item and puts it at the head of the
    // sleeping list.
    virtual void entity_insert(c_item_t* item);
    // Takes the item out of the dying list, drops its reference and unlocks the process.
    virtual void entity_remove(c_item_t* item);
    // Moves an awake item to the tail of the sleeping list; nothing for any other item.
    virtual void entity_sleep(c_item_t* item);
    // Moves a sleeping item to the tail of the awake list; nothing for any other item.
    virtual void entity_wakeup(c_item_t* item);
    // Moves an awake or sleeping item to the tail of the dying list and drops one reference
    // (the one it was created with); an item in neither list is left alone.
    virtual void entity_destroy(c_item_t* item);

    // Locks the process, adds a reference to the block item and puts it at the head of the
    // live blocks. / Takes it out, drops the reference and unlocks the process.
    void eblock_insert(c_item_t* block);
    void eblock_remove(c_item_t* block);

    // A live block of the structure's server (server not 0) or client template block, its
    // entities constructed and their values copied from the templates, nested as there and
    // listed in file order; it holds a reference on the structure and a lock on itself.
    // Null when the structure cannot be loaded, has no such block, or an entity cannot be
    // made (the part already made is torn down).
    c_item_t* clone_eblock(c_item_t* structure, int server);
    // Puts the block in the live blocks and its entities in the lists (awake), fills its
    // rid table, and calls init(level) on every entity for each level of their init lists,
    // lowest first, parents before children and siblings in file order. An entity answering
    // a negative code is logged as "entity <name> returned error code <code>", the block is
    // torn down and the answer is false. True when the block cannot be loaded.
    bool init_eblock(c_item_t* block);
    // Moves a live block to the dying blocks, torn down later in the frame; true.
    bool destroy_eblock(c_item_t* block);
    // Tears the block down now: destroy(level) on every entity for each level of their
    // destroy lists, lowest first, then each entity to the dying list; then the block leaves
    // the live blocks and gives back its references and locks. False, with the block left in
    // place, when an entity's destroy answers a negative code.
    bool _destroy_eblock(c_item_t* block);

    // A new entity item without class that owns its own memory (not a part of a block),
    // with one reference for the caller; null when the memory manager gives none.
    c_item_t* alloc_eitem();
    void precache();

    const vptrlist_t& get_sleeping() const { return sleeping_; }
    const vptrlist_t& get_awake() const { return awake_; }
    const vptrlist_t& get_dying() const { return dying_; }
    const vptrlist_t& get_live_blocks() const { return live_blocks_; }
    const vptrlist_t& get_dying_blocks() const { return dying_blocks_; }

private:
    void run_entity(c_item_t* item, bool is_profiling);
    void log_profile();
    // Moves the item's node from one list to the tail of another; false when it is not in from.
    bool move_item(vptrlist_t& from, vptrlist_t& to, c_item_t* item);
    bool clone_children(c_item_t* parent, c_item_t* template_parent, int server);
    void tear_down_dying_blocks();

    bmem_manager_t pool_;
    vptrlist_t live_blocks_;
    vptrlist_t sleeping_;
    vptrlist_t awake_;
    vptrlist_t dying_;
    vptrlist_t dying_blocks_;
    // The awake node that the running walk visits next; moved on when that node leaves
    // the list, so an entity may move any entity of the process from its handler.
    vptrlist_node_t* walk_next_ = nullptr;
};

}  // namespace zelvo
