#pragma once
#include <QImage>
#include <filesystem>
#include <string>

#include "TestSupport.h"

// A printed PDF file read back with poppler's tools: its page count (pdfinfo), its text
// (pdftotext) and a page as an image (pdftoppm).
namespace pdftest {

inline int PageCount(const std::filesystem::path& pdf) {
    const std::string info = testsupport::RunProgram("pdfinfo", {pdf.string()});
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

inline std::string Text(const std::filesystem::path& pdf) {
    return testsupport::RunProgram("pdftotext", {"-layout", pdf.string(), "-"});
}

// Page n (from 1) at 40 dots per inch.
inline QImage Page(const std::filesystem::path& pdf, int n) {
    const std::filesystem::path base = pdf.parent_path() / ("page" + std::to_string(n));
    testsupport::RunProgram("pdftoppm", {"-png", "-r", "40", "-singlefile", "-f", std::to_string(n), "-l",
                                         std::to_string(n), pdf.string(), base.string()});
    return QImage(QString::fromStdString(base.string() + ".png")).convertToFormat(QImage::Format_RGB32);
}

// The share of a page's pixels that are not white.
inline double InkShare(const QImage& page) {
    long ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) != qRgb(255, 255, 255)) ++ink;
    return page.isNull() ? 0 : static_cast<double>(ink) / (page.width() * page.height());
}

}  // namespace pdftest
