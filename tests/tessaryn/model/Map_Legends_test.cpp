/*
 * Checks how data values with their frequencies, or pressure classes, become numbered legend
 * classes with bounds, a label, a white mark and a colour number. Settings builds the map row and
 * Values the value list; the classes that come back are compared field by field, by ExpectClasses
 * in the two worked examples and by the tests themselves elsewhere. Labels follow the user's
 * number settings, so a test that compares formatted numbers first installs a ScopedUserLocale and
 * keeps it alive through the calls. The spreading of colours over classes is tested on its own.
 */
#include "tessaryn/model/Map_Legends.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "LegendFixture.h"

using namespace Map_Legends;
using legendfixture::ScopedUserLocale;

namespace {

const QLocale kUnitedStates(QLocale::English, QLocale::UnitedStates);
const QLocale kGermany(QLocale::German, QLocale::Germany);

// The map name is fixed at "M" because ExpectClasses demands that name in every class. With the
// default whiteValue 0 a class of value 0 can be the white one.
MapRow Settings(const std::string& type, int classes, double increment = 0.01, double whiteValue = 0,
                const std::string& whiteLabel = "", int reverse = 0) {
    return {"M", type, classes, increment, whiteValue, whiteLabel, reverse, "Label"};
}

std::vector<MapValue> Values(const std::vector<std::pair<double, long>>& list) {
    std::vector<MapValue> values;
    for (const auto& [value, freq] : list) values.push_back({db::Value(value), freq});
    return values;
}

struct ExpectedClass {
    double lower, upper, value;
    const char* label;
};

// The size check ends only this helper when it fails, not the calling test; it keeps the loop from
// indexing past the shorter list. Class ids count from 1 in list order.
void ExpectClasses(const std::vector<LegendClass>& classes, const std::vector<ExpectedClass>& expected) {
    ASSERT_EQ(classes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("class " + std::to_string(i + 1));
        EXPECT_EQ(classes[i].map, "M");
        EXPECT_EQ(classes[i].Classid, static_cast<int16_t>(i + 1));
        EXPECT_DOUBLE_EQ(classes[i].Class_Lower, expected[i].lower);
        EXPECT_DOUBLE_EQ(classes[i].Class_Upper, expected[i].upper);
        EXPECT_DOUBLE_EQ(classes[i].Class_Value, expected[i].value);
        // Must stop here when the label is absent, since the next check dereferences it.
        ASSERT_TRUE(classes[i].Class_Label.has_value());
        EXPECT_EQ(*classes[i].Class_Label, expected[i].label);
    }
}

}  // namespace

TEST(MakeUniqueClasses, WorkedExampleWithTheZeroClassInTheMiddle) {
    ScopedUserLocale us(kUnitedStates);
    const auto classes = MakeUniqueClasses(Settings("Fixed", 5), "Fixed",
                                           Values({{-3, 2}, {-1, 2}, {0, 5}, {2, 3}, {4, 3}, {6, 3}, {8, 2}}));
    // The 20 cases over 5 classes make an even share of 4: -3 and -1 hold 4, 0 holds 5, 2 holds 3,
    // 4 and 6 hold 6, and 8 holds 2. The negative class ends one increment below zero, at -0.01,
    // while its Class_Value stays the data value -1. Each class after zero starts one increment
    // above the upper bound before it, as 2 + 0.01 = 2.01.
    ExpectClasses(classes, {{-3, -0.01, -1, "-3.00  -  -0.01"},
                            {0, 0, 0, "0.00"},
                            {0.01, 2, 2, "0.01  -  2.00"},
                            {2.01, 6, 6, "2.01  -  6.00"},
                            {6.01, 8, 8, "6.01  -  8.00"}});
    // With Class_Value_White 0 the zero class is the white class.
    for (size_t i = 0; i < classes.size(); ++i) EXPECT_EQ(classes[i].Class_White, i == 1 ? 1 : 0);
}

TEST(MakeUniqueClasses, WorkedExampleWithTheZeroClassBelowItsTarget) {
    ScopedUserLocale us(kUnitedStates);
    const auto classes = MakeUniqueClasses(Settings("Currency", 5), "Currency",
                                           Values({{-3, 1}, {0, 1}, {2, 3}, {4, 3}, {6, 3}, {8, 3}, {10, 3}, {12, 3}}));
    // One class more than asked for; -3 falls into the zero class, 6 joins the class of 8.
    ExpectClasses(classes, {{0, 0, 0, "$0.00"},
                            {0.01, 2, 2, "$0.01  -  $2.00"},
                            {2.01, 4, 4, "$2.01  -  $4.00"},
                            {4.01, 8, 8, "$4.01  -  $8.00"},
                            {8.01, 10, 10, "$8.01  -  $10.00"},
                            {10.01, 12, 12, "$10.01  -  $12.00"}});
}

