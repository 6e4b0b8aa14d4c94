/*
 * Finds the working folder, centres windows and converts degrees to feet for the tools.
 */
#include "corvanel/shell/modCommon.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

namespace modCommon {

std::filesystem::path ScratchFolder() {
    std::filesystem::path folder;
    if (const char* named = std::getenv("CORVANEL_SCRATCH"); named && *named)
        folder = named;
    else
        folder = std::filesystem::path(QDir::homePath().toStdString()) / "scratch";
    // With an error code a failure does not throw; the directory test below decides, so a folder
    // that already exists is accepted.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) return {};
    return folder;
}

void CenterActiveForm(QWidget& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QRect frame = window.frameGeometry();
    window.move(area.x() + (area.width() - frame.width()) / 2,
                area.y() + (area.height() - frame.height()) / 2);
}

// The quadratic's result is in units of 10,000 feet: at 40 degrees it gives about 28.018, so about
// 280,180 feet.
double FeetPerDegreeLong(double m) { return (-0.004259076 * m * m - 0.064466533 * m + 37.41101686) / 0.0001; }

double FeetPerDegreeLat(double m) { return (0.0000197671 * m * m + 0.004503764 * m + 36.21978271) / 0.0001; }

}  // namespace modCommon
