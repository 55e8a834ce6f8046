// The terminal side of the host: is a stream a terminal, reading lines for
// the interactive prompt (with line editing when built with libedit), and the
// watch over a running library call: a spinner with the elapsed time on
// standard error when it is a terminal, and Ctrl-C.
//
// A library call cannot be interrupted. Ctrl-C during a call therefore ends
// the process at once (status 130) after saying which call was abandoned;
// standard output is flushed before every call, so nothing printed is lost.
// Ctrl-C at the prompt ends the session the same way.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace zelph_cli {

bool stdin_is_terminal();
bool stderr_is_terminal();

// The next line typed at the prompt, or nothing at the end of input.
std::optional<std::string> read_line(const char* prompt);

class CallWatch {
public:
    CallWatch();
    ~CallWatch();
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

    // Brackets one library call named `name` (which must outlive the call).
    void begin(std::string_view name);
    void end();

private:
    void spin();

    bool terminal_;
    std::mutex m_;
    std::condition_variable cv_;
    bool running_ = false;
    bool quit_ = false;
    bool drawn_ = false;
    std::string name_;
    std::chrono::steady_clock::time_point start_;
    std::thread thread_;
};

}  // namespace zelph_cli
