#include "tessaryn/common/modProgramEnd.h"

#include <cstdio>

namespace modProgramEnd {
namespace {

std::function<void(int)>& replacement() {
    static std::function<void(int)> end;
    return end;
}

}  // namespace

void EndProgram(int exitStatus) {
    if (replacement()) {
        replacement()(exitStatus);
        return;
    }
    // At once: no event loop, no destructor of a window or of Qt's statics runs after this.
    std::fflush(nullptr);
    std::_Exit(exitStatus);
}

void SetProgramEnd(std::function<void(int exitStatus)> end) { replacement() = std::move(end); }

void SetProgramEnd(std::function<void()> end) {
    if (end)
        replacement() = [end = std::move(end)](int) { end(); };
    else
        replacement() = nullptr;
}

void SetProgramEnd(std::nullptr_t) { replacement() = nullptr; }

}  // namespace modProgramEnd
