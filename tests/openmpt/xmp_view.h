// What libxmp sees in a module, in the terms of libopenmpt's view: its type,
// orders, patterns, names and comment, and the sound of its first 30
// seconds at fixed settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "openmpt/module_view.h"

namespace plix::openmpt_proof {

// Empty when libxmp does not load the bytes. `type` is libxmp's name of the
// format it read (it tells, for one, which tracker a MOD is taken for);
// sample_names are those of the samples, instrument_names those of the
// instruments (for formats without instruments libxmp gives each sample an
// instrument of the sample's name); `message` is the comment.
std::optional<ModuleView> view_module_xmp(const Bytes& bytes);

// The first 30 seconds as interleaved stereo int16 at 44,100 Hz, played
// once, without interpolation or effects, so that equal modules give equal
// samples.
std::vector<int16_t> render_30s_xmp(const Bytes& bytes);

// The sample data of every sample as libxmp loaded it.
std::vector<std::vector<uint8_t>> sample_data_xmp(const Bytes& bytes);

}  // namespace plix::openmpt_proof
