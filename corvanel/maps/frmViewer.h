#pragma once
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "corvanel/common/modCommon.h"

class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QToolButton;
class QTreeView;

// The Read Image window: browse for a bitmap, click four control points on it, type their
// latitude and longitude, choose a destination and make the pixel data file.
class frmViewer : public QWidget {
public:
    frmViewer();

    QLabel* Label1;
    QComboBox* drvDrives;
    QTreeView* dirDirectories;
    QListWidget* filFiles;
    QComboBox* cboPatterns;
    QLabel* Label3;
    QComboBox* cboNoOfPoints;
    QLabel* lblDestinationFile;
    QLineEdit* txtDestinationFile;
    QToolButton* imgDestinationFile;
    // Point table rows 1 to 4 (index 0 unused), named lblPixelX_1 ... lblLat_4.
    std::array<QLabel*, 5> Label7{};
    std::array<QLabel*, 5> lblPixelX{};
    std::array<QLabel*, 5> lblPixelY{};
    std::array<QLabel*, 5> lblLong{};
    std::array<QLabel*, 5> lblLat{};
    std::array<QPushButton*, 5> cmdRemove{};
    QGroupBox* frmEnterLatLong;
    QLabel* lblLatitude;
    QLineEdit* txtLatitude;
    QLabel* Label10;
    QLineEdit* txtLongitude;
    QPushButton* cmdEnterLatLong;
    QPushButton* cmdCancelELL;
    QPushButton* cmdMakeDataFile;
    QPushButton* cmdRefreshImageFile;
    QScrollArea* picScroller;
    QWidget* picImage;
    QScrollBar* hbar;
    QScrollBar* vbar;

    int16_t ControlPointCount = 0;
    int32_t ClickedPixelX = 0;
    int32_t ClickedPixelY = 0;
    std::string ImageFileName;
    int32_t ImageHeightPixels = 0;

    // The folder whose bitmaps the file list shows.
    QString Folder() const { return folder_; }

private:
    void BuildBrowser(class QGridLayout* grid);
    void BuildPointTable(class QGridLayout* grid);
    void SetFolder(const QString& folder);
    void FillFileList();
    void drvDrives_Change();
    void cboPatterns_Click();
    void filFiles_Click();
    void picImage_MouseDown(QPointF position);
    void cmdEnterLatLong_Click();
    void imgDestinationFile_Click();
    void cmdMakeDataFile_Click();
    void cmdRefreshImageFile_Click();

    QFileSystemModel* folderModel_;
    QString folder_;
    QString pattern_ = "*.bmp";
    std::filesystem::path picturePath_;
    std::optional<modCommon::ChosenName> chosenDestination_;  // the destination the save dialog gave
    QImage picture_;
};
