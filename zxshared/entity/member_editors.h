// Member editors: the callbacks of value rows.
//
// A value row (evalue.h) does not know its member's type; it points to eleven callbacks
// that do: get writes an element as text, set parses a text into it, diff_orig compares it
// with the row's default, bstore and brestore write and read its binary form, constr,
// destr and copy construct, destroy and copy elements, and insert, remove and realloc
// grow and shrink a table. The library offers one family per member type (the me_family_t
// objects at the end, used in rows as ZX_EVALUE("x", x, me_int)) and the generic me_gen_
// callbacks for the table operations and for types that need nothing special.
//
// Texts by family:
//
//   family       element              get            set accepts
//   me_bool      1 byte, 0 or 1       true / false   exactly true false 1 0 TRUE FALSE
//   me_int       32-bit signed        %d             strtol base 0, clamped; never rejects
//   me_unsigned  32-bit unsigned      %u             strtoul base 0, clamped; never rejects
//   me_u32       32-bit unsigned      %u             as me_unsigned
//   me_u32_hex   32-bit unsigned      %X             one hexadecimal number
//   me_s16       16-bit               %hu            one number read as %hu (65535 is -1)
//   me_real      float                %.5f           strtod; never rejects
//   me_point     three floats         < %g %g %g >   the same form with both brackets
//   me_point4    four floats          < %g %g %g %g > the same form with both brackets
//   me_rect      rect_t               %f x4          four numbers, fields 1st 3rd 2nd 4th
//   me_uirect    ui_rect_t            %.0f x4        four numbers, fields 1st 4th 2nd 3rd
//   me_string    char array           the text       the text, cut to the element size - 1
//   me_dstring   dstring_t            the text       the text
//
// A set that succeeds ORs 6 into the row's change flags byte, a remove ORs 4; a rejected
// text leaves the element unchanged. Binary forms are little-endian: numbers in their
// size, strings as a 16-bit length and the characters. A restore whose stream delivers
// fewer bytes than the form needs leaves the element unchanged.
#pragma once

#include "zxshared/entity/evalue.h"
#include "zxshared/memory/dstring.h"

namespace zelvo {

unsigned me_bool_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
bool me_bool_set(void* object, const evalue_def_t* row, unsigned index, const char* text);
bool me_bool_diff_orig(const void* object, const evalue_def_t* row, unsigned index);
void me_bool_bstore(const void* object, const evalue_def_t* row, unsigned index, void* stream, me_write_fn write);
void me_bool_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read);

unsigned me_int_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
bool me_int_set(void* object, const evalue_def_t* row, unsigned index, const char* text);
// The 32-bit compare and the 4-byte forms, shared by me_unsigned, me_u32 and me_u32_hex.
bool me_int_diff_orig(const void* object, const evalue_def_t* row, unsigned index);
void me_int_bstore(const void* object, const evalue_def_t* row, unsigned index, void* stream, me_write_fn write);
void me_int_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read);

unsigned me_unsigned_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
unsigned me_u32_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
bool me_u32_set(void* object, const evalue_def_t* row, unsigned index, const char* text);
inline constexpr me_set_fn me_unsigned_set = &me_u32_set;

unsigned me_u32_hex_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
bool me_u32_hex_set(void* object, const evalue_def_t* row, unsigned index, const char* text);

unsigned me_s16_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
bool me_s16_set(void* object, const evalue_def_t* row, unsigned index, const char* text);
bool me_s16_diff_orig(const void* object, const evalue_def_t* row, unsigned index);
void me_s16_bstore(const void* object, const evalue_def_t* row, unsigned index, void* stream, me_write_fn write);
void me_s16_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read);

unsigned me_real_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
bool me_real_set(void* object, const evalue_def_t* row, unsigned index, const char* text);
bool me_real_diff_orig(const void* object, const evalue_def_t* row, unsigned index);
// The element's bytes as they are: the forms of me_real, me_point, me_point4, me_rect and
// me_uirect.
void me_real_bstore(const void* object, const evalue_def_t* row, unsigned index, void* stream, me_write_fn write);
void me_real_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read);

