// Running the built zelvox program from a test: $ZX_BIN_DIR/zelvox, else the one beside the
// test program, as every program lands in the one output folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zelvo {

// The folder of the built programs and plug-ins; "" when it cannot be found.
std::string bin_dir();

std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// Runs zelvox with the arguments from the working directory, with the environment
// variables set (name, value) on top of this program's; returns its exit status, or -1
// when it did not exit normally. Unless the environment names XDG_DOCUMENTS_DIR, the
// run's documents folder is "<working_dir>/documents", so that no run writes into the
// user's own.
int run_zelvox(const std::vector<std::string>& arguments, const std::string& working_dir,
               const std::vector<std::pair<std::string, std::string>>& environment = {});

// Starts zelvox as run_zelvox does without waiting for it: its process id, or -1.
int start_zelvox(const std::vector<std::string>& arguments, const std::string& working_dir,
                 const std::vector<std::pair<std::string, std::string>>& environment = {});
// Waits for a started zelvox: its exit status, or -1 when it did not exit normally.
int wait_zelvox(int pid);
// Runs zelvox as run_zelvox does, with its standard error written to the file error_path;
// returns the raw wait status (exit code or ending signal), or -1 when it could not be run.
int run_zelvox_status(const std::vector<std::string>& arguments, const std::string& working_dir,
                      const std::string& error_path);

using run_environment_t = std::vector<std::pair<std::string, std::string>>;

// The path of a file of the source tree ($ZX_SOURCE_DIR, else the working directory).
std::string source_path(const std::string& relative);

// The environment of a game run in a window on an X display: X11 video, no audio device,
// the focus given without a window manager, the home and documents folders the test's own,
// the leak check with the system libraries' suppressions and full unwinding, and Mesa's
// shader cache off (with full unwinding its thread stalled runs that drew the UI) and its
// rasteriser without the JIT (see program_runner.cpp).
run_environment_t windowed_game_environment(const std::string& display, const std::string& home,
                                            const std::string& documents);

// The environment of a game run without a window: SDL's dummy video and audio, the home
// and documents folders the test's own, Mesa's shader cache off.
run_environment_t headless_game_environment(const std::string& home, const std::string& documents);

// The texts of a log's lines, without their time prefix and line end.
std::vector<std::string> log_texts(const std::string& log);
// How many of the texts hold part.
size_t count_texts(const std::vector<std::string>& texts, const std::string& part);

}  // namespace zelvo
