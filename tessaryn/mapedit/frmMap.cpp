/*
 * Edits one entity of the current field on a map: its boundary, a weed map, a sprayer grid or a
 * unit set. setEditType takes the workspace state, fills the matching frame and loads the layers,
 * so it comes before anything else. An accepted shape enters the records at once, and SaveChange
 * writes a "_Temp" set and shows it in place of the old layer. Save writes the set under its plain
 * name together with the workspace file; Cancel just unloads the window. The edit type, shape
 * count, tool and selection are shared state, from which UpdateToolbar derives the buttons.
 */
#include "tessaryn/mapedit/frmMap.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "platform/forms/forms.h"
#include "platform/map/MapWidgetDraw.h"
#include "tessaryn/gis/modGrids.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/common/modReferenceFillers.h"
#include "tessaryn/mapedit/frmSelectUnit.h"
#include "tessaryn/mapedit/frmSelectWeed.h"
#include "tessaryn/gis/modShapeEdit.h"
#include "tessaryn/common/ShowOutcome.h"
#include "tessaryn/storage/modINI.h"
#include "tessaryn/storage/modKeptAside.h"
#include "tessaryn/storage/modSavesCutShort.h"
#include "tessaryn/storage/modSetStamps.h"
#include "tessaryn/workspace/modEntityDialogs.h"
#include "tessaryn/workspace/modWorkspace.h"

using forms::Named;
using map::MapWidget;
using namespace modMapEdit;

namespace {

// The old window's gaps, in twips (1440 to the inch).
constexpr int kMapLeftTwips = 50;
constexpr int kFrameGapTwips = 100;   // between the frame and the map
constexpr int kMapSideTwips = 100;    // the window's width less the map's
constexpr int kMapBottomTwips = 200;  // below the map
constexpr int kLeastMapPixels = 120;  // the map's side in the smallest window

int Pixels(const QWidget* widget, int twips) {
    const int dpi = widget ? widget->logicalDpiX() : 96;
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

// The area under the toolbar: the visible frame at the top left at its natural size, and
// below it the map as wide as the area less kMapSideTwips and down to kMapBottomTwips above
// the area's bottom. The area is at least as large as the frame and a small map; a map that
// would get no width or no height gets neither.
class MapAreaLayout : public QLayout {
public:
    explicit MapAreaLayout(QWidget* owner) : owner_(owner) { setContentsMargins(0, 0, 0, 0); }
    // takeAt moves the later items down, so taking index 0 until it gives null drains the frames
    // and then the map. The layout owns the items, while the widgets in them belong to the window.
    ~MapAreaLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }

    void AddFrame(QWidget* frame) {
        addChildWidget(frame);
        frames_.push_back(new QWidgetItem(frame));
        invalidate();
    }
    void SetMap(QWidget* mapWidget) {
        addChildWidget(mapWidget);
        map_ = new QWidgetItem(mapWidget);
        invalidate();
    }

    void addItem(QLayoutItem* item) override { frames_.push_back(item); }
    // The map counts as the item after the last frame, and itemAt and takeAt use the same
    // numbering: with four frames the map is index 4. Any index beyond that gives null, which is
    // how Qt knows it has reached the end of a layout.
    int count() const override { return static_cast<int>(frames_.size()) + (map_ ? 1 : 0); }
    QLayoutItem* itemAt(int index) const override {
        if (index >= 0 && index < static_cast<int>(frames_.size())) return frames_[index];
        return index == static_cast<int>(frames_.size()) ? map_ : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index >= 0 && index < static_cast<int>(frames_.size())) {
            QLayoutItem* item = frames_[index];
            frames_.erase(frames_.begin() + index);
            return item;
        }
        if (index == static_cast<int>(frames_.size()) && map_) return std::exchange(map_, nullptr);
        return nullptr;
    }
    // A frame 600 wide and 60 high asks for 600 by 420; a frame narrower than 480 still asks for a
    // width of 480.
    QSize sizeHint() const override {
        const QLayoutItem* frame = VisibleFrame();
        const QSize frameSize = frame ? frame->sizeHint() : QSize();
        return {std::max(frameSize.width(), 480), frameSize.height() + 360};
    }
    // The outer layout's SetMinimumSize turns this into the smallest window. At 96 dpi a frame of
    // 600 by 60 gives a width of max(600 + 6, 120 + 7) = 606 and a height of 3 + 60 + 7 for the
    // frame with its gaps, plus 120 + 13 for the map, which is 203.
    QSize minimumSize() const override {
        const QLayoutItem* frame = VisibleFrame();
        const QSize frameSize = frame ? frame->sizeHint() : QSize(0, 0);
        const int left = Pixels(owner_, kMapLeftTwips);
        const int width = std::max(frameSize.width() + 2 * left, kLeastMapPixels + Pixels(owner_, kMapSideTwips));
        const int frameHeight = frame ? left + frameSize.height() + Pixels(owner_, kFrameGapTwips) : 0;
        return {width, frameHeight + kLeastMapPixels + Pixels(owner_, kMapBottomTwips)};
    }

    void setGeometry(const QRect& area) override {
        QLayout::setGeometry(area);
        const int left = area.left() + Pixels(owner_, kMapLeftTwips);
        int top = area.top();
        if (QLayoutItem* frame = VisibleFrame()) {
            const QSize size = frame->sizeHint();
            const QRect placed(left, area.top() + Pixels(owner_, kMapLeftTwips),
                               std::max(0, std::min(size.width(), area.width() - 2 * Pixels(owner_, kMapLeftTwips))),
                               size.height());
            frame->setGeometry(placed);
            // QRect::bottom() is the last row inside the rectangle, so the 1 leads to the first
            // row below the frame. The height of the map further down adds 1 to the area's bottom
            // for the same reason.
            top = placed.bottom() + 1 + Pixels(owner_, kFrameGapTwips);
        }
        if (!map_) return;
        const int width = area.width() - Pixels(owner_, kMapSideTwips);
        const int height = area.bottom() + 1 - top - Pixels(owner_, kMapBottomTwips);
        if (width <= 0 || height <= 0)
            map_->widget()->setGeometry(left, top, 0, 0);
        else
            map_->widget()->setGeometry(left, top, width, height);
    }

private:
    QLayoutItem* VisibleFrame() const {
        // isHidden reports whether a widget was hidden itself, so the right frame is found even
        // before the window is on screen, when isVisible would be false for each of them. The
        // first frame not hidden wins, so a second one shown at the same time would not be placed.
        for (QLayoutItem* item : frames_)
            if (item->widget() && !item->widget()->isHidden()) return item;
        return nullptr;
    }

    QWidget* owner_;
    std::vector<QLayoutItem*> frames_;
    QLayoutItem* map_ = nullptr;
};

