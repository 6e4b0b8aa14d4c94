#pragma once
#include <QIcon>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/FileJournal.h"
#include "platform/map/Map.h"
#include "platform/map/MapWidget.h"
#include "tessaryn/gis/modMapEdit.h"
#include "tessaryn/gis/modShapeEdit.h"
#include "tessaryn/gis/HiddenMap.h"
#include "tessaryn/common/MainWindowNeighbours.h"
#include "tessaryn/storage/modEntityEdit.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/storage/modKeptAside.h"
#include "tessaryn/workspace/modWorkspace.h"

struct SetCompanion;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QToolBar;

// The map window: edits the boundary of the current field, a weed map, a sprayer grid or a
// management-unit set (edit types 2 to 5) on the map. One instance through the window registry
// (forms::Form<frmMap>()); Save (Ctrl+S), Cancel (Escape, once no shape is half drawn, asking
// first where the opening changed the entity) and the close box unload it, so the next
// reference loads a fresh one; a Save that could not write leaves it open.
//
// An opening for editing: setEditType(type, notCreated), then ShowEditor(owner), whose result
// is frmResultOk: true keeps the edits, false makes the caller roll them back.
class frmMap : public QWidget {
public:
    frmMap();
    ~frmMap() override;

    // Shows the loaded window maximised and modal over owner until Save, Cancel or the close box
    // ends the opening; returns frmResultOk as the opening left it.
    static bool ShowEditor(QWidget* owner);
    // The scenario window's map window carried out by this window: the registry's one instance,
    // prepared with setEditType and shown with ShowEditor.
    static std::unique_ptr<MapWindow> AsMapWindow();

    // True once Save has written the edited entity; false from the load and from every
    // LoadLayers.
    bool frmResultOk = false;
    // The records of the layer "Field", and those of the layer "Sprayer" that share area with
    // them (the only sprayer cells drawn); nothing when the layers are not both loaded.
    std::optional<map::RecordSet> g_searchSet;
    std::optional<map::RecordSet> g_selectedFeatures;

    // The map that mapMain shows, index 0 its top layer.
    map::Map& LayerMap() { return map_; }

    // Clears the selection and the highlight sets and removes every layer.
    void RemoveAllLayers();
    // Removes the topmost layer named lName exactly; nothing when there is none. "Field" and
    // "Sprayer" clear the highlight sets.
    void RemoveLayer(const std::string& lName);
    // The index of the topmost layer named lName exactly, -1 when there is none.
    int16_t FindLayer(const std::string& lName) const;
    // Adds the set fname of the folder Shape on top as the layer lName, tagged with Position,
    // with the symbol (a fill always outlined in black; Outline is not read) and visibility,
    // and renews the highlight sets. A set that cannot be read adds nothing and comes back as
    // the sentence naming it; the canvas is made in memory when its files are gone.
    MapOutcome LoadLayer(int16_t Position, const std::string& lName, const std::string& fname, int16_t SymbolType,
                         int16_t Style, int16_t Size, uint32_t Color, bool Outline, bool Visible);
    // Loads the current field's layers that the edit type shows, as the scenario window's lists
    // stood at setEditType: the canvas or the field, then the weed map (types above 2),
    // the unit set (above 4) and the hidden sprayer grid (above 3). While editing (types 2 to 5)
    // a set that cannot be read shows as an empty layer, the sentences told in one message, and
    // the outcome is fine; otherwise the first such set ends the loading and is the outcome.
    MapOutcome LoadLayers();
    // Prepares an opening with the edit type (2 field, 3 weed map, 4 sprayer grid, 5 unit set):
    // the starting tool, the toolbar, the frame filled from the current field's chosen entity,
    // the layers (LoadLayers' outcome) as the scenario window's lists choose them, and a box
    // telling what to check when the entity's records and set are of two writings
    // (modSetStamps). notCreated is true for an entity being created.
    MapOutcome setEditType(modWorkspace::WorkspaceState& state, int16_t editTypeIn, bool notCreated,
                           const ScenarioListPositions& lists);
    // Writes the edited entity's set under its file name and suffix ("_Temp" after every change,
    // none on Save) from the workspace records and shows it again: the field's SizeMult, unit 0's
    // Size and the sprayer grid's record from its boxes are renewed first. A companion's file
    // lands with the set. False after a failure, which has been reported: a writer's own "GIS
    // Error", else "Error In SaveChange"; the layer shown then stays.
    bool SaveChange(const std::string& suffix, const SetCompanion* with = nullptr);

