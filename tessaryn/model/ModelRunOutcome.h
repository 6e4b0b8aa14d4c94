#pragma once
#include <string>
#include <vector>

// How a model run ended, as the Evaluate handler acts on it.
struct ModelRunOutcome {
    enum class Kind {
        Ok,        // the run returned normally (it may have been cancelled: see AbortRun)
        Failed,    // a model error or an expected failure: show text, then the program ends
        Reported,  // an error in the run's own top level: show text, then go on as after Ok
    };
    Kind kind = Kind::Ok;
    std::string text;  // the error report or the message, shown with the application's title
    // The run's warnings in the order they arose (the run went on after each), shown before
    // text, each in a box with the application's title.
    std::vector<std::string> warnings = {};
};