TEST(MakeUniqueClasses, BoundsAreTheValuesAsStoredNotTheirSinglePrecision) {
    // 0.7 in single precision is below 0.7, so a single bound would leave the largest value
    // outside every class.
    const auto classes = MakeUniqueClasses(
        Settings("Fixed", 3), "Fixed", Values({{0.1, 1}, {0.2, 1}, {0.3, 1}, {0.4, 1}, {0.5, 1}, {0.6, 1}, {0.7, 1}}));
    // Checked before the size so that back() below is not called on an empty list.
    ASSERT_FALSE(classes.empty());
    // Exact comparison on purpose: EXPECT_DOUBLE_EQ would accept a neighbouring double.
    EXPECT_EQ(classes.back().Class_Upper, 0.7);
    EXPECT_EQ(classes.back().Class_Value, 0.7);
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[1].Class_Lower, 0.2 + 0.01);  // the increment is the 0.01 it stands for
}

// The running count reaches 40,000 at the second value, above the 32,767 a signed 16-bit number
// holds. "Weed" is neither Fixed nor Currency, so the classes get bounds but no label.
TEST(MakeUniqueClasses, CountsAboveSixteenBitsAndOtherKinds) {
    // 3 x 20,000 cases overflowed the old 16-bit cumulative counts.
    const auto classes = MakeUniqueClasses(Settings("Weed", 3), "Weed", Values({{1, 20000}, {2, 20000}, {3, 20000}}));
    ASSERT_EQ(classes.size(), 3u);
    for (const LegendClass& c : classes) EXPECT_FALSE(c.Class_Label.has_value()) << "no label for another kind";
    EXPECT_EQ(classes[2].Class_Upper, 3);
}

TEST(MakeUniqueClasses, BadSettingsAndValuesFail) {
    struct Case {
        const char* name;
        MapRow map;
        std::vector<MapValue> values;
        long number;
    } cases[] = {
        {"no classes", Settings("Fixed", 0), Values({{1, 1}, {2, 1}}), 11},
        {"a text value", Settings("Fixed", 2), {{db::Value("x"), 1}, {db::Value(2.0), 1}}, db::kTypeMismatch},
        {"an empty value", Settings("Fixed", 2), {{db::Value(), 1}, {db::Value(2.0), 1}}, db::kInvalidUseOfNull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain try block instead of EXPECT_THROW, because the error number has to be compared
        // as well; a call that returns is recorded as a failure.
        try {
            MakeUniqueClasses(c.map, "Fixed", c.values);
            ADD_FAILURE() << "no failure";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.number(), c.number) << e.description();
        }
    }
}

TEST(UserUniqueClasses, OneClassPerValueByKind) {
    ScopedUserLocale us(kUnitedStates);
    // Text classes have no number of their own, so Class_Value is the position in the list: 2 for
    // the second. The white class is found by its label, and trailing blanks are trimmed from the
    // label shown.
    const auto text = UserUniqueClasses(Settings("Text", 10, 0.01, 0, "No Control"), "Text",
                                        {{db::Value("Broadleaf post  "), 3}, {db::Value("No Control"), 2}});
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(*text[0].Class_Label, "Broadleaf post");
    EXPECT_EQ(text[1].Class_Value, 2);
    EXPECT_EQ(text[0].Class_White, 0);
    EXPECT_EQ(text[1].Class_White, 1);

    // The kind is given in lower case here and still gets the two-decimal labels. Here the white
    // class is found by its value, 1.5.
    const auto fixed =
        UserUniqueClasses(Settings("fixed", 8, 0.01, 1.5), "fixed", Values({{0, 4}, {1.5, 1}, {1234.5, 2}}));
    ASSERT_EQ(fixed.size(), 3u);
    EXPECT_EQ(*fixed[0].Class_Label, "0.00");
    EXPECT_EQ(*fixed[2].Class_Label, "1234.50");
    EXPECT_EQ(fixed[2].Class_Upper, 1234.5);
    EXPECT_EQ(fixed[2].Class_Value, 1234.5);
    EXPECT_EQ(fixed[1].Class_White, 1) << "1.5 is the white value";

    const auto currency = UserUniqueClasses(Settings("Currency", 8), "currency", Values({{-20, 1}, {1234.5, 1}}));
    EXPECT_EQ(*currency[0].Class_Label, "-$20.00");
    EXPECT_EQ(*currency[1].Class_Label, "$1,234.50");

    // Any other kind still yields one class per value, but without a label and with its numbers
    // left at 0 although the value is 3.
    const auto other = UserUniqueClasses(Settings("Weed", 8), "Weed", Values({{3, 1}}));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_FALSE(other[0].Class_Label.has_value());
    EXPECT_EQ(other[0].Class_Value, 0);
    EXPECT_EQ(other[0].Class_Upper, 0);
}

