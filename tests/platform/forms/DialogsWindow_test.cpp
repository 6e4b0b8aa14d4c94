/*
 * Tests the modal windows, file dialogs and message boxes of forms without a person at the screen.
 * Handlers installed by a test stand in for the user, or, with no modal handler, a queued call
 * acts inside the real modal loop. The handlers are shared by the whole process, so the Dialogs
 * fixture restores the defaults after each test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>

#include "TestSupport.h"

namespace {

class frmAsk : public QWidget {
public:
    frmAsk() : txtAnswer(new QLineEdit(this)), cmdOK(new QPushButton("OK", this)) {
        // The modal handler in the first test finds both controls by these object names.
        txtAnswer->setObjectName("txtAnswer");
        cmdOK->setObjectName("cmdOK");
        connect(cmdOK, &QPushButton::clicked, this, [this] {
            // The result is set before hide, because hiding is what ends ShowModal. Text that is
            // no number gives 0, as toInt does.
            forms::SetModalResult(*this, txtAnswer->text().toInt());
            hide();
        });
    }
    QLineEdit* txtAnswer;
    QPushButton* cmdOK;
};

class Dialogs : public ::testing::Test {
protected:
    void TearDown() override { forms::SetDefaultTestHandlers(); }
};

}  // namespace

TEST_F(Dialogs, ModalHandlerFillsTheWindowInPlaceOfAPerson) {
    // The click stores 7 as the window's modal result, yet ShowModal returns 1: with a handler
    // set, the handler's return value is the answer.
    forms::SetModalHandler([](QWidget& window) {
        window.findChild<QLineEdit*>("txtAnswer")->setText("7");
        window.findChild<QPushButton*>("cmdOK")->click();
        return 1;
    });
    frmAsk window;
    EXPECT_EQ(forms::ShowModal(window), 1);
    EXPECT_EQ(window.txtAnswer->text(), "7");
}

TEST_F(Dialogs, ShowModalRunsUntilTheWindowHidesAndReturnsItsResult) {
    forms::SetModalHandler(nullptr);
    frmAsk window;
    // ShowModal blocks, so the user's part is queued beforehand and runs once the modal loop
    // handles events. The text "42" comes back as the number 42.
    QMetaObject::invokeMethod(&window, [&] {
        EXPECT_TRUE(window.isVisible());
        window.txtAnswer->setText("42");
        window.cmdOK->click();
    }, Qt::QueuedConnection);
    EXPECT_EQ(forms::ShowModal(window), 42);
    EXPECT_FALSE(window.isVisible());

    // The same window is opened again and closed without OK. A result of 42 here would be the one
    // left from the first opening.
    QMetaObject::invokeMethod(&window, [&] { window.close(); }, Qt::QueuedConnection);
    EXPECT_EQ(forms::ShowModal(window), 0) << "a closed window leaves no earlier result";
}

TEST_F(Dialogs, FileDialogHooksReceiveTheCallAndAnswerOrCancel) {
    std::vector<forms::FileDialogCall> calls;
    std::vector<std::optional<std::string>> answers{"/data/field7.txt", std::nullopt, "/out/grid.xlsx"};
    forms::SetFileDialogHandler([&](const forms::FileDialogCall& call) {
        calls.push_back(call);
        // The call is recorded first, so call number n takes answers[n - 1]. A test must not make
        // more calls than it has answers.
        return answers[calls.size() - 1];
    });
    EXPECT_EQ(forms::GetOpenFileName("Open", "Text Files (*.txt)", "/data"), "/data/field7.txt");
    EXPECT_EQ(forms::GetOpenFileName("Open", "Text Files (*.txt)"), std::nullopt);
    EXPECT_EQ(forms::GetSaveFileName("Save As", "Workbooks (*.xlsx *.xls)", "grid", "xlsx"), "/out/grid.xlsx");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, forms::FileDialogCall::Kind::Open);
    EXPECT_EQ(calls[0].title, "Open");
    EXPECT_EQ(calls[0].filter, "Text Files (*.txt)");
    EXPECT_EQ(calls[0].directory, "/data");
    EXPECT_EQ(calls[2].kind, forms::FileDialogCall::Kind::Save);
    EXPECT_EQ(calls[2].proposedName, "grid");
    EXPECT_EQ(calls[2].defaultExtension, "xlsx");
}

TEST_F(Dialogs, FileDialogsOpenInTheGivenFolderElseTheLastFolderChosen) {
    // The last folder outlives a single test, so it is emptied to make the first expected
    // directory "".
    forms::SetLastDialogFolder({});
    std::vector<forms::FileDialogCall> calls;
    std::vector<std::optional<std::string>> answers{"/data/fields/field7.txt", std::nullopt, "grid.xlsx",
                                                    "/out/grid.xlsx", "/data/x.txt", "/data/y.txt"};
    forms::SetFileDialogHandler([&](const forms::FileDialogCall& call) {
        calls.push_back(call);
        return answers[calls.size() - 1];
    });
    forms::GetOpenFileName("Open", "Text Files (*.txt)");                 // nothing chosen before
    forms::GetOpenFileName("Open", "Text Files (*.txt)");                 // cancelled: folder kept
    forms::GetSaveFileName("Save As", "Workbooks (*.xlsx)", "grid", "xlsx");  // no folder in the answer
    forms::GetSaveFileName("Save As", "Workbooks (*.xlsx)", "grid", "xlsx");
    forms::GetOpenFileName("Open", "Text Files (*.txt)");
    forms::GetOpenFileName("Open", "Text Files (*.txt)", "/boxes");       // the box's own folder first
    ASSERT_EQ(calls.size(), 6u);
    // Each entry follows from the answers before it. The first answer sets /data/fields; the
    // cancelled call and the bare "grid.xlsx" leave it; "/out/grid.xlsx" sets /out for the fifth
    // call. The sixth names /boxes itself, and its answer leaves /data as the last folder.
    const char* const expected[] = {"", "/data/fields", "/data/fields", "/data/fields", "/out", "/boxes"};
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].directory, expected[i]) << "call " << i;
    EXPECT_EQ(forms::LastDialogFolder(), "/data");
    forms::SetDefaultTestHandlers();
    EXPECT_EQ(forms::LastDialogFolder(), "");
}

TEST_F(Dialogs, MessageBoxWithoutTitleCarriesTheApplicationName) {
    testsupport::MessageRecorder recorder;
    const QString old = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("Corvanel");
    forms::MsgBox("Ready");
    // The name belongs to the whole process. It is put back before the assertion, which would
    // leave the test early on failure.
    QCoreApplication::setApplicationName(old);
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(recorder.calls()[0].title, "Corvanel");
    EXPECT_EQ(recorder.calls()[0].buttons, forms::Buttons::OK);
}
