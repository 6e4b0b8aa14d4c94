#pragma once
#include <filesystem>

#include "platform/forms/FormRegistry.h"

// State and helpers every Corvanel tool shares.
namespace modCommon {

// The program's title, which titles its plain message boxes.
inline constexpr const char* AppTitle = "Corvanel";

// True when the last step of the cleaning tool or of Make Map failed.
inline bool ErrorFlag = false;

// The working folder: $CORVANEL_SCRATCH when set, else "scratch" in the home folder.
// Created when missing; an empty path when it cannot be created.
std::filesystem::path ScratchFolder();

// Centres the given window (the one just shown) on its screen; no rounding, no clamping.
void CenterActiveForm(QWidget& window);

// Shows a window modelessly (loading it when needed), brings it to the front and centres it.
template <class W>
W& ShowAndCenter() {
    W& window = forms::Form<W>();
    forms::ShowForm(window);
    CenterActiveForm(window);
    return window;
}

// A tool window's Refresh: unloads the window and shows a freshly loaded one in its place, centred.
template <class W>
void RefreshForm(W& window) {
    window.close();
    ShowAndCenter<W>();
}

// Feet per degree of longitude and of latitude at a mid latitude in degrees.
double FeetPerDegreeLong(double midLatitude);
double FeetPerDegreeLat(double midLatitude);

}  // namespace modCommon
