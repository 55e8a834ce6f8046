/*
 * Reads prompt lines and, when standard error is a terminal, runs a second thread that draws a
 * spinner while a library call is under way. begin() stores the name and start time under m_ and
 * wakes spin(); end() clears running_ and wipes what was drawn. The Ctrl-C handler shares just
 * g_message and its length with the rest, and begin() and end() rewrite both around a call.
 */
#include "console.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#define ZELPH_ISATTY _isatty
#define ZELPH_WRITE _write
#else
#include <unistd.h>
#define ZELPH_ISATTY isatty
#define ZELPH_WRITE write
#endif

#if defined(ZELPH_CLI_LIBEDIT)
#include <editline/readline.h>
#endif

namespace zelph_cli {
namespace {

// What the Ctrl-C handler reports: prepared before each call, so the handler
// itself only writes and exits (both async-signal-safe).
char g_message[160] = "\nzelph: interrupted\n";
volatile std::sig_atomic_t g_message_len = 20;

extern "C" void on_interrupt(int) {
    const int fd = 2;
    const auto written = ZELPH_WRITE(fd, g_message, static_cast<unsigned>(g_message_len));
    (void)written;
    // 130 is 128 plus 2, the number of SIGINT, as shells report it. _Exit runs no destructors, so
    // the spinner thread is not joined here.
    std::_Exit(130);
}

void set_message(std::string_view text) {
    const size_t n = std::min(text.size(), sizeof g_message);
    // The length is zero while the bytes change, so a signal arriving in between does not print a
    // half-replaced text.
    g_message_len = 0;
    std::memcpy(g_message, text.data(), n);
    g_message_len = static_cast<std::sig_atomic_t>(n);
}

}  // namespace

bool stdin_is_terminal() { return ZELPH_ISATTY(0) != 0; }
bool stderr_is_terminal() { return ZELPH_ISATTY(2) != 0; }

std::optional<std::string> read_line(const char* prompt) {
#if defined(ZELPH_CLI_LIBEDIT)
    char* line = readline(prompt);
    if (line == nullptr) return std::nullopt;
    std::string s(line);
    std::free(line);
    if (!s.empty()) add_history(s.c_str());
    return s;
#else
    std::cout << prompt << std::flush;
    std::string s;
    if (!std::getline(std::cin, s)) return std::nullopt;
    return s;
#endif
}

CallWatch::CallWatch() : terminal_(stderr_is_terminal()) {
    std::signal(SIGINT, on_interrupt);
    if (terminal_) thread_ = std::thread([this] { spin(); });
}

CallWatch::~CallWatch() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(m_);
            quit_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
}

void CallWatch::begin(std::string_view name) {
    std::fflush(stdout);
    std::cout.flush();
    set_message("\nzelph: interrupted; " + std::string(name) + " was abandoned\n");
    if (!terminal_) return;
    {
        std::lock_guard lock(m_);
        name_ = std::string(name);
        running_ = true;
        drawn_ = false;
        start_ = std::chrono::steady_clock::now();
    }
    cv_.notify_all();
}

void CallWatch::end() {
    set_message("\nzelph: interrupted\n");
    if (!terminal_) return;
    std::unique_lock lock(m_);
    running_ = false;
    if (drawn_) {
        // The drawn line is the name, six fixed characters and the number, so 24 extra blanks
        // leave 18 for the number.
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(name_.size()) + 24, "");
        std::fflush(stderr);
    }
}

void CallWatch::spin() {
    using clock = std::chrono::steady_clock;
    static constexpr char kWheel[] = "|/-\\";
    std::unique_lock lock(m_);
    while (!quit_) {
        cv_.wait(lock, [this] { return quit_ || running_; });
        int turn = 0;
        while (running_ && !quit_) {
            cv_.wait_for(lock, std::chrono::milliseconds(100));
            const double seconds = std::chrono::duration<double>(clock::now() - start_).count();
            // The flags are tested again because end() may have run during the wait. Calls shorter
            // than 0.3 s draw nothing.
            if (!running_ || quit_ || seconds < 0.3) continue;
            std::fprintf(stderr, "\r%c %s  %.1f s", kWheel[turn++ % 4], name_.c_str(), seconds);
            std::fflush(stderr);
            drawn_ = true;
        }
    }
}

}  // namespace zelph_cli
