// libopenmpt loads what the builders write as the module the parameters
// describe, and plays sound from it.
#include <gtest/gtest.h>

#include <functional>

#include "openmpt/module_view.h"

namespace plix::openmpt_proof {
namespace {

using namespace fixtures;

// One row of the table: how to build a module and what libopenmpt must report for it. The expected
// values are written by hand rather than taken from the spec, so a changed builder default shows
// up as a failed case.
struct BuilderCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest demands.
  std::string name;
  // Deferred on purpose: the table is made while the tests are registered, and each module is
  // built only when its own test runs.
  std::function<Bytes()> build;
  std::string type;
  int orders, patterns, samples, instruments;
  // Only the listed names are compared, and "" demands a blank name at that place.
  std::vector<std::string> names;  // leading sample names (instrument names for XM)
  // An empty string matches every message, so such a row says nothing about the message.
  std::string message;             // leading part of the song message
};

std::vector<BuilderCase> cases() {
  std::vector<BuilderCase> out;
  out.push_back({"mod_mk", [] {
                   ModSpec s;
                   s.sample_names = {"kick", "snare"};
                   return build_mod(s);
                 },
                 "mod", 3, 2, 31, 0, {"kick", "snare", ""}, ""});
  // The order list names patterns 0, 1 and 2, with 1 played twice: hence four orders but three
  // patterns.
  out.push_back({"mod_8chn_four_orders", [] {
                   ModSpec s;
                   s.tag = "8CHN";
                   s.channels = 8;
                   s.orders = {0, 1, 2, 1};
                   s.sample_names = {"a"};
                   return build_mod(s);
                 },
                 "mod", 4, 3, 31, 0, {"a"}, ""});
  out.push_back({"mod_fifteen_samples", [] {
                   ModSpec s;
                   s.fifteen_samples = true;
                   s.sample_names = {"st-01:bass"};
                   return build_mod(s);
                 },
                 "stk", 3, 2, 15, 0, {"st-01:bass"}, ""});
  out.push_back({"s3m_plain", [] { return build_s3m(S3mSpec{}); }, "s3m", 2, 2, 2, 0, {"lead", "bass"}, ""});
  out.push_back({"s3m_panning_gap_special", [] {
                   S3mSpec s;
                   s.default_panning = true;
                   s.gap_paragraphs = 3;
                   s.special_data = true;
                   s.instrument_names = {"one", "two", "three"};
                   return build_s3m(s);
                 },
                 "s3m", 2, 2, 3, 0, {"one", "two", "three"}, ""});
  // Counted in paragraphs of 16 bytes, 66000 is 1,056,000 bytes, past 1 MiB. A sample pointer then
  // no longer fits in 16 bits and needs its high byte.
  out.push_back({"s3m_adlib_and_far_samples", [] {
                   S3mSpec s;
                   s.instrument_types = {1, 2};
                   s.padding_before_samples = 66000;
                   return build_s3m(s);
                 },
                 "s3m", 2, 2, 2, 0, {"lead", "bass"}, ""});
  out.push_back({"s3m_99_instruments", [] {
                   S3mSpec s;
                   s.instrument_names.assign(99, "x");
                   s.sample_length = 100;
                   return build_s3m(s);
                 },
                 "s3m", 2, 2, 99, 0, {"x", "x"}, ""});
  out.push_back({"xm_plain", [] { return build_xm(XmSpec{}); }, "xm", 3, 2, 2, 2, {"lead", "bass"}, ""});
  // The expected three samples are the sum 2 + 0 + 1. The instrument without samples still counts
  // as an instrument and keeps its name.
  out.push_back({"xm_samples_per_instrument", [] {
                   XmSpec s;
                   s.instrument_names = {"two", "none", "one"};
                   s.samples_per_instrument = {2, 0, 1};
                   s.instrument_type = 0x5C;
                   return build_xm(s);
                 },
                 "xm", 3, 2, 3, 3, {"two", "none", "one"}, ""});
  // The name takes the version in decimal, so these rows are xm_version_258 and xm_version_259.
  // The lambda captures the version by value because it runs long after the loop has ended.
  for (uint16_t version : {uint16_t{0x0102}, uint16_t{0x0103}}) {
    out.push_back({"xm_version_" + std::to_string(version), [version] {
                     XmSpec s;
                     s.version = version;
                     return build_xm(s);
                   },
                   "xm", 3, 2, 2, 2, {"lead", "bass"}, ""});
  }
  // Pattern 1 is stored but not in the order list: two orders, yet three patterns are expected.
  out.push_back({"xm_odd_headers_and_garbage", [] {
                   XmSpec s;
                   s.pattern_header_length = 12;
                   s.sample_header_size = 0;
                   s.trailing_garbage = 40;
                   s.patterns = 3;
                   s.orders = {2, 0};
                   return build_xm(s);
                 },
                 "xm", 2, 3, 2, 2, {"lead", "bass"}, ""});
  // The text is 11 characters and the padding 29, which fills one 40-character comment line. The
  // expected message leaves the padding out, as only its leading part is compared.
  out.push_back({"mtm_named_with_comment", [] {
                   MtmSpec s;
                   s.sample_names = {"m1", "m2"};
                   s.comment = std::string("The comment") + std::string(29, ' ');
                   return build_mtm(s);
                 },
                 "mtm", 3, 2, 31, 0, {"m1", "m2", ""}, "The comment"});
  out.push_back({"mtm_five_samples", [] {
                   MtmSpec s;
                   s.samples = 5;
                   s.orders = {1, 0};
                   return build_mtm(s);
                 },
                 "mtm", 2, 2, 5, 0, {"", ""}, ""});
  // The spec sets no message here, so "plix fixture" is the builder's default text.
  out.push_back({"s669_composer", [] {
                   S669Spec s;
                   s.sample_names = {"a.smp"};
                   return build_669(s);
                 },
                 "669", 3, 2, 8, 0, {"a.smp", ""}, "plix fixture"});
  out.push_back({"s669_unis_one_sample", [] {
                   S669Spec s;
                   s.unis = true;
                   s.samples = 1;
                   s.sample_names = {"only.smp"};
                   return build_669(s);
                 },
                 "669", 3, 2, 1, 0, {"only.smp"}, "plix fixture"});
  // A char rather than a number, so that adding it to a string appends the digit itself. Only the
  // first of the two message lines is compared, which leaves the line separator open.
  for (char v : {'1', '2', '3', '4'}) {
    out.push_back({std::string("ult_v00") + v, [v] {
                     UltSpec s;
                     s.signature = std::string("MAS_UTrack_V00") + v;
                     s.message = {"hello", "world"};
                     s.sample_names = {"u1", "u2"};
                     return build_ult(s);
                   },
                   "ult", 3, 2, 4, 0, {"u1", "u2"}, "hello"});
  }
  out.push_back({"dmf_plain", [] { return build_dmf(DmfSpec{}); }, "dmf", 3, 3, 3, 0,
                 {"dmf lead", "dmf bass"}, "A song message"});
  out.push_back({"dmf_info_first", [] {
                   DmfSpec s;
                   s.info = true;
                   return build_dmf(s);
                 },
                 "dmf", 3, 3, 3, 0, {"dmf lead"}, "A song message"});
  // With neither text nor filler the message has length 0. The empty expectation checks no text,
  // so the row proves that the module still loads, names its first sample and sounds.
  out.push_back({"dmf_empty_message_chunk", [] {
                   DmfSpec s;
                   s.text = "";
                   s.message_filler = false;
                   return build_dmf(s);
                 },
                 "dmf", 3, 3, 3, 0, {"dmf lead"}, ""});
  out.push_back({"dmf_chunks_reordered", [] {
                   DmfSpec s;
                   s.chunk_order = {"SEQU", "PATT", "CMSG", "SMPI", "SMPD", "ENDE"};
                   s.orders = {1, 0};
                   return build_dmf(s);
                 },
                 "dmf", 2, 2, 3, 0, {"dmf lead"}, "A song message"});
  out.push_back({"it_plain", [] { return build_it(ItSpec{}); }, "it", 3, 2, 6, 0, {"", ""}, ""});
  // The message is stored with a carriage return and expected back with a line feed, since
  // libopenmpt converts the line ends.
  out.push_back({"it_named_with_message", [] {
                   ItSpec s;
                   s.sample_names = {"i1", "i2"};
                   s.message = "hello\rworld";
                   return build_it(s);
                 },
                 "it", 3, 2, 6, 0, {"i1", "i2", ""}, "hello\nworld"});
  return out;
}

class BuilderSelfCheck : public testing::TestWithParam<BuilderCase> {};

TEST_P(BuilderSelfCheck, LoadsAsDescribedAndSounds) {
  const BuilderCase& c = GetParam();
  const Bytes bytes = c.build();
  const std::optional<ModuleView> v = view_module(bytes);
  // Must be an ASSERT: the lines below dereference v, which is empty when loading failed.
  ASSERT_TRUE(v.has_value()) << "libopenmpt does not load it";
  EXPECT_EQ(v->type, c.type);
  EXPECT_EQ(static_cast<int>(v->orders.size()), c.orders);
  // X-Tracker modules get one pattern per order in libopenmpt.
  EXPECT_EQ(static_cast<int>(v->pattern_rows.size()), c.type == "dmf" ? c.orders : c.patterns);
  // No row can ask for another length: a builder that starts to write shorter or longer patterns
  // needs a new field in BuilderCase.
  for (int rows : v->pattern_rows) EXPECT_EQ(rows, 64);
  EXPECT_EQ(v->samples, c.samples);
  EXPECT_EQ(v->instruments, c.instruments);
  // In an XM module the listed names belong to the instruments; the other formats carry them on
  // the samples.
  const auto& names = c.type == "xm" ? v->instrument_names : v->sample_names;
  // Stops the test before the loop could index past the end of a shorter list.
  ASSERT_GE(names.size(), c.names.size());
  for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(names[i], c.names[i]) << "name " << i + 1;
  EXPECT_EQ(v->message.substr(0, c.message.size()), c.message);
  // Rendered again below from the same bytes. The tests further down take a difference in sound as
  // proof, which only holds if equal bytes give equal sound.
  const std::vector<int16_t> pcm = render_30s(bytes);
  EXPECT_TRUE(has_sound(pcm)) << "renders silence";
  EXPECT_EQ(pcm, render_30s(bytes)) << "renders differently twice";
}

// libopenmpt reads the panning table of an early Scream Tracker 3 layout
// where it lies, into the first instrument header: the stamp proof's sound
// comparison then tells whether a stamp kept it.
TEST(BuilderPanning, APanningTableInsideTheBlockIsHeard) {
  S3mSpec s;
  s.instrument_names = {"one", "two", "three"};
  s.default_panning = true;
  s.panning_in_block = true;
  s.gap_paragraphs = 1;
  const Bytes early = build_s3m(s);
  Bytes without = early;
  // Byte 53 of the S3M header tells whether a panning table is present. Everything else stays
  // equal, table bytes included, so a difference in sound can only come from reading the table.
  without[53] = 0;
  ASSERT_TRUE(view_module(early).has_value());
  EXPECT_NE(render_30s(early), render_30s(without));
}

// The instrument properties behind the sample data are read per instrument:
// their values are heard, so the stamp proof's sound comparison tells
// whether a stamp kept each instrument's.
TEST(BuilderXmProperties, EachInstrumentsValuesAreHeard) {
  XmSpec s;
  s.instrument_names = {"one", "two", "three"};
  // Each entry holds an identifier, the bytes per value and one value per instrument; 300 needs
  // the two bytes given to the first entry.
  s.instrument_properties = {{"..RV", 2, {0, 40, 300}}, {"..VG", 4, {16, 64, 40}}};
  const Bytes with = build_xm(s);
  const std::optional<ModuleView> v = view_module(with);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->instruments, 3);
  // The same three values with the first and the third exchanged. A reader that applied one value
  // to the whole module, or ignored instrument numbers, could miss this; a changed sound shows
  // that each value reaches its own instrument.
  s.instrument_properties[1].values = {40, 64, 16};
  EXPECT_NE(render_30s(with), render_30s(build_xm(s)));
}

// OpenMPT's song properties behind the sample data of an IT module are
// read: a default tempo above 255 is heard.
TEST(BuilderItExtensions, ASongPropertyBehindTheSamplesIsHeard) {
  ItSpec s;
  s.sample_names = {"one", "two"};
  // Built before the trailer is set, so that the two modules differ only by the extension.
  const Bytes plain = build_it(s);
  const std::string properties = "STPM..TD";
  s.trailer.assign(properties.begin(), properties.end());
  // A 16-bit size of 4, then the value with its low byte first: 0x2C + 0x01 * 256 = 44 + 256 =
  // 300. One byte could not hold it.
  for (uint8_t b : {4, 0, 0x2C, 0x01, 0, 0}) s.trailer.push_back(b);  // 300
  const Bytes extended = build_it(s);
  ASSERT_TRUE(view_module(extended).has_value());
  EXPECT_NE(render_30s(plain), render_30s(extended));
}

// The lambda replaces GoogleTest's numbered suffixes with the row's name, so a failure names its
// builder case.
INSTANTIATE_TEST_SUITE_P(Builders, BuilderSelfCheck, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<BuilderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace plix::openmpt_proof
