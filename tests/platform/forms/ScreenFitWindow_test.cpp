// A window whose controls are laid out in a scroll area of the screen's size at most.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "TestSupport.h"

namespace {

// A window of a button at each end of a body of the given size, fixed or resizable.
struct BodyWindow {
    BodyWindow(QSize body, bool fixed) : window(std::make_unique<QWidget>()) {
        auto* inner = new QWidget;
        auto* column = new QVBoxLayout(inner);
        first = new QPushButton("First");
        last = new QPushButton("Last");
        column->addWidget(first, 0, Qt::AlignLeft);
        column->addStretch();
        column->addWidget(last, 0, Qt::AlignRight);
        inner->setMinimumSize(body);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        scroller = forms::ScreenScroller(inner);
        layout->addWidget(scroller);
        if (fixed) window->setFixedSize(window->sizeHint());
        forms::FitToScreen(*window);
    }

    QRect Shown() {
        window->show();
        QApplication::processEvents();
        return window->geometry();
    }
    // Whether the button can be scrolled to and then lies inside the window.
    bool Reached(QPushButton* button) {
        scroller->ensureWidgetVisible(button, 0, 0);
        QApplication::processEvents();
        const QRect at(button->mapTo(window.get(), QPoint(0, 0)), button->size());
        return window->rect().contains(at);
    }

    std::unique_ptr<QWidget> window;
    QScrollArea* scroller = nullptr;
    QPushButton *first = nullptr, *last = nullptr;
};

}  // namespace

// A window that fits its screen opens at its whole size; one larger than the screen, fixed or not,
// opens no larger than the screen and scrolls to its farthest control.
TEST(ScreenFit, AWindowNeverOpensLargerThanItsScreenAndScrollsToEveryControl) {
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    struct Case {
        const char* name;
        QSize body;
        bool fixed;
    };
    const Case cases[] = {
        {"fits", QSize(300, 200), false},
        {"wider and taller than the screen", screen + QSize(600, 400), false},
        {"taller than the screen, of a fixed size", QSize(300, screen.height() + 400), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyWindow w(c.body, c.fixed);
        const QRect shown = w.Shown();
        const bool fits = c.body.width() < screen.width() && c.body.height() < screen.height();
        EXPECT_LE(shown.width(), screen.width());
        EXPECT_LE(shown.height(), screen.height());
        if (fits) {
            EXPECT_GE(shown.width(), c.body.width());
            EXPECT_GE(shown.height(), c.body.height());
        }
        EXPECT_EQ(w.window->minimumSize() == w.window->maximumSize(), c.fixed);
        EXPECT_TRUE(w.Reached(w.last));
        EXPECT_TRUE(w.Reached(w.first));
    }
}
