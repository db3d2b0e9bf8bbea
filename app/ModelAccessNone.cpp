// Used while the design model is not part of the build: no file is loaded.
#include "app/ModelAccess.h"

namespace qor::gui {

CStringU gLoadedLibDefsPath() { return CStringU(); }
CStringU gFileTimeText(const CStringU&) { return CStringU(); }

} // namespace qor::gui
