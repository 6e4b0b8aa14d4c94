#pragma once
#include <QSaveFile>

namespace forms {

// Puts a finished QSaveFile in place only when every byte reached the disk. Qt's commit can drop
// the failure of flushing its last buffer (a full disk) and then rename a cut file over the old.
inline bool CommitWhole(QSaveFile& file) { return file.flush() && file.commit(); }

}  // namespace forms
