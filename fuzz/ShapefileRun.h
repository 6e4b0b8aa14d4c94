#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "platform/map/Layer.h"
#include "platform/map/Map.h"
#include "tessaryn/gis/modModel.h"
#include "tessaryn/workspace/ShapeCollection.h"

namespace fuzz {

// One input holds a whole polygon set: two little-endian 16-bit lengths, the .shp and .shx of
// those lengths (cut to what is there), the rest the .dbf. Writes base.shp, .shx and .dbf.
inline void WriteShapefileSet(const std::filesystem::path& base, std::string_view input) {
    auto length = [&](size_t at) {
        return input.size() > at + 1 ? size_t(uint8_t(input[at])) | size_t(uint8_t(input[at + 1])) << 8 : 0;
    };
    const size_t shpLength = length(0), shxLength = length(2);
    std::string_view rest = input.size() > 4 ? input.substr(4) : std::string_view();
    for (const char* extension : {".shp", ".shx", ".dbf"}) {
        const size_t take = std::string_view(extension) == ".shp"   ? std::min(shpLength, rest.size())
                            : std::string_view(extension) == ".shx" ? std::min(shxLength, rest.size())
                                                                    : rest.size();
        std::filesystem::path path = base;
        path += extension;
        if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
            if (take) std::fwrite(rest.data(), 1, take, file);
            std::fclose(file);
        }
        rest.remove_prefix(take);
    }
}

// Loads the set as the map window does, reads every value of every record, searches it with a
// rectangle and a point inside its extent and with its own records, and collects its shapes as
// the scenario writer does.
inline void RunShapefileSet(const std::filesystem::path& base) {
    const map::LayerOutcome loaded = map::Layer::Load(base);
    if (!loaded.layer) return;
    const map::Layer& layer = *loaded.layer;
    const map::RecordSet all = layer.Records();
    std::vector<std::string> names = {"Shape", "Id", "Name", "Area", "PatchId", "MUid"};
    map::RecordSet records = all;
    for (records.MoveFirst(); !records.AtEnd(); records.MoveNext())
        for (const std::string& name : names) {
            const map::Value value = records.FieldValue(name);
            if (const auto* shape = std::get_if<map::ShapePtr>(&value); shape && *shape) {
                const map::Bounds box = (*shape)->Extent();
                (void)(*shape)->IsPointIn((box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2);
                (void)(*shape)->Geometry();
            }
        }
    const map::Rectangle extent = layer.Extent();
    const map::Rectangle inner(extent.Left() + extent.Width() / 4, extent.Top() - extent.Height() / 4,
                               extent.Right() - extent.Width() / 4, extent.Bottom() + extent.Height() / 4);
    (void)layer.SearchShape(inner).Count();
    (void)layer.SearchShape(extent.Center()).Count();
    (void)layer.SearchShape(all).Count();

    map::Map mapMain;
    auto copy = std::make_shared<map::Layer>(layer);
    mapMain.AddLayer(copy);
    ShapeCollection shapes;
    modModel::CollectLayerShapes(shapes, copy->name, mapMain);
}

}  // namespace fuzz
