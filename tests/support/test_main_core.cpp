#include <gtest/gtest.h>

#include <QGuiApplication>
#include <clocale>
#include <cstdlib>

#include "platform/forms/MessageBox.h"

// Engine test programs run with a QGuiApplication on the offscreen platform (images and fonts
// without any widget); an unexpected message box is answered with its first button and printed.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    forms::SetDefaultTestMessageHandler();
    return RUN_ALL_TESTS();
}
