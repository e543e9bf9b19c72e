// A shared library beside the host that is no plug-in: it lacks the entry function.
extern "C" {
int testplug_noentry_value = 3;
}
