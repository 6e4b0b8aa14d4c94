#include "platform/forms/KeyRepeats.h"

#include <QKeyEvent>

namespace forms {

std::optional<KeyRepeats::Kind> KeyRepeats::Press(const QEvent& event, bool (*isKey)(const QKeyEvent&)) {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) return std::nullopt;
    const auto& key = static_cast<const QKeyEvent&>(event);
    if (!isKey(key)) return std::nullopt;
    if (event.type() == QEvent::KeyRelease) {
        releasedKey_ = key.key();
        releasedAt_ = key.timestamp();
        return std::nullopt;
    }
    // A key event made by a program rather than the window system has no time.
    const bool repeat =
        key.isAutoRepeat() || (key.timestamp() != 0 && key.key() == releasedKey_ && key.timestamp() == releasedAt_);
    return repeat ? Kind::Repeat : Kind::Pressed;
}

}  // namespace forms
