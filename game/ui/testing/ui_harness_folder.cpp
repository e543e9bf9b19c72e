// Compiled into each UI test program with its own source folder.
#include "game/ui/testing/ui_harness.h"

namespace zelvo {

const char* ui_harness_test_folder()
{
    return ZX_UI_TEST_FOLDER;
}

}  // namespace zelvo
