/*
 * Pins down, by tables of values and expected results, how numbers are read from text, rounded and
 * written in several layouts. Each table sits in a plain function instead of a test body, which
 * lets it run twice: from a test of its own, and through CheckAllForms while a decimal-comma
 * locale is in force. The expected texts therefore have to hold under both locales.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestSupport.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The whole text must be a number once its outer blanks are gone, so "12abc", "1 2" and "1,5" give
// nothing instead of their first part. A value beyond the range of a double, 1e400, gives nothing
// too, as do the words inf and nan; LeadingNumber answers infinity for the first and 0 for the
// others.
void CheckParseNumber() {
    struct Case { const char* text; std::optional<double> expected; };
    const Case cases[] = {
        {"12.5", 12.5}, {" -3 ", -3.0}, {"\t7\t", 7.0}, {"+4", 4.0}, {".5", 0.5}, {"-.25", -0.25},
        {"1e3", 1000.0}, {"1E-2", 0.01}, {"0", 0.0},
        {"", std::nullopt}, {"   ", std::nullopt}, {"abc", std::nullopt}, {"1,5", std::nullopt},
        {"12abc", std::nullopt}, {"1 2", std::nullopt}, {"+-5", std::nullopt}, {"--5", std::nullopt},
        {"1e400", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"+", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(forms::ParseNumber(c.text), c.expected);
    }
}

// Reading goes on as long as the text still makes a number and gives 0 where none begins, so the
// result cannot tell "abc" from "0". Blanks inside the number are skipped: "1 . 5" is 1.5 and "3 e
// 2" is 300. An exponent, marked by e or d, counts only with digits after it: "2d2" is 200, but
// "1e+" is 1. Too large a value becomes infinity with its sign, too small a one 0.
void CheckLeadingNumber() {
    struct Case { const char* text; double expected; };
    const Case cases[] = {
        {"12.5", 12.5}, {"  12.5 ft", 12.5}, {"13.5", 13.5}, {"3000", 3000.0}, {"-7", -7.0}, {"+4", 4.0},
        {".5", 0.5}, {"-.25", -0.25}, {"5.", 5.0}, {"1,5", 1.0}, {"1 2 3", 123.0}, {"1 . 5", 1.5},
        {"\t\r\n42", 42.0}, {"- 5", -5.0}, {"1e3", 1000.0}, {"1E-2", 0.01}, {"2d2", 200.0},
        {"1e", 1.0}, {"1e+", 1.0}, {"1ex", 1.0}, {"3 e 2", 300.0}, {"12abc", 12.0}, {"1.2.3", 1.2},
        {"0x1A", 0.0}, {"&H10", 0.0}, {"", 0.0}, {"   ", 0.0}, {"abc", 0.0}, {"+-5", 0.0}, {"--5", 0.0},
        {"-", 0.0}, {".", 0.0}, {"-.", 0.0}, {"e5", 0.0}, {"inf", 0.0}, {"nan", 0.0},
        {"007", 7.0}, {"1e400", kInf}, {"-1e400", -kInf}, {"1e-400", 0.0},
        {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000001", 0.0},
        {"1e99999999999999999999999", kInf}, {"1e-99999999999999999999999", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(forms::LeadingNumber(c.text), c.expected);
    }
}

// The range is judged after rounding, not before: 32767.4 becomes 32767 and fits 16 bits, while
// 32767.5 goes to the even 32768 and gives nothing. At the lower end -32768.5 goes to the even
// -32768 and still fits, but -32768.6 does not. NaN and the infinities give nothing.
void CheckWholeNumberRounding() {
    struct Case { double value; std::optional<int16_t> integer; std::optional<int32_t> longValue; };
    // The lowest 32-bit value is written as -2147483647 - 1 because 2147483648 does not fit a
    // 32-bit int, and the minus sign is applied only after the literal has its type.
    const Case cases[] = {
        {2.5, 2, 2}, {3.5, 4, 4}, {-2.5, -2, -2}, {-3.5, -4, -4}, {0.5, 0, 0}, {1.5, 2, 2},
        {2.4999999, 2, 2}, {2.5000001, 3, 3}, {-0.4, 0, 0},
        {32767.4, 32767, 32767}, {32767.5, std::nullopt, 32768}, {-32768.5, -32768, -32768},
        {-32768.6, std::nullopt, -32769}, {70000.5, std::nullopt, 70000},
        {2147483647.4, std::nullopt, 2147483647}, {2147483647.5, std::nullopt, std::nullopt},
        {-2147483648.5, std::nullopt, -2147483647 - 1}, {1e300, std::nullopt, std::nullopt},
        {kNaN, std::nullopt, std::nullopt}, {kInf, std::nullopt, std::nullopt},
        {-kInf, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        EXPECT_EQ(forms::RoundToInteger(c.value), c.integer);
        EXPECT_EQ(forms::RoundToLong(c.value), c.longValue);
    }
}

// A half is recognised by the decimal digits the value shows, not by its binary value: 2.675 is
// stored slightly below that number, yet counts as a half and goes to the even 2.68. In the same
// way 1.005 goes to 1.0, where FixedForm makes 1.01 of it.
void CheckRoundHalfEven() {
    struct Case { double value; int decimals; double expected; };
    const Case cases[] = {
        {44.45, 1, 44.4}, {44.55, 1, 44.6}, {44.5, 1, 44.5}, {44.46, 1, 44.5},
        {0.125, 2, 0.12}, {0.135, 2, 0.14}, {2.675, 2, 2.68}, {-2.675, 2, -2.68},
        {1.005, 2, 1.0}, {0.005, 2, 0.0}, {0.015, 2, 0.02}, {0.0049, 2, 0.0}, {9.995, 2, 10.0},
        {-9.995, 2, -10.0}, {2.5, 0, 2.0}, {3.5, 0, 4.0}, {123.456, 0, 123.0},
        {1234.5678, 3, 1234.568}, {0.1 + 0.2, 2, 0.3}, {1e20, 2, 1e20}, {0.0, 3, 0.0},
        {5e-7, 6, 0.0}, {1.5e-6, 6, 2e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value) + " decimals " + std::to_string(c.decimals));
        // The doubles are compared exactly, so the result must be the very value the compiler
        // gives the literal 2.68, not a neighbour a last bit away.
        EXPECT_EQ(forms::RoundHalfEven(c.value, c.decimals), c.expected);
    }
}

// The digits are significant digits, counted from the first one that is not zero. Exponent form
// starts below 0.0001, so 0.00001 is 1E-05, and where the integer part needs more digits than are
// given: with 15, 123456789012345 stays plain and 1e15 becomes 1E+15; with 7, 12345678 becomes
// 1.234568E+07. Negative zero loses its sign.
void CheckGeneralForm() {
    struct Case { double value; int digits; const char* expected; };
    // Widened to a double, 0.1f is about 0.100000001, so 7 digits hide an error that 15 would
    // show.
    const Case cases[] = {
        {0.0, 15, "0"}, {-0.0, 15, "0"}, {0.5, 15, "0.5"}, {-3.0, 15, "-3"}, {40.25, 15, "40.25"},
        {-96.5, 15, "-96.5"}, {100.0, 15, "100"}, {1.0 / 3, 15, "0.333333333333333"},
        {2.0 / 3, 15, "0.666666666666667"}, {0.1 + 0.2, 15, "0.3"}, {0.0001, 15, "0.0001"},
        {0.00001, 15, "1E-05"}, {-0.000012345, 15, "-1.2345E-05"}, {1e15, 15, "1E+15"},
        {123456789012345.0, 15, "123456789012345"}, {1.23456789012345678e20, 15, "1.23456789012346E+20"},
        {1e-300, 15, "1E-300"}, {44.5, 15, "44.5"},
        {static_cast<double>(0.1f), 7, "0.1"}, {1.0 / 3, 7, "0.3333333"}, {12345678.0, 7, "1.234568E+07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("expected ") + c.expected);
        EXPECT_EQ(forms::GeneralForm(c.value, c.digits), c.expected);
    }
}

// A number that is not negative has a blank where the minus would stand, which keeps 0.5 as " .5 "
// as wide as "-.5 ". Exponent form begins at the same small values as in GeneralForm: 0.00001 is "
// 1E-05 ".
void CheckPrintForm() {
    struct Case { double value; const char* expected; };
    const Case cases[] = {
        {-96.5, "-96.5 "}, {40.25, " 40.25 "}, {0.5, " .5 "}, {-0.5, "-.5 "}, {0.0, " 0 "},
        {-0.0, " 0 "}, {1.0, " 1 "}, {-0.0625, "-.0625 "}, {0.00001, " 1E-05 "}, {1e20, " 1E+20 "},
        {-93.123456789012, "-93.123456789012 "}, {1.0 / 3, " .333333333333333 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("expected \"") + c.expected + "\"");
        EXPECT_EQ(forms::PrintForm(c.value), c.expected);
        // Only a value whose general form is short enough to hold it whole can read back as the
        // same double. At 15 digits 1/3 takes 17 characters and has lost its tail, so it is left
        // out; -93.123456789012 takes 16 and is checked. Reading back also relies on ParseNumber
        // accepting outer blanks and a missing zero before the point.
        if (std::string(forms::GeneralForm(c.value)).size() <= 16) {
            EXPECT_EQ(forms::ParseNumber(c.expected), c.value) << "reads back";
        }
    }
}

// Where GeneralForm would turn to 1E+15, the zeros are written out. A fraction is rounded with a
// half going to the even number: 2.5 is 2, 3.5 is 4.
void CheckPlainDigits() {
    struct Case { double value; const char* expected; };
    const Case cases[] = {
        {0.0, "0"}, {-0.0, "0"}, {1234.0, "1234"}, {-7.0, "-7"}, {1e15, "1000000000000000"},
        {65000.0, "65000"}, {2.5, "2"}, {3.5, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("expected ") + c.expected);
        EXPECT_EQ(forms::PlainDigits(c.value), c.expected);
    }
}

// Halves go away from zero here, unlike in RoundHalfEven: 2.5 is 3 and -2.5 is -3. Missing
// decimals are filled with zeros, and a value that rounds to zero loses its minus, so -0.001 with
// 2 decimals is 0.00.
void CheckFixedForm() {
    struct Case { double value; int decimals; const char* expected; };
    const Case cases[] = {
        {0.03125, 4, "0.0313"}, {1.005, 2, "1.01"}, {2.5, 0, "3"}, {-2.5, 0, "-3"}, {0.5, 0, "1"},
        {0.125, 2, "0.13"}, {1234.5, 2, "1234.50"}, {0.0, 2, "0.00"}, {0.0, 0, "0"},
        {-0.001, 2, "0.00"}, {9.9999, 2, "10.00"}, {-9.9999, 2, "-10.00"}, {0.00004, 4, "0.0000"},
        {0.00005, 4, "0.0001"}, {123.456, 3, "123.456"}, {1.0 / 3, 4, "0.3333"}, {2.0 / 3, 0, "1"},
        {1e20, 0, "100000000000000000000"}, {-41.8765, 4, "-41.8765"}, {0.4, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("expected ") + c.expected);
        EXPECT_EQ(forms::FixedForm(c.value, c.decimals), c.expected);
    }
}

// In a pattern 0 stands for a digit that is written in any case, # for one written only where the
// value has it: 3 under 00.0 is 03.0. Integer digits beyond the pattern are kept, so 123456 under
// ####0.## is not cut. Halves go away from zero, as 2.5 under # shows with 3.
void CheckPatternForm() {
    struct Case { double value; const char* pattern; const char* expected; };
    const Case cases[] = {
        // At least one integer digit, at most two decimals; the point stays without decimals.
        {5.0, "####0.##", "5."}, {2.456, "####0.##", "2.46"}, {0.5, "####0.##", "0.5"}, {0.0, "####0.##", "0."},
        {0.004, "####0.##", "0."}, {1.10, "####0.##", "1.1"}, {2.005, "####0.##", "2.01"},
        {123456.0, "####0.##", "123456."}, {-3.25, "####0.##", "-3.25"}, {9.999, "####0.##", "10."},
        // No integer digit below 1, a fixed number of decimals.
        {2.4564, ".000", "2.456"}, {0.1235, ".000", ".124"}, {0.0, ".000", ".000"}, {5.0, ".000", "5.000"},
        {12.3456, ".000", "12.346"}, {0.0004, ".000", ".000"},
        {0.5, "###.00", ".50"}, {8.0, "###.00", "8.00"}, {7.655, "###.00", "7.66"}, {0.0, "###.00", ".00"},
        {100.0, "###.00", "100.00"}, {7.456, ".00", "7.46"}, {0.004, ".00", ".00"}, {-0.5, ".00", "-.50"},
        {0.5, "####.00", ".50"}, {7.456, "####.00", "7.46"}, {12345.5, "####.00", "12345.50"},
        {0.0, "#########0.0##", "0.0"}, {2.0, "#########0.0##", "2.0"}, {0.12345, "#########0.0##", "0.123"},
        {1.5, "#########0.0##", "1.5"}, {3.0, "00.0", "03.0"}, {2.5, "#", "3"}, {0.2, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " expected " + c.expected);
        EXPECT_EQ(forms::PatternForm(c.value, c.pattern), c.expected);
    }
}

// A table left out of this list would still pass in its own test but go unchecked under the comma
// locale.
void CheckAllForms() {
    CheckParseNumber();
    CheckLeadingNumber();
    CheckWholeNumberRounding();
    CheckRoundHalfEven();
    CheckGeneralForm();
    CheckPrintForm();
    CheckPlainDigits();
    CheckFixedForm();
    CheckPatternForm();
}

}  // namespace

TEST(Numbers, ParseNumberTakesTheWholeTrimmedTextOrNothing) { CheckParseNumber(); }
TEST(Numbers, LeadingNumberReadsTheNumberTheTextBeginsWithOrZero) { CheckLeadingNumber(); }
TEST(Numbers, WholeNumbersRoundHalfToEvenWithinTheirRange) { CheckWholeNumberRounding(); }
TEST(Numbers, DecimalsRoundHalfToEvenOnTheShownDigits) { CheckRoundHalfEven(); }
TEST(Numbers, GeneralFormKeepsFifteenDigitsWithoutTrailingZeros) { CheckGeneralForm(); }
TEST(Numbers, PrintFormHasSignBlankNoLeadingZeroAndTrailingBlank) { CheckPrintForm(); }
TEST(Numbers, PlainDigitsWriteWholeNumbersWithoutExponent) { CheckPlainDigits(); }
TEST(Numbers, FixedFormRoundsHalfAwayFromZeroOnTheShownDigits) { CheckFixedForm(); }
TEST(Numbers, PatternFormWritesOptionalAndRequiredDigitsAroundAKeptPoint) { CheckPatternForm(); }

// The fields are joined by bare commas because PrintForm brings the blanks: the one before each
// comma ends a number, the one before 40.25 stands for its sign.
TEST(Numbers, PrintFormFieldsMakeTheRecordLine) {
    EXPECT_EQ(forms::PrintForm(-96.5) + "," + forms::PrintForm(40.25) + ",", "-96.5 , 40.25 ,");
}

TEST(Numbers, EveryFormStaysInTheCLocaleUnderADecimalCommaLocale) {
    testsupport::ScopedDecimalCommaLocale locale;
    // The skip leaves the test at once, so a machine without the locale reports a skip and not a
    // pass.
    if (!locale.ok()) GTEST_SKIP() << "no decimal-comma locale installed (scripts/setup generates de_DE.UTF-8)";
    char buffer[16];
    // printf follows the C locale, so 0.5 must come out with a comma. Without this check the
    // tables could pass merely because the point was still in use.
    std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
    ASSERT_STREQ(buffer, "0,5") << "the locale is in force";
    CheckAllForms();
}
