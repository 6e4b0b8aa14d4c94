// The real message box of both programs, shown under the offscreen platform and looked at as a
// person sees it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QScreen>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Where the box and its buttons lie on the screen, before and after Show Details is pressed. The
// box's own area, without the frame the window system draws around it, is as high as the screen
// at most and lies within it from top to bottom; a word wider than the screen makes it as wide as
// the screen, its frame then standing out at a side, but every button lies on the screen.
struct Placing {
    QRect screen, box;
    std::vector<QRect> buttons;

    bool OnTheScreen() const {
        if (box.width() > screen.width() || box.top() < screen.top() || box.bottom() > screen.bottom()) return false;
        for (const QRect& button : buttons)
            if (!screen.contains(button)) return false;
        return true;
    }
};

struct ShownBox {
    QString text, details;
    Qt::TextFormat format = Qt::AutoText;
    Placing shown, withDetails;
};

Placing PlacingOf(QMessageBox& box) {
    QApplication::processEvents();
    Placing placing{box.screen()->availableGeometry(), box.geometry(), {}};
    for (QAbstractButton* button : box.buttons())
        if (button->isVisible()) placing.buttons.emplace_back(button->mapToGlobal(QPoint(0, 0)), button->size());
    return placing;
}

ShownBox Show(const std::string& text) {
    testsupport::RealMessageBoxes real;
    ShownBox shown;
    QMetaObject::invokeMethod(qApp, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown.text = box->text();
        shown.details = box->detailedText();
        shown.format = box->textFormat();
        shown.shown = shown.withDetails = PlacingOf(*box);
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();
        shown.withDetails = PlacingOf(*box);
        box->done(QMessageBox::Ok);
    }, Qt::QueuedConnection);
    forms::MsgBox(text, forms::Buttons::YesNo, forms::Icon::Exclamation, "Tessaryn");
    return shown;
}

}  // namespace

// Whatever the length of its text, a box lies on the screen with every button; a text too tall
// keeps its beginning and its end in view, and the whole of it is under Show Details.
TEST(MessageBoxWindow, EveryBoxFitsTheScreenWithItsButtonsAndKeepsTheEndOfItsText) {
    std::string list = "The workspace file could not be read whole. Tessaryn did not read:";
    for (int i = 1; i <= 200; ++i) list += "\nthe weed map \"Patches " + std::to_string(i) + "\" of the field \"North\"";
    const std::string end = "To go back to that workspace, close Tessaryn and copy the files of that folder into Shape.";
    list += "\n\n" + end;
    const std::string word = "/data/" + std::string(6000, 'x') + ".csv";
    struct Case {
        std::string name, text;
        bool cut;
    };
    const Case cases[] = {
        {"short", "Do you want to close the window?", false},
        {"a long list", list, true},
        {"one long word", "The file " + word + " cannot be read.", true},
        {"a name like a tag", "<b>field</b>.csv cannot be read.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShownBox box = Show(c.text);
        EXPECT_TRUE(box.shown.OnTheScreen());
        EXPECT_TRUE(box.withDetails.OnTheScreen());
        EXPECT_EQ(box.shown.buttons.size(), c.cut ? 3u : 2u) << "Yes, No and, for a long text, Show Details";
        EXPECT_EQ(box.format, Qt::PlainText) << "texts are never markup";
        if (!c.cut) {
            EXPECT_EQ(box.text.toStdString(), c.text);
            EXPECT_EQ(box.details, QString());
            continue;
        }
        EXPECT_EQ(box.details.toStdString(), c.text);
        EXPECT_LT(box.text.size(), box.details.size());
        EXPECT_TRUE(box.text.contains("[...] (the whole text: Show Details...)"));
        EXPECT_TRUE(box.text.startsWith(QString::fromStdString(c.text.substr(0, 30))));
        EXPECT_TRUE(box.text.endsWith(QString::fromStdString(c.text.substr(c.text.size() - 20))));
    }
    EXPECT_TRUE(Show(list).text.endsWith(QString::fromStdString("\n\n" + end))) << "the last paragraph whole";
}