unsigned me_point_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
bool me_point_set(void* object, const evalue_def_t* row, unsigned index, const char* text);
unsigned me_point4_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
bool me_point4_set(void* object, const evalue_def_t* row, unsigned index, const char* text);
// Word-by-word compare of three, four and four floats.
bool me_point_diff_orig(const void* object, const evalue_def_t* row, unsigned index);
bool me_point4_diff_orig(const void* object, const evalue_def_t* row, unsigned index);
bool me_rect_diff_orig(const void* object, const evalue_def_t* row, unsigned index);

unsigned me_rect_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
bool me_rect_set(void* object, const evalue_def_t* row, unsigned index, const char* text);
unsigned me_uirect_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
bool me_uirect_set(void* object, const evalue_def_t* row, unsigned index, const char* text);

unsigned me_string_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
bool me_string_set(void* object, const evalue_def_t* row, unsigned index, const char* text);
bool me_string_diff_orig(const void* object, const evalue_def_t* row, unsigned index);
void me_string_bstore(const void* object, const evalue_def_t* row, unsigned index, void* stream, me_write_fn write);
// A stored length of the element size or more keeps element size - 1 characters and skips
// the rest of the stream's text.
void me_string_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read);
// Each element takes the default text (empty when the row has none).
void me_string_constr(void* object, const evalue_def_t* row, unsigned index, unsigned count);
void me_string_copy(void* object, const void* source, const evalue_def_t* row, unsigned index);

unsigned me_dstring_get(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
bool me_dstring_set(void* object, const evalue_def_t* row, unsigned index, const char* text);
bool me_dstring_diff_orig(const void* object, const evalue_def_t* row, unsigned index);
void me_dstring_bstore(const void* object, const evalue_def_t* row, unsigned index, void* stream, me_write_fn write);
// Also ORs 6 into the change flags byte.
void me_dstring_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read);
// Sets each element to the default text; in a dynamic table constructs it in place.
void me_dstring_constr(void* object, const evalue_def_t* row, unsigned index, unsigned count);
// Destroys the elements of a dynamic table in place; a single value belongs to its class.
void me_dstring_destr(void* object, const evalue_def_t* row, unsigned index, unsigned count);
void me_dstring_copy(void* object, const void* source, const evalue_def_t* row, unsigned index);

// Destroys count elements from index (destr), closes the gap, lowers the count and ORs 4
// into the change flags byte. Elements past the count are not touched.
void me_gen_remove(void* object, const evalue_def_t* row, unsigned index, unsigned count);
// Opens room for count elements at index (at most the current count) and constructs them
// (constr). A dynamic table grows its storage (realloc) in whole granules when the new
// count needs more of them than the old; a fixed table refuses to pass its capacity.
// False, with nothing changed, when refused or when the storage cannot grow.
bool me_gen_insert(void* object, const evalue_def_t* row, unsigned index, unsigned count);
// Resizes a dynamic table's storage to capacity elements (mem_sys_realloc). When the heap
// refuses, the old storage stays, an error is logged and the answer is false.
bool me_gen_realloc(void* object, const evalue_def_t* row, unsigned capacity);
// The element's bytes against the default's; true without a default, false for elements
// of size 0.
bool me_gen_diff_orig(const void* object, const evalue_def_t* row, unsigned index);
bool me_gen_diff_orig_tautol(const void* object, const evalue_def_t* row, unsigned index);
// Fills each element with the default's bytes, or zeros without a default.
void me_gen_constr(void* object, const evalue_def_t* row, unsigned index, unsigned count);
void me_gen_destr(void* object, const evalue_def_t* row, unsigned index, unsigned count);
void me_gen_copy(void* object, const void* source, const evalue_def_t* row, unsigned index);
void me_gen_bstore(const void* object, const evalue_def_t* row, unsigned index, void* stream, me_write_fn write);
void me_gen_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read);

