#pragma once
#include <type_traits>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <functional>
#include <string>

#include "TessarynHome.h"
#include "TestSupport.h"
#include "tessaryn/storage/modDatabase.h"
#include "tessaryn/workspace/modWorkspace.h"

namespace shelltest {

// The intro and model-choice windows as the start-up shows them: loaded through the window
// registry and shown modally, the test answering in place of the person.
class StartupWindows : public ::testing::Test {
protected:
    void TearDown() override {
        forms::SetModalHandler([](QWidget&) { return 0; });
        forms::UnloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows the window modally; `act` plays the person's part on the shown window.
    template <class W>
    void ShowModal(const std::function<void(W&)>& act) {
        forms::SetModalHandler([&](QWidget& window) {
            window.show();
            act(static_cast<W&>(window));
            return 0;
        });
        if constexpr (std::is_constructible_v<W, modWorkspace::WorkspaceState&>)
            forms::ShowModal(forms::Form<W>(state));
        else
            forms::ShowModal(forms::Form<W>());
    }

    std::string Working() const { return testsupport::ReadFile(home.data() / "TessarynModel.mdb"); }
    std::string Shipped(const std::string& name) const { return testsupport::ReadFile(home.data() / (name + ".mdb")); }

    shelltest::TessarynHome home;
    modWorkspace::WorkspaceState state;
};

inline std::string Developers(const modWorkspace::WorkspaceState& state, int model) {
    return modDatabase::DisplayText(state.ModelRows[static_cast<size_t>(model)].Developers);
}

}  // namespace shelltest