// An up-down control: the arrows of a spin box without its text.
class UpDownArrows : public QSpinBox {
public:
    explicit UpDownArrows(QWidget* parent) : QSpinBox(parent) {
        lineEdit()->hide();
        // Without a focus policy the arrows can be clicked while the focus stays in the box beside
        // them.
        setFocusPolicy(Qt::NoFocus);
    }
    // Three quarters as wide as high: a spin box 24 high gives arrows of 18 by 24.
    QSize sizeHint() const override { return {QSpinBox::sizeHint().height() * 3 / 4, QSpinBox::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// The toolbar's images, drawn in a neutral grey with one accent each.
QIcon PaintedIcon(const QString& key) {
    constexpr int side = 24;
    // The pixmap is 48 by 48 pixels with a device ratio of 2, so the drawing below works in a
    // square of 24 by 24 units and stays sharp on dense screens. A key without a branch gives a
    // fully transparent picture.
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(60, 64, 70), paper(250, 250, 245), accent(40, 110, 170);
    QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (key == "Save") {
        p.setPen(QPen(QColor(30, 120, 60), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(5, 13), QPointF(10, 18), QPointF(19, 6)}));
    } else if (key == "Cancel") {
        p.setPen(QPen(QColor(170, 50, 40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (key == "Select") {
        p.setBrush(paper);
        p.drawPolygon(QPolygonF({QPointF(7, 3), QPointF(7, 19), QPointF(11, 15), QPointF(14, 21), QPointF(16.5, 20),
                                 QPointF(13.5, 14), QPointF(19, 14)}));
    } else if (key == "Polygon") {
        const QPolygonF outline({QPointF(4, 9), QPointF(12, 4), QPointF(20, 8), QPointF(18, 19), QPointF(7, 19)});
        p.setBrush(QColor(accent.red(), accent.green(), accent.blue(), 50));
        p.drawPolygon(outline);
        p.setBrush(accent);
        p.setPen(Qt::NoPen);
        for (const QPointF& corner : outline) p.drawEllipse(corner, 1.8, 1.8);
    } else if (key == "Circle") {
        p.setBrush(QColor(accent.red(), accent.green(), accent.blue(), 50));
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.setBrush(accent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(12, 12), 1.6, 1.6);
    } else if (key == "Rectangle") {
        p.setBrush(QColor(accent.red(), accent.green(), accent.blue(), 50));
        p.drawRect(QRectF(4, 6, 16, 12));
    } else if (key == "Edit") {
        p.setBrush(paper);
        p.drawPolygon(QPolygonF({QPointF(15, 4), QPointF(20, 9), QPointF(9, 20), QPointF(4, 20), QPointF(4, 15)}));
        p.drawLine(QPointF(13, 6), QPointF(18, 11));
    } else if (key == "Delete") {
        p.setBrush(paper);
        p.drawRect(QRectF(7, 8, 10, 12));
        p.drawLine(QPointF(5, 7), QPointF(19, 7));
        p.drawLine(QPointF(10, 4.5), QPointF(14, 4.5));
        p.drawLine(QPointF(10.5, 11), QPointF(10.5, 17));
        p.drawLine(QPointF(13.5, 11), QPointF(13.5, 17));
    } else if (key == "Split") {
        p.setBrush(QColor(accent.red(), accent.green(), accent.blue(), 50));
        p.drawRect(QRectF(5, 6, 14, 12));
        p.setPen(QPen(QColor(170, 50, 40), 1.8, Qt::DashLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 20), QPointF(21, 4));
    }
    // The painter has to let go of the pixmap before the icon takes its copy.
    p.end();
    return QIcon(pixmap);
}

// The buttons in toolbar order; the empty key stands for a separator. Each string is also the
// button's caption and object name and the key that PaintedIcon, Button and ToolButton_Click
// compare with, so a renamed key has to change in all of those places.
constexpr const char* kToolbarKeys[] = {"Save", "Cancel", "", "Select", "Polygon", "Circle", "Rectangle",
                                        "Edit", "Delete", "Split"};

// The map window's messages that are not a writer's: "Error" with an exclamation mark.
void ShowSaveChangeError(const std::string& description) {
    forms::MsgBox("Error In SaveChange : \nError = " + description, forms::Buttons::OK, forms::Icon::Exclamation,
                  "Error");
}

// The validator also accepts an empty box, so whoever reads the text must cope with no digits.
// Signs and decimal points cannot be typed. The width leaves two spare digits: a box for 3 digits
// is as wide as five zeros plus 12 pixels.
QLineEdit* IntegerBox(QWidget* parent, const char* name, int digits) {
    auto* box = Named(new QLineEdit(parent), name);
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), box));
    box->setAlignment(Qt::AlignRight);
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QString(digits + 2, '0')) + 12);
    return box;
}

// The map window as the scenario window's Edit commands open it.
class MapWindowOfEditor : public MapWindow {
public:
    MapOutcome setEditType(modWorkspace::WorkspaceState& state, int16_t editTypeIn, bool notCreated,
                           const ScenarioListPositions& lists) override {
        // Both calls go through forms::Form<frmMap>(). setEditType has to come first, because it
        // gives the window the state and layers that ShowModal then shows.
        return forms::Form<frmMap>().setEditType(state, editTypeIn, notCreated, lists);
    }
    bool ShowModal(QWidget& owner) override { return frmMap::ShowEditor(&owner); }
};

// The member that `member` picks of the record of the entity the edit type edits in the current
// field; null without one.
template <class Member>
auto EditedMember(modWorkspace::WorkspaceState& s, int16_t editType, Member member) -> decltype(member(std::declval<FieldRecord&>())) {
    // The return type is fixed by what `member` gives for a FieldRecord, so it must give the same
    // pointer type for the weed map, grid and unit set records too. SavePendingFlag and EditedSet
    // rely on this to reach a member that the four record types share. The pointer leads into the
    // record itself, not to a copy.
    FieldRecord* field = modWorkspace::CurrentFieldRecord(s);
    if (!field) return nullptr;
    switch (editType) {
        case HiddenMap::EditTypeField: return member(*field);
        case HiddenMap::EditTypeWeedMap: {
            WeedMapRecord* weeds = SelectedWeedMap(*field);
            return weeds ? member(*weeds) : nullptr;
        }
        case HiddenMap::EditTypeSprayerGrid: {
            SprayerGridRecord* grid = SelectedSprayerGrid(*field);
            return grid ? member(*grid) : nullptr;
        }
        case HiddenMap::EditTypeUnitSet: {
            UnitSetRecord* units = SelectedUnitSet(*field);
            return units ? member(*units) : nullptr;
        }
        default: return nullptr;
    }
}

}  // namespace

// The toolbar and frames are built before the signals are connected, because the connections need
// their widgets. No workspace state is known yet: Workspace_ is set by setEditType, and the
// methods that read the records must not run before it.
frmMap::frmMap()
    : mapMain(Named(new MapWidget(this), "mapMain")),
      tbrMain(Named(new QToolBar(this), "tbrMain")),
      UpdateTimer(Named(new QTimer(this), "UpdateTimer")) {
    setObjectName("frmMap");
    setWindowTitle("Map");
    setWindowFlag(Qt::Window);
    resize(900, 640);

    BuildToolbar();
    BuildFrames();
    auto* area = new MapAreaLayout(this);
    for (QGroupBox* frame : {FieldFrame, WeedFrame, SprayerFrame, UnitsFrame}) area->AddFrame(frame);
    area->SetMap(mapMain);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbrMain);
    layout->addLayout(area, 1);
    // The window is never smaller than the toolbar, the visible frame whole and a small map.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // The map is what a person fills, but for the sprayer grid's boxes.
    forms::SetFirstFocus(*this, {SprayerText, mapMain});

    // The widget works on map_, which stays a member of this window; the destructor takes it away
    // from the widget again.
    mapMain->SetMap(&map_);
    // A shape drawn, deleted or reloaded stays where the user sees it.
    mapMain->SetHoldView(true);
    // The red outline of the selection is drawn again after each layer, so that a layer drawn
    // later does not cover it. The black outline of the grid cells found with the field's shapes
    // is drawn once, with layer 0.
    mapMain->SetAfterLayerDraw([this](int index, QPainter& painter) {
        DrawHighlight(painter, SelectedShapes, RGB(255, 0, 0), 3, true);
        if (index == 0) DrawHighlight(painter, g_selectedFeatures, RGB(0, 0, 0), 1, true);
    });
    connect(mapMain, &MapWidget::mouseDown, this, [this](map::XY point) { mapMain_MouseDown(point); });
    connect(mapMain, &MapWidget::doubleClicked, this, [this](map::XY point) { mapMain_DblClick(point); });

    // One timer serves the three boxes. Each change starts the wait anew, so the grid is
    // regenerated once typing has paused, and not at each digit.
    UpdateTimer->setSingleShot(true);
    connect(UpdateTimer, &QTimer::timeout, this, [this] { UpdateTimer_Timer(); });
    connect(WidthMask, &QLineEdit::textChanged, this, [this] { RestartUpdateTimer(2000); });
    connect(LengthMask, &QLineEdit::textChanged, this, [this] { RestartUpdateTimer(2000); });
    connect(RowDirMask, &QLineEdit::textChanged, this, [this] { RestartUpdateTimer(1000); });
    // The arrows write into the rotation box, whose own textChanged then starts the timer, so a
    // click on an arrow takes the same path as typing a number.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int value) { RowDirMask->setText(QString::number(value)); });
    connect(UniformWeedCommand, &QPushButton::clicked, this, [this] { UniformWeedCommand_Click(); });
    connect(UniformUnitCommand, &QPushButton::clicked, this, [this] { UniformUnitCommand_Click(); });
    Form_Load();
}

// Members are destroyed before the child widgets, which go with the QWidget base. The widget is
// therefore detached here, or it would outlive the map it points to.
frmMap::~frmMap() {
    UpdateTimer->stop();
    mapMain->SetMap(nullptr);
}

