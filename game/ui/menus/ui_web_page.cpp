/*
 * Checks a link, hands it to the replaceable opener and then posts the game's window two
 * activation messages, so a refused or failed link leaves the window alone.
 */
#include "game/ui/menus/ui_web_page.h"

#include "game/engine_api.h"
#include "platform/os/os_web_link.h"
#include "platform/os/os_window.h"
#include "zxcore/log/message.h"
#include "zxshared/host_api/oswindow_record.h"

namespace zelvo {

game_web_link_fn game_web_link_open = os_web_link_open;

bool open_web_page(const char* url)
{
    const char* text = url ? url : "";
    // The opener gets nothing but a plain web address, whatever the caller passes.
    if (!os_web_link_is_acceptable(text)) {
        error("[ui] The web page can not be opened - '%s' is not an http or https address.", text);
        return false;
    }
    if (!game_web_link_open(text)) {
        error("[ui] The web page '%s' could not be opened.", text);
        return false;
    }
    oswindow_t* window = engine_api_table.oswindow_get_window(OSWINDOW_RENDER_ALT);
    // The link is already open, so a missing window only skips the messages and the result is
    // still true.
    if (!window || !window->native) return true;
    os_message_t message;
    message.window = window->native;
    message.a = 0;
    message.type = OS_MSG_ACTIVATE;
    os_post_message(message);
    message.type = OS_MSG_ACTIVATE_APP;
    os_post_message(message);
    return true;
}

}  // namespace zelvo
