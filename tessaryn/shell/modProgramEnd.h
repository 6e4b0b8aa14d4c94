#pragma once
#include <functional>

// Ending the program at once, as the old runtime's End did: after a model failure has been
// shown, and from the results window's Quit.
namespace modProgramEnd {

// Ends the program: nothing more runs and no window is asked. Databases must be released by
// then (the model run releases its own before it returns).
void EndProgram();

// Replaces the ending (tests, fuzz targets); nullptr restores it. A replacement may return to
// the caller of EndProgram or throw through it.
void SetProgramEnd(std::function<void()> end);

}  // namespace modProgramEnd