    // Called before each change the Save makes on disk once the set's files are staged (a test
    // stops a Save there).
    void SetSaveHook(files::JournalHook hook) { saveHook_ = std::move(hook); }

    int16_t EditType() const { return EditType_; }
    int16_t ToolState() const { return ToolState_; }
    map::MapWidget::MousePointer ToolPointer() const { return ToolPointer_; }
    int32_t MinRowLength() const { return MinRowLength_; }
    // The 1-based position of the selected shape in the edited entity's shapes; -1 while
    // nothing is selected.
    int SelectedShapeIndex() const { return HasSelection() ? SelectedIndex : -1; }
    // The toolbar button of the key ("Save", "Cancel", "Select", ...).
    QAction* Button(const QString& key) const;

    map::MapWidget* mapMain;
    QToolBar* tbrMain;
    std::map<QString, QIcon> imlToolbarIcons;

    QGroupBox* FieldFrame;
    QLabel* FieldNameLabel;
    QLineEdit* FieldNameText;
    QLabel* SizeLabel;
    QLineEdit* SizeText;
    QLabel* SizeUnitLabel;
    QLabel* SoilLabel;
    QComboBox* SoilCombo;
    QLabel* OrganicLabel;
    QLineEdit* OrganicText;

    QGroupBox* WeedFrame;
    QLabel* WeedNameLabel;
    QLineEdit* WeedNameText;
    QRadioButton* DensityOption;
    QRadioButton* PressureOption;
    QPushButton* UniformWeedCommand;

    QGroupBox* SprayerFrame;
    QLabel* SprayerNameLabel;
    QLineEdit* SprayerText;
    QLabel* WidthLabel;
    QLineEdit* WidthMask;
    QLabel* WidthUnitLabel;
    QLabel* LengthLabel;
    QLineEdit* LengthMask;
    QLabel* LengthUnitLabel;
    QLabel* RowDirLabel;
    QLineEdit* RowDirMask;
    QSpinBox* UpDown1;

    QGroupBox* UnitsFrame;
    QLabel* UnitsNameLabel;
    QLineEdit* UnitsText;
    QPushButton* UniformUnitCommand;

    QTimer* UpdateTimer;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct SaveOutcome {
        bool ok = true;
        std::string message;  // for a failure not reported yet
        bool placed = false;  // the set's files were put in place, whatever failed after
    };

    void Form_Load();
    void Form_Unload();
    void BuildToolbar();
    void BuildFrames();
    void FillFrame();
    void FillSprayerFrame(const SprayerGridRecord& grid);

    MapOutcome LoadLayer(const modMapEdit::LayerPosition& layer, const std::string& fname);
    void AddLayer(std::shared_ptr<map::Layer> layer, int16_t Position, const std::string& lName,
                  const map::Symbol& symbol, bool Visible);
    void UpdateHighlightSets();
    void FitView();
    void DrawHighlight(QPainter& painter, const std::optional<map::RecordSet>& set, uint32_t color, int size,
                       bool transparent) const;

    void BeginBusy();
    void UpdateToolbar();
    int GetShapeCount() const;

