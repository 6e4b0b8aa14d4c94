#pragma once
#include <QPixmap>
#include <QString>

// Corvanel's pictures, painted at run time: toolbar images by image key, the logo and the
// main window's picture.
namespace modPictures {

// The toolbar image for an image key ("CleanYieldData", "ReadImage", "MakeSummaryFile",
// "MakeMap", "MakeSDMap", "Help"); an empty pixmap for any other key.
QPixmap ToolbarImage(const QString& imageKey, int size = 32);

// A field with crop rows under a sun, in a rounded square.
QPixmap Logo(int size);

// The picture below the main window's toolbar.
QPixmap MainPicture(int width = 640, int height = 360);

}  // namespace modPictures
