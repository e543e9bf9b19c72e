// The kinds of the editor's undo steps and the files they live in.
//
// Every step file is little-endian and begins with its u32 kind; the record behind it:
//   1 node positions   u32 n; n x (3 x f32 position, u32 node serial), selection order
//   2 item created     u32 serial of the last item of the world's item array
//   3 deleted items    u32 n; n x (u32 item serial, the item's map record); u32 n again;
//                      n x (u32 item serial, u32 k; k x (u32 node serial, u32 forward item
//                      serial, u32 backward item serial, the node's map record)); the
//                      records' indices are all 0xFFFFFFFF, the links travel by serial
//   5 item rotations   u32 n; n x (u32 type; a prefab: u32 serial, i16 rotation y, i16
//                      rotation z; a model: u32 serial, 3 x f32 rotation; others nothing)
//   6 quarter turn     u32 n; n x (3 x f32 position, 3 x f32 direction, u32 node serial,
//                      then for the forward and the backward link: u32 prefab serial
//                      (0xFFFFFFFF: none), u16 its rotation y)
// Serials exist only while the program runs; no map file holds them.
#pragma once

#include <cstdint>

namespace zelvo {
class file_t;
}  // namespace zelvo

#pragma GCC visibility push(hidden)

namespace zelvo {

enum undo_step_t : uint32_t {
    UNDO_NODE_POSITIONS = 1,
    UNDO_ITEM_CREATED = 2,
    UNDO_DELETED_ITEMS = 3,
    UNDO_ITEM_ROTATIONS = 5,
    UNDO_QUARTER_TURN = 6,
};

// The step files: "/temp/~undo_tmp~.<n>", n from 0.
inline constexpr const char* UNDO_FOLDER = "/temp";
inline constexpr const char* UNDO_BASE_NAME = "~undo_tmp~";
// A serial that names nothing.
inline constexpr uint32_t UNDO_NO_SERIAL = 0xFFFFFFFFu;

class base_ctrl_u;

// The replay of a deleted-items record (after its kind) at the file's position into the
// world: the items re-created with their serials, each joining the item array once its
// nodes are set (the node within 0.1 m taken, else one made, its links found by serial).
// An item whose record or node entries fail to read is destroyed, counts that the bytes
// left cannot hold end the replay, and nodes it made that hold no item go again. True when
// every item came back.
bool undo_restore_deleted(base_ctrl_u* world, file_t* file);

}  // namespace zelvo

#pragma GCC visibility pop
