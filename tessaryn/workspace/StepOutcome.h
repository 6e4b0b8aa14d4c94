#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/Message.h"

// How an engine step ended: ok or not (cancelled: Cancel stopped it, which has nothing to say),
// and the message boxes its window shows for it, in the order the step met them.
struct StepOutcome {
    bool ok = true;
    bool cancelled = false;
    std::vector<forms::MessageBoxCall> messages = {};

    // Adds a box with an OK button; an empty title is the application's name.
    void Tell(std::string text, forms::Icon icon = forms::Icon::None, std::string title = {}) {
        messages.push_back({std::move(text), std::move(title), forms::Buttons::OK, icon});
    }
    // Adds the boxes of a step this one ran after its own; gives that step's ok.
    bool Take(StepOutcome&& step) {
        for (forms::MessageBoxCall& call : step.messages) messages.push_back(std::move(call));
        cancelled = cancelled || step.cancelled;
        return step.ok;
    }
};

// A step that failed with one box.
inline StepOutcome StepFailure(std::string text, forms::Icon icon, std::string title) {
    StepOutcome outcome{false};
    outcome.Tell(std::move(text), icon, std::move(title));
    return outcome;
}