void frmMap::BuildToolbar() {
    tbrMain->setMovable(false);
    tbrMain->setFloatable(false);
    tbrMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbrMain->setIconSize(QSize(24, 24));
    for (const char* key : kToolbarKeys) {
        if (!*key) {
            tbrMain->addSeparator();
            continue;
        }
        const QString name = key;
        imlToolbarIcons[name] = PaintedIcon(name);
        QAction* button = Named(new QAction(imlToolbarIcons[name], name, tbrMain), key);
        // Save, Cancel, Edit and Delete act at once and have no pressed state. The others are
        // tools, and their checks follow ToolState_ in UpdateToolbar.
        button->setCheckable(name != "Save" && name != "Cancel" && name != "Edit" && name != "Delete");
        tbrMain->addAction(button);
        if (name == "Save")
            connect(button, &QAction::triggered, this, [this] { Save_Click(); });
        else if (name == "Cancel")
            connect(button, &QAction::triggered, this, [this] { Cancel_Click(); });
        else
            connect(button, &QAction::triggered, this, [this, name] { ToolButton_Click(name); });
    }
    Button("Circle")->setToolTip("Draw Circle");
    Button("Rectangle")->setToolTip("Draw Rectangle");
    // The button stays out of sight, and UpdateToolbar hides it again each time; a double click on
    // the map reaches the same EditSelectedShape.
    Button("Edit")->setVisible(false);
    // Save and Cancel end the opening from the keyboard too: by their keys (Escape is taken in
    // keyPressEvent, where it first drops a shape half drawn) and in the Tab chain.
    Button("Save")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Button("Save")->setToolTip("Save (Ctrl+S)");
    Button("Cancel")->setToolTip("Cancel (Esc)");
    // widgetForAction gives the tool button that addAction made, so this has to come after the
    // loop above.
    for (const char* key : {"Save", "Cancel"}) tbrMain->widgetForAction(Button(key))->setFocusPolicy(Qt::TabFocus);
    // Every button stays in sight: the window is never narrower than the whole toolbar.
    tbrMain->setMinimumWidth(tbrMain->sizeHint().width());
}

// Gives null for a key that is not in kToolbarKeys. The callers use the result without a test, so
// they must pass keys from that list.
QAction* frmMap::Button(const QString& key) const { return tbrMain->findChild<QAction*>(key); }

void frmMap::BuildFrames() {
    auto label = [](const char* text, QWidget* parent, const char* name) {
        return Named(new QLabel(text, parent), name);
    };

    FieldFrame = Named(new QGroupBox("Field", this), "FieldFrame");
    FieldNameLabel = label("Name :", FieldFrame, "FieldNameLabel");
    FieldNameText = Named(new QLineEdit(FieldFrame), "FieldNameText");
    SizeLabel = label("Size :", FieldFrame, "SizeLabel");
    SizeText = Named(new QLineEdit(FieldFrame), "SizeText");
    SizeUnitLabel = label("ac", FieldFrame, "SizeUnitLabel");
    SoilLabel = label("Soil Texture :", FieldFrame, "SoilLabel");
    SoilCombo = Named(new QComboBox(FieldFrame), "SoilCombo");
    OrganicLabel = label("Organic Matter :", FieldFrame, "OrganicLabel");
    OrganicText = Named(new QLineEdit(FieldFrame), "OrganicText");
    FieldNameText->setMinimumWidth(FieldNameText->fontMetrics().horizontalAdvance(QString(24, 'x')));
    SizeText->setMaximumWidth(SizeText->fontMetrics().horizontalAdvance("00000000") + 12);
    SizeText->setAlignment(Qt::AlignRight);
    // The field's name and size are shown for orientation and cannot be changed here. Of the four
    // frames, the boxes of the sprayer frame are the ones SaveEdited reads back into a record.
    for (QWidget* control : {static_cast<QWidget*>(FieldNameLabel), static_cast<QWidget*>(FieldNameText),
                             static_cast<QWidget*>(SizeLabel), static_cast<QWidget*>(SizeText)})
        control->setEnabled(false);
    for (QWidget* control : {static_cast<QWidget*>(SoilLabel), static_cast<QWidget*>(SoilCombo),
                             static_cast<QWidget*>(OrganicLabel), static_cast<QWidget*>(OrganicText)})
        control->hide();
    auto* field = new QHBoxLayout(FieldFrame);
    field->addWidget(FieldNameLabel);
    field->addWidget(FieldNameText);
    field->addSpacing(12);
    field->addWidget(SizeLabel);
    field->addWidget(SizeText);
    field->addWidget(SizeUnitLabel);
    field->addWidget(SoilLabel);
    field->addWidget(SoilCombo);
    field->addWidget(OrganicLabel);
    field->addWidget(OrganicText);

    WeedFrame = Named(new QGroupBox("Weed Population", this), "WeedFrame");
    WeedNameLabel = label("Weed Population :", WeedFrame, "WeedNameLabel");
    WeedNameText = Named(new QLineEdit(WeedFrame), "WeedNameText");
    DensityOption = Named(new QRadioButton("Density", WeedFrame), "DensityOption");
    PressureOption = Named(new QRadioButton("Pressure", WeedFrame), "PressureOption");
    UniformWeedCommand = Named(new QPushButton("Uniform weed distributions", WeedFrame), "UniformWeedCommand");
    WeedNameText->setMinimumWidth(WeedNameText->fontMetrics().horizontalAdvance(QString(24, 'x')));
    for (QWidget* control : {static_cast<QWidget*>(WeedNameText), static_cast<QWidget*>(DensityOption),
                             static_cast<QWidget*>(PressureOption)})
        control->setEnabled(false);
    auto* weed = new QGridLayout(WeedFrame);
    weed->addWidget(WeedNameLabel, 0, 0);
    weed->addWidget(WeedNameText, 0, 1, 1, 3);
    weed->addWidget(DensityOption, 1, 1);
    weed->addWidget(PressureOption, 1, 2);
    weed->addWidget(UniformWeedCommand, 1, 3);

    SprayerFrame = Named(new QGroupBox("Patch Spraying Grid", this), "SprayerFrame");
    SprayerNameLabel = label("Name :", SprayerFrame, "SprayerNameLabel");
    SprayerText = Named(new QLineEdit(SprayerFrame), "SprayerText");
    WidthLabel = label("Sprayer Width (grid cell width) :", SprayerFrame, "WidthLabel");
    WidthMask = IntegerBox(SprayerFrame, "WidthMask", modMapEdit::SprayerMeasureDigits);
    WidthUnitLabel = label("ft", SprayerFrame, "WidthUnitLabel");
    LengthLabel = label("Length of Row (grid cell length) :", SprayerFrame, "LengthLabel");
    LengthMask = IntegerBox(SprayerFrame, "LengthMask", modMapEdit::SprayerMeasureDigits);
    LengthUnitLabel = label("ft", SprayerFrame, "LengthUnitLabel");
    RowDirLabel = label("Rotation for Row Direction :", SprayerFrame, "RowDirLabel");
    RowDirMask = IntegerBox(SprayerFrame, "RowDirMask", modMapEdit::RowDirDigits);
    UpDown1 = Named(new UpDownArrows(SprayerFrame), "UpDown1");
    // setValue clamps to this range, which is why FillSprayerFrame writes the record's rotation
    // into the box itself after it has set the arrows.
    UpDown1->setRange(0, 180);
    UpDown1->setSingleStep(5);
    SprayerText->setMaxLength(50);
    SprayerText->setMinimumWidth(SprayerText->fontMetrics().horizontalAdvance(QString(24, 'x')));
    auto* rotation = new QHBoxLayout;
    rotation->setSpacing(0);
    rotation->addWidget(RowDirMask);
    rotation->addWidget(UpDown1);
    rotation->addStretch();
    auto* sprayer = new QGridLayout(SprayerFrame);
    sprayer->addWidget(SprayerNameLabel, 0, 0, Qt::AlignRight);
    sprayer->addWidget(SprayerText, 0, 1, 1, 2);
    sprayer->addWidget(WidthLabel, 1, 0, Qt::AlignRight);
    sprayer->addWidget(WidthMask, 1, 1);
    sprayer->addWidget(WidthUnitLabel, 1, 2);
    sprayer->addWidget(LengthLabel, 2, 0, Qt::AlignRight);
    sprayer->addWidget(LengthMask, 2, 1);
    sprayer->addWidget(LengthUnitLabel, 2, 2);
    sprayer->addWidget(RowDirLabel, 3, 0, Qt::AlignRight);
    sprayer->addLayout(rotation, 3, 1, 1, 2);
    sprayer->setColumnStretch(2, 1);

    UnitsFrame = Named(new QGroupBox("Management Units", this), "UnitsFrame");
    UnitsNameLabel = label("Name :", UnitsFrame, "UnitsNameLabel");
    UnitsText = Named(new QLineEdit(UnitsFrame), "UnitsText");
    UniformUnitCommand = Named(new QPushButton("Tactic Outside Management Units", UnitsFrame), "UniformUnitCommand");
    UnitsText->setEnabled(false);
    UnitsText->setMinimumWidth(UnitsText->fontMetrics().horizontalAdvance(QString(24, 'x')));
    auto* units = new QHBoxLayout(UnitsFrame);
    units->addWidget(UnitsNameLabel);
    units->addWidget(UnitsText);
    units->addSpacing(12);
    units->addWidget(UniformUnitCommand);

    // The frames start hidden. setEditType shows the one that fits the edit type, and
    // MapAreaLayout gives that one its place above the map.
    for (QGroupBox* frame : {FieldFrame, WeedFrame, SprayerFrame, UnitsFrame}) frame->hide();
}

