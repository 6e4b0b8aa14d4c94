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
    enum class Kind {
        Pressed,  // a new press
        Repeat    // a repeat of a held key
    };
    // For a press of a key that `isKey` accepts: what kind of press it is. Nothing for any other
    // event; a release of such a key is noted.
    std::optional<Kind> Press(const QEvent& event, bool (*isKey)(const QKeyEvent&));

private:
    int releasedKey_ = 0;
    quint64 releasedAt_ = 0;
};

}  // namespace forms
