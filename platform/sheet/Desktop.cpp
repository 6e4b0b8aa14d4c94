/*
 * Opens a file through an installed handler if there is one, else through the desktop by way of
 * Qt, and reports success.
 */
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "platform/sheet/sheet.h"

namespace sheet {

namespace {

std::function<bool(const std::filesystem::path&)>& Handler() {
    static std::function<bool(const std::filesystem::path&)> handler;
    return handler;
}

}  // namespace

void SetDesktopHandler(std::function<bool(const std::filesystem::path&)> handler) { Handler() = std::move(handler); }

bool OpenWithDesktop(const std::filesystem::path& path) {
    // An installed handler decides alone: its false is returned and the desktop is not tried.
    if (Handler()) return Handler()(path);
    // The offscreen platform has no desktop to hand the file to.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

}  // namespace sheet
