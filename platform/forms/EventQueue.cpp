/*
 * Runs pending Qt events on request, with a throttled form for loops that ask often.
 */
#include "platform/forms/EventQueue.h"

#include <QCoreApplication>
#include <chrono>

namespace forms {
namespace {

std::function<void()>& yieldHook() {
    static std::function<void()> h;
    return h;
}

}  // namespace

void DoEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void DoEventsThrottled() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last{};
    if (yieldHook()) yieldHook()();
    const Clock::time_point now = Clock::now();
    if (now - last >= std::chrono::milliseconds(20)) {
        // Noted before the events run, so a handler that asks again within 20 ms does not nest
        // another run.
        last = now;
        DoEvents();
    }
}

void SetYieldHook(std::function<void()> hook) { yieldHook() = std::move(hook); }

}  // namespace forms
