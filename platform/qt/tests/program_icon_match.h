// Whether an icon is the programs' own (platform/qt/program_icon.h): the same pixels at every
// window-icon size.
#pragma once

#include <QIcon>
#include <QImage>

#include "platform/qt/program_icon.h"

namespace tivoran::platform::testing {

inline bool IsProgramIcon(const QIcon& icon) {
    if (icon.isNull()) return false;
    for (const int size : kProgramIconSizes) {
        const QImage shown =
            icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (shown != ProgramIconImage(size).convertToFormat(QImage::Format_ARGB32)) return false;
    }
    return true;
}

}  // namespace tivoran::platform::testing
