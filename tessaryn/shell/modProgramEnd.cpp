#include "tessaryn/shell/modProgramEnd.h"

#include <cstdio>
#include <cstdlib>

namespace modProgramEnd {
namespace {

std::function<void()>& replacement() {
    static std::function<void()> end;
    return end;
}

}  // namespace

void EndProgram() {
    if (replacement()) {
        replacement()();
        return;
    }
    // At once: no event loop, no destructor of a window or of Qt's statics runs after this.
    std::fflush(nullptr);
    std::_Exit(0);
}

void SetProgramEnd(std::function<void()> end) { replacement() = std::move(end); }

}  // namespace modProgramEnd
