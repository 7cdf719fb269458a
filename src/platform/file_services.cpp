// The seam's installer: the services in use are the host's own until a test
// or a port installs others.
#include "platform/file_services.h"

namespace lorvan {

namespace {

FileServices* installed = nullptr;

}  // namespace

FileServices& Files() { return installed ? *installed : SystemFileServices(); }

void UseFileServices(FileServices* services) { installed = services; }

}  // namespace lorvan
