#include "zxcore/files/file_logger.h"

#include <cstring>
#include <ctime>

#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

namespace {

void local_time_text(char* buffer, size_t size, const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (std::strftime(buffer, size, format, &local) == 0) buffer[0] = '\0';
}

}  // namespace

file_logger_t::file_logger_t(const string& native_path)
{
    if (native_path == string::EMPTY) return;
    file_ = fs_create(native_path, FS_TYPE_NATIVE);
    if (!file_) return;
    char date[256];
    local_time_text(date, sizeof date, "%A %B %d %Y @ %H:%M:%S");
    file_->printf("******** : log created on : %s\r\n", date);
    file_->flush();
}

file_logger_t::~file_logger_t()
{
    // Stop writing before the file goes, in case closing it logs.
    file_t* file = file_;
    file_ = nullptr;
    delete file;
}

void file_logger_t::process_message(const string& text, message_t::type_t type)
{
    if (!file_ || type == message_t::TYPE_VERBOSE) return;
    char line[LINE_LIMIT + 5];
    local_time_text(line, 64, "%X : ");
    const size_t prefix = std::strlen(line);
    // An over-long text is cut so that the line, time and line end included, stays
    // within the limit and still ends its line.
    const size_t room = LINE_LIMIT - prefix - 2;
    size_t length = text.length();
    if (length > room) length = room;
    std::memcpy(line + prefix, text.c_str(), length);
    std::memcpy(line + prefix + length, "\r\n", 2);
    file_->write(line, static_cast<uint32_t>(prefix + length + 2));
    file_->flush();
}

}  // namespace zelvo