TEST(PressureIsLegend, OneClassPerPressureClassTheWhiteOneAtColour100) {
    // "No Weeds" equals the white label, so its own colour 1 gives way to 100; the others keep 3
    // and 15. Class_White stays 0 even for that class, so the colour alone tells it apart.
    const auto classes = PressureIsLegend(Settings("Weed", 6, 0.01, 0, "No Weeds"),
                                          {{0, "No Weeds", 1}, {1, "Low  ", 3}, {2, "High", 15}});
    ASSERT_EQ(classes.size(), 3u);
    const int16_t colours[] = {100, 3, 15};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(classes[i].Classid, static_cast<int16_t>(i + 1));
        EXPECT_EQ(classes[i].Class_Value, static_cast<double>(i));
        EXPECT_EQ(classes[i].Class_Lower, 0);
        EXPECT_EQ(classes[i].Class_Upper, 0);
        EXPECT_EQ(classes[i].Class_LegColorNo, colours[i]);
        EXPECT_EQ(classes[i].Class_White, 0);
    }
    EXPECT_EQ(*classes[1].Class_Label, "Low");
}

TEST(SpreadColor, SpreadsTheColoursOverTheClasses) {
    struct Case {
        const char* name;
        int n, reverse;
        std::vector<int> colours;  // one per class, rc = their number
    } cases[] = {
        {"ten colours, five classes", 10, 0, {1, 2, 4, 6, 9}},
        {"reversed", 10, 1, {9, 8, 6, 4, 1}},
        {"two classes", 10, 0, {1, 9}},
        {"two classes reversed", 10, 1, {9, 1}},
        {"one class", 10, 0, {1}},
        {"one class reversed", 10, 1, {9}},
        {"more classes than colours", 3, 0, {1, 0, 0, 1, 1, 2}},
        {"one colour", 1, 0, {1, 0, 0}},
        {"one colour reversed", 1, 1, {0, 1, 1}},
        {"Reverse_Colors 2: above every colour", 10, 2, {19, 16, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int rc = static_cast<int>(c.colours.size());
        for (int k = 1; k <= rc; ++k)
            EXPECT_EQ(SpreadColor(c.n, c.reverse, rc, k), c.colours[static_cast<size_t>(k - 1)]) << k;
    }
    // 16 x 3000 = 48,000 does not fit in 16 bits; the call must throw instead of wrapping round.
    EXPECT_THROW(SpreadColor(16, 3000, 2, 1), db::Error) << "16-bit arithmetic";
}

// Without the white class the five classes over ten colours would get 1, 2, 4, 6, 9. The 4 of the
// third class is replaced by 100 and is not passed on to the next class.
TEST(ColorsForClasses, TheWhiteClassTakes100AndTheOthersKeepTheirPlace) {
    std::vector<LegendClass> classes(5);
    classes[2].Class_White = 1;
    ColorsForClasses(Settings("Fixed", 5), 10, classes);
    const int16_t expected[] = {1, 2, 100, 6, 9};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(classes[i].Class_LegColorNo, expected[i]) << i;
}

TEST(LegendLabels, FollowTheUsersNumberSettings) {
    struct Case {
        const char* name;
        std::string shown, expected;
    };
    {
        ScopedUserLocale us(kUnitedStates);
        // The labels are formatted while this array is built, so the locale must already be in
        // place. As a double 2.675 lies slightly below the written number, yet 2.68 is expected;
        // 0.125 is an exact tie and goes up to 0.13, not to the even 0.12.
        const Case cases[] = {
            {"zero", FixedLabel(0), "0.00"},
            {"no grouping", FixedLabel(1234.5), "1234.50"},
            {"half away from zero", FixedLabel(2.675), "2.68"},
            {"leading zero", FixedLabel(-0.5), "-0.50"},
            {"no minus on zero", FixedLabel(-0.001), "0.00"},
            {"currency", CurrencyLabel(1234.5), "$1,234.50"},
            {"negative currency", CurrencyLabel(-1234.5), "-$1,234.50"},
            {"currency leading zero", CurrencyLabel(0.125), "$0.13"},
            {"equal bounds", RangeLabel("Fixed", 2, 2), "2.00"},
            {"fixed range", RangeLabel("fixed", -3, -0.01), "-3.00  -  -0.01"},
            {"currency range", RangeLabel("currency", -1, 2), "-$1.00  -  $2.00"},
        };
        for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected) << c.name;
    }
    // The block above has ended, so the United States settings are gone before the German ones are
    // installed.
    ScopedUserLocale de(kGermany);
    EXPECT_EQ(FixedLabel(1234.5), "1234,50");
    // The currency label groups thousands and puts a no-break space before the euro sign; the
    // fixed label above has no grouping in either locale.
    EXPECT_EQ(CurrencyLabel(-1234.5), "-1.234,50\u00a0\u20ac");
}