void frmMap::Form_Load() { frmResultOk = false; }

// Runs on Save, on Cancel and when the window closes. Stopping the timer keeps a pending
// regeneration of the grid from running on a map whose layers are gone.
void frmMap::Form_Unload() {
    UpdateTimer->stop();
    RemoveAllLayers();
}

bool frmMap::ShowEditor(QWidget* owner) {
    frmMap& window = forms::Form<frmMap>();
    // setParent would turn the window into an embedded child without the Qt::Window flag, so the
    // flag is given again with the new owner.
    if (owner && window.parentWidget() != owner) window.setParent(owner, Qt::Window);
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    // Save and Cancel ask for the window to be unloaded, so it may be gone when the modal loop
    // returns. The guard is then null and the modal result has to answer instead; Save_Click sets
    // it to 1 when frmResultOk is true.
    QPointer<frmMap> guard(&window);
    const int result = forms::ShowModal(window);
    return guard ? guard->frmResultOk : result == 1;
}

std::unique_ptr<MapWindow> frmMap::AsMapWindow() { return std::make_unique<MapWindowOfEditor>(); }

void frmMap::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmMap::keyPressEvent(QKeyEvent* event) {
    // The key works with whichever tool is active; without a selected shape DeleteSelectedShape
    // returns before it asks anything.
    if (event->key() == Qt::Key_Delete) {
        DeleteSelectedShape();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // A shape half drawn is dropped first; else Escape is Cancel.
        if (mapMain->IsTracking())
            mapMain->CancelTracking();
        else
            EscapeCancels();
        return;
    }
    QWidget::keyPressEvent(event);
}

frmMap::EditedState frmMap::Edited() const {
    // A sprayer grid is compared by the text of its four boxes, since its record takes their
    // values only when a save runs. The other kinds are compared by a copy of the entity, because
    // drawing and deleting change their records at once.
    if (EditType_ == HiddenMap::EditTypeSprayerGrid)
        return {std::nullopt, {SprayerText->text(), WidthMask->text(), LengthMask->text(), RowDirMask->text()}};
    for (const auto kind : {modEntityEdit::EntityKind::Field, modEntityEdit::EntityKind::WeedMap,
                            modEntityEdit::EntityKind::UnitSet}) {
        if (modEntityEdit::EditType(kind) != EditType_) continue;
        EditedState edited{modEntityEdit::SaveEntity(*Workspace_, kind), {}};
        // Which patch or unit was drawn last is no change of the entity.
        if (edited.entity) edited.entity->CurrentPatch = edited.entity->CurrentPoly = 0;
        return edited;
    }
    // An edit type that matches none of the kinds gives an empty state, which compares equal to
    // another empty one, so Escape closes without a question.
    return {};
}

// Nothing happens while Cancel is disabled (a save or change being written). The changes a
// Cancel would drop are asked about, No the default; an opening that changed nothing closes.
void frmMap::EscapeCancels() {
    QAction* cancel = Button("Cancel");
    if (!cancel->isEnabled()) return;
    if (Edited() != Opened_ &&
        forms::MsgBox("Are you sure you want to close the map without saving your changes?", forms::Buttons::YesNo,
                      forms::Icon::None, "Discard changes", forms::Answer::No) != forms::Answer::Yes)
        return;
    // Triggering the action takes the same path as a click on the button.
    cancel->trigger();
}

void frmMap::RemoveAllLayers() {
    // The record sets were found in the layers, so they are dropped before the layers go and
    // DrawHighlight has nothing left to draw from them.
    SelectedShapes.reset();
    g_searchSet.reset();
    g_selectedFeatures.reset();
    map_.RemoveAllLayers();
    mapMain->ResetExtents();
}

void frmMap::RemoveLayer(const std::string& lName) {
    const int index = map_.FindLayer(lName);
    // A layer that is not loaded needs no removal. SaveEdited relies on this when it removes the
    // old layer by name before loading the one just written.
    if (index < 0) return;
    // These two sets are built from the field and sprayer layers alone, so removing a weed or unit
    // layer leaves them as they are. The AddLayer that follows a removal builds them again.
    if (lName == FieldLayer.lName || lName == SprayerLayer.lName) {
        g_searchSet.reset();
        g_selectedFeatures.reset();
    }
    map_.RemoveLayer(index);
}

int16_t frmMap::FindLayer(const std::string& lName) const { return static_cast<int16_t>(map_.FindLayer(lName)); }

MapOutcome frmMap::LoadLayer(int16_t Position, const std::string& lName, const std::string& fname,
                              int16_t SymbolType, int16_t Style, int16_t Size, uint32_t Color, bool,
                              bool Visible) {
    map::LayerOutcome loaded = LoadLayerFile(fname);
    // When the file cannot be read the map stays as it was and the loader's message goes back to
    // the caller, which decides between stopping and showing an empty layer.
    if (!loaded.layer) return {false, loaded.message};
    AddLayer(loaded.layer, Position, lName, LayerSymbol(SymbolType, Style, Size, Color), Visible);
    return {};
}

MapOutcome frmMap::LoadLayer(const LayerPosition& layer, const std::string& fname) {
    return LoadLayer(layer.Position, layer.lName, fname, layer.SymbolType, layer.Style, layer.Size, layer.Color, true,
                     layer.Visible);
}

void frmMap::AddLayer(std::shared_ptr<map::Layer> layer, int16_t Position, const std::string& lName,
                      const map::Symbol& symbol, bool Visible) {
    // The layer gets its name, symbol and visibility before std::move hands the pointer over,
    // after which `layer` must not be used. The highlights are worked out again because the new
    // layer may be the field or the grid.
    layer->tag = Position;
    layer->name = lName;
    layer->symbol = symbol;
    layer->visible = Visible;
    map_.AddLayer(std::move(layer));
    UpdateHighlightSets();
}

void frmMap::UpdateHighlightSets() {
    // g_searchSet holds the records of the field layer, and g_selectedFeatures the grid's records
    // that a search with them finds. Both layers are needed, but they may arrive in either order:
    // until the second one is there the highlight stays empty.
    if (const int field = map_.FindLayer(FieldLayer.lName); field >= 0) g_searchSet = map_.LayerAt(field).Records();
    const int sprayer = map_.FindLayer(SprayerLayer.lName);
    if (sprayer >= 0 && g_searchSet)
        g_selectedFeatures = map_.LayerAt(sprayer).SearchShape(*g_searchSet);
    else
        g_selectedFeatures.reset();
}

void frmMap::DrawHighlight(QPainter& painter, const std::optional<map::RecordSet>& set, uint32_t color, int size,
                           bool transparent) const {
    // A missing set and an empty one both draw nothing. A transparent highlight has its outline in
    // the given colour, so the shapes beneath stay visible; a solid one is filled with the colour
    // and outlined with 0.
    if (!set || set->Count() == 0) return;
    map::Symbol symbol;
    symbol.SymbolType = map::SymbolTypes::Fill;
    symbol.Style = transparent ? map::FillStyles::Transparent : map::FillStyles::Solid;
    symbol.Size = size;
    symbol.Color = color;
    symbol.Outline = true;
    symbol.OutlineColor = transparent ? color : 0;
    map::DrawRecords(painter, *set, symbol);
}

