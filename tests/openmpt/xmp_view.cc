/*
 * Gives libxmp's reading of a module as the same ModuleView and PCM that the libopenmpt side uses,
 * plus the raw sample data. Each function loads the bytes into its own Context and copies out what
 * it returns, since libxmp's structures go away with that Context. A failed load gives an empty
 * result, not an exception.
 */
#include "openmpt/xmp_view.h"

#include <xmp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace plix::openmpt_proof {
namespace {

constexpr int kRate = 44100;
constexpr size_t kFrames = size_t{kRate} * 30;

// The module is released only if it loaded, and before the context that holds it.
struct Context {
  xmp_context ctx = xmp_create_context();
  bool loaded = false;
  ~Context() {
    if (loaded) xmp_release_module(ctx);
    xmp_free_context(ctx);
  }
  bool load(const Bytes& bytes) {
    loaded = xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())) == 0;
    return loaded;
  }
};

// strnlen stops at the array's size, so a name that fills it without a terminator is not read past
// its end.
std::string name_of(const char* name, size_t size) { return std::string(name, strnlen(name, size)); }

}  // namespace

std::optional<ModuleView> view_module_xmp(const Bytes& bytes) {
  Context c;
  if (!c.load(bytes)) return std::nullopt;
  xmp_module_info info{};
  xmp_get_module_info(c.ctx, &info);
  const xmp_module& m = *info.mod;
  ModuleView v;
  v.type = name_of(m.type, sizeof(m.type));
  v.title = name_of(m.name, sizeof(m.name));
  for (int o = 0; o < m.len; ++o) v.orders.push_back(m.xxo[o]);
  // A missing pattern counts as 0 rows, which keeps the later ones at their own index.
  for (int p = 0; p < m.pat; ++p) v.pattern_rows.push_back(m.xxp[p] != nullptr ? m.xxp[p]->rows : 0);
  v.samples = m.smp;
  v.instruments = m.ins;
  for (int s = 0; s < m.smp; ++s) v.sample_names.push_back(name_of(m.xxs[s].name, sizeof(m.xxs[s].name)));
  for (int i = 0; i < m.ins; ++i) v.instrument_names.push_back(name_of(m.xxi[i].name, sizeof(m.xxi[i].name)));
  if (info.comment != nullptr) v.message = info.comment;
  return v;
}

std::vector<int16_t> render_30s_xmp(const Bytes& bytes) {
  // libxmp's random waveforms draw on the C library's generator: the same
  // seed for every rendering.
  std::srand(1);
  Context c;
  std::vector<int16_t> pcm;
  if (!c.load(bytes) || xmp_start_player(c.ctx, kRate, 0) != 0) return pcm;
  // libxmp accepts these two settings only once the player has started.
  xmp_set_player(c.ctx, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
  xmp_set_player(c.ctx, XMP_PLAYER_DSP, 0);
  pcm.resize(2 * kFrames);
  size_t done = 0;
  while (done < kFrames) {
    const size_t n = std::min<size_t>(4096, kFrames - done);
    // Ends at the end of the song: it is played once.
    if (xmp_play_buffer(c.ctx, pcm.data() + 2 * done, static_cast<int>(n * 4), 1) != 0) break;
    // Grows by whole blocks, so a song that ends early gives a multiple of 4096 frames.
    done += n;
  }
  xmp_end_player(c.ctx);
  pcm.resize(2 * done);
  return pcm;
}

std::vector<std::vector<uint8_t>> sample_data_xmp(const Bytes& bytes) {
  Context c;
  std::vector<std::vector<uint8_t>> out;
  if (!c.load(bytes)) return out;
  xmp_module_info info{};
  xmp_get_module_info(c.ctx, &info);
  const xmp_module& m = *info.mod;
  for (int s = 0; s < m.smp; ++s) {
    const xmp_sample& x = m.xxs[s];
    // len counts sample values, not bytes: 1,000 values at 16 bits are 2,000 bytes.
    const size_t n = static_cast<size_t>(x.len) * (x.flg & XMP_SAMPLE_16BIT ? 2 : 1);
    // A sample without data adds an empty vector, so that index s still means sample s.
    out.emplace_back(x.data != nullptr ? x.data : nullptr, x.data != nullptr ? x.data + n : nullptr);
  }
  return out;
}

}  // namespace plix::openmpt_proof
