#pragma once
#include <QDialog>
#include <memory>

#include "tessaryn/common/MainWindowNeighbours.h"
#include "tessaryn/storage/modEntityEdit.h"
#include "tessaryn/workspace/modWorkspace.h"

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the small dialogs of the editor share (frmField, frmWeed, frmUnit, frmSprayer and
// frmSelectUnit): a frame with the rows of what they edit, "Continue" (the default button) and
// "Cancel" (Escape, as the close box), centred on the owner. The four dialogs of a new entity
// edit the current field's chosen entity in place: the load shows the record's values,
// Continue stores them back.
class frmEntityDialog : public QDialog {
public:
    // The scenario window's property dialog of a new entity of the kind: frmField, frmWeed,
    // frmSprayer or frmUnit over the state's current entity, each loaded afresh for its showing.
    static std::unique_ptr<EntityDialog> ForKind(modEntityEdit::EntityKind kind, modWorkspace::WorkspaceState& state);

    QGroupBox* Frame1;
    QPushButton* CommandOK;
    QPushButton* CommandCancel;

protected:
    frmEntityDialog(const char* name, const char* caption, const char* frameCaption, QWidget* owner);

    // Adds a row to the frame: a caption (none when null), the control and an optional unit
    // right after it.
    QLabel* AddRow(const char* labelName, const char* caption, QWidget* control, const char* unitName = nullptr,
                   const char* unit = nullptr);
    // Adds a row to the frame that the control fills from side to side.
    void AddLine(QWidget* control);
    // A name box of the frame: at most 50 characters.
    QLineEdit* NameBox(const char* name);

    virtual void CommandOK_Click() = 0;
    void CommandCancel_Click();

    void showEvent(QShowEvent* event) override;

private:
    QGridLayout* rows_;
};
