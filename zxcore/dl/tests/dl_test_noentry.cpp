// A shared library for the library tests that is no plug-in: it lacks the entry.
extern "C" {
int dl_test_noentry_value = 7;
}
