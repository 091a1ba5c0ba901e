// Our own icons, drawn in code so the program needs no image files: the program's icon (a
// certificate with a red seal, the same drawing as data/certfill.svg) and those of the small
// buttons beside «П».
#pragma once

#include <QIcon>

namespace certfill {

QIcon AppIcon();
QIcon PreviewIcon();
QIcon PrintIcon();   // «Печать»
QIcon PupilsIcon();  // the choice of pupils to write

}  // namespace certfill
