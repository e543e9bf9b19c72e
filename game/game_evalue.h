// The member editors of the game's UI values.
//
// The value rows of the game's entity classes (zxshared/entity/evalue.h) take their
// eleven editor callbacks from these families, one a value type: the type's own
// callbacks where the type needs them and the shared library's generic ones (me_gen_) in
// every other slot. A class declares its rows with ZX_EVALUE_TABLE and names a family
// here, as in ZX_EVALUE("caption", caption, game_ev_string); its first row then follows
// the rows of its base class's chain.
//
//   family            own callbacks
//   game_ev_bool      get set diff_orig bstore brestore
//   game_ev_int       get set diff_orig bstore brestore
//   game_ev_unsigned  get set diff_orig bstore brestore
//   game_ev_u32       get set diff_orig bstore brestore
//   game_ev_real      get set diff_orig bstore brestore
//   game_ev_string    get set diff_orig bstore brestore constr
//   game_ev_dstring   get set diff_orig bstore brestore constr destr copy
//   game_ev_rect      get set diff_orig bstore brestore (there is no generic text form)
//   game_ev_uirect    get set
#pragma once

#include "zxshared/entity/member_editors.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// clang-format off
inline constexpr me_family_t game_ev_bool = {
    EVALUE_TYPE_BOOL, 1, true, me_bool_get, me_bool_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_bool_diff_orig, me_gen_constr, me_gen_destr, me_bool_bstore, me_bool_brestore, me_gen_copy};
inline constexpr me_family_t game_ev_int = {
    EVALUE_TYPE_INT, 4, true, me_int_get, me_int_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_int_diff_orig, me_gen_constr, me_gen_destr, me_int_bstore, me_int_brestore, me_gen_copy};
inline constexpr me_family_t game_ev_unsigned = {
    EVALUE_TYPE_UNSIGNED, 4, true, me_unsigned_get, me_u32_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_int_diff_orig, me_gen_constr, me_gen_destr, me_int_bstore, me_int_brestore, me_gen_copy};
inline constexpr me_family_t game_ev_u32 = {
    EVALUE_TYPE_U32, 4, true, me_u32_get, me_u32_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_int_diff_orig, me_gen_constr, me_gen_destr, me_int_bstore, me_int_brestore, me_gen_copy};
inline constexpr me_family_t game_ev_real = {
    EVALUE_TYPE_REAL, 4, true, me_real_get, me_real_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_real_diff_orig, me_gen_constr, me_gen_destr, me_real_bstore, me_real_brestore, me_gen_copy};
inline constexpr me_family_t game_ev_string = {
    EVALUE_TYPE_STRING, 0, true, me_string_get, me_string_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_string_diff_orig, me_string_constr, me_gen_destr, me_string_bstore, me_string_brestore, me_gen_copy};
inline constexpr me_family_t game_ev_dstring = {
    EVALUE_TYPE_STRING, sizeof(dstring_t), false, me_dstring_get, me_dstring_set, me_gen_remove, me_gen_insert,
    me_gen_realloc, me_dstring_diff_orig, me_dstring_constr, me_dstring_destr, me_dstring_bstore,
    me_dstring_brestore, me_dstring_copy};
inline constexpr me_family_t game_ev_rect = {
    ME_TYPE_GIVEN_BY_ROW, 16, true, me_rect_get, me_rect_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_rect_diff_orig, me_gen_constr, me_gen_destr, me_real_bstore, me_real_brestore, me_gen_copy};
inline constexpr me_family_t game_ev_uirect = {
    EVALUE_TYPE_UI_RECT, 16, true, me_uirect_get, me_uirect_set, me_gen_remove, me_gen_insert, me_gen_realloc,
    me_gen_diff_orig, me_gen_constr, me_gen_destr, me_gen_bstore, me_gen_brestore, me_gen_copy};
// clang-format on

// Row flag of the game's classes: the row re-declares a member of a base class (the same
// storage under the same key, found before the base's row).
inline constexpr uint32_t GAME_EVALUE_REDECLARED = 0x1;

}  // namespace zelvo

#pragma GCC visibility pop
