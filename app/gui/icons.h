// Our own icons, drawn in code so the program needs no image files: the program's icon (a
// certificate with a red seal, the same drawing as data/certfill.svg) and the preview button's.
#pragma once

#include <QIcon>

namespace certfill {

QIcon AppIcon();
QIcon PreviewIcon();

}  // namespace certfill
