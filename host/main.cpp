// The entry of the zelvox program.
//
// The crash report's filter is installed while the program's static objects are
// constructed, before the entry runs, so that it covers the whole run. It lives here, not
// among the host's sources that the tests link, so test programs install nothing.
#include "host/crash_report.h"
#include "host/engine_main.h"
#include "platform/os/os_debug.h"

namespace {

// Runs before the log exists, so a refusal goes to the debugger output.
struct crash_report_installer_t {
    crash_report_installer_t()
    {
        if (!zelvo::crash_report_install()) zelvo::os_debug_output("[sys] the crash filter could not be installed\n");
    }
};

const crash_report_installer_t crash_report_installer;

}  // namespace

int main(int argc, char** argv)
{
    return zelvo::host_main(argc, argv);
}
