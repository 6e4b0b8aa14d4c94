/*
 * Exercises map::Map with small data sets written to a temporary folder and loaded back as layers.
 * The tests follow the stacking order of layers, the joined extent, record sets that stay usable
 * after their layer has left the map, and the lifetime of change subscriptions. Change handlers
 * count or log their calls, so a missing, repeated or misplaced notification shows.
 */
#include <gtest/gtest.h>

#include "MapFixtures.h"
#include "TestSupport.h"
#include "platform/map/Map.h"

namespace {

// Writes a set holding one square with Id 2 and loads it. A failed load is reported with its
// message, but the pointer is returned all the same and can then be null.
std::shared_ptr<map::Layer> LoadSquare(const testsupport::TempDir& dir, const std::string& set, double x0,
                                       double y0, double side) {
    mapfixtures::WriteSet(dir / set, {{"Id", FTInteger, 8, 0}}, {{{mapfixtures::Square(x0, y0, side)}, {"2"}}});
    auto loaded = map::Layer::Load(dir / set);
    EXPECT_TRUE(loaded.layer) << loaded.message;
    return loaded.layer;
}

}  // namespace

TEST(Map, NewLayersGoOnTopAndAreFoundByExactName) {
    testsupport::TempDir dir;
    map::Map map;
    int changes = 0;
    const auto subscription = map.OnChange([&] { ++changes; });
    // On top means index 0, so the four names come back in reverse order of adding.
    for (const char* name : {"Field", "Weed", "Field", "field"}) {
        auto layer = LoadSquare(dir, "square", 0, 0, 1);
        layer->name = name;
        map.AddLayer(layer);
    }
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(map.LayerCount(), 4);
    EXPECT_EQ(map.LayerNames(), (std::vector<std::string>{"field", "Field", "Weed", "Field"}));

    struct Case {
        const char* name;
        int index;
    };
    // The topmost match wins: Field sits at 1 and 3, and 1 is returned.
    for (const Case& c : {Case{"Field", 1}, Case{"field", 0}, Case{"Weed", 2}, Case{"WEED", -1}, Case{"", -1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map.FindLayer(c.name), c.index);
    }

    EXPECT_TRUE(map.RemoveLayer(1));
    EXPECT_FALSE(map.RemoveLayer(3));
    EXPECT_FALSE(map.RemoveLayer(-1));
    EXPECT_EQ(map.LayerNames(), (std::vector<std::string>{"field", "Weed", "Field"}));
    EXPECT_EQ(map.FindLayer("Field"), 2);
    // Five, because the two refused removals notify nobody.
    EXPECT_EQ(changes, 5);
    map.Refresh();
    EXPECT_EQ(changes, 6);
    map.RemoveAllLayers();
    EXPECT_EQ(map.LayerCount(), 0);
    EXPECT_EQ(map.FindLayer("Field"), -1);
    EXPECT_EQ(changes, 7);
}

TEST(Map, FullExtentJoinsTheLayersThatHoldShapes) {
    testsupport::TempDir dir;
    map::Map map;
    EXPECT_EQ(map.FullExtent().Width(), 0);
    map.AddLayer(LoadSquare(dir, "a", 2, 3, 4));
    map.AddLayer(LoadSquare(dir, "b", -5, 10, 1));
    // A table without shapes must not take part: an empty box at the origin would pull Bottom from
    // 3 to 0.
    mapfixtures::WriteDbf(dir / "empty", {{"Id", FTInteger, 8, 0}}, {});
    map.AddLayer(map::Layer::Load(dir / "empty").layer);
    const map::Rectangle full = map.FullExtent();
    EXPECT_EQ(full.Left(), -5);
    EXPECT_EQ(full.Right(), 6);
    EXPECT_EQ(full.Bottom(), 3);
    EXPECT_EQ(full.Top(), 11);
}

TEST(Map, RecordSetsOutliveTheirLayer) {
    testsupport::TempDir dir;
    map::Map map;
    map.AddLayer(LoadSquare(dir, "field", 0, 0, 10));
    map::RecordSet records = map.LayerAt(0).Records();
    map::RecordSet found = map.LayerAt(0).SearchShape(map::Point(5, 5));
    // Drops the map's hold on the layer, so the record sets have to keep alive what they read.
    map.RemoveAllLayers();
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(std::get<double>(found.FieldValue("Id")), 2);
    EXPECT_TRUE(std::get<map::ShapePtr>(records.FieldValue("Shape"))->IsPointIn(10, 10));
}

TEST(Map, ChangeHandlersRunInOrderForAsLongAsTheirSubscriptionLasts) {
    std::vector<std::string> calls;
    auto map = std::make_unique<map::Map>();
    map::Map::Subscription first = map->OnChange([&] { calls.push_back("first"); });
    // Declared ahead of ender, whose lambda captures it by reference, and filled in afterwards.
    map::Map::Subscription second;
    // A handler that ends a later one: that one is not called for the change under way.
    map::Map::Subscription ender = map->OnChange([&] {
        calls.push_back("ender");
        second.Reset();
    });
    second = map->OnChange([&] { calls.push_back("second"); });
    map->Refresh();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "ender"}));

    calls.clear();
    ender.Reset();
    {
        map::Map::Subscription moved = std::move(first);
        EXPECT_FALSE(first.Active());
        EXPECT_TRUE(moved.Active());
        // Notifies even though the map has no layers. This is the one call logged, since moved
        // ends before the Refresh below.
        map->RemoveAllLayers();
    }
    map->Refresh();
    EXPECT_EQ(calls, std::vector<std::string>{"first"}) << "a subscription ends with its last owner";

    map::Map::Subscription outliving = map->OnChange([&] { calls.push_back("outliving"); });
    // The subscription must notice that its map is gone, and resetting it afterwards must do no
    // harm.
    map.reset();
    EXPECT_FALSE(outliving.Active());
    outliving.Reset();
}
