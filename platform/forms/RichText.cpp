/*
 * Turns RTF into HTML in a single pass over the bytes. Braces save and restore a GroupState, a
 * backslash leads through Control to Symbol or Word, and other characters go through Substitute to
 * Text, which shows, stores or drops them by the group's destination. Shown text collects in
 * paragraph_ as styled spans, and EndParagraph moves it to body_. Fonts and colours are looked up
 * when a span opens, so their tables have to come before the text that uses them.
 */
#include "platform/forms/RichText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace forms {
namespace {

// Windows-1252 bytes 0x80 to 0x9F; the other bytes are their own code points.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Byte 0x93, for instance, is entry 19 of the table, 0x201C, a left double quotation mark.
char32_t FromCp1252(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte; }

// Each following byte carries 6 bits under the mark 0x80, and the first byte holds the rest and
// tells the length: 0x2014 becomes E2 80 94.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Text from the document must pass through here, or a '<' or '&' in it would be read as HTML.
void AppendEscaped(std::string& out, char32_t c) {
    switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case 0xA0: out += "&nbsp;"; break;
        default: AppendUtf8(out, c);
    }
}

// Groups whose text is not shown.
const std::set<std::string, std::less<>>& SkippedDestinations() {
    // The transparent std::less<> lets Word look up a string_view without building a string for
    // each control word.
    static const std::set<std::string, std::less<>> names = {
        "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf", "footer",
        "footerl", "footerr", "footerf", "footnote", "fldinst", "themedata", "colorschememapping",
        "latentstyles", "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl",
        "datastore", "filetbl", "revtbl", "bkmkstart", "bkmkend", "nonshppict", "shppict", "template",
        "private", "userprops", "docvar", "mmathPr", "pntext", "pntxta", "pntxtb", "annotation", "atnid",
        "atnauthor", "comment", "title", "subject", "author", "operator", "keywords", "doccomm"};
    return names;
}

struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0;  // 0: the box's own size
    int color = 0;       // index into the colour table; 0 is the automatic colour
    int font = -1;       // index into the font table; -1 is the box's own font
    // Compares every field, so a field added here starts a new span in OpenRun without further
    // change, though Style still has to write it.
    bool operator==(const CharFormat&) const = default;
};

struct ParagraphFormat {
    // Goes into the HTML as it stands, as the value of the align attribute.
    const char* align = "left";
    int spaceBefore = 0;  // twips
    int spaceAfter = 0;
};

enum class Destination { Text, Skip, FontTable, ColorTable };

// All that a closing brace undoes. A nested group starts with a copy, so a group inside a skipped
// one is skipped too unless a control word changes its destination.
struct GroupState {
    CharFormat chars;
    ParagraphFormat paragraph;
    Destination destination = Destination::Text;
    int unicodeSkip = 1;  // characters that stand in for each \uN
};

// Good for one call of Html, which advances pos_ and adds to body_ without resetting either.
class Reader {
public:
    explicit Reader(std::string_view rtf) : rtf_(rtf) {}

