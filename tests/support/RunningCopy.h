#pragma once
// Another running copy of a program, as far as its folder lock goes: a forked child that takes
// the lock as the program's start takes it and holds it until it is killed or the test ends.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

#include "FaultInjection.h"

namespace testsupport {

class RunningCopy {
public:
    // take() gives the lock (a files::FolderLock); the child holds it while it lives.
    template <class Take>
    explicit RunningCopy(Take take) {
        int told[2], alive[2];
        if (::pipe(told) != 0) return;
        if (::pipe(alive) != 0) {
            ::close(told[0]);
            ::close(told[1]);
            return;
        }
        pid_ = ForkQuietly();
        if (pid_ == 0) {
            ::close(told[0]);
            ::close(alive[1]);
            const auto lock = take();
            const char held = lock.Held() ? '1' : '0';
            (void)!::write(told[1], &held, 1);
            // Lives until it is killed, or the test is gone and the pipe's other end with it.
            char none;
            while (::read(alive[0], &none, 1) > 0) {}
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(alive[0]);
        alive_ = alive[1];
        char held = '0';
        if (pid_ > 0 && ::read(told[0], &held, 1) == 1) held_ = held == '1';
        ::close(told[0]);
    }
    ~RunningCopy() { Kill(); }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    // Whether the child took the lock.
    bool Held() const { return held_; }

    // Ends the child as kill -9 does: nothing of it runs after. True when the signal ended it.
    bool Kill() {
        int status = 0;
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(std::exchange(pid_, -1), &status, 0);
        }
        // Only now: the child would end by itself once this end closes.
        if (alive_ >= 0) ::close(std::exchange(alive_, -1));
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t pid_ = -1;
    int alive_ = -1;
    bool held_ = false;
};

}  // namespace testsupport
