#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTabWidget>
#include <memory>
#include <optional>

#include "ResultsFixture.h"
#include "platform/forms/forms.h"
#include "platform/map/MapWidget.h"
#include "tessaryn/results/frmResults.h"

// The results window over the small evaluation of ResultsFixture, initialized and shown
// (offscreen) as its callers show it.
namespace resultstest {

class ResultsWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        forms::SetModalHandler(nullptr);
        window_.reset();
    }

    // Loads the results and initializes a fresh window; "" or the failure Initialize gave.
    std::string Open(Options options = {}) {
        fixture_.emplace(options);
        EXPECT_TRUE(fixture_->Load());
        window_ = std::make_unique<frmResults>(fixture_->Workspace());
        return window_->Initialize();
    }
    void OpenAndShow(Options options = {}) {
        ASSERT_EQ(Open(options), "");
        window_->show();
        QApplication::processEvents();
    }

    // Shows the "Maps" tab with a strategy and map type chosen by their positions.
    void ShowMap(int strategy, int type) {
        window_->ResultsTab->setCurrentIndex(3);
        window_->StrategyMapCombo->setCurrentIndex(strategy);
        window_->TypeMapCombo->setCurrentIndex(type);
        QApplication::processEvents();
    }
    // The map image's pixel at a map point.
    QColor MapPixel(const QImage& image, map::XY point) const {
        const QPointF pixel = window_->MapResults->ToPixel(point) - window_->MapResults->contentsRect().topLeft();
        return image.pixelColor(pixel.toPoint());
    }
    static QColor Shipped(int number) {
        const uint32_t c = ResultsFixture::ShippedColor(number);
        return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }

    std::optional<ResultsFixture> fixture_;
    std::unique_ptr<frmResults> window_;
    testsupport::MessageRecorder boxes_;
};

}  // namespace resultstest
