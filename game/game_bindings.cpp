/*
 * Keeps the game's key bindings as four pools: three parsed from texts built into the module and
 * one read from the user's file. game_bindings_load fills them, and the apply functions hand the
 * right ones to the host through engine_api_table, so both the load and engine_api_bind have to
 * come first. game_bindings_save takes the host's current bindings into the user's pool and writes
 * the file. game_bindings_free writes that pool once more and deletes all four.
 */
#include "game/game_bindings.h"

#include <cstring>

#include "game/engine_api.h"
#include "zxcore/log/message.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"

namespace zelvo {

// Pairs each impulse code with the name used in the binding texts, so a new impulse in a text
// needs a row here. The codes have gaps, so a row's index is not its code: edit_1 is 50 at index
// 0, edit_30 is 79 at index 29, and bugreport is 90 at index 30. The extra last row, with a null
// name, marks the end.
const inp_impulse_name_t game_impulse_names[GAME_IMPULSE_NAME_COUNT + 1] = {
    {50, "edit_1"},         {51, "edit_2"},        {52, "edit_3"},         {53, "edit_4"},
    {54, "edit_5"},         {55, "edit_6"},        {56, "edit_7"},         {57, "edit_8"},
    {58, "edit_9"},         {59, "edit_10"},       {60, "edit_11"},        {61, "edit_12"},
    {62, "edit_13"},        {63, "edit_14"},       {64, "edit_15"},        {65, "edit_16"},
    {66, "edit_17"},        {67, "edit_18"},       {68, "edit_19"},        {69, "edit_20"},
    {70, "edit_21"},        {71, "edit_22"},       {72, "edit_23"},        {73, "edit_24"},
    {74, "edit_25"},        {75, "edit_26"},       {76, "edit_27"},        {77, "edit_28"},
    {78, "edit_29"},        {79, "edit_30"},       {90, "bugreport"},      {100, "forward"},
    {101, "backward"},      {102, "left"},         {103, "right"},         {104, "up"},
    {105, "down"},          {106, "use"},          {107, "cancel"},        {110, "mleft"},
    {111, "mright"},        {112, "mlookup"},      {113, "mlookdown"},     {114, "mleftbut"},
    {115, "mrightbut"},     {116, "mwheelup"},     {117, "mwheeldown"},    {124, "backspace"},
    {125, "handbrake"},     {126, "motorbrake"},   {130, "camera1"},       {131, "camera2"},
    {132, "camera3"},       {133, "camera4"},      {134, "camera5"},       {135, "camera6"},
    {136, "camera7"},       {137, "camera8"},      {138, "camera9"},       {142, "cycle"},
    {150, "gearup"},        {151, "geardown"},     {152, "light"},         {153, "lblinker"},
    {154, "rblinker"},      {155, "attach"},       {157, "cruise_ctrl"},   {158, "start_engine"},
    {159, "ingame_hud"},    {160, "world_map"},    {161, "radio"},         {162, "hud_mirror"},
    {163, "horn"},          {164, "4wayflasher"},  {165, "voice"},         {166, "wipers"},
    {167, "camera_rotate"}, {0, nullptr},
};

// Lines of the built-in texts, each ended by CR LF.
#define ZX_LINE(text) text "\r\n"
// Leaves the object open, so that the user of the macro can add further attributes; whoever uses
// it must also add the line with the closing brace, as the "f10" entry does after its id.
#define ZX_COMMAND(trigger, command) \
    ZX_LINE("\tdef " trigger " {") ZX_LINE("\t\tcommand: \"" command "\"")
#define ZX_PRIVILEGED_COMMAND(trigger, command) \
    ZX_COMMAND(trigger, command) ZX_LINE("\t\tprivileged: \"1\"") ZX_LINE("\t}")
#define ZX_IMPULSE(trigger, impulse) \
    ZX_LINE("\tdef " trigger " {") ZX_LINE("\t\timpulse: \"" impulse "\"") ZX_LINE("\t}")
// The id tells apart several keys bound to one impulse: "uarrow" is forward with id 1 and "w" is
// forward with id 2.
#define ZX_IMPULSE_ID(trigger, impulse, id) \
    ZX_LINE("\tdef " trigger " {") ZX_LINE("\t\timpulse: \"" impulse "\"") ZX_LINE("\t\tid: \"" id "\"") ZX_LINE("\t}")
#define ZX_CONSOLE_COMMANDS \
    ZX_LINE("def commands {") ZX_PRIVILEGED_COMMAND("grave", "ui t console:system_02") ZX_LINE("}")
#define ZX_MOUSE_LOOK_IMPULSES \
    ZX_IMPULSE("mouseup", "mlookdown") \
    ZX_IMPULSE("mousedown", "mlookup") \
    ZX_IMPULSE("mouseleft", "mleft") \
    ZX_IMPULSE("mouseright", "mright")
// Shared by both editor sets, so moving and looking use the same keys whichever of them is
// applied.
#define ZX_EDITOR_MOVE_IMPULSES \
    ZX_MOUSE_LOOK_IMPULSES \
    ZX_IMPULSE("mousewheelup", "mwheelup") \
    ZX_IMPULSE("mousewheeldown", "mwheeldown") \
    ZX_IMPULSE("pgup", "up") \
    ZX_IMPULSE("pgdn", "down") \
    ZX_IMPULSE("uarrow", "forward") \
    ZX_IMPULSE("darrow", "backward") \
    ZX_IMPULSE("larrow", "left") \
    ZX_IMPULSE("rarrow", "right")

// The two "l" and the two "rshift" objects are kept as the set has always had them: a
// second object of a name adds to the first, so "rshift" ends as camera_rotate with id 2.
const char game_driving_bindings_text[] =
    ZX_LINE("def commands {")
    ZX_PRIVILEGED_COMMAND("grave", "ui t console:system_02")
    ZX_COMMAND("f10", "screenshot") ZX_LINE("\t\tid: \"1\"") ZX_LINE("\t}")
    ZX_PRIVILEGED_COMMAND("pause", "pause")
    ZX_PRIVILEGED_COMMAND("f6", "profiler")
    ZX_LINE("}")
    ZX_LINE("def impulses {")
    ZX_MOUSE_LOOK_IMPULSES
    ZX_IMPULSE_ID("uarrow", "forward", "1")
    ZX_IMPULSE_ID("w", "forward", "2")
    ZX_IMPULSE_ID("darrow", "backward", "1")
    ZX_IMPULSE_ID("s", "backward", "2")
    ZX_IMPULSE_ID("larrow", "left", "1")
    ZX_IMPULSE_ID("a", "left", "2")
    ZX_IMPULSE_ID("rarrow", "right", "1")
    ZX_IMPULSE_ID("d", "right", "2")
    ZX_IMPULSE_ID("enter", "use", "1")
    ZX_IMPULSE_ID("numenter", "use", "2")
    ZX_IMPULSE_ID("esc", "cancel", "1")
    ZX_IMPULSE_ID("lshift", "gearup", "1")
    ZX_IMPULSE_ID("rshift", "gearup", "2")
    ZX_IMPULSE_ID("lctrl", "geardown", "1")
    ZX_IMPULSE_ID("rctrl", "geardown", "2")
    ZX_IMPULSE_ID("l", "light", "1")
    ZX_IMPULSE_ID("c", "cycle", "1")
    ZX_IMPULSE_ID("m", "world_map", "1")
    ZX_IMPULSE_ID("t", "attach", "1")
    ZX_IMPULSE_ID("b", "motorbrake", "1")
    ZX_IMPULSE_ID("r", "cruise_ctrl", "1")
    ZX_IMPULSE_ID("e", "start_engine", "1")
    ZX_IMPULSE_ID("lbracket", "lblinker", "1")
    ZX_IMPULSE_ID("rbracket", "rblinker", "1")
    ZX_IMPULSE_ID("f", "4wayflasher", "1")
    ZX_IMPULSE_ID("h", "horn", "1")
    ZX_IMPULSE_ID("space", "handbrake", "1")
    ZX_IMPULSE_ID("p", "wipers", "1")
    ZX_IMPULSE_ID("l", "light", "1")
    ZX_IMPULSE_ID("key1", "camera1", "1")
    ZX_IMPULSE_ID("key2", "camera2", "1")
    ZX_IMPULSE_ID("key3", "camera3", "1")
    ZX_IMPULSE_ID("key4", "camera4", "1")
    ZX_IMPULSE_ID("key5", "camera5", "1")
    ZX_IMPULSE_ID("key6", "camera7", "1")
    ZX_IMPULSE_ID("key7", "camera8", "1")
    ZX_IMPULSE_ID("key8", "camera9", "1")
    ZX_IMPULSE("v", "voice")
    ZX_IMPULSE("j", "radio")
    ZX_IMPULSE("f2", "hud_mirror")
    ZX_IMPULSE("f3", "ingame_hud")
    ZX_IMPULSE("rshift", "camera_rotate")
    ZX_LINE("}");

// Letters that drive in the game are tools here: "s" is edit_10, "a" is edit_26 and "d" is edit_3,
// so movement is left to the arrow and page keys. Each impulse has a single key, so no ids are
// needed.
const char game_editor_bindings_text[] =
    ZX_CONSOLE_COMMANDS
    ZX_LINE("def impulses {")
    ZX_EDITOR_MOVE_IMPULSES
    ZX_IMPULSE("e", "edit_1")
    ZX_IMPULSE("m", "edit_2")
    ZX_IMPULSE("d", "edit_3")
    ZX_IMPULSE("p", "edit_4")
    ZX_IMPULSE("n", "edit_5")
    ZX_IMPULSE("c", "edit_6")
    ZX_IMPULSE("f", "edit_7")
    ZX_IMPULSE("esc", "edit_8")
    ZX_IMPULSE("space", "edit_9")
    ZX_IMPULSE("s", "edit_10")
    ZX_IMPULSE("f1", "edit_11")
    ZX_IMPULSE("h", "edit_12")
    ZX_IMPULSE("numminus", "edit_13")
    ZX_IMPULSE("numplus", "edit_14")
    ZX_IMPULSE("r", "edit_15")
    ZX_IMPULSE("i", "edit_16")
    ZX_IMPULSE("b", "edit_17")
    ZX_IMPULSE("key1", "edit_18")
    ZX_IMPULSE("key2", "edit_19")
    ZX_IMPULSE("key3", "edit_20")
    ZX_IMPULSE("key4", "edit_21")
    ZX_IMPULSE("key5", "edit_22")
    ZX_IMPULSE("key6", "edit_23")
    ZX_IMPULSE("key7", "edit_24")
    ZX_IMPULSE("key8", "edit_25")
    ZX_IMPULSE("a", "edit_26")
    ZX_IMPULSE("f7", "edit_27")
    ZX_IMPULSE("key9", "edit_28")
    ZX_IMPULSE("key0", "edit_29")
    ZX_IMPULSE("g", "edit_30")
    ZX_IMPULSE("f11", "bugreport")
    ZX_IMPULSE("f5", "world_map")
    ZX_LINE("}");

// A reduced set with the movement keys and one tool key. "c" gives edit_6 as in the full set, so
// that key acts alike under both.
const char game_editor_camera_bindings_text[] =
    ZX_CONSOLE_COMMANDS
    ZX_LINE("def impulses {")
    ZX_EDITOR_MOVE_IMPULSES
    ZX_IMPULSE("c", "edit_6")
    ZX_LINE("}");

#undef ZX_EDITOR_MOVE_IMPULSES
#undef ZX_MOUSE_LOOK_IMPULSES
#undef ZX_CONSOLE_COMMANDS
#undef ZX_IMPULSE_ID
#undef ZX_IMPULSE
#undef ZX_PRIVILEGED_COMMAND
#undef ZX_COMMAND
#undef ZX_LINE

namespace {

// The pools belong to this file and are null before the first load and after the free. The getters
// hand out these same pointers, so one kept across a load or free is no longer valid.
def_pool_t* driving_pool = nullptr;
def_pool_t* editor_pool = nullptr;
def_pool_t* editor_camera_pool = nullptr;
// The user's changes, laid over driving_pool when the driving set is applied; the only pool that
// is written to disk.
def_pool_t* user_pool = nullptr;

// Returns a pool even when the text does not parse: the error is logged and the caller gets
// whatever the pool then holds, never null. The caller owns it.
def_pool_t* parse_built_in(const char* text)
{
    def_pool_t* pool = new def_pool_t();
    if (!pool->read_from(text, std::strlen(text), string::EMPTY))
        error("[inp] The game's built-in bindings do not parse.");
    return pool;
}

void delete_pool(def_pool_t** pool)
{
    // Deleting null does nothing, and the pointer is cleared afterwards, so calling this on an
    // empty or already deleted pool is harmless.
    delete *pool;
    *pool = nullptr;
}

// Adds an empty object of the name to a pool that lacks it.
void ensure_object(def_pool_t* pool, const char* name)
{
    // An object that is already there keeps its children; only a missing one is added, and one the
    // pool refuses is deleted here.
    if (pool->find(name)) return;
    def_obj_t* object = pool->new_object(name);
    if (object && !pool->add_object(object)) delete object;
}

// Writes the user's set; a set that holds nothing is written as an empty layer (its two
// objects without children), so that the file reads back on the next start.
bool write_user_pool()
{
    // Needs a user_pool that is not null; both callers check this first.
    ensure_object(user_pool, "commands");
    ensure_object(user_pool, "impulses");
    if (user_pool->write_to_file(string(GAME_BINDINGS_FILE))) return true;
    error("[inp] Cannot save '%s'", GAME_BINDINGS_FILE);
    return false;
}

}  // namespace

def_pool_t* game_driving_bindings()
{
    return driving_pool;
}

def_pool_t* game_editor_bindings()
{
    return editor_pool;
}

def_pool_t* game_editor_camera_bindings()
{
    return editor_camera_pool;
}

def_pool_t* game_user_bindings()
{
    return user_pool;
}

void game_bindings_load()
{
    // A repeated load starts afresh. The old user's pool is deleted without being written, so
    // changes not yet saved are lost.
    for (def_pool_t** pool : {&driving_pool, &editor_pool, &editor_camera_pool, &user_pool}) delete_pool(pool);
    driving_pool = parse_built_in(game_driving_bindings_text);
    editor_pool = parse_built_in(game_editor_bindings_text);
    editor_camera_pool = parse_built_in(game_editor_camera_bindings_text);
    // The pool is kept even when the file cannot be read, for example when it does not exist yet.
    // Driving then uses the built-in set with an empty layer, and a later save or free has a pool
    // to write.
    user_pool = new def_pool_t();
    if (!user_pool->read_from_file(string(GAME_BINDINGS_FILE)))
        error("[inp] Can not read game bindings '%s'", GAME_BINDINGS_FILE);
}

bool game_bindings_apply()
{
    // The built-in set is the base and the user's pool comes second as the layer over it; the
    // result is the host's own answer.
    return engine_api_table._inp_restore_bindings(driving_pool, user_pool, nullptr);
}

// Applies one of the editor's built-in sets alone. No user pool is passed, so the user's changes
// to the driving keys do not reach the editor.
bool game_bindings_apply_editor(bool is_camera_set, bool is_mouse_look)
{
    // game_bindings_apply does not touch this mouse setting, so code that goes back to driving has
    // to see to it separately.
    engine_api_table.inp_set_mouse_reports_delta(is_mouse_look);
    return engine_api_table._inp_restore_bindings(is_camera_set ? editor_camera_pool : editor_pool, nullptr, nullptr);
}

bool game_impulse_activated(int code)
{
    // The pointer is null until engine_api_bind has run; testing it makes an early query answer
    // false instead of calling through null.
    return engine_api_table.inp_impulse_is_activated && engine_api_table.inp_impulse_is_activated(code);
}

bool game_bindings_save()
{
    if (!user_pool) return false;
    // The host's current bindings go into the pool before the file is written. If that fails, the
    // function stops and the file stays as it was.
    if (!engine_api_table.inp_store_bindings(user_pool)) return false;
    return write_user_pool();
}

void game_bindings_free()
{
    for (def_pool_t** pool : {&driving_pool, &editor_pool, &editor_camera_pool}) delete_pool(pool);
    // A second call, or one without a load, ends here and leaves the file alone.
    if (!user_pool) return;
    // Writes the pool as last loaded or stored, without asking the host for its current bindings,
    // so changes made since then need game_bindings_save first. A failed write is logged and the
    // pool is deleted all the same.
    write_user_pool();
    delete_pool(&user_pool);
}

}  // namespace zelvo
