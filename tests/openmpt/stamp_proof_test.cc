// The proof from outside: every corpus module and every builder module is
// stamped by the plix binary with 1, 5 and 17 lines, with and without /D, and
// libopenmpt must find the same song in the result, with the stamp lines
// exactly where the rules put them, sounding exactly as before; libxmp must
// load it as it loaded the module, with the same orders, patterns, sample
// data and sound, and show every line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "openmpt/fixture_modules.h"
#include "openmpt/module_view.h"
#include "openmpt/xmp_view.h"
#include "support/stamp_rules.h"
#include "support/test_host.h"

namespace plix::openmpt_proof {
namespace {

namespace fs = std::filesystem;
using fixtures::read_file;
using fixtures::write_file;

constexpr Format kAllFormats[] = {Format::kMod, Format::kS3m, Format::kXm,  Format::kMtm,
                                  Format::k669, Format::kUlt, Format::kDmf, Format::kIt};

struct ProofCase {
  std::string name;        // the test's name
  std::string module;      // what the module is, for messages and the cache
  Format format = Format::kNone;
  std::string file_name;   // its host name in the run's directory
  std::function<Bytes()> load;
  unsigned lines = 1;
  bool dont_kill = false;
  bool no_mod_sig = false;  // 15-sample modules reach the MOD stamper only so
  std::string skip;         // why the case cannot run
};

std::string test_name_part(const std::string& s) {
  std::string out;
  for (char c : s) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

// The names the corpus modules had where they were found (blanks and all),
// from the manifest: the modules are stamped under those long names.
std::map<std::string, std::string> source_names(const fs::path& corpus) {
  std::map<std::string, std::string> out;
  std::ifstream manifest(corpus / "MANIFEST.tsv");
  std::string line;
  std::getline(manifest, line);  // the heading
  while (std::getline(manifest, line)) {
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    if (fields.size() < 5) continue;
    const std::string& source = fields[4];
    out[fields[0]] = source.substr(source.rfind('/') + 1);
  }
  return out;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<ProofCase> modules() {
  std::vector<ProofCase> out;
  const fs::path corpus = PLIX_CORPUS_DIR;
  const std::pair<const char*, Format> folders[] = {
      {"mod", Format::kMod}, {"mod15", Format::kMod15}, {"s3m", Format::kS3m}, {"xm", Format::kXm},
      {"mtm", Format::kMtm}, {"669", Format::k669},     {"ult", Format::kUlt}, {"it", Format::kIt},
      {"other", Format::kNone}};
  if (!fs::is_directory(corpus)) {
    ProofCase c;
    c.name = "corpus";
    c.skip = "the corpus folder " + corpus.string() + " is missing";
    out.push_back(c);
  } else {
    const std::map<std::string, std::string> long_names = source_names(corpus);
    for (const auto& [folder, format] : folders) {
      std::vector<fs::path> files;
      if (fs::is_directory(corpus / folder)) {
        for (const auto& entry : fs::directory_iterator(corpus / folder)) {
          if (entry.is_regular_file()) files.push_back(entry.path());
        }
      }
      std::sort(files.begin(), files.end());
      for (const auto& path : files) {
        ProofCase c;
        c.name = test_name_part(std::string(folder) + "_" + path.filename().string());
        c.module = std::string(folder) + "/" + path.filename().string();
        c.format = format;
        const auto known = long_names.find(c.module);
        c.file_name = known != long_names.end() && !known->second.empty() ? known->second : path.filename().string();
        c.load = [path] { return read_file(path.string()); };
        c.no_mod_sig = format == Format::kMod15;
        out.push_back(c);
      }
    }
  }
  for (const auto& f : fixture_modules()) {
    ProofCase c;
    c.name = "fixture_" + f.name;
    c.module = "fixture " + f.name + " (" + f.file_name + ")";
    c.format = f.format;
    c.file_name = f.file_name;
    const Bytes* bytes = &f.bytes;
    c.load = [bytes] { return *bytes; };
    c.no_mod_sig = f.format == Format::kMod15;
    out.push_back(c);
  }
  return out;
}

std::vector<ProofCase> all_cases() {
  std::vector<ProofCase> out;
  for (const auto& m : modules()) {
    if (!m.skip.empty()) {
      out.push_back(m);
      continue;
    }
    for (unsigned lines : {1u, 5u, 17u}) {
      for (bool dont_kill : {false, true}) {
        ProofCase c = m;
        c.lines = lines;
        c.dont_kill = dont_kill;
        c.name += "_" + std::to_string(lines) + "lines" + (dont_kill ? "_D" : "");
        out.push_back(c);
      }
    }
  }
  return out;
}

// Distinguishable values: short ones, ones with a leading blank (kept), and
// ones longer than the width (cut to a full-width line).
std::vector<std::string> stamp_values(Format f, unsigned n) {
  const FormatInfo& info = format_info(f);
  std::vector<std::string> values;
  for (unsigned i = 0; i < n; ++i) {
    const std::string base = std::string(info.keyword) + " " + std::to_string(i + 1) + " of " + std::to_string(n);
    const unsigned variant = n == 1 ? 2 : i % 3;
    std::string v = base;
    if (variant == 1) v = " " + base + " .";
    if (variant == 2) {
      v += "-";
      for (char c = 'A'; v.size() < info.width + 4; c = c == 'Z' ? 'A' : static_cast<char>(c + 1)) v += c;
    }
    values.push_back(v);
  }
  return values;
}

std::string config_text(unsigned n) {
  std::string text = "; stamp lines of the libopenmpt proof\n";
  for (Format f : kAllFormats) {
    for (const auto& v : stamp_values(f, n)) text += std::string(format_info(f).keyword) + " " + v + "\n";
  }
  return text;
}

// The unstamped module as libopenmpt sees and plays it. The cases of one
// module run one after another, so the last one is kept for the next case
// (one module's sound at a time, since a sound is 5 MB).
struct Original {
  std::string module;
  Bytes bytes;
  std::optional<ModuleView> view;
  std::vector<int16_t> pcm;
  std::optional<bool> random;  // renders differently every time
  std::optional<ModuleView> xmp_view;
  std::vector<int16_t> xmp_pcm;
  // libxmp plays it by rules of its own when it knows it by its digest:
  // then a change to any byte is heard.
  bool xmp_any_change_heard = false;
};

Original& original_of(const ProofCase& c) {
  static Original last;
  if (last.module == c.module && !last.module.empty()) return last;
  last = Original{};
  last.module = c.module;
  last.bytes = c.load();
  last.view = view_module(last.bytes);
  if (last.view) last.pcm = render_30s(last.bytes);
  // Files of 8,192 bytes or less are never stamped; libxmp is not asked
  // about those fuzzing cases.
  if (last.bytes.size() > 8192) last.xmp_view = view_module_xmp(last.bytes);
  if (last.xmp_view) {
    last.xmp_pcm = render_30s_xmp(last.bytes);
    Bytes titled = last.bytes;
    titled[1] ^= 0x20;  // a letter of the title
    last.xmp_any_change_heard = render_30s_xmp(titled) != last.xmp_pcm;
  }
  return last;
}

std::string first_difference(const Bytes& a, const Bytes& b) {
  std::ostringstream s;
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  size_t differing = 0;
  for (size_t k = 0; k < std::min(a.size(), b.size()); ++k) differing += a[k] != b[k];
  s << "sizes " << a.size() << " and " << b.size() << ", first difference at byte " << i << ", " << differing
    << " bytes differ within the common length";
  if (i < a.size() && i < b.size()) s << " (" << int{a[i]} << " vs " << int{b[i]} << ")";
  return s.str();
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::vector<std::string> message_lines(const std::string& message) {
  std::vector<std::string> lines;
  std::istringstream in(message);
  for (std::string line; std::getline(in, line);) lines.push_back(rtrim(line));
  return lines;
}

bool all_letters_lower(const std::string& text) {
  bool lower = false;
  for (char c : text) {
    if (std::isupper(static_cast<unsigned char>(c))) return false;
    lower = lower || std::islower(static_cast<unsigned char>(c));
  }
  return lower;
}

// A corrected extension follows the letter case of the old one (of the
// stem when the old one has no letters).
std::string canonical_name(const std::string& file_name, Format f) {
  const size_t dot = file_name.rfind('.');
  const std::string stem = file_name.substr(0, dot);
  const std::string old_ext = dot == std::string::npos ? "" : file_name.substr(dot);
  const std::string ext = format_info(f).extension;
  if (upper(old_ext) == ext) return file_name;
  const bool has_letter = std::any_of(old_ext.begin(), old_ext.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
  if (!all_letters_lower(has_letter ? old_ext : stem)) return stem + ext;
  std::string lower_ext = ext;
  for (char& c : lower_ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stem + lower_ext;
}

// Test parameters print as their names.
void PrintTo(const ProofCase& c, std::ostream* os) { *os << c.name; }

class StampProof : public ::testing::TestWithParam<ProofCase> {};

void check_view(const ProofCase& c, Original& orig, const Expected& e, const std::vector<std::string>& values,
                const Bytes& after) {
  const ModuleView& before = *orig.view;
  const std::optional<ModuleView> stamped = view_module(after);
  ASSERT_TRUE(stamped.has_value()) << "libopenmpt does not load the stamped module";
  const ModuleView& now = *stamped;
  EXPECT_EQ(now.type, before.type);
  EXPECT_EQ(now.title, before.title);
  EXPECT_EQ(now.tracker, before.tracker) << "libopenmpt takes the stamped module for another tracker's";
  EXPECT_EQ(now.orders, before.orders);
  EXPECT_EQ(now.pattern_rows, before.pattern_rows);
  const bool s3m = c.format == Format::kS3m, xm = c.format == Format::kXm;
  EXPECT_EQ(now.samples, before.samples + (s3m ? static_cast<int>(e.appended) : 0));
  EXPECT_EQ(now.instruments, before.instruments + (xm ? static_cast<int>(e.appended) : 0));

  // Names as wide as the rules write them (UNIC: 20 bytes).
  const size_t width = e.slot_width != 0 ? e.slot_width : format_info(c.format).width;
  if (c.format == Format::kUlt || c.format == Format::kDmf || e.message_lines) {
    EXPECT_EQ(now.sample_names, before.sample_names);
    std::vector<std::string> want = message_lines(before.message);
    if (e.message_lines) {
      for (const auto& v : values) want.push_back(shown(v, width));
    }
    EXPECT_EQ(message_lines(now.message), want) << "song message";
    return;
  }
  EXPECT_EQ(now.message, before.message);
  if (xm) {
    EXPECT_EQ(now.sample_names, before.sample_names);
  }
  const auto& names_before = xm ? before.instrument_names : before.sample_names;
  const auto& names_now = xm ? now.instrument_names : now.sample_names;
  for (size_t slot = 1; slot <= names_now.size(); ++slot) {
    const std::string& got = names_now[slot - 1];
    const auto line = e.slots.find(slot);
    if (line != e.slots.end()) {
      // A UNIC name keeps its fine-tune in its last two bytes.
      const std::string text = width < format_info(c.format).width ? got.substr(0, width) : got;
      EXPECT_EQ(rtrim(text), shown(values[line->second], width)) << "slot " << slot << " should hold line " << line->second + 1;
    } else if (e.any_slots) {
      bool ok = slot <= names_before.size() && got == names_before[slot - 1];
      for (const auto& v : values) ok = ok || rtrim(got) == shown(v, width);
      EXPECT_TRUE(ok) << "slot " << slot << " holds neither its old name nor a stamp line: " << got;
    } else if (slot <= names_before.size()) {
      EXPECT_EQ(got, names_before[slot - 1]) << "slot " << slot << " should keep its name";
    } else {
      ADD_FAILURE() << "slot " << slot << " is new but receives no line";
    }
  }
}

void check_sound(Original& orig, const Bytes& after) {
  const std::vector<int16_t> pcm = render_30s(after);
  if (pcm == orig.pcm) return;
  if (!orig.random) orig.random = render_30s(orig.bytes) != orig.pcm;
  if (*orig.random) {
    std::cout << "[ note ] the unstamped module renders differently every time: compared by its names only\n";
    return;
  }
  size_t i = 0;
  while (i < pcm.size() && i < orig.pcm.size() && pcm[i] == orig.pcm[i]) ++i;
  ADD_FAILURE() << "the stamped module sounds different: " << orig.pcm.size() / 2 << " and " << pcm.size() / 2
                << " frames, first difference at frame " << i / 2 << " (" << i / 2 / 44100.0 << " s)";
}

// libxmp reads some tagged MODs as other formats: as UNIC Tracker, whose
// names end in two bytes of fine-tune (the lines take the first 20 bytes
// and a name blank there is blank), or as NoiseRunner, which has no names;
// and a module it knows by its digest sounds different after any change.
// The last two must stay as they were.
void adjust_for_libxmp(const ProofCase& c, const Original& orig, const std::vector<std::string>& values, Expected& e) {
  if (c.format != Format::kMod || !orig.xmp_view || !e.may_stamp) return;
  const std::string& type = orig.xmp_view->type;
  if (type.rfind("NoiseRunner", 0) == 0 || orig.xmp_any_change_heard) {
    e = Expected{};
    e.why = "libxmp reads it as " + type + (orig.xmp_any_change_heard ? " and hears any change" : "");
    e.may_keep = true;
    e.keep_exits = {1};
    return;
  }
  if (type.rfind("UNIC Tracker", 0) != 0 || !e.image) return;
  auto blank20 = [&](unsigned slot) {
    for (size_t i = 0; i < 20; ++i) {
      const uint8_t b = orig.bytes[20 + 30 * (slot - 1) + i];
      if (b != 0 && b != ' ') return false;
    }
    return true;
  };
  unsigned last = 31;
  while (last > 1 && blank20(last)) --last;
  unsigned first = last + 1;
  if (first + values.size() - 1 > 31) {
    if (c.dont_kill) {
      e = Expected{};
      e.why = "UNIC names: lines would pass slot 31";
      e.may_keep = true;
      e.keep_exits = {1};
      return;
    }
    first = 32 - static_cast<unsigned>(values.size());
  }
  Bytes image = orig.bytes;
  e.slots.clear();
  for (unsigned i = 0; i < values.size(); ++i) {
    const Bytes line = stamp_line(values[i], 20);
    std::copy(line.begin(), line.end(), image.begin() + 20 + 30 * (first + i - 1));
    e.slots[first + i] = i;
  }
  e.image = image;
  e.slot_width = 20;
  e.why += "; UNIC names of 20 bytes from slot " + std::to_string(first);
}

// libxmp: loads as before, the same orders, patterns, sample data and sound,
// and every line among the names. It reads no ULT or DMF messages, and
// S3M sample data beyond 1 MiB from the wrong place (it drops the
// parapointer's high byte), so those are not held against it.
void check_libxmp(const ProofCase& c, const Original& orig, const Expected& e, const std::vector<std::string>& values,
                  const Bytes& after) {
  if (!orig.xmp_view) {
    std::cout << "[ note ] libxmp does not load the unstamped module\n";
    return;
  }
  const std::optional<ModuleView> now = view_module_xmp(after);
  ASSERT_TRUE(now.has_value()) << "libxmp does not load the stamped module";
  const ModuleView& before = *orig.xmp_view;
  EXPECT_EQ(now->type, before.type) << "libxmp takes the stamped module for another format";
  EXPECT_EQ(now->title, before.title);
  EXPECT_EQ(now->orders, before.orders);
  EXPECT_EQ(now->pattern_rows, before.pattern_rows);
  const bool messages = c.format == Format::kUlt || c.format == Format::kDmf;
  if (!messages && (!e.any_slots)) {
    const size_t width = c.format == Format::kMod && before.type.rfind("UNIC", 0) == 0 ? 20 : format_info(c.format).width;
    for (const auto& v : values) {
      const std::string want = shown(v, width);
      bool seen = now->message.find(want) != std::string::npos;
      for (const auto& n : now->sample_names) seen = seen || rtrim(n) == want;
      for (const auto& n : now->instrument_names) seen = seen || rtrim(n) == want;
      EXPECT_TRUE(seen) << "libxmp does not show the line \"" << want << "\"";
    }
  }
  bool far_s3m = false;
  if (c.format == Format::kS3m) {
    const size_t table = 96 + orig.bytes[32];
    for (unsigned i = 0; i < orig.bytes[34]; ++i) {
      const size_t header = 16 * size_t{fixtures::get16(orig.bytes, table + 2 * i)};
      far_s3m = far_s3m || (header + 13 < orig.bytes.size() && orig.bytes[header + 13] != 0);
    }
  }
  if (!far_s3m) {
    const auto data_before = sample_data_xmp(orig.bytes), data_now = sample_data_xmp(after);
    for (size_t i = 0; i < data_before.size() && i < data_now.size(); ++i) {
      EXPECT_TRUE(data_before[i] == data_now[i]) << "libxmp reads other data for sample " << i + 1;
    }
  }
  if (render_30s_xmp(after) != orig.xmp_pcm) {
    if (far_s3m) {
      std::cout << "[ note ] libxmp reads sample data beyond 1 MiB from another place: its sound is not compared\n";
    } else {
      ADD_FAILURE() << "the stamped module sounds different in libxmp";
    }
  }
}

TEST_P(StampProof, StampsWhereTheRulesSay) {
  const ProofCase& c = GetParam();
  if (!c.skip.empty()) GTEST_SKIP() << c.skip;
  Original& orig = original_of(c);
  const Format values_format = c.format == Format::kNone ? Format::kMod : c.format;
  const std::vector<std::string> values = stamp_values(values_format, c.lines);
  Expected e = expect_stamp(c.format, orig.bytes, values, c.dont_kill);
  adjust_for_libxmp(c, orig, values, e);

  plix::testing::TempDir tmp;
  const std::string dir = tmp.path();
  write_file(dir + "/" + c.file_name, orig.bytes);
  const std::string cfg = config_text(c.lines);
  write_file(dir + "/PLIX.CFG", Bytes(cfg.begin(), cfg.end()));
  std::vector<std::string> args = {c.file_name};
  if (c.dont_kill) args.push_back("/D");
  if (c.no_mod_sig) args.push_back("/NO_MOD_SIG");
  const plix::testing::BinaryRun run = plix::testing::run_binary(dir, args, {{"NO_COLOR", "1"}});

  std::vector<std::string> entries = tmp.names();
  entries.erase(std::remove(entries.begin(), entries.end(), "PLIX.CFG"), entries.end());
  SCOPED_TRACE(::testing::Message() << c.module << ", " << c.lines << " lines" << (c.dont_kill ? ", /D" : "")
                                  << "; the rules: " << e.why << "\n--- plix said ---\n"
                                  << run.out.substr(0, 3000));

  const bool same_name = entries == std::vector<std::string>{c.file_name};
  const bool kept = same_name && read_file(dir + "/" + c.file_name) == orig.bytes;
  RecordProperty("outcome", kept ? "kept" : "changed");
  if (kept && e.may_keep) {
    EXPECT_NE(std::find(e.keep_exits.begin(), e.keep_exits.end(), run.status), e.keep_exits.end())
        << "exit status " << run.status << " for a module left as it was";
    return;
  }
  if (!e.may_stamp) {
    std::string what = "entries:";
    for (const auto& name : entries) what += " " + name;
    if (same_name) what += "; " + first_difference(orig.bytes, read_file(dir + "/" + c.file_name));
    FAIL() << "the module must stay byte for byte as it was (exit status " << run.status << "); " << what;
  }
  EXPECT_EQ(run.status, 0);
  const std::string name = canonical_name(c.file_name, c.format);
  ASSERT_EQ(entries, std::vector<std::string>{name}) << "the stamped module alone, as " << name;
  const Bytes after = read_file(dir + "/" + name);
  if (e.image) {
    EXPECT_TRUE(after == *e.image) << "stamped bytes differ from what the rules give: " << first_difference(*e.image, after);
  } else if (e.any_slots) {
    EXPECT_EQ(check_lines_in_slots(orig.bytes, after, e, values), "");
  }
  if (c.format == Format::kS3m) {
    EXPECT_EQ(check_s3m_structure(orig.bytes, after, e, values), "");
  }
  if (!orig.view) {
    std::cout << "[ note ] libopenmpt does not load the unstamped module: checked by its bytes only\n";
    return;
  }
  check_view(c, orig, e, values, after);
  if (HasFatalFailure()) return;
  check_sound(orig, after);
  check_libxmp(c, orig, e, values, after);
}

INSTANTIATE_TEST_SUITE_P(Modules, StampProof, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<ProofCase>& info) { return info.param.name; });

}  // namespace
}  // namespace plix::openmpt_proof