MapOutcome frmMap::LoadLayers() {
    frmResultOk = false;
    mapMain->SetMousePointer(MapWidget::MousePointer::Arrow);
    RemoveAllLayers();

    // Decides what a failed layer does. In one of the four edit modes its message is collected, an
    // empty layer takes its place and the loading goes on, so the window remains usable. In any
    // other mode the first failure ends the loop and is returned.
    const bool editing = EditType_ >= HiddenMap::EditTypeField && EditType_ <= HiddenMap::EditTypeUnitSet;
    unreadSets_.clear();
    MapOutcome outcome;
    std::string missing;
    // False when the loading stops here.
    auto load = [&](const LayerPosition& layer, const std::string& fname) {
        const MapOutcome loaded = LoadLayer(layer, fname);
        if (loaded.ok) {
            NoteShapesGone(fname, editing, missing);
            return true;
        }
        if (!editing) {
            outcome = loaded;
            return false;
        }
        // The empty layer has the name, position and symbol of the one that failed, so RemoveLayer
        // and SelectShapeAt find it by name and the next successful save replaces it as usual.
        AddLayer(map::Layer::Make(layer.lName), layer.Position, layer.lName,
                 LayerSymbol(layer.SymbolType, layer.Style, layer.Size, layer.Color), layer.Visible);
        // Kept under the set's name, so that NoteUnreadSet can later tell whether the set being
        // edited is among those that failed.
        unreadSets_[fname] = loaded.message;
        missing += (missing.empty() ? "" : "\n") + loaded.message;
        return true;
    };

    for (const modMapLayers::LayerToLoad& next : modMapLayers::LayersToLoad(EditType_, Lists_, *Workspace_))
        if (!load(next.layer, next.fname)) break;
    FitView();
    map_.Refresh();
    // The messages are shown together, one to a line, once the loop has finished and the view is
    // set, so several unread sets interrupt the user just once.
    if (!missing.empty()) forms::MsgBox(missing, forms::Buttons::OK, forms::Icon::Exclamation, "Map");
    return outcome;
}

// The view shows all the layers loaded, or the canvas when none holds a shape, and holds it
// from then on.
void frmMap::FitView() {
    mapMain->ResetExtents();
    if (!map_.HasShapes()) mapMain->SetExtent(map::WithMargin(MakeCanvas()->Extent()));
}

MapOutcome frmMap::setEditType(modWorkspace::WorkspaceState& state, int16_t editTypeIn, bool notCreated,
                               const ScenarioListPositions& lists) {
    // The state comes first, because BeginBusy lets events run and the steps after it read the
    // records through Workspace_. The frame is filled before the layers are loaded, and
    // NoteUnreadSet follows LoadLayers because it looks into the failures collected there.
    Workspace_ = &state;
    BeginBusy();
    EditType_ = editTypeIn;
    Lists_ = lists;
    if (EditType_ == HiddenMap::EditTypeSprayerGrid) {
        ToolState_ = ToolSelect;
        ToolPointer_ = MapWidget::MousePointer::Arrow;
    } else {
        // A new entity starts with the polygon tool and an existing one with Select. UpdateToolbar
        // may still change this: a field that already has a boundary goes back from Polygon to
        // Select.
        ToolState_ = notCreated ? ToolPolygon : ToolSelect;
        ToolPointer_ = MapWidget::MousePointer::Cross;
    }
    UpdateToolbar();
    FillFrame();
    mapMain->SetMousePointer(ToolPointer_);
    FieldFrame->setVisible(EditType_ == HiddenMap::EditTypeField);
    WeedFrame->setVisible(EditType_ == HiddenMap::EditTypeWeedMap);
    SprayerFrame->setVisible(EditType_ == HiddenMap::EditTypeSprayerGrid);
    UnitsFrame->setVisible(EditType_ == HiddenMap::EditTypeUnitSet);
    const MapOutcome loaded = LoadLayers();
    NoteUnreadSet(notCreated);
    // Taken after the frame is filled and the sprayer inputs are corrected, so that the window's
    // own filling does not count as a change when EscapeCancels compares.
    Opened_ = Edited();
    // Told before any record is paired with a shape, whether by the user or by the Save; a set that
    // could not be read was told of as it loaded, and its Save asks.
    if (loaded.ok && !Unread_) ShowOutcome(modSetStamps::TellOnOpening(state, EditType_));
    return loaded;
}

// A set read without the shapefile every Save writes shows as the empty layer it loaded as, and
// counts as one that could not be read.
void frmMap::NoteShapesGone(const std::string& fname, bool editing, std::string& told) {
    const std::string gone = editing ? ShapesGone(fname) : std::string();
    if (gone.empty()) return;
    unreadSets_[fname] = gone;
    told += (told.empty() ? "" : "\n") + gone;
}

void frmMap::NoteUnreadSet(bool creating) {
    Unread_.reset();
    Creating_ = creating;
    // A new entity has no set yet; its layer is not loaded.
    if (creating) return;
    // The edited entity's own set is what matters here. Another set that could not be read was
    // told of while loading, and it does not make the Save ask.
    const std::string set = EditedSetName();
    if (const auto unread = unreadSets_.find(set); !set.empty() && unread != unreadSets_.end())
        Unread_ = modKeptAside::NoteUnreadSet(*Workspace_, set, unread->second);
}

std::string frmMap::EditedSetName() const {
    // Gives an empty name when the edit type has no kind of set or the field has no chosen entity.
    // NoteUnreadSet and EditedSet test for that before they use the name.
    const std::optional<modSetStamps::Kind> kind = modSetStamps::KindOfEditType(EditType_);
    const std::optional<modSetStamps::Entity> edited = kind ? modSetStamps::ChosenEntity(*Workspace_, *kind) : std::nullopt;
    return edited ? edited->set : std::string();
}

void frmMap::FillFrame() {
    FieldRecord* field = modWorkspace::CurrentFieldRecord(*Workspace_);
    if (!field) return;
    switch (EditType_) {
        case HiddenMap::EditTypeField:
            modReferenceFillers::FillSoilCombo(*Workspace_, *SoilCombo);
            FieldNameText->setText(QString::fromStdString(field->Name));
            SizeText->setText(QString::fromStdString(modEntityDialogs::ShownSize(field->Size)));
            OrganicText->setText(QString::fromStdString(forms::FixedForm(field->PctOM, 1)));
            // A position beyond the end of the list leaves the combo box without a choice:
            // position 12 in a list of 10 gives -1.
            SoilCombo->setCurrentIndex(field->SoilTexture_Selected < SoilCombo->count() ? field->SoilTexture_Selected
                                                                                          : -1);
            break;
        case HiddenMap::EditTypeWeedMap:
            if (const WeedMapRecord* weeds = SelectedWeedMap(*field)) {
                WeedNameText->setText(QString::fromStdString(weeds->Name));
                DensityOption->setChecked(weeds->Density);
                PressureOption->setChecked(!weeds->Density);
            }
            break;
        case HiddenMap::EditTypeSprayerGrid:
            if (const SprayerGridRecord* grid = SelectedSprayerGrid(*field)) FillSprayerFrame(*grid);
            break;
        case HiddenMap::EditTypeUnitSet:
            if (const UnitSetRecord* units = SelectedUnitSet(*field)) {
                // The tactic for the area outside the units can be chosen only when the set uses
                // tactics, the same condition under which AddUnit and EditSelectedShape open the
                // tactic dialog.
                UniformUnitCommand->setEnabled(units->UseTactics);
                UnitsText->setText(QString::fromStdString(units->Name));
            }
            break;
        default: break;
    }
}

// Filling the boxes counts as a change of each, so the grid is regenerated once the timer
// runs out, whatever the boxes held before.
void frmMap::FillSprayerFrame(const SprayerGridRecord& grid) {
    SprayerText->setText(QString::fromStdString(grid.Name));
    // A box that is given the text it already holds sends no textChanged. Clearing the boxes first
    // makes each text set below a change, whatever an earlier opening left in them.
    for (QLineEdit* box : {WidthMask, LengthMask, RowDirMask}) box->clear();
    WidthMask->setText(QString::fromStdString(forms::PlainDigits(grid.CellWidth)));
    LengthMask->setText(QString::fromStdString(forms::PlainDigits(grid.CellLength)));
    UpDown1->setValue(grid.RowDir);
    // The arrows' valueChanged has already written the box, but with a value clamped to 0 to 180,
    // and it sends nothing when the arrows stood at that value before. The record's own rotation
    // is therefore written last: a RowDir of 200 leaves the arrows at 180 and the box at 200.
    RowDirMask->setText(QString::fromStdString(forms::PlainDigits(grid.RowDir)));
    CheckSprayerInputs();
}

void frmMap::BeginBusy() {
    // The first DoEvents lets the wait pointer appear and the second lets the greyed buttons be
    // painted, before long work blocks the window. Other events can run in them too, which is why
    // SaveChange raises saving_ before it calls this. UpdateToolbar ends the busy state: it
    // restores the pointer and enables the buttons again.
    setCursor(Qt::WaitCursor);
    mapMain->SetMousePointer(MapWidget::MousePointer::Wait);
    forms::DoEvents();
    for (QAction* button : tbrMain->actions()) button->setEnabled(false);
    tbrMain->update();
    forms::DoEvents();
}

