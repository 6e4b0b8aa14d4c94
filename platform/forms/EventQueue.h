#pragma once
#include <functional>

namespace forms {

// Lets the event queue run (the old runtime's DoEvents).
void DoEvents();

// For long loops: asks to yield; the queue runs at most about every 20 ms. A test hook, when
// set, is called at every request, throttled or not, so tests can cancel at a chosen point.
void DoEventsThrottled();
void SetYieldHook(std::function<void()> hook);

}  // namespace forms
