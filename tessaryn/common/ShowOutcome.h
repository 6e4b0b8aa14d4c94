#pragma once
#include "platform/forms/MessageBox.h"
#include "tessaryn/workspace/StepOutcome.h"

// For the windows: shows an engine step's boxes in order, then gives its ok.
inline bool ShowOutcome(const StepOutcome& outcome) {
    forms::ShowMessages(outcome.messages);
    return outcome.ok;
}
