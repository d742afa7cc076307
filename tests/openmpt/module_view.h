// What libopenmpt sees in a module: its type, tracker, order list,
// patterns, names and song message, and the sound of its first 30 seconds at
// fixed render settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/module_builders.h"

namespace plix::openmpt_proof {

using fixtures::Bytes;

struct ModuleView {
  std::string type;
  std::string title;
  std::string tracker;
  std::vector<int> orders;        // pattern index of every order
  std::vector<int> pattern_rows;  // rows of every pattern
  int samples = 0;
  int instruments = 0;
  std::vector<std::string> sample_names;
  std::vector<std::string> instrument_names;
  std::string message;  // the song message alone ("message_raw")
};

// Empty when libopenmpt does not load the bytes.
std::optional<ModuleView> view_module(const Bytes& bytes);

// The first 30 seconds as interleaved stereo int16 at 44,100 Hz, played
// once, with no interpolation, volume ramping, dither or Amiga resampler,
// so that equal modules give equal samples.
std::vector<int16_t> render_30s(const Bytes& bytes);

// True when some sample is not 0.
bool has_sound(const std::vector<int16_t>& pcm);

}  // namespace plix::openmpt_proof
