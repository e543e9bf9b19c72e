// The language pack.
//
// Every text the game shows goes through the shared library's localisation (lcl.h), which
// asks the game's translator for the text of each "@@key@@". The translator answers from
// the language pack: the definition file "/script/<language>/local.def", whose object
// "translate" maps keys (without the "@@" marks) to texts. The language is the value of
// the variable "g_lang" (default "en"). One pack is held at a time, loaded and locked in
// the host's memory manager while it is in use; its item is destroyed as soon as the
// pack is released.
//
// A language name is a folder name under "/script": one or more of the characters a-z,
// 0-9 and '_'. Other names (empty, upper case, holding '/' or '.') are refused with an
// error, so that a value typed at the console or read from the variable file can never
// name a file outside the language folders.
#pragma once

#include <cstdint>

namespace zelvo {
class cvar_t;
class def_pool_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Upper bounds of the start-up's size tests of the pack file, in bytes, one for each
// place the start-up tests it: well above the size of any real pack.
inline constexpr uint32_t LANG_PACK_BOUND_FIRST = 1u << 20;
inline constexpr uint32_t LANG_PACK_BOUND_SECOND = 2u << 20;
inline constexpr uint32_t LANG_PACK_BOUND_THIRD = 4u << 20;

// Whether the name may name a language folder (see above).
bool lang_pack_name_is_valid(const char* name);

// Releases the held pack, then loads "/script/<name>/local.def": obtains its item (the
// memory manager's request type 3), marks it to be destroyed with its last reference,
// takes a reference and access to its data. A pack that is missing or does not read
// leaves the holder with the item and no data, or with nothing; every key then
// translates to itself (the memory manager and the reader report the failure). A name
// that is not valid is refused with "[game] Invalid language name '%s'." and leaves no
// pack held. True when a pack with data is held afterwards.
bool lang_pack_load(const char* name);
// Drops the access and the reference of the held pack and empties the holder; nothing
// when none is held.
void lang_pack_release();
// The held pack's definitions, or null when none is held (or it has no data).
const def_pool_t* lang_pack_pool();

// The translator installed with lcl_callback: the non-empty value of the key in the held
// pack's object "translate", or the key itself in every other case.
const char* lang_pack_translate(const char* key);

// The change callback of "g_lang": refuses a name that is not valid (false; the held pack
// and the variable stay as they were); otherwise releases the held pack, loads the pack of
// the new name, queues "g_ui_recache" for the next game frame and accepts.
bool lang_pack_on_change(cvar_t* variable, const char* text);

// The start-up's size test of the pack of the current "g_lang" ("en" while the variable
// does not exist): when the file is larger than bound bytes, logs the error
// "Game data corrupted !" and reports the same text as a failed check from "game_proc";
// the start-up goes on either way. A file that cannot be stat'ed passes, and so does a
// language name that is not valid (refused with its error). False when the test failed.
bool lang_pack_size_test(uint32_t bound);

}  // namespace zelvo

#pragma GCC visibility pop
