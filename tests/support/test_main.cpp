#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>

#include "platform/forms/forms.h"

// Every test program runs headless with a QApplication; an unexpected message box is
// answered with its first button and printed, so no box ever waits for a person.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    forms::SetDefaultTestHandlers();
    return RUN_ALL_TESTS();
}
