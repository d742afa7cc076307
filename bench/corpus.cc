// plix_bench_corpus: writes the unstamped modules the benchmark runs over,
// made by the test builders, so that every run starts from the same bytes.
//
//   plix_bench_corpus large DIR COUNT   modules of all seven formats, 20 KB
//                                       to 8 MB, spread so that 600 of them
//                                       hold about 600 MB
//   plix_bench_corpus small DIR COUNT   modules of 9 KB to 20 KB
//   plix_bench_corpus named DIR COUNT   small modules, every other one under
//                                       a long name ("Artist 07 - Title 0012.mod")
//   plix_bench_corpus big DIR xm|s3m MB one module of about MB megabytes
//
// Every module has at least 17 blank names (or room for 17 message lines),
// so that a PLIX.CFG of 17 lines per format stamps each one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "fixtures/module_builders.h"

namespace {

using namespace plix::fixtures;

enum Format { kMod, kS3m, kXm, kMtm, k669, kUlt, kDmf, kFormatCount };
constexpr const char* kExtensions[kFormatCount] = {"mod", "s3m", "xm", "mtm", "669", "ult", "dmf"};

// The largest MOD: 31 samples of 65,535 words.
constexpr uint64_t kModMax = 31ULL * 131070 + 3132;

// S3M and XM: 24 instruments, blank behind the first one.
template <typename Recipe>
Recipe with_instruments(uint32_t length) {
  Recipe s;
  s.instrument_names = std::vector<std::string>(24);
  s.instrument_names[0] = "bench lead";
  s.sample_length = length;
  return s;
}

// A module of `format` whose samples all have `length` bytes. Names are
// blank but for the first instrument's.
Bytes build(Format format, uint32_t length) {
  switch (format) {
    case kMod: {
      ModSpec s;
      s.default_sample_length = length;
      return build_mod(s);
    }
    case kS3m:
      return build_s3m(with_instruments<S3mSpec>(length));
    case kXm:
      return build_xm(with_instruments<XmSpec>(length));
    case kMtm: {
      MtmSpec s;
      s.sample_length = length;
      return build_mtm(s);
    }
    case k669: {
      S669Spec s;
      s.samples = 32;
      s.sample_length = length;
      return build_669(s);
    }
    case kUlt: {
      UltSpec s;
      s.samples = 8;
      s.sample_length = length;
      return build_ult(s);
    }
    case kDmf: {
      DmfSpec s;
      s.sample_length = length;
      return build_dmf(s);
    }
    case kFormatCount:
      break;
  }
  return {};
}

unsigned samples_of(Format format) {
  static constexpr unsigned kSamples[kFormatCount] = {31, 24, 24, 31, 32, 8, 3};
  return kSamples[format];
}

// A module of `format` of about `size` bytes: the size grows with the
// sample length by one byte per sample.
Bytes build_of_size(Format format, uint64_t size) {
  if (format == kMod) size = std::min(size, kModMax);
  constexpr uint32_t kProbe = 64;
  const uint64_t base = build(format, kProbe).size() - uint64_t{kProbe} * samples_of(format);
  const uint64_t length = size > base + samples_of(format) * 2 ? (size - base) / samples_of(format) : 2;
  return build(format, static_cast<uint32_t>(length & ~uint64_t{1}));
}

void write(const std::string& dir, const std::string& name, const Bytes& bytes) {
  write_file(dir + "/" + name, bytes);
}

std::string numbered(const char* stem, unsigned n, const char* ext) {
  char name[64];
  std::snprintf(name, sizeof(name), "%s%04u.%s", stem, n, ext);
  return name;
}

// Sizes from 20 KB to 8 MB, more of them small: 20 KB * 400^(q^1.35) for q
// spread evenly over (0, 1); 600 of them hold about 600 MB. The formats
// take turns along the sizes and the names are shuffled, so the directory
// order mixes sizes and formats.
void make_large(const std::string& dir, unsigned count) {
  for (unsigned k = 0; k < count; ++k) {
    const double q = (k + 0.5) / count;
    const auto size = static_cast<uint64_t>(20e3 * std::pow(400.0, std::pow(q, 1.35)));
    const auto format = static_cast<Format>(k % kFormatCount);
    const unsigned n = static_cast<unsigned>((uint64_t{k} * 263) % count);
    write(dir, numbered("tune", n, kExtensions[format]), build_of_size(format, size));
  }
}

uint64_t small_size(unsigned k, unsigned count) { return 9000 + (uint64_t{k} * 7919 % count) * 11000 / count; }

void make_small(const std::string& dir, unsigned count) {
  for (unsigned k = 0; k < count; ++k) {
    const auto format = static_cast<Format>(k % kFormatCount);
    write(dir, numbered("song", k, kExtensions[format]), build_of_size(format, small_size(k, count)));
  }
}

// Half the names are long, with blanks, of a few stems: "Artist 07 - Title
// 0012.mod" shares its first six characters with every other, so their
// aliases run to high numbers.
void make_named(const std::string& dir, unsigned count) {
  for (unsigned k = 0; k < count; ++k) {
    const auto format = static_cast<Format>(k % kFormatCount);
    std::string name;
    if (k % 2 == 0) {
      char buf[96];
      std::snprintf(buf, sizeof(buf), "Artist %02u - Title %04u.%s", k % 37, k, kExtensions[format]);
      name = buf;
    } else {
      name = numbered("song", k, kExtensions[format]);
    }
    write(dir, name, build_of_size(format, small_size(k, count)));
  }
}

void make_big(const std::string& dir, const std::string& kind, uint64_t megabytes) {
  const Format format = kind == "xm" ? kXm : kS3m;
  write(dir, std::string("big.") + kExtensions[format], build_of_size(format, megabytes * 1000000));
}

int usage() {
  std::fprintf(stderr,
               "usage: plix_bench_corpus large|small|named DIR COUNT\n"
               "       plix_bench_corpus big DIR xm|s3m MEGABYTES\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string kind = argv[1];
  const std::string dir = argv[2];
  try {
    if (kind == "big" && argc == 5) {
      make_big(dir, argv[3], std::strtoull(argv[4], nullptr, 10));
      return 0;
    }
    if (argc != 4) return usage();
    const auto count = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    if (kind == "large") {
      make_large(dir, count);
    } else if (kind == "small") {
      make_small(dir, count);
    } else if (kind == "named") {
      make_named(dir, count);
    } else {
      return usage();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "plix_bench_corpus: %s\n", e.what());
    return 1;
  }
  return 0;
}
