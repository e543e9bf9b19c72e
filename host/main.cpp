// The entry of the zelvox program.
//
// The crash report's filter is installed while the program's static objects are
// constructed, before the entry runs, so that it covers the whole run. It lives here, not
// among the host's sources that the tests link, so test programs install nothing.
#include "host/crash_report.h"
#include "host/engine_main.h"

namespace {

struct crash_report_installer_t {
    crash_report_installer_t() { zelvo::crash_report_install(); }
};

const crash_report_installer_t crash_report_installer;

}  // namespace

int main(int argc, char** argv)
{
    return zelvo::host_main(argc, argv);
}
