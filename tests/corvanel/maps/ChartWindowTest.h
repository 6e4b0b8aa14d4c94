/*
 * Gives the map window tests a fixture that answers file dialogs from chosenPath and keeps the
 * dialog calls and message boxes for inspection. The windows and the selected range index are
 * shared by the whole process, so they are reset around each test.
 */
#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QRect>
#include <QToolButton>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "corvanel/common/modCommon.h"
#include "corvanel/maps/ColourSwatch.h"
#include "corvanel/maps/frmChartColor.h"
#include "corvanel/maps/frmChartInfo.h"
#include "corvanel/maps/frmChartOutput.h"
#include "corvanel/maps/modChart.h"

// Make Map's windows driven headless: file dialogs answered with a chosen path, every message
// box recorded, every window unloaded after each test.
class ChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        messages.emplace();
        forms::SetFileDialogHandler([this](const forms::FileDialogCall& call) {
            dialogCalls.push_back(call);
            return chosenPath;
        });
        modChart::SelectedRangeIndex = 0;
    }
    void TearDown() override {
        // The windows go first, while the handlers they may call still exist. Deferred deletions
        // need flushing by hand because no event loop runs here. The dialog handler captures this
        // fixture, so it must be replaced before the fixture dies.
        forms::UnloadAll();
        FlushDeletes();
        messages.reset();
        forms::SetDefaultTestHandlers();
    }

    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static frmChartInfo& Info() { return forms::Form<frmChartInfo>(); }
    static frmChartOutput& Chart() { return forms::Form<frmChartOutput>(); }

    void Browse(const std::filesystem::path& path) {
        chosenPath = path.string();
        Info().imageBrowseRawDataFileCI->click();
    }
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& call : messages->calls()) texts.push_back(call.text);
        return texts;
    }
    // The bounding box of the picture's pixels in exactly this colour; empty when there is none.
    static QRect PixelsOf(const QImage& image, const QColor& colour) {
        // A null QRect united with another gives the other, so the first match starts the box.
        // Matches at (2,3) and (5,4) give a box at (2,3), 4 wide and 2 high.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour) box |= QRect(x, y, 1, 1);
        return box;
    }

    std::optional<testsupport::MessageRecorder> messages;
    std::vector<forms::FileDialogCall> dialogCalls;
    std::optional<std::string> chosenPath;
};

inline const std::filesystem::path kFivePoints = std::filesystem::path(TEST_DATA_DIR) / "maps" / "five_points.csv";