int frmMap::GetShapeCount() const {
    return modMapEdit::GetShapeCount(*Workspace_, EditType_, WidthMask->text().toStdString(), LengthMask->text().toStdString(),
                                     RowDirMask->text().toStdString());
}

void frmMap::UpdateToolbar() {
    // The buttons are worked out from the edit type, the shape count, the selection and the tool,
    // so this has to run after a change to any of them.
    const bool selection = SelectedShapes && SelectedShapes->Count() == 1;
    const int count = GetShapeCount();
    auto enable = [this](std::initializer_list<const char*> keys, bool on) {
        for (const char* key : keys) Button(key)->setEnabled(on);
    };
    enable({"Save", "Cancel"}, true);
    Button("Edit")->setVisible(false);
    if (EditType_ == HiddenMap::EditTypeSprayerGrid) {
        enable({"Polygon", "Circle", "Rectangle", "Select", "Edit", "Delete", "Split"}, false);
    } else if (EditType_ == HiddenMap::EditTypeField) {
        // Once a field has a shape the drawing tools are switched off. After the first boundary is
        // drawn the count is 1, so Polygon is greyed and a tool from ToolPolygon to ToolRectangle
        // falls back to Select; deleting the shape brings the count to 0 and enables them again.
        enable({"Polygon", "Circle", "Rectangle"}, count == 0);
        enable({"Edit", "Split"}, false);
        if (count > 0 && ToolState_ >= ToolPolygon && ToolState_ <= ToolRectangle) {
            ToolState_ = ToolSelect;
            ToolPointer_ = MapWidget::MousePointer::Arrow;
        }
    } else {
        enable({"Polygon", "Circle", "Rectangle"}, true);
        enable({"Edit"}, selection);
        enable({"Split"}, selection && EditType_ == HiddenMap::EditTypeUnitSet);
    }
    if (EditType_ != HiddenMap::EditTypeSprayerGrid) {
        // A weed map or unit set may be saved without drawn shapes (the whole field is its
        // patch or unit 0); a field needs its boundary.
        enable({"Save"}, count > 0 || EditType_ != HiddenMap::EditTypeField);
        enable({"Select"}, count > 0);
        enable({"Delete"}, selection);
    }
    const std::pair<const char*, int16_t> tools[] = {
        {"Select", ToolSelect}, {"Polygon", ToolPolygon}, {"Circle", ToolCircle}, {"Rectangle", ToolRectangle},
        {"Split", ToolSplit}};
    // A checkable action toggles itself when clicked, so the checks are written back from
    // ToolState_. That also keeps a single tool pressed, and it releases Split when the click did
    // not start a split.
    for (const auto& [key, state] : tools) Button(key)->setChecked(ToolState_ == state);
    unsetCursor();
    tbrMain->update();
    mapMain->SetMousePointer(ToolPointer_);
}

bool frmMap::SaveChange(const std::string& suffix, const SetCompanion* with) {
    // The layer is about to be replaced by the one written, so the selection taken from it is
    // dropped.
    SelectedShapes.reset();
    // Raised before BeginBusy, because the events it lets run may include the update timer, which
    // must not start a second save inside this one.
    saving_ = true;
    BeginBusy();
    const SaveOutcome outcome = SaveEdited(suffix, with);
    // Kept for Save_Click, which must know whether the files were already in place when a later
    // step failed.
    placed_ = outcome.placed;
    saving_ = false;
    // An empty message means that the writer has shown its own, so nothing is said twice.
    if (!outcome.ok && !outcome.message.empty()) ShowSaveChangeError(outcome.message);
    map_.Refresh();
    UpdateToolbar();
    mapMain->SetMousePointer(ToolPointer_);
    return outcome.ok;
}

// Each step stops at the first failure; what is done stays done. A writer that fails has shown
// its own message. The layer shown gives way to the set written only once it is written, so that
// a Save that fails leaves the shapes on the map.
frmMap::SaveOutcome frmMap::SaveEdited(const std::string& suffix, const SetCompanion* with) {
    if (EditType_ < HiddenMap::EditTypeField || EditType_ > HiddenMap::EditTypeUnitSet) return {};
    const int f = Workspace_->CurrentField;
    FieldRecord* field = modWorkspace::CurrentFieldRecord(*Workspace_);
    if (!field) return {false, "no field is current."};
    // The answer after a writer has failed: not ok, without a message, because ShowOutcome has
    // told the user already.
    const SaveOutcome reported{false, {}};
    // The hook goes along only with a Save that carries the workspace file; the "_Temp" sets are
    // written without it.
    const files::JournalHook hook = with ? saveHook_ : files::JournalHook();
    // Called once the set is written and in place.
    auto reload = [this](const LayerPosition& layer, const std::string& fname) -> SaveOutcome {
        RemoveLayer(layer.lName);
        const MapOutcome loaded = LoadLayer(layer, fname);
        // The last value says that the files are in place, and it is true even when loading them
        // back fails, since the set has been written by then.
        return {loaded.ok, loaded.message, true};
    };

    switch (EditType_) {
        case HiddenMap::EditTypeField: {
            // SizeMult scales the area of a drawn shape to the size kept in patch and unit
            // records, so it is worked out anew with the boundary. A boundary without area gives
            // no factor, and the save stops before anything is written.
            const std::optional<double> mult = SizeMult(*field);
            if (!mult) return {false, "the boundary shapes of the field " + field->Name + " have no area."};
            field->SizeMult = *mult;
            const std::string fname = FieldFileName(f, suffix);
            if (!ShowOutcome(modModel::WritePolygonShapes(*Workspace_, fname, field->Shapes, modModel::EditTypeField, with, hook)))
                return reported;
            return reload(FieldLayer, fname);
        }
        case HiddenMap::EditTypeWeedMap: {
            const WeedMapRecord* weeds = SelectedWeedMap(*field);
            if (!weeds) return {false, "no weed map of the field " + field->Name + " is chosen."};
            const std::string fname = WeedFileName(f, field->Weeds_Selected, suffix);
            if (!ShowOutcome(modModel::WritePolygonShapes(*Workspace_, fname, weeds->Shapes, modModel::EditTypeWeedMap, with, hook)))
                return reported;
            return reload(WeedLayer, fname);
        }
        case HiddenMap::EditTypeSprayerGrid: {
            SprayerGridRecord* grid = SelectedSprayerGrid(*field);
            if (!grid) return {false, "no sprayer grid of the field " + field->Name + " is chosen."};
            // The record takes the values of the boxes here, in the "_Temp" saves that the timer
            // starts as well as in the final Save.
            grid->Name = SprayerText->text().toStdString();
            grid->CellWidth = forms::ReadLeadingNumber(*WidthMask);
            grid->CellLength = forms::ReadLeadingNumber(*LengthMask);
            // RowDir is an int16_t, so a rotation that does not fit, such as 40000, is refused
            // here before a file is written.
            const std::optional<int16_t> rowDir = forms::RoundToInteger(forms::ReadLeadingNumber(*RowDirMask));
            if (!rowDir) return {false, "the rotation " + RowDirMask->text().toStdString() + " is beyond the Integer range."};
            grid->RowDir = *rowDir;
            // The grid is laid over the extent of the map's last layer, so there must be at least
            // one. The extent is copied before reload removes and replaces the grid's own layer.
            if (map_.LayerCount() == 0) return {false, "the map holds no layer for the grid to cover."};
            const map::Rectangle extent = map_.LayerAt(map_.LayerCount() - 1).Extent();
            const std::string fname = SprayerFileName(f, field->Sprayers_Selected, suffix);
            if (!ShowOutcome(
                    modGrids::WriteSprayerGrid(*Workspace_, fname, grid->CellWidth, grid->CellLength, grid->RowDir, extent, with, hook)))
                return reported;
            return reload(SprayerLayer, fname);
        }
        case HiddenMap::EditTypeUnitSet: {
            UnitSetRecord* units = SelectedUnitSet(*field);
            if (!units) return {false, "no unit set of the field " + field->Name + " is chosen."};
            // Polys[0] stands for the area outside the drawn units, which changes whenever a unit
            // is added or deleted. Its size is therefore worked out again on each save.
            if (!units->Polys.empty()) units->Polys[0].Size = OutsideUnitsSize(*field, *units);
            const std::string fname = UnitFileName(f, field->Units_Selected, suffix);
            if (!ShowOutcome(modModel::WritePolygonShapes(*Workspace_, fname, units->Shapes, modModel::EditTypeUnitSet, with, hook)))
                return reported;
            return reload(UnitLayer, fname);
        }
        default: return {};
    }
}

