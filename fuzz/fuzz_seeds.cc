#include "fuzz_seeds.h"

#include <functional>

#include "fixtures/module_builders.h"

namespace plix::fuzz {

namespace {

using namespace fixtures;
using stamp_rules::Format;

// Names 1 to n, blank from `blank_from` on and at the positions listed.
std::vector<std::string> names(unsigned n, unsigned blank_from = ~0u, std::vector<unsigned> blanks = {}) {
  std::vector<std::string> out;
  for (unsigned i = 1; i <= n; ++i) {
    bool blank = i >= blank_from;
    for (unsigned b : blanks) blank = blank || b == i;
    out.push_back(blank ? "" : "seed name " + std::to_string(i));
  }
  return out;
}

std::vector<Seed> mod_seeds() {
  std::vector<Seed> out;
  for (unsigned named : {0u, 1u, 3u, 14u, 20u, 31u}) {
    ModSpec s;
    s.sample_names = names(named);
    out.push_back({"named_" + std::to_string(named), build_mod(s)});
  }
  struct Tagged {
    const char* tag;
    unsigned channels;
  };
  for (const Tagged t : {Tagged{"8CHN", 8}, Tagged{"FLT4", 4}, Tagged{"M!K!", 4}}) {
    ModSpec s;
    s.tag = t.tag;
    s.channels = t.channels;
    s.sample_names = names(6, 7, {2, 3});
    out.push_back({std::string("tag_") + (t.tag[0] == 'M' ? "MK" : t.tag), build_mod(s)});
  }
  for (unsigned named : {4u, 15u}) {
    ModSpec s;
    s.fifteen_samples = true;
    s.sample_names = names(named);
    out.push_back({"fifteen_" + std::to_string(named), build_mod(s)});
  }
  ModSpec s;
  s.sample_names = names(2);
  s.song_length_override = 129;
  out.push_back({"song_length_129", build_mod(s)});
  s.song_length_override = -1;
  s.tag = "ABCD";  // printable, but no tag of the list
  out.push_back({"unknown_tag", build_mod(s)});
  s.tag = "M.K.";
  s.default_sample_length = 3000;  // beyond the first block
  out.push_back({"large", build_mod(s)});
  return out;
}

std::vector<Seed> s3m_seeds() {
  std::vector<Seed> out;
  for (unsigned count : {1u, 2u, 10u, 95u, 99u}) {
    for (bool panning : {false, true}) {
      S3mSpec s;
      s.sample_length = count > 50 ? 100 : 900;
      s.instrument_names = names(count);
      s.default_panning = panning;
      out.push_back({"named_" + std::to_string(count) + (panning ? "_panning" : ""), build_s3m(s)});
    }
  }
  S3mSpec tail;
  tail.sample_length = 900;
  tail.instrument_names = names(10, 8);
  tail.gap_paragraphs = 3;
  out.push_back({"blank_tail_gap", build_s3m(tail)});
  tail.instrument_names = std::vector<std::string>(20, "");
  tail.gap_paragraphs = 0;
  out.push_back({"all_blank", build_s3m(tail)});
  S3mSpec tight;  // the tables end where the instrument block starts
  tight.sample_length = 900;
  tight.orders = {0, 1, 2, 3};
  tight.patterns = 4;
  tight.instrument_names = names(10);
  out.push_back({"tables_touch_block", build_s3m(tight)});
  tight.default_panning = true;
  out.push_back({"tables_touch_block_panning", build_s3m(tight)});
  S3mSpec mixed;
  mixed.sample_length = 2000;
  mixed.instrument_names = names(5);
  mixed.instrument_types = {1, 2, 1, 2, 0};
  mixed.special_data = true;
  mixed.patterns = 3;
  mixed.orders = {0, 2, 254, 1, 255};
  mixed.empty_patterns = {1};
  out.push_back({"adlib_special_holes", build_s3m(mixed)});
  S3mSpec none;
  none.instrument_names = {};
  none.padding_before_samples = 600;
  out.push_back({"no_instruments", build_s3m(none)});
  S3mSpec large;
  large.sample_length = 9000;
  large.instrument_names = names(12);
  out.push_back({"large", build_s3m(large)});
  return out;
}

std::vector<Seed> xm_seeds() {
  std::vector<Seed> out;
  auto add = [&](const std::string& name, const std::function<void(XmSpec&)>& change) {
    XmSpec s;
    s.instrument_names = names(4);
    s.sample_length = 2500;
    change(s);
    out.push_back({name, build_xm(s)});
  };
  add("named_4", [](XmSpec&) {});
  add("blank_tail", [](XmSpec& s) { s.instrument_names = names(6, 4); });
  add("all_blank", [](XmSpec& s) { s.instrument_names = names(5, 1); });
  add("no_instruments", [](XmSpec& s) {
    s.instrument_names = {};
    s.patterns = 40;
  });
  add("without_samples", [](XmSpec& s) {
    s.instrument_names = names(6, 5, {2});
    s.samples_per_instrument = {1, 0, 3, 1, 0, 0};
  });
  add("type_bytes", [](XmSpec& s) { s.instrument_types = {0x5C, 0x00, 0x17, 0xFF}; });
  add("named_120", [](XmSpec& s) {
    s.instrument_names = names(120);
    s.sample_length = 60;
  });
  add("named_127", [](XmSpec& s) {
    s.instrument_names = names(127);
    s.sample_length = 60;
  });
  add("version_0103", [](XmSpec& s) { s.version = 0x0103; });
  add("sample_header_size_0", [](XmSpec& s) { s.sample_header_size = 0; });
  add("pattern_header_12", [](XmSpec& s) { s.pattern_header_length = 12; });
  add("patterns_260", [](XmSpec& s) {
    s.patterns = 260;
    s.sample_length = 200;
  });
  add("trailing_garbage", [](XmSpec& s) { s.trailing_garbage = 7; });
  add("chunks", [](XmSpec& s) {
    s.chunks = {{"text", Bytes(30, 'm')}, {"PNAM", Bytes(64, 'p')}, {"FX01", Bytes(20, 1)}, {"CHFX", Bytes(8, 0)}};
    s.instrument_properties = {{"..RV", 2, {1, 2, 3, 4}}, {"..VG", 4, {64, 32}}, {"...R", 1, {5}}};
    s.song_properties = {'.', '.', 'T', 'D', 4, 0, 125, 0, 0, 0};
  });
  add("chunks_blank_tail", [](XmSpec& s) {
    s.instrument_names = names(6, 4);
    s.chunks = {{"text", Bytes(10, 'm')}};
    s.instrument_properties = {{"..K[", 1, {1}}, {"HOVP", 1, {2}}};
  });
  add("short_last_instrument", [](XmSpec& s) {
    s.instrument_names = names(5, 5);
    s.samples_per_instrument = {1, 1, 1, 1, 0};
    s.empty_header_sizes = {33, 33, 33, 33, 29};
  });
  add("long_samples", [](XmSpec& s) {
    s.instrument_names = names(2);
    s.sample_length = 64001;  // one block of 64,000 bytes and one more byte
  });
  return out;
}

std::vector<Seed> mtm_seeds() {
  std::vector<Seed> out;
  struct Shape {
    unsigned samples, named;
  };
  for (const Shape s : {Shape{31, 20}, Shape{31, 0}, Shape{31, 31}, Shape{12, 10}, Shape{3, 1}, Shape{17, 17}}) {
    MtmSpec m;
    m.samples = s.samples;
    m.sample_names = names(s.named);
    m.sample_length = 9000 / s.samples;
    m.comment = s.named == 1 ? std::string(40, '-') + "a comment line" : "";
    out.push_back({"samples_" + std::to_string(s.samples) + "_named_" + std::to_string(s.named), build_mtm(m)});
  }
  MtmSpec none;
  none.samples = 0;
  none.comment = std::string(8400, '*');
  out.push_back({"no_samples", build_mtm(none)});
  return out;
}

std::vector<Seed> six69_seeds() {
  std::vector<Seed> out;
  struct Shape {
    unsigned samples, named;
  };
  for (const Shape s : {Shape{8, 3}, Shape{20, 20}, Shape{3, 0}, Shape{1, 1}, Shape{30, 12}}) {
    S669Spec m;
    m.samples = s.samples;
    m.sample_names = names(s.named);
    m.sample_length = 6000 / s.samples;
    out.push_back({"samples_" + std::to_string(s.samples) + "_named_" + std::to_string(s.named), build_669(m)});
  }
  S669Spec unis;
  unis.unis = true;
  unis.sample_names = names(2);
  out.push_back({"unis", build_669(unis)});
  return out;
}

std::vector<Seed> ult_seeds() {
  std::vector<Seed> out;
  for (char version : {'1', '2', '3', '4'}) {
    UltSpec s;
    s.signature = std::string("MAS_UTrack_V00") + version;
    s.message = {"the first line of the message", "and its second line"};
    s.sample_names = names(4);
    out.push_back({std::string("version_") + version, build_ult(s)});
  }
  for (unsigned lines : {0u, 237u, 238u, 253u}) {
    UltSpec s;
    s.message = std::vector<std::string>(lines, "a message line");
    out.push_back({"lines_" + std::to_string(lines), build_ult(s)});
  }
  return out;
}

std::vector<Seed> dmf_seeds() {
  std::vector<Seed> out;
  auto add = [&](const std::string& name, const std::function<void(DmfSpec&)>& change) {
    DmfSpec s;
    change(s);
    out.push_back({name, build_dmf(s)});
  };
  add("message", [](DmfSpec&) {});
  add("info_message", [](DmfSpec& s) { s.info = true; });
  add("length_0", [](DmfSpec& s) {
    s.text = "";
    s.message_filler = false;
  });
  add("filler_only", [](DmfSpec& s) { s.text = ""; });
  add("whole_lines", [](DmfSpec& s) { s.text = std::string(80, 'w'); });
  add("one_character_line", [](DmfSpec& s) { s.text = std::string(40, 'a') + "z"; });
  add("no_message", [](DmfSpec& s) { s.message = false; });
  add("sequence_first", [](DmfSpec& s) { s.chunk_order = {"SEQU", "CMSG", "PATT", "SMPI", "SMPD", "ENDE"}; });
  add("info_sequence", [](DmfSpec& s) {
    s.info = true;
    s.chunk_order = {"INFO", "SEQU", "CMSG", "PATT", "SMPI", "SMPD", "ENDE"};
  });
  add("message_65527", [](DmfSpec& s) { s.text = std::string(65526, 'm'); });
  add("message_65528", [](DmfSpec& s) { s.text = std::string(65527, 'm'); });
  add("version_4", [](DmfSpec& s) { s.version = 4; });
  return out;
}

std::vector<Seed> it_seeds() {
  std::vector<Seed> out;
  auto add = [&](const std::string& name, const std::function<void(ItSpec&)>& change) {
    ItSpec s;
    s.sample_names = names(4);
    change(s);
    out.push_back({name, build_it(s)});
  };
  add("named_4", [](ItSpec&) {});
  add("all_blank", [](ItSpec& s) { s.sample_names = {}; });
  add("all_named", [](ItSpec& s) { s.sample_names = names(6); });
  add("message_cr", [](ItSpec& s) {
    s.sample_names = names(6);
    s.message = "a message\rof two lines\r";
  });
  add("message_crlf", [](ItSpec& s) {
    s.sample_names = names(5);
    s.message = "a message\r\nof two lines";
  });
  add("extensions", [](ItSpec& s) {
    s.sample_names = names(6);
    s.message = "lf\nlines";
    const std::string properties = "STPM..TD";
    s.trailer.assign(properties.begin(), properties.end());
    for (uint8_t b : {4, 0, 0x2C, 0x01, 0, 0}) s.trailer.push_back(b);
  });
  add("mptm", [](ItSpec& s) { s.version = 0x0889; });
  return out;
}

}  // namespace

std::vector<Seed> seeds_for(Format format) {
  switch (format) {
    case Format::kMod:
    case Format::kMod15:
      return mod_seeds();
    case Format::kS3m:
      return s3m_seeds();
    case Format::kXm:
      return xm_seeds();
    case Format::kMtm:
      return mtm_seeds();
    case Format::k669:
      return six69_seeds();
    case Format::kUlt:
      return ult_seeds();
    case Format::kDmf:
      return dmf_seeds();
    case Format::kIt:
      return it_seeds();
    case Format::kNone:
      break;
  }
  return {};
}

}  // namespace plix::fuzz
