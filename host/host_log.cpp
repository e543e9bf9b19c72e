#include "host/host_log.h"

#include "platform/os/os_log.h"
#include "zxcore/files/file_logger.h"
#include "zxcore/log/loggers.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

// The last MESSAGE_HISTORY_SIZE messages in a ring. head - tail is the number kept; the
// newest message lies at head - 1. The counters are lowered together once the tail
// passes the ring's size, so they never overflow.
class message_history_t : public message_handler_t {
public:
    void process_message(const string& text, message_t::type_t type) override
    {
        message_history_entry_t& entry = entries_[head_ % MESSAGE_HISTORY_SIZE];
        entry.text.assign(text);
        entry.type = type;
        if (head_ - tail_ == MESSAGE_HISTORY_SIZE) ++tail_;
        ++head_;
        if (tail_ >= MESSAGE_HISTORY_SIZE) {
            tail_ -= MESSAGE_HISTORY_SIZE;
            head_ -= MESSAGE_HISTORY_SIZE;
        }
    }

    unsigned count() const { return head_ - tail_; }

    const message_history_entry_t* get(unsigned back) const
    {
        return &entries_[(head_ - back - 1u) % MESSAGE_HISTORY_SIZE];
    }

private:
    message_history_entry_t entries_[MESSAGE_HISTORY_SIZE];
    unsigned tail_ = 0;
    unsigned head_ = 0;
};

// The log object: the file logger first, so that it is registered first and destroyed
// last.
class host_log_t : public zx_object_t {
public:
    explicit host_log_t(const string& file_name) : file_(file_name) {}

    message_history_t& history() { return history_; }

private:
    file_logger_t file_;
    message_history_t history_;
};

host_log_t* current_log = nullptr;

// The operating-system layer's messages join the host's log.
void forward_os_message(os_log_level_t level, const char* text)
{
    switch (level) {
    case OS_LOG_ERROR: error("%s", text); break;
    case OS_LOG_WARNING: warning("%s", text); break;
    default: message("%s", text); break;
    }
}

// Closes a log that is still open when the program's static objects go.
struct host_log_closer_t {
    ~host_log_closer_t() { log_close(); }
} log_closer;

}  // namespace

int message_history_count()
{
    return current_log ? static_cast<int>(current_log->history().count()) : 0;
}

const message_history_entry_t* message_history_get(int i)
{
    return current_log ? current_log->history().get(static_cast<unsigned>(i)) : nullptr;
}

bool log_open(const string& file_name)
{
    host_log_t* log = new host_log_t(file_name);
    if (!log) {
        error("[sys] no memory for the log '%s'", file_name.c_str());
        return false;
    }
    delete current_log;
    current_log = log;
    os_log_set_handler(forward_os_message);
    return true;
}

void log_close()
{
    os_log_set_handler(nullptr);
    delete current_log;
    current_log = nullptr;
}

}  // namespace zelvo
