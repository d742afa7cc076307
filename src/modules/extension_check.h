// The extension check: a module whose extension does not match its
// signature comes out under the canonical extension when that name is free.
#pragma once

#include "core/module_job.h"

namespace plix {

// Called only when job.file.ext differs from `canonical`; may set ext to it.
void check_extension(ModuleJob& job, const char* canonical);

}  // namespace plix