    // What an opening may change and its Save writes: the edited entity as the map window may
    // change it, or the sprayer grid's boxes, from which its Save takes the grid's name and
    // measures.
    struct EditedState {
        std::optional<modEntityEdit::SavedEntity> entity;
        std::vector<QString> boxes;
        bool operator==(const EditedState&) const = default;
    };
    EditedState Edited() const;
    // Escape's Cancel, asked first where the opening changed what Save would write.
    void EscapeCancels();

    SaveOutcome SaveEdited(const std::string& suffix, const SetCompanion* with);
    // The edited entity's set, when the opening could not read it (an entity being created has none).
    void NoteUnreadSet(bool creating);
    void NoteShapesGone(const std::string& fname, bool editing, std::string& told);
    // False where the Save must not write over a set it could not read: the user said No, or
    // what it replaces could not be kept aside (told). Files at the set name of an entity being
    // created belong to nothing in the workspace: they are kept aside first, and told.
    bool KeepUnreadSet();
    // The SavePending value of the entity being edited; null without an entity.
    SavePendingValue* SavePendingFlag() const;
    // The set of the entity being edited ("Weed_0_1"); empty without an entity.
    std::string EditedSetName() const;
    // The SetStamp of the entity being edited, null without an entity, and its set's path.
    modINI::StampedSet EditedSet() const;
    void Save_Click();
    void Cancel_Click();

    void RestartUpdateTimer(int milliseconds);
    void UpdateTimer_Timer();
    void CheckSprayerInputs();

    // The drawing tools: the toolbar's tool buttons, the presses and double-clicks on the map,
    // the Delete key and the frames' two buttons lead here.
    void ToolButton_Click(const QString& key);
    void mapMain_MouseDown(map::XY point);
    void mapMain_DblClick(map::XY point);
    void DeleteSelectedShape();
    void UniformWeedCommand_Click();
    void UniformUnitCommand_Click();

    bool HasSelection() const { return SelectedShapes && SelectedShapes->Count() == 1; }
    void SelectShapeAt(map::XY point);
    // A tracked shape: dropped when it encloses nothing, else taken by the edit type.
    void ShapeDrawn(const map::ShapePtr& shape);
    // Shows why a drawn shape is refused (OK and Cancel, no icon); false when it is not.
    bool Refused(const std::optional<modShapeEdit::Refusal>& refusal);
    void AddWeedPatch(const FieldRecord& field, WeedMapRecord& weeds, const map::ShapePtr& shape);
    void AddUnit(const FieldRecord& field, UnitSetRecord& units, const map::ShapePtr& shape);
    void EditSelectedShape();
    // Shows the weed species dialog for patch `index` of the weed map and keeps what it returns.
    void EditPatchSpecies(WeedMapRecord& weeds, size_t index, bool uniform);
    // Shows the grower tactic dialog for unit `index` of the set and keeps what it returns.
    void EditUnitTactic(UnitSetRecord& units, size_t index);

    map::Map map_;
    int16_t EditType_ = 0;
    ScenarioListPositions Lists_;
    modWorkspace::WorkspaceState* Workspace_ = nullptr;  // the scenario window's, given at setEditType
    int16_t ToolState_ = modMapEdit::ToolPolygon;
    map::MapWidget::MousePointer ToolPointer_ = map::MapWidget::MousePointer::Cross;
    // The shapes found by the last Select click; a selection while it holds one record.
    std::optional<map::RecordSet> SelectedShapes;
    int SelectedIndex = -1;
    int32_t MinRowLength_ = 0;
    // A save is writing: the update timer, firing while the writers yield, waits for it.
    bool saving_ = false;
    // The last SaveChange put the set's files in place (and the workspace file with them).
    bool placed_ = false;
    files::JournalHook saveHook_;
    // As setEditType left it, before any change.
    EditedState Opened_;
    // The sets LoadLayers could not read, with the reader's sentence; the edited entity's among them.
    std::map<std::string, std::string> unreadSets_;
    std::optional<modKeptAside::UnreadSet> Unread_;
    // The opening is of an entity being created, which has no set of its own yet.
    bool Creating_ = false;
};
