#pragma once
#include <cstddef>
#include <cstdlib>
#include <functional>

// Ending the program at once, as the old runtime's End did: after a model failure has been
// shown, and from the results window's Quit.
namespace modProgramEnd {

// Ends the program with the exit status: nothing more runs and no window is asked. Databases
// must be released by then (the model run releases its own before it returns). A model failure
// ends with EXIT_FAILURE, so that a script or the desktop session sees it; Quit with success.
void EndProgram(int exitStatus = EXIT_SUCCESS);

// Replaces the ending (tests, fuzz targets), with or without the exit status; nullptr restores
// it. A replacement may return to the caller of EndProgram or throw through it.
void SetProgramEnd(std::function<void(int exitStatus)> end);
void SetProgramEnd(std::function<void()> end);
void SetProgramEnd(std::nullptr_t);

}  // namespace modProgramEnd
