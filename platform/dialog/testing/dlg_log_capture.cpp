/*
 * Diverts the log into the living capture and gives the former handler back when it dies. The
 * handler carries no context argument, so it finds its capture through a file-level pointer that
 * holds one at a time: captures must not overlap.
 */
#include "platform/dialog/testing/dlg_recording_backend.h"
#include "platform/os/os_log.h"

namespace zelvo::test {
namespace {

dlg_log_capture_t* current = nullptr;
os_log_fn previous = nullptr;

void record(os_log_level_t level, const char* text)
{
    if (current) current->lines.push_back({static_cast<int>(level), text});
}

}  // namespace

dlg_log_capture_t::dlg_log_capture_t()
{
    current = this;
    previous = os_log_set_handler(record);
}

dlg_log_capture_t::~dlg_log_capture_t()
{
    os_log_set_handler(previous);
    current = nullptr;
}

// A negative level matches lines of every level; otherwise the level and the text must match on
// the same line.
bool dlg_log_capture_t::contains(const std::string& text, int level) const
{
    for (const line_t& line : lines) {
        if ((level < 0 || line.level == level) && line.text.find(text) != std::string::npos) return true;
    }
    return false;
}

int dlg_log_capture_t::errors() const
{
    int n = 0;
    for (const line_t& line : lines) n += line.level == OS_LOG_ERROR ? 1 : 0;
    return n;
}

std::string dlg_log_capture_t::joined() const
{
    std::string all;
    for (const line_t& line : lines) all += line.text + "\n";
    return all;
}

}  // namespace zelvo::test
