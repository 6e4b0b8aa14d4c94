#pragma once

// Cancel, passed in: the progress window's Cancel sets AbortRun, and every long step tests it
// where it yields to the event queue.
struct CancelToken {
    bool AbortRun = false;
};