// A callback for a slot that must never be reached: does nothing (answers 0 or false).
// One form per callback shape, so it fits any slot of a row.
unsigned me_invalid_call(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
bool me_invalid_call(void* object, const evalue_def_t* row, unsigned index, const char* text);
void me_invalid_call(void* object, const evalue_def_t* row, unsigned index, unsigned count);

// The families. Rows of me_point, me_point4 and me_rect name their type code themselves
// (.type_code): the editors of the modules that use them decide it.
inline constexpr int ME_TYPE_GIVEN_BY_ROW = -1;

// clang-format off
inline constexpr me_family_t me_bool = {
    EVALUE_TYPE_BOOL, 1, true, me_bool_get, me_bool_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_bool_diff_orig, me_gen_constr, me_gen_destr, me_bool_bstore, me_bool_brestore, me_gen_copy};
inline constexpr me_family_t me_int = {
    EVALUE_TYPE_INT, 4, true, me_int_get, me_int_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_int_diff_orig, me_gen_constr, me_gen_destr, me_int_bstore, me_int_brestore, me_gen_copy};
inline constexpr me_family_t me_unsigned = {
    EVALUE_TYPE_UNSIGNED, 4, true, me_unsigned_get, me_u32_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_int_diff_orig, me_gen_constr, me_gen_destr, me_int_bstore, me_int_brestore, me_gen_copy};
inline constexpr me_family_t me_u32 = {
    EVALUE_TYPE_U32, 4, true, me_u32_get, me_u32_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_int_diff_orig, me_gen_constr, me_gen_destr, me_int_bstore, me_int_brestore, me_gen_copy};
inline constexpr me_family_t me_u32_hex = {
    EVALUE_TYPE_U32, 4, true, me_u32_hex_get, me_u32_hex_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_int_diff_orig, me_gen_constr, me_gen_destr, me_int_bstore, me_int_brestore, me_gen_copy};
inline constexpr me_family_t me_s16 = {
    EVALUE_TYPE_S16, 2, true, me_s16_get, me_s16_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_s16_diff_orig, me_gen_constr, me_gen_destr, me_s16_bstore, me_s16_brestore, me_gen_copy};
inline constexpr me_family_t me_real = {
    EVALUE_TYPE_REAL, 4, true, me_real_get, me_real_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_real_diff_orig, me_gen_constr, me_gen_destr, me_real_bstore, me_real_brestore, me_gen_copy};
inline constexpr me_family_t me_point = {
    ME_TYPE_GIVEN_BY_ROW, 12, true, me_point_get, me_point_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_point_diff_orig, me_gen_constr, me_gen_destr, me_real_bstore, me_real_brestore, me_gen_copy};
inline constexpr me_family_t me_point4 = {
    ME_TYPE_GIVEN_BY_ROW, 16, true, me_point4_get, me_point4_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_point4_diff_orig, me_gen_constr, me_gen_destr, me_real_bstore, me_real_brestore, me_gen_copy};
inline constexpr me_family_t me_rect = {
    ME_TYPE_GIVEN_BY_ROW, 16, true, me_rect_get, me_rect_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_rect_diff_orig, me_gen_constr, me_gen_destr, me_real_bstore, me_real_brestore, me_gen_copy};
inline constexpr me_family_t me_uirect = {
    EVALUE_TYPE_UI_RECT, 16, true, me_uirect_get, me_uirect_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_rect_diff_orig, me_gen_constr, me_gen_destr, me_real_bstore, me_real_brestore, me_gen_copy};
inline constexpr me_family_t me_string = {
    EVALUE_TYPE_STRING, 0, true, me_string_get, me_string_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_string_diff_orig, me_string_constr, me_gen_destr, me_string_bstore, me_string_brestore, me_string_copy};
// A dstring_t owns a heap block, so its tables keep their elements on the heap too.
inline constexpr me_family_t me_dstring = {
    EVALUE_TYPE_STRING, sizeof(dstring_t), false, me_dstring_get, me_dstring_set, me_gen_remove, me_gen_insert,
    me_gen_realloc, me_dstring_diff_orig, me_dstring_constr, me_dstring_destr, me_dstring_bstore,
    me_dstring_brestore, me_dstring_copy};
// clang-format on

}  // namespace zelvo
