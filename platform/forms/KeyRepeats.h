#pragma once
#include <QtGlobal>
#include <optional>

class QEvent;
class QKeyEvent;

namespace forms {

// Tells the repeats of a held key from its presses, for a key filter. On X11 a held key repeats
// as a release and a press of the same time, and Qt flags such a press as a repeat only now and
// then; a press at the time of the same key's last release is taken as a repeat as well.
class KeyRepeats {
public:
    // For a press of a key that `isKey` accepts: whether it repeats a held key. Nothing for any
    // other event; a release of such a key is noted.
    std::optional<bool> Press(const QEvent& event, bool (*isKey)(const QKeyEvent&));

private:
    int releasedKey_ = 0;
    quint64 releasedAt_ = 0;
};

}  // namespace forms