    std::string Html() {
        while (pos_ < rtf_.size()) {
            const char c = rtf_[pos_++];
            if (c == '{') {
                pendingSkip_ = 0;
                stack_.push_back(state_);
            } else if (c == '}') {
                pendingSkip_ = 0;
                // Has to run before state_ is restored, because it tests the destination of the
                // group that is closing.
                EndGroup();
                // A closing brace without an opening one ends the reading; what was gathered so
                // far is still returned.
                if (stack_.empty()) break;
                state_ = stack_.back();
                stack_.pop_back();
                if (stack_.empty()) break;  // the document's own group has ended
            } else if (c == '\\') {
                Control();
            } else if (c != '\r' && c != '\n') {
                Substitute(FromCp1252(static_cast<unsigned char>(c)));
            }
        }
        // The last paragraph may have no \par of its own.
        if (!paragraph_.empty()) EndParagraph();
        // pre-wrap keeps tabs and runs of blanks, which HTML would otherwise collapse.
        return "<html><body style=\"white-space: pre-wrap;\">" + body_ + "</body></html>";
    }

private:
    // Reads what follows a backslash: one symbol, or a word with an optional signed number. In
    // "\fs24 Hi" the word is "fs", the number 24, the blank is used up and "Hi" is left as text.
    void Control() {
        if (pos_ >= rtf_.size()) return;
        const char c = rtf_[pos_];
        if (!IsLetter(c)) {
            ++pos_;
            Symbol(c);
            return;
        }
        const size_t start = pos_;
        while (pos_ < rtf_.size() && IsLetter(rtf_[pos_])) ++pos_;
        const std::string_view word = rtf_.substr(start, pos_ - start);
        bool hasParameter = false;
        int parameter = 0;
        const size_t numberStart = pos_;
        if (pos_ < rtf_.size() && rtf_[pos_] == '-') ++pos_;
        while (pos_ < rtf_.size() && rtf_[pos_] >= '0' && rtf_[pos_] <= '9') ++pos_;
        // A minus without digits is no number, so the position goes back and the minus is read as
        // text.
        if (pos_ > numberStart && rtf_[pos_ - 1] != '-') {
            hasParameter = true;
            // A number too large for int leaves the parameter at 0, though it still counts as
            // given.
            std::from_chars(rtf_.data() + numberStart, rtf_.data() + pos_, parameter);
        } else {
            pos_ = numberStart;
        }
        // Only one blank ends the control word; a second one is text.
        if (pos_ < rtf_.size() && rtf_[pos_] == ' ') ++pos_;
        Word(word, hasParameter, parameter);
    }

    void Symbol(char c) {
        switch (c) {
            case '\\': case '{': case '}': Text(static_cast<unsigned char>(c)); break;
            case '~': Text(0xA0); break;
            case '_': Text('-'); break;
            case '\'': {
                unsigned value = 0;
                // Both characters must be hex digits: \'e9 gives byte 0xE9. Otherwise nothing is
                // consumed and they are read as ordinary text.
                if (pos_ + 2 <= rtf_.size() &&
                    std::from_chars(rtf_.data() + pos_, rtf_.data() + pos_ + 2, value, 16).ptr == rtf_.data() + pos_ + 2) {
                    pos_ += 2;
                    Substitute(FromCp1252(static_cast<unsigned char>(value)));
                }
                break;
            }
            // Hides the rest of the group; the closing brace brings back the outer destination.
            case '*': state_.destination = Destination::Skip; break;
            case '\r': case '\n': Word("par", false, 0); break;
            default: break;  // optional hyphens and other marks show nothing
        }
    }

