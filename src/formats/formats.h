// The stampers, one per module format, in one table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/module_job.h"
#include "core/module_type.h"
#include "formats/stamper.h"

namespace plix {

// The stamper of a module type.
const Stamper& stamper_for(ModuleType type);

// Each format's file gives its signature test and its stamper.
bool probe_s3m(const uint8_t* block, size_t size);
StampResult stamp_s3m(ModuleJob& job);
bool probe_mod(const uint8_t* block, size_t size);
StampResult stamp_mod(ModuleJob& job);
bool probe_dmf(const uint8_t* block, size_t size);
StampResult stamp_dmf(ModuleJob& job);
bool probe_ult(const uint8_t* block, size_t size);
StampResult stamp_ult(ModuleJob& job);
bool probe_xm(const uint8_t* block, size_t size);
StampResult stamp_xm(ModuleJob& job);
bool probe_mtm(const uint8_t* block, size_t size);
StampResult stamp_mtm(ModuleJob& job);
bool probe_six69(const uint8_t* block, size_t size);
StampResult stamp_six69(ModuleJob& job);
bool probe_it(const uint8_t* block, size_t size);
StampResult stamp_it(ModuleJob& job);

}  // namespace plix
