/*
 * Feeds RTF texts to RtfToHtml and compares the HTML that comes back. P and Span build the
 * expected body character by character as the reader writes it, and the main test cuts the fixed
 * head and tail off the output, so a case states only its body. No result at all means that the
 * text is not rich text; damage after a recognised opening still gives a result.
 */
#include "platform/forms/RichText.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

namespace {

// With pre-wrap, a browser keeps tabs and runs of blanks, which the body holds as plain
// characters: \tab becomes a tab character.
const std::string kHead = "<html><body style=\"white-space: pre-wrap;\">";
const std::string kTail = "</body></html>";

// A paragraph as the reader writes it.
std::string P(const std::string& content, const std::string& align = "left", int before = 0, int after = 0) {
    // Margins are in pixels, RTF spacing in twentieths of a point. At 96 pixels to the inch 15 of
    // these make a pixel, so \sb120 is 8px and \sa240 is 16px.
    return "<p align=\"" + align + "\" style=\"margin-top:" + std::to_string(before) + "px; margin-bottom:" +
           std::to_string(after) + "px;\">" + content + "</p>";
}

// The comparison is by text, so declarations must stand in the reader's order, not the RTF's:
// \f1\fs28\cf1 gives size, colour, then font. Sizes in RTF are half points, hence 14pt from \fs28.
std::string Span(const std::string& style, const std::string& content) {
    return "<span style=\"" + style + "\">" + content + "</span>";
}

TEST(RichText, RtfBecomesHtmlParagraphsWithTheirFormatting) {
    struct Case { const char* name; std::string rtf; std::string body; };
    // The colour table opens with an empty entry, so \cf1 is the first colour named, 0, 64, 0 or
    // #004000. The blank at the end only closes \pard and is not text.
    const std::string header =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New Roman;}}"
        "{\\colortbl ;\\red0\\green64\\blue0;\\red255\\green0\\blue0;}"
        "{\\*\\generator Some writer 1.0;}\\viewkind4\\uc1\\pard ";
    const Case cases[] = {
        {"plain paragraphs", header + "First\\par Second\\par}", P("First") + P("Second")},
        {"text after the last paragraph mark", header + "One\\par Two}", P("One") + P("Two")},
        {"an empty paragraph stays", header + "A\\par\\par B\\par}", P("A") + P("") + P("B")},
        {"bold and italic switched on and off", header + "a \\b bold\\b0  and \\i it\\i0\\par}",
         P("a " + Span("font-weight:bold;", "bold") + " and " + Span("font-style:italic;", "it"))},
        {"underline and plain", header + "\\ul u\\ulnone  x \\b\\ul y\\plain  z\\par}",
         P(Span("text-decoration:underline;", "u") + " x " +
           Span("font-weight:bold; text-decoration:underline;", "y") + " z")},
        {"a group keeps its formatting to itself", header + "a {\\b b} c\\par}",
         P("a " + Span("font-weight:bold;", "b") + " c")},
        {"size, colour and font", header + "\\f1\\fs28\\cf1 Title\\par}",
         P(Span("font-size:14pt; color:#004000; font-family:'Times New Roman';", "Title"))},
        {"half point sizes", header + "\\fs21 small\\par}", P(Span("font-size:10.5pt;", "small"))},
        {"an unknown colour index is left out", header + "\\cf9 x\\par}", P("x")},
        {"alignment and spacing are the paragraph's at its mark",
         header + "\\qc Middle\\par\\pard\\qr\\sb120\\sa240 Right\\par\\pard Left\\par}",
         P("Middle", "center") + P("Right", "right", 8, 16) + P("Left")},
        {"justified", header + "\\qj Block\\par}", P("Block", "justify")},
        {"line breaks and tabs", header + "a\\line b\\tab c\\par}", P("a<br />b\tc")},
        {"escaped characters", header + "\\{x\\} \\\\ y\\~z\\_w\\-v\\par}", P("{x} \\ y&nbsp;z-wv")},
        {"HTML characters are escaped", header + "a < b & \"c\" > d\\par}", P("a &lt; b &amp; &quot;c&quot; &gt; d")},
        {"Windows-1252 hex characters", header + "caf\\'e9 \\'93q\\'94 \\'80\\par}",
         P("caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC")},
        {"unicode characters skip their stand-in", header + "\\u8364?5 \\uc2\\u252\\'fc\\'fcx\\par}",
         P("\xE2\x82\xAC" "5 \xC3\xBCx")},
        {"negative unicode numbers", header + "\\u-3913?\\par}", P("\xEF\x82\xB7")},
        {"surrogate pairs", header + "\\u-10179?\\u-8704?\\par}", P("\xF0\x9F\x98\x80")},
        {"named punctuation", header + "\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\par}",
         P("\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA2\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D")},
        {"skipped destinations show nothing",
         header + "{\\info{\\title T}{\\author A}}{\\header H}{\\*\\unknown U}{\\pict\\bin4 {}}x}Shown\\par}",
         P("Shown")},
        {"a field shows its result",
         header + "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt Link}}\\par}", P("Link")},
        {"line ends in the source are not text", header + "one\r\ntwo\\\ncont\\par}", P("onetwo") + P("cont")},
        {"a numeric parameter ends the control word", header + "\\b1bold\\b0 x\\par}",
         P(Span("font-weight:bold;", "bold") + "x")},
        {"a blank after a control word is its delimiter only", header + "\\b  two\\par}",
         P(Span("font-weight:bold;", " two"))},
        {"an unterminated document ends cleanly", "{\\rtf1 Text {\\b more", P("Text " + Span("font-weight:bold;", "more"))},
        {"text after the closing brace is ignored", "{\\rtf1 In\\par}Out", P("In")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> html = forms::RtfToHtml(c.rtf);
        // The lines below dereference the result, so a case without one must end the test here.
        ASSERT_TRUE(html.has_value());
        ASSERT_EQ(html->substr(0, kHead.size()), kHead);
        // The length passed to substr below is unsigned and would wrap round to a huge count if
        // the output were shorter than head and tail together.
        ASSERT_GE(html->size(), kHead.size() + kTail.size());
        EXPECT_EQ(html->substr(kHead.size(), html->size() - kHead.size() - kTail.size()), c.body);
    }
}

// The text must begin with the five characters {\rtf: a blank before them or a missing f is enough
// to give nothing.
TEST(RichText, TextThatIsNotRichTextGivesNothing) {
    for (const char* text : {"", "plain text", " {\\rtf1 x}", "{\\rt", "<html>x</html>"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(forms::RtfToHtml(text), std::nullopt);
    }
}

TEST(RichText, DamagedRichTextEndsWithoutReadingPastTheText) {
    for (const char* text : {"{\\rtf", "{\\rtf1\\", "{\\rtf1\\'", "{\\rtf1\\'4", "{\\rtf1\\u", "{\\rtf1\\u-",
                             "{\\rtf1\\bin99999 x", "{\\rtf1}}}}", "{\\rtf1{{{{\\b"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(forms::RtfToHtml(text).has_value());
    }
}

}  // namespace