// Asked before the Save changes anything, No the default; Yes keeps the set's files and the
// workspace file aside first, and a failure to keep them stops the Save.
bool frmMap::KeepUnreadSet() {
    // A new entity has no set that could have failed to load, so nothing is asked; files that
    // already stand under its set name are left to KeepStrayFiles, whose failure stops the Save
    // too.
    if (Creating_) return ShowOutcome(modKeptAside::KeepStrayFiles(*Workspace_, EditedSetName()));
    if (!Unread_) return true;
    // The folder is settled before the question, so the question can name the same folder that the
    // files then go to. Any answer other than Yes ends the Save with the set untouched.
    const std::filesystem::path folder = modKeptAside::NextFolder(Unread_->set);
    if (forms::MsgBox(modKeptAside::ReplaceQuestion(*Workspace_, *Unread_, folder)) != forms::Answer::Yes) return false;
    return ShowOutcome(modKeptAside::KeepSetAside(*Unread_, folder));
}

void frmMap::Save_Click() {
    SelectedShapes.reset();
    // A field without a boundary has nothing to write: the window then closes with frmResultOk
    // still false from the loading, and the modal result is 0.
    if (GetShapeCount() > 0 || EditType_ != HiddenMap::EditTypeField) {
        // A workspace file the start could not keep aside is written over by nothing.
        if (!ShowOutcome(modINI::CheckWritable(*Workspace_))) return;
        // The steps that can refuse come before the records, the pending mark and the stamp are
        // touched, so a return here leaves those as they were and the window open.
        if (!KeepUnreadSet()) return;
        // The set and the workspace file holding its records land through one journal, so that a
        // stop anywhere leaves the two as one Save wrote them. A records-only mismatch can still
        // come from a workspace file of an older Save cut short: the records follow the shapes.
        FieldRecord* field = modWorkspace::CurrentFieldRecord(*Workspace_);
        if (field) modShapeEdit::FitEntriesToShapes(*field, EditType_);
        // The Save makes the set and its record agree, which ends a SavePending value typed by
        // hand; it stays when the Save fails.
        SavePendingValue* pending = SavePendingFlag();
        // Copies of the mark and, below, of the stamp are kept so that a failed Save can put them
        // back. Both pointers are null when no entity is chosen, hence the tests before each use.
        const SavePendingValue before = pending ? *pending : SavePendingValue();
        if (pending) pending->reset();
        // The records go with the stamp of the set written beside them; a failed Save keeps the
        // stamp of the set the records were saved with.
        const modINI::StampedSet saved = EditedSet();
        const SetStampValue stampBefore = saved.stamp ? *saved.stamp : SetStampValue();
        // Made after the records are fitted to the shapes and the pending mark is cleared, so that
        // the workspace file written beside the set has both changes.
        const SetCompanion workspace = modINI::WorkspaceCompanion(*Workspace_, saved);
        // Looked up before the Save, which may replace such a journal, and told of only after it.
        const std::optional<modSavesCutShort::LeftJournal> left = modSavesCutShort::JournalLeftAt(saved.set);
        // No suffix means the set's own name, in contrast to the "_Temp" sets written while
        // editing, and the companion makes the workspace file part of the same save.
        frmResultOk = SaveChange("", &workspace);
        ShowOutcome(modSavesCutShort::TellJournalReplaced(left));
        if (!frmResultOk) {
            // Told already; the window stays open with its shapes, for another Save or Cancel. The
            // stamp and mark in memory follow the disk: a Save that put its files in place and
            // then failed (reloading the set, say) keeps what it wrote beside them.
            if (placed_) return;
            if (pending) *pending = before;
            if (saved.stamp) *saved.stamp = stampBefore;
            return;
        }
    }
    // Set before the window is unloaded, because ShowEditor has nothing else to go by once the
    // window is gone.
    forms::SetModalResult(*this, frmResultOk ? 1 : 0);
    Form_Unload();
    // This runs inside a handler of one of the window's own toolbar actions, so the unloading is
    // put off until the handler has returned.
    forms::UnloadLater(*this);
}

SavePendingValue* frmMap::SavePendingFlag() const {
    return EditedMember(*Workspace_, EditType_, [](auto& record) { return &record.SavePending; });
}

modINI::StampedSet frmMap::EditedSet() const {
    const std::string set = EditedSetName();
    // Without a set there is no stamp either; Save_Click tests the stamp pointer before it uses
    // it.
    if (set.empty()) return {};
    return {EditedMember(*Workspace_, EditType_, [](auto& record) { return &record.SetStamp; }), LayerFileBase(set)};
}

// Shapes, species and tactics were edited in the records themselves and are not put back here.
// frmResultOk stays false, and that is how the caller of ShowEditor learns that the changes were
// not saved.
void frmMap::Cancel_Click() {
    SelectedShapes.reset();
    Form_Unload();
    forms::UnloadLater(*this);
}

// Each call begins a full wait with the interval of the latest change. A width typed at 0 s and a
// length at 1.5 s regenerate the grid at 3.5 s; a rotation typed at 0.5 s after a width does so at
// 1.5 s.
void frmMap::RestartUpdateTimer(int milliseconds) {
    UpdateTimer->setInterval(milliseconds);
    UpdateTimer->stop();
    UpdateTimer->start();
}

// The corrections re-arm the timer through the boxes' changes; the final stop cancels that.
void frmMap::UpdateTimer_Timer() {
    if (saving_) {
        // A save yields while it writes; saving again inside it would write the same set twice.
        UpdateTimer->start();
        return;
    }
    // The boxes are corrected first, because SaveEdited reads the cell sizes from them.
    CheckSprayerInputs();
    SaveChange("_Temp");
    UpdateTimer->stop();
}

void frmMap::CheckSprayerInputs() {
    const ScenarioParams& scenario = Workspace_->CurrentScenario;
    const FieldRecord* field = modWorkspace::CurrentFieldRecord(*Workspace_);
    // Without a current field the size counts as 0. MinRowLength_ goes in and comes back changed
    // or not, so each check builds on the one before it.
    const SprayerInputs checked =
        modMapEdit::CheckSprayerInputs(forms::ReadLeadingNumber(*WidthMask), forms::ReadLeadingNumber(*LengthMask),
                                       scenario.GridDivide, scenario.PatchGridMax, field ? field->Size : 0,
                                       MinRowLength_);
    MinRowLength_ = checked.MinRowLength;
    // Writing a corrected value back fires textChanged and starts the timer once more; a value
    // that was already right leaves the text the same and starts nothing.
    WidthMask->setText(QString::fromStdString(forms::PlainDigits(checked.width)));
    LengthMask->setText(QString::fromStdString(forms::PlainDigits(checked.length)));
}

// The tool keys just set the tool and its pointer, and the drawing itself begins with the next
// press on the map. Edit and Delete act at once on the selected shape. All of them end in
// UpdateToolbar, because the click may have toggled a checkable button.
void frmMap::ToolButton_Click(const QString& key) {
    // A shape half drawn with the previous tool is dropped.
    mapMain->CancelTracking();
    if (key == "Select") {
        ToolState_ = ToolSelect;
        ToolPointer_ = MapWidget::MousePointer::Arrow;
    } else if (key == "Polygon" || key == "Circle" || key == "Rectangle") {
        ToolState_ = key == "Polygon" ? ToolPolygon : key == "Circle" ? ToolCircle : ToolRectangle;
        ToolPointer_ = MapWidget::MousePointer::Cross;
        SelectedShapes.reset();
        mapMain->Refresh();
    } else if (key == "Edit") {
        EditSelectedShape();
    } else if (key == "Delete") {
        DeleteSelectedShape();
    } else if (key == "Split") {
        // Unlike the drawing tools, Split keeps the selection, since it is meant for the selected
        // unit. Without one the tool does not change.
        if (HasSelection() && EditType_ == HiddenMap::EditTypeUnitSet) {
            forms::MsgBox("Draw a line through the selected shape", forms::Buttons::OKCancel, forms::Icon::None,
                          "Split");
            ToolState_ = ToolSplit;
            ToolPointer_ = MapWidget::MousePointer::Cross;
        }
    }
    mapMain->SetMousePointer(ToolPointer_);
    UpdateToolbar();
}

