// The shapes' calls for the documents, registered when the library loads.
#include "shapecalls.h"

#include "layoutrt/notebook.h"
#include "layoutrt/objexperts.h"
#include "layoutrt/shapes.h"

namespace lrshaperegister {
const FMshapeCalls kShapeCalls = {NotebookRepeatCommand, ObjExpFini, OLE2isOLEControlUIO};
[[gnu::constructor]] void announce() { FMsetShapeCalls(&kShapeCalls); }
}  // namespace lrshaperegister
