// The archive tests' ZIP writer is the archive tool's, so tests and tool share one writer.
#pragma once

#include "tools/qar/zip_writer.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo::test {

using zelvo::zip_writer_t;

}  // namespace zelvo::test