    // The order of the tests matters: words that choose a destination come first, then the two
    // tables take their own words and ignore the rest, so an \f inside the font table names an
    // entry and does not change the text's font.
    void Word(std::string_view word, bool hasParameter, int parameter) {
        // A bare switch means on: \b gives 1 and \b0 gives 0.
        const int value = hasParameter ? parameter : 1;
        if (word == "fonttbl") { state_.destination = Destination::FontTable; return; }
        if (word == "colortbl") {
            state_.destination = Destination::ColorTable;
            colors_.clear();
            // One entry must exist before the first \red, since the colour words change the last
            // one. In "\colortbl;\red255\green0\blue0;" the first semicolon leaves entry 0 unset
            // as the automatic colour and opens entry 1, which becomes 0xFF0000 for \cf1.
            colors_.push_back({});
            return;
        }
        if (SkippedDestinations().count(word)) { state_.destination = Destination::Skip; return; }
        if (state_.destination == Destination::ColorTable) {
            if (word == "red") colors_.back().rgb = (colors_.back().rgb & 0x00FFFF) | (Byte(parameter) << 16);
            if (word == "green") colors_.back().rgb = (colors_.back().rgb & 0xFF00FF) | (Byte(parameter) << 8);
            if (word == "blue") colors_.back().rgb = (colors_.back().rgb & 0xFFFF00) | Byte(parameter);
            if (word == "red" || word == "green" || word == "blue") colors_.back().set = true;
            return;
        }
        if (state_.destination == Destination::FontTable) {
            if (word == "f" && hasParameter) fontNumber_ = parameter;
            return;
        }
        if (word == "bin" && hasParameter) {
            // Raw bytes may contain braces and backslashes, so they are jumped over, at most to
            // the end of the text.
            pos_ += std::min<size_t>(static_cast<size_t>(std::max(0, parameter)), rtf_.size() - pos_);
            return;
        }
        if (word == "uc") { state_.unicodeSkip = std::max(0, parameter); return; }
        if (word == "u" && hasParameter) {
            // The number is a signed 16-bit value: -10179 stands for 55357, which is 0xD83D.
            const char32_t code = static_cast<char32_t>(parameter < 0 ? parameter + 65536 : parameter);
            if (code >= 0xD800 && code < 0xDC00) {
                highSurrogate_ = code;
            } else if (code >= 0xDC00 && code < 0xE000) {
                // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
                // second half without a first shows nothing.
                if (highSurrogate_) Text(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (code - 0xDC00));
                highSurrogate_ = 0;
            } else if (code > 0) {
                Text(code);
            }
            pendingSkip_ = state_.unicodeSkip;
            return;
        }
        // Refers into state_, so the changes below last until the group closes.
        CharFormat& f = state_.chars;
        if (word == "b") f.bold = value != 0;
        else if (word == "i") f.italic = value != 0;
        else if (word == "ul") f.underline = value != 0;
        else if (word == "ulnone") f.underline = false;
        else if (word == "fs") f.halfPoints = std::max(0, parameter);
        else if (word == "cf") f.color = parameter;
        else if (word == "f") f.font = parameter;
        else if (word == "plain") f = CharFormat();
        else if (word == "pard") state_.paragraph = ParagraphFormat();
        else if (word == "ql") state_.paragraph.align = "left";
        else if (word == "qc") state_.paragraph.align = "center";
        else if (word == "qr") state_.paragraph.align = "right";
        else if (word == "qj") state_.paragraph.align = "justify";
        else if (word == "sb") state_.paragraph.spaceBefore = std::max(0, parameter);
        else if (word == "sa") state_.paragraph.spaceAfter = std::max(0, parameter);
        else if (word == "par" || word == "sect" || word == "page") EndParagraph();
        else if (word == "line") Markup("<br />");
        else if (word == "tab") Text('\t');
        else if (word == "emdash") Text(0x2014);
        else if (word == "endash") Text(0x2013);
        else if (word == "bullet") Text(0x2022);
        else if (word == "lquote") Text(0x2018);
        else if (word == "rquote") Text(0x2019);
        else if (word == "ldblquote") Text(0x201C);
        else if (word == "rdblquote") Text(0x201D);
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static uint32_t Byte(int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); }

    void EndGroup() {
        // Stores a font name that its group ends without a semicolon; after a semicolon the name
        // is already stored and empty.
        if (state_.destination == Destination::FontTable && fontNumber_ >= 0 && !fontName_.empty()) {
            fonts_[fontNumber_] = fontName_;
            fontName_.clear();
        }
    }

    // A character written as itself or as \'hh: passed over when it stands in for the \uN before it.
    void Substitute(char32_t c) {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        Text(c);
    }

    void Text(char32_t c) {
        switch (state_.destination) {
            case Destination::Skip: return;
            case Destination::ColorTable:
                // A semicolon closes the current colour and opens the next, so a finished table
                // has one unused entry at its end.
                if (c == ';') colors_.push_back({});
                return;
            case Destination::FontTable:
                if (c == ';') {
                    if (fontNumber_ >= 0) fonts_[fontNumber_] = fontName_;
                    fontName_.clear();
                } else {
                    AppendUtf8(fontName_, c);
                }
                return;
            case Destination::Text: break;
        }
        OpenRun();
        AppendEscaped(paragraph_, c);
    }

