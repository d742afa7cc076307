/*
 * Loads a module from memory with libopenmpt, either to copy out its metadata or to play it to
 * PCM. Each call builds its own openmpt::module with the same ctls, so no play position carries
 * over. Call view_module first: it turns a load failure into an empty result, while render_30s
 * lets the exception through.
 */
#include "openmpt/module_view.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <map>
#include <sstream>

namespace plix::openmpt_proof {
namespace {

constexpr int kRate = 44100;
constexpr size_t kFrames = size_t{kRate} * 30;

const std::map<std::string, std::string>& fixed_ctls() {
  static const std::map<std::string, std::string> ctls = {
      {"render.resampler.emulate_amiga", "0"},
      {"dither", "0"},
  };
  return ctls;
}

}  // namespace

std::optional<ModuleView> view_module(const Bytes& bytes) {
  std::ostringstream log;
  try {
    openmpt::module m(bytes.data(), bytes.size(), log, fixed_ctls());
    ModuleView v;
    v.type = m.get_metadata("type");
    v.title = m.get_metadata("title");
    v.tracker = m.get_metadata("tracker");
    for (int32_t o = 0; o < m.get_num_orders(); ++o) v.orders.push_back(m.get_order_pattern(o));
    for (int32_t p = 0; p < m.get_num_patterns(); ++p) v.pattern_rows.push_back(m.get_pattern_num_rows(p));
    v.samples = m.get_num_samples();
    v.instruments = m.get_num_instruments();
    v.sample_names = m.get_sample_names();
    v.instrument_names = m.get_instrument_names();
    v.message = m.get_metadata("message_raw");
    return v;
  } catch (const openmpt::exception&) {
    return std::nullopt;
  }
}

std::vector<int16_t> render_30s(const Bytes& bytes) {
  std::ostringstream log;
  openmpt::module m(bytes.data(), bytes.size(), log, fixed_ctls());
  m.set_repeat_count(0);
  // A filter length of 1 means no interpolation; 0 would pick the library's default.
  m.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
  m.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 0);
  std::vector<int16_t> pcm(2 * kFrames);
  size_t done = 0;
  while (done < kFrames) {
    // done counts frames of two samples, hence the factor 2. A full render takes 323 reads, the
    // last for 4,088 frames; a shorter song ends with a read of 0.
    const size_t n = m.read_interleaved_stereo(kRate, std::min<size_t>(4096, kFrames - done), pcm.data() + 2 * done);
    if (n == 0) break;
    done += n;
  }
  pcm.resize(2 * done);
  return pcm;
}

bool has_sound(const std::vector<int16_t>& pcm) {
  return std::any_of(pcm.begin(), pcm.end(), [](int16_t s) { return s != 0; });
}

}  // namespace plix::openmpt_proof
