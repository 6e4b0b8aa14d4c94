#include "tessaryn/shell/modTessarynMain.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

namespace {

TEST(modTessarynMain, PlaceholderWindowSaysTheScenarioWindowIsNotBuiltYet) {
    const std::unique_ptr<QWidget> window = modTessarynMain::MakePlaceholderWindow();
    EXPECT_EQ(window->windowTitle(), "Tessaryn");
    const auto* label = qobject_cast<QLabel*>(window.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "The scenario window is not built yet.");
}

}  // namespace
