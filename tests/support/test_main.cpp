#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/forms/forms.h"

namespace {

// The offscreen platform says at every show that it cannot raise a window; that says nothing
// about the code under test, so it is left out of the test output.
QtMessageHandler standardHandler = nullptr;

void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith("This plugin does not support")) return;
    if (standardHandler)
        standardHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

// Every test program runs headless with a QApplication; an unexpected message box is
// answered with its first button and printed, so no box ever waits for a person. Keys reach
// the windows as they do in the programs.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    forms::SetDefaultTestHandlers();
    forms::InstallKeys();
    standardHandler = qInstallMessageHandler(QuietMessages);
    return RUN_ALL_TESTS();
}