    // The argument is added unescaped, so it has to be markup and not text from the document.
    void Markup(const char* html) {
        if (state_.destination != Destination::Text) return;
        OpenRun();
        paragraph_ += html;
    }

    // Called just before something is added, so format changes with no text between them leave no
    // empty spans.
    void OpenRun() {
        if (runOpen_ && runFormat_ == state_.chars) return;
        CloseRun();
        const std::string style = Style(state_.chars);
        // With nothing to style, no span opens and the text stands bare in the paragraph.
        if (style.empty()) return;
        paragraph_ += "<span style=\"" + style + "\">";
        runFormat_ = state_.chars;
        runOpen_ = true;
    }

    void CloseRun() {
        if (runOpen_) paragraph_ += "</span>";
        runOpen_ = false;
    }

    std::string Style(const CharFormat& f) const {
        std::string style;
        if (f.bold) style += "font-weight:bold; ";
        if (f.italic) style += "font-style:italic; ";
        if (f.underline) style += "text-decoration:underline; ";
        if (f.halfPoints > 0) {
            // Half points become points: 21 is written as "10.5pt".
            style += "font-size:" + std::to_string(f.halfPoints / 2);
            if (f.halfPoints % 2) style += ".5";
            style += "pt; ";
        }
        // An index outside the table, or an entry without a colour word, leaves the text in its
        // default colour.
        if (f.color > 0 && f.color < static_cast<int>(colors_.size()) && colors_[f.color].set) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "#%06x", colors_[f.color].rgb);
            style += std::string("color:") + buffer + "; ";
        }
        // Only numbers from 0 up are stored, so the default -1 finds no font.
        if (const auto font = fonts_.find(f.font); font != fonts_.end() && !font->second.empty()) {
            std::string name;
            // The name stands in single quotes inside a double-quoted attribute, so characters
            // that could end either or start markup are left out.
            for (const char c : font->second)
                if (c != '"' && c != '\'' && c != '<' && c != '>' && c != '&') name += c;
            style += "font-family:'" + name + "'; ";
        }
        if (!style.empty()) style.pop_back();
        return style;
    }

    void EndParagraph() {
        // The span must close inside its paragraph; OpenRun starts a new one when the next text
        // arrives.
        CloseRun();
        const ParagraphFormat& p = state_.paragraph;
        // The format in force at the end applies to the whole paragraph. At 15 twips to a pixel
        // (1440 to the inch, 96 pixels to the inch), 120 twips give 8px.
        body_ += std::string("<p align=\"") + p.align + "\" style=\"margin-top:" + std::to_string(p.spaceBefore / 15) +
                 "px; margin-bottom:" + std::to_string(p.spaceAfter / 15) + "px;\">" + paragraph_ + "</p>";
        paragraph_.clear();
    }

    struct Color {
        uint32_t rgb = 0;
        // Tells a black that was written out from the automatic colour, as both have the value 0.
        bool set = false;
    };

    // A view and not a copy, so the caller's text must outlive the reader.
    std::string_view rtf_;
    size_t pos_ = 0;
    GroupState state_;
    std::vector<GroupState> stack_;
    std::vector<Color> colors_;
    std::map<int, std::string> fonts_;
    int fontNumber_ = -1;
    std::string fontName_;
    int pendingSkip_ = 0;
    char32_t highSurrogate_ = 0;  // the first half of a character beyond 16 bits, written as two \uN
    std::string body_;
    std::string paragraph_;
    bool runOpen_ = false;
    // Has a meaning only while runOpen_ is true.
    CharFormat runFormat_;
};

}  // namespace

std::optional<std::string> RtfToHtml(std::string_view rtf) {
    // The mark must be the very first bytes, so a leading blank makes the text no RTF. A shorter
    // or empty text fails the comparison too.
    if (rtf.substr(0, 5) != "{\\rtf") return std::nullopt;
    return Reader(rtf).Html();
}

}  // namespace forms
