/*
 * Puts up the editor's modal questions, warnings, file chooser and numbered dialogs, each under a
 * scoped object that keeps the cursor visible until the window has closed. Dialog makers are held
 * in a table shared by binding and launching, so a number must be bound before it can run. The
 * file chooser builds on the map folder helper and hands back a bare name, which the caller joins
 * to that folder.
 */
#include "game/editor/dialogs/editor_prompts.h"

#include <cstring>
#include <memory>

#include "platform/dialog/dlg_backend.h"
#include "platform/os/os_system.h"
#include "platform/os/os_window.h"
#include "zxcore/log/message.h"

namespace zelvo {
namespace {

constexpr size_t FILE_NAME_SIZE = 256;  // characters the chooser answers into, terminator included
const char* const CAPTION = "Editor";

// Indexed by dialog number minus 1. Static storage starts as null, which marks a number as
// unbound.
editor_dialog_maker_fn makers[4] = {};

// Refuses whatever could lead out of the map folder: "a.mbd" passes, "../a.mbd" and "sub/a.mbd" do
// not.
bool is_plain_name(const char* name)
{
    return name[0] != '\0' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && !strchr(name, '/') &&
           !strchr(name, '\\');
}

}  // namespace

// The count may be several steps below 0, so one raise may not be enough. From -3 it takes three
// raises to reach 0, and the single lowering later leaves -1, hidden again though not at the old
// count; from 0 it goes to 1 and back to 0.
cursor_shown_t::cursor_shown_t()
{
    while (os_cursor_show(true) < 0) {
    }
}

cursor_shown_t::~cursor_shown_t()
{
    os_cursor_show(false);
}

bool ask_yes_no(const char* text)
{
    cursor_shown_t cursor;
    // An answer other than Yes, such as a closed box, counts as no.
    return dlg_message_box(text, CAPTION, DLG_BOX_QUESTION) == DLG_ANSWER_YES;
}

void show_warning(const char* text)
{
    cursor_shown_t cursor;
    dlg_message_box(text, CAPTION, DLG_BOX_WARNING);
}

// Cuts the program's path at its last '/', so "/opt/game/editor" gives "/opt/game/base/map". A
// result that does not fit answers false, though the buffer then holds the shortened text.
bool editor_map_folder(char* buffer, size_t size)
{
    char program[1024];
    if (!buffer || size == 0 || !os_program_path(program, sizeof program)) return false;
    char* slash = strrchr(program, '/');
    if (slash) *slash = '\0';
    const int n = snprintf(buffer, size, "%s/base/map", program);
    return n > 0 && static_cast<size_t>(n) < size;
}

bool choose_map_file(char* buffer, size_t size, bool is_open)
{
    // At least 2 is needed because size - 2 below is unsigned and would wrap to a huge limit.
    if (!buffer || size < 2) {
        error("[edit] no room for a map file name");
        return false;
    }
    buffer[0] = '\0';
    cursor_shown_t cursor;
    dlg_file_request_t request;
    request.is_open = is_open;
    // Holds the longest program path, 1023 characters, plus "/base/map" and the terminator.
    char folder[1100];
    if (!editor_map_folder(folder, sizeof folder)) {
        error("[edit] the map folder cannot be found");
        return false;
    }
    request.folder = folder;
    request.filters.push_back({"Map Binary Data Files (*.mbd)", "*.mbd"});
    if (is_open) request.filters.push_back({"Map Bug Report Files (*.bug)", "*.bug"});
    request.filters.push_back({"All Files (*.*)", "*.*"});
    request.default_extension = "mbd";

    char name[FILE_NAME_SIZE];
    if (!dlg_choose_file(request, name, sizeof name)) return false;
    if (!is_plain_name(name)) {
        error("[edit] map file name '%s' refused: it must name a file in the map folder", name);
        return false;
    }
    // A longer name is cut without a message: a size of 16 keeps 14 characters.
    const size_t n = strnlen(name, size - 2);
    memcpy(buffer, name, n);
    buffer[n] = '\0';
    return true;
}

bool editor_dialog_bind(int which, editor_dialog_maker_fn maker)
{
    if (which < EDITOR_DIALOG_SIGNS || which > EDITOR_DIALOG_SETTINGS) {
        error("[edit] no editor dialog %d to bind", which);
        return false;
    }
    // Binding a number again replaces its earlier maker.
    makers[which - 1] = maker;
    return true;
}

int32_t run_editor_dialog(void* argument, int which, uintptr_t context)
{
    if (which < EDITOR_DIALOG_SIGNS || which > EDITOR_DIALOG_SETTINGS) {
        error("[edit] no editor dialog %d", which);
        return EDITOR_DIALOG_FAILED;
    }
    const editor_dialog_maker_fn maker = makers[which - 1];
    if (!maker) {
        error("[edit] editor dialog %d is not available", which);
        return EDITOR_DIALOG_FAILED;
    }
    cursor_shown_t cursor;
    // Declared after the cursor object, so the dialog is deleted before the cursor's count is
    // lowered.
    std::unique_ptr<editor_dialog_t> dialog(maker(argument));
    if (!dialog) {
        error("[edit] editor dialog %d could not be made", which);
        return EDITOR_DIALOG_FAILED;
    }
    // Set before the run so that the dialog's handlers can already read it.
    dialog->context = context;
    return dialog->do_modal();
}

}  // namespace zelvo