// A press with a drawing tool only starts the tracking. The finished shape arrives later through
// the callback, and the three kinds meet in ShapeDrawn. On a sprayer grid a press selects nothing.
void frmMap::mapMain_MouseDown(map::XY point) {
    switch (ToolState_) {
        case ToolSelect:
            if (EditType_ != HiddenMap::EditTypeSprayerGrid) SelectShapeAt(point);
            break;
        case ToolPolygon:
            mapMain->TrackPolygon([this](std::shared_ptr<const map::Polygon> shape) { ShapeDrawn(shape); });
            break;
        case ToolCircle:
            mapMain->TrackCircle([this](std::shared_ptr<const map::Ellipse> shape) { ShapeDrawn(shape); });
            break;
        case ToolRectangle:
            mapMain->TrackRectangle([this](std::shared_ptr<const map::Rectangle> shape) { ShapeDrawn(shape); });
            break;
        case ToolSplit:
            // The line is not used: the unit is not split.
            mapMain->TrackLine([this](std::vector<map::XY>) {
                ToolState_ = ToolSelect;
                ToolPointer_ = MapWidget::MousePointer::Arrow;
                UpdateToolbar();
                mapMain->Refresh();
            });
            break;
        default: break;
    }
}

// One shape under the point selects it; none or several (overlapping shapes) select nothing.
void frmMap::SelectShapeAt(map::XY point) {
    const char* layerName = EditType_ == HiddenMap::EditTypeField     ? FieldLayer.lName
                            : EditType_ == HiddenMap::EditTypeWeedMap ? WeedLayer.lName
                            : EditType_ == HiddenMap::EditTypeUnitSet ? UnitLayer.lName
                                                                      : nullptr;
    // The old selection goes first, so a click on an empty spot clears it.
    SelectedShapes.reset();
    SelectedIndex = -1;
    if (const int index = layerName ? map_.FindLayer(layerName) : -1; index >= 0) {
        const map::Layer& layer = map_.LayerAt(index);
        const map::RecordSet found = layer.SearchShape(map::Point(point.x, point.y));
        // The position counts from 1 and doubles as the index into the records, where entry 0 is
        // the whole field or the area outside the units: the third shape of the layer belongs to
        // Patches[3] or Polys[3]. DeleteShape takes the same number.
        SelectedIndex = modShapeEdit::SelectedIndex(layer, found);
        if (SelectedIndex > 0) SelectedShapes = found;
    }
    UpdateToolbar();
    mapMain->Refresh();
}

void frmMap::ShapeDrawn(const map::ShapePtr& shape) {
    // A shape that encloses nothing, such as one from a click without a drag, is dropped without a
    // message and leaves the records and the toolbar as they are.
    if (!shape || modShapeEdit::IsDegenerate(*shape)) return;
    FieldRecord* field = modWorkspace::CurrentFieldRecord(*Workspace_);
    WeedMapRecord* weeds = field ? SelectedWeedMap(*field) : nullptr;
    UnitSetRecord* units = field ? SelectedUnitSet(*field) : nullptr;
    if (EditType_ == HiddenMap::EditTypeField && field) {
        if (!Refused(modShapeEdit::CheckNewBoundary(*shape))) {
            // The shape joins the records before SaveChange, which writes the set from them and
            // then loads it back as the layer shown.
            field->Shapes.Add(shape);
            SaveChange("_Temp");
            mapMain->Refresh();
        }
    } else if (EditType_ == HiddenMap::EditTypeWeedMap && weeds) {
        AddWeedPatch(*field, *weeds, shape);
    } else if (EditType_ == HiddenMap::EditTypeUnitSet && units) {
        AddUnit(*field, *units, shape);
    }
    UpdateToolbar();
}

// The answer to the message is not read: the user draws again.
bool frmMap::Refused(const std::optional<modShapeEdit::Refusal>& refusal) {
    if (refusal) forms::MsgBox(refusal->text, forms::Buttons::OKCancel, forms::Icon::None, refusal->title);
    return refusal.has_value();
}

void frmMap::AddWeedPatch(const FieldRecord& field, WeedMapRecord& weeds, const map::ShapePtr& shape) {
    if (Refused(modShapeEdit::CheckNewPatch(field, weeds, *shape))) return;
    // The species are asked for before anything is stored, so cancelling the dialog drops the
    // drawn shape and writes nothing. CheckNewPatch has run by then, and nobody fills in a dialog
    // for a shape that is refused.
    const std::optional<WeedPatchRecord> entered = frmSelectWeed::ShowDialog(*Workspace_, this, WeedPatchRecord(), false);
    if (!entered) return;
    modShapeEdit::AddPatch(field, weeds, shape, *entered);
    SaveChange("_Temp");
    mapMain->Refresh();
}

// A unit whose tactic dialog is cancelled stays, without a tactic.
void frmMap::AddUnit(const FieldRecord& field, UnitSetRecord& units, const map::ShapePtr& shape) {
    if (Refused(modShapeEdit::CheckNewUnit(field, units, *shape))) return;
    // The unit is in the records before the dialog opens, and the returned index lets the dialog's
    // answer go straight into its entry.
    const int16_t index = modShapeEdit::AddUnit(field, units, shape);
    if (units.UseTactics) EditUnitTactic(units, static_cast<size_t>(index));
    SaveChange("_Temp");
    mapMain->Refresh();
}

// The point is not read: the double click works on the shape that is already selected.
void frmMap::mapMain_DblClick(map::XY) { EditSelectedShape(); }

// Species and tactics live in the records only: nothing is written.
void frmMap::EditSelectedShape() {
    if (!HasSelection()) return;
    const size_t index = static_cast<size_t>(SelectedIndex);
    if (EditType_ == HiddenMap::EditTypeWeedMap) {
        WeedMapRecord* weeds = CurrentWeedMap(*Workspace_);
        // The index comes from the layer and the limit from the records. The two can differ after
        // a Save that was cut short, and an index beyond the counted entries is then ignored.
        if (weeds && index < modWorkspace::CountedEntries(weeds->Patches, weeds->WeedPatchesCount))
            EditPatchSpecies(*weeds, index, false);
    } else if (EditType_ == HiddenMap::EditTypeUnitSet) {
        UnitSetRecord* units = CurrentUnitSet(*Workspace_);
        if (units && units->UseTactics && index < modWorkspace::CountedEntries(units->Polys, units->UnitsPolysCount))
            EditUnitTactic(*units, index);
    }
}

void frmMap::EditPatchSpecies(WeedMapRecord& weeds, size_t index, bool uniform) {
    // The entry is overwritten only when the dialog returns a record; a cancelled dialog leaves it
    // as it was.
    if (const std::optional<WeedPatchRecord> edited = frmSelectWeed::ShowDialog(*Workspace_, this, weeds.Patches[index], uniform))
        weeds.Patches[index] = *edited;
}

void frmMap::EditUnitTactic(UnitSetRecord& units, size_t index) {
    if (const std::optional<int16_t> chosen = frmSelectUnit::ShowDialog(*Workspace_, this, units.Polys[index].TacticId))
        units.Polys[index].TacticId = *chosen;
}

void frmMap::DeleteSelectedShape() {
    if (!HasSelection()) return;
    if (forms::MsgBox("Are you sure you want to delete this shape?", forms::Buttons::YesNo, forms::Icon::None,
                      "Delete shape") != forms::Answer::Yes)
        return;
    FieldRecord* field = modWorkspace::CurrentFieldRecord(*Workspace_);
    // SaveChange runs only when a shape was really removed; otherwise the set and its layer stay
    // as they are.
    if (field && modShapeEdit::DeleteShape(*field, EditType_, SelectedIndex)) SaveChange("_Temp");
    // The later entries have moved down by one: with shape 2 of 4 deleted, the old shape 3 is now
    // shape 2. A selection kept from before would point at the wrong one.
    SelectedShapes.reset();
    // With the last shape gone there is nothing left to select, so the window goes back to drawing
    // polygons.
    if (GetShapeCount() == 0) {
        ToolState_ = ToolPolygon;
        ToolPointer_ = MapWidget::MousePointer::Cross;
    }
    mapMain->SetMousePointer(ToolPointer_);
    UpdateToolbar();
}

void frmMap::UniformWeedCommand_Click() {
    WeedMapRecord* weeds = CurrentWeedMap(*Workspace_);
    // Entry 0 is the whole field and has no drawn shape, so it is edited without a selection, and
    // the dialog is told so by the last argument.
    if (weeds && !weeds->Patches.empty()) EditPatchSpecies(*weeds, 0, true);
}

void frmMap::UniformUnitCommand_Click() {
    UnitSetRecord* units = CurrentUnitSet(*Workspace_);
    // Entry 0 is the area outside the drawn units, which cannot be clicked on the map; this button
    // is the way to its tactic.
    if (units && !units->Polys.empty()) EditUnitTactic(*units, 0);
}
