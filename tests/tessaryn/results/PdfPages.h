#pragma once
#include <QImage>
#include <charconv>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"

// A printed PDF file read back with poppler's tools: its page count (pdfinfo), its text and
// words (pdftotext) and a page as an image (pdftoppm).
namespace pdftest {

inline int PageCount(const std::filesystem::path& pdf) {
    const std::string info = testsupport::RunProgram("pdfinfo", {pdf.string()});
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

inline std::string Text(const std::filesystem::path& pdf) {
    return testsupport::RunProgram("pdftotext", {"-layout", pdf.string(), "-"});
}

// A word of a page with its box in points from the page's top left corner (pdftotext -bbox).
struct Word {
    std::string text;
    double left = 0, top = 0, right = 0, bottom = 0;
};

inline std::vector<Word> Words(const std::filesystem::path& pdf, int n) {
    const std::string html = testsupport::RunProgram(
        "pdftotext", {"-bbox", "-f", std::to_string(n), "-l", std::to_string(n), pdf.string(), "-"});
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    auto number = [](const std::ssub_match& text) {
        double value = 0;
        const char* begin = &*text.first;
        std::from_chars(begin, begin + text.length(), value);
        return value;
    };
    std::vector<Word> words;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({(*it)[5], number((*it)[1]), number((*it)[2]), number((*it)[3]), number((*it)[4])});
    return words;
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
