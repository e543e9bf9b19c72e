// The reader of entity structure files (".esc").
//
// An entity structure file describes, as text, the entities of one structure: their classes,
// their values and their nesting, for a server part and a client part:
//
//   estruct {
//     client {
//       entities {
//         entity "ui.window" {
//           evalues { "name" : "main"  "rid" : "0" }   // a comment
//           entities { entity "ui.comp.button" { evalues { } } }
//         }
//       }
//       pins { connect { "a" : "out"  "b" : "in" } }   # read, no effect
//     }
//   }
//
// Keywords (estruct, server, client, entities, entity, evalues, pins, connect) in any mix of
// case, recognised by the longest match; strings in double quotes, a backslash taking the
// next character literally, at most 1,023 characters; "//" and "#" comments to the end of the
// line. Several sections add to the same two blocks; a text without any is valid.
//
// The parser creates each entity in place where its side's work image ends (entity_create),
// gives it an entity item below the item on top of the context stack (its parent's, or the
// block's) whose offset counts from the parent's data, sets its values and collects the
// largest rid. Errors are logged as
//   [estruct parse] <reason> in (<block item>) at line <n> - token [<text>]
// with the reasons "syntax error", "unable to continue" (after an unknown class), "unable to
// create entity", "string too long", "nesting too deep" (more than 31 nested levels) and
// "block too large" (a side beyond EBLOCK_IMAGE_SIZE bytes). One file is parsed at a time,
// on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvo {

class c_item_t;
class entity_base_t;

// One side of a structure being built: its work image and the block item above its entities.
struct esc_side_t {
    uint8_t* image = nullptr;   // EBLOCK_IMAGE_SIZE bytes, the block header first
    uint32_t size = 0;          // bytes used, header included
    c_item_t* block = nullptr;  // the block item; the entities' items are below it
};

// What a parse builds. The caller provides the images and block items and owns them.
struct esc_build_t {
    esc_side_t client;
    esc_side_t server;
    int max_rid = -1;  // the largest rid counted; -1 when none
    // The template entities created, in creation order (a failed parse destroys them).
    std::vector<entity_base_t*> entities;
};

// Parses length bytes of text (no terminator needed) into build. False after the error
// message when the text does not parse; the entities made until then stay in build.
bool esc_parse(const char* text, size_t length, esc_build_t& build);

}  // namespace zelvo
