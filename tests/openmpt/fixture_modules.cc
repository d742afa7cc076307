/*
 * Builds the set of module files, each with a name, the format expected for it, a file name and
 * its bytes. One block per format fills a spec, hands it to that format's builder and passes the
 * result to add(), which refuses a module of the wrong size. Many specs are changed and built
 * again, so a fixture inherits what earlier lines set, and moving or removing one can alter those
 * after it. The whole set is made on the first call of fixture_modules() and kept, so a refused
 * module surfaces there as an exception.
 */
#include "openmpt/fixture_modules.h"

#include <stdexcept>

namespace plix::openmpt_proof {
namespace {

using namespace fixtures;

// n names "<stem> 1", "<stem> 2", ...; blank ("") where listed.
std::vector<std::string> names(unsigned n, const std::string& stem, std::vector<unsigned> blanks = {}) {
  std::vector<std::string> out;
  for (unsigned i = 1; i <= n; ++i) {
    bool is_blank = false;
    for (unsigned b : blanks) is_blank = is_blank || b == i;
    out.push_back(is_blank ? "" : stem + " " + std::to_string(i));
  }
  return out;
}

std::vector<FixtureModule> make_all() {
  std::vector<FixtureModule> all;
  // Checks the size both ways: exactly 8,192 bytes counts as small, any fixture but mod_small must
  // be larger, and mod_small must not be. A changed sample length or pattern count thus fails here
  // and not later as a file missing from a listing.
  auto add = [&](std::string name, Format f, std::string file, Bytes bytes) {
    // plix does not list files of 8,192 bytes or less; only the one meant
    // for that may be so small.
    if ((bytes.size() <= 8192) != (name == "mod_small")) throw std::logic_error(name + ": wrong size for its purpose");
    // The moves come after the check, which still needs the name and the bytes.
    all.push_back({std::move(name), f, std::move(file), std::move(bytes)});
  };

  // MOD: the 31-slot table, its scan from the top and its limits.
  {
    ModSpec s;
    s.sample_names = names(3, "mod");
    add("mod_three_named", Format::kMod, "THREE.MOD", build_mod(s));
    s.sample_names = {};
    add("mod_all_blank", Format::kMod, "BLANK.MOD", build_mod(s));
    s.sample_names = names(20, "mod");
    add("mod_twenty_named", Format::kMod, "TWENTY.MOD", build_mod(s));
    // Slots 5 to 7 are blank while slot 31, the last, is named: a gap in the middle does not mean
    // that free slots follow at the end.
    s.sample_names = names(31, "mod", {5, 6, 7});
    add("mod_last_slot_named", Format::kMod, "LAST.MOD", build_mod(s));
    // Slot 3 is empty and slot 4 holds two spaces, with a named slot behind both.
    s.sample_names = {"one", "two", "", "  ", "five"};
    s.tag = "8CHN";
    s.channels = 8;
    add("mod_8chn_gap", Format::kMod, "GAP.MOD", build_mod(s));
    ModSpec longer;
    longer.sample_names = names(2, "mod");
    // One more than the 128 entries of a MOD order table.
    longer.song_length_override = 129;
    add("mod_song_length_129", Format::kMod, "LONG.MOD", build_mod(longer));
    ModSpec small;
    small.sample_names = names(2, "mod");
    // Short samples and a single order keep this one at or below the 8,192 bytes that add()
    // demands of it.
    small.default_sample_length = 64;
    small.orders = {0};
    add("mod_small", Format::kMod, "SMALL.MOD", build_mod(small));
    // A MOD in all but its tag; the expected format is kNone.
    ModSpec other;
    other.tag = "2CHN";
    other.channels = 2;
    other.sample_names = names(2, "mod");
    add("mod_unhandled_tag", Format::kNone, "OTHER.MOD", build_mod(other));
    ModSpec fifteen;
    fifteen.fifteen_samples = true;
    fifteen.sample_names = names(4, "st-01:mod");
    add("mod15_four_named", Format::kMod15, "STK.MOD", build_mod(fifteen));
    // An ordinary tagged MOD under another extension: the expected format follows the content and
    // not the file name.
    ModSpec wrong;
    wrong.sample_names = names(4, "mod");
    add("mod_named_nst", Format::kMod, "SONG.NST", build_mod(wrong));
  }

  // S3M: growth of the tables, the panning table, gaps and the 99 limit.
  {
    S3mSpec s;
    s.sample_length = 1000;
    s.instrument_names = names(10, "s3m");
    add("s3m_ten_named", Format::kS3m, "TEN.S3M", build_s3m(s));
    s.default_panning = true;
    add("s3m_default_panning", Format::kS3m, "PANNING.S3M", build_s3m(s));
    // The spec is shared with the fixture above, so the panning table has to be switched off
    // again.
    s.default_panning = false;
    s.instrument_names = names(10, "s3m", {9, 10});
    s.gap_paragraphs = 4;
    add("s3m_gap_blank_tail", Format::kS3m, "GAP.S3M", build_s3m(s));
    S3mSpec tight;  // tables end on the block: 96 + 4 + 2*10 + 2*4 = 128
    tight.sample_length = 1000;
    tight.orders = {0, 1, 2, 3};
    tight.patterns = 4;
    tight.instrument_names = names(10, "s3m");
    add("s3m_tables_touch_block", Format::kS3m, "TIGHT.S3M", build_s3m(tight));
    // The panning table adds 32 bytes: 128 + 32 = 160 is again a multiple of 16, so no slack
    // appears before the block here either.
    tight.default_panning = true;
    add("s3m_tight_with_panning", Format::kS3m, "TIGHTPAN.S3M", build_s3m(tight));
    // Early Scream Tracker 3: the panning flag, and the 32 bytes players read
    // behind the pattern parapointers running into the first header.
    S3mSpec early;
    early.sample_length = 1000;
    early.default_panning = true;
    early.panning_in_block = true;
    early.instrument_names = names(10, "s3m");
    add("s3m_early_panning", Format::kS3m, "EARLY.S3M", build_s3m(early));
    // Three named instruments followed by seventeen blank ones.
    early.instrument_names = names(20, "s3m", {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    early.gap_paragraphs = 1;
    add("s3m_early_panning_blank_tail", Format::kS3m, "EARLYGAP.S3M", build_s3m(early));
    tight.default_panning = true;
    // The tables of this spec end exactly at 128, where the first header starts, so all 32 panning
    // bytes fall inside that header.
    tight.panning_in_block = true;
    add("s3m_early_panning_in_the_header", Format::kS3m, "EARLYHDR.S3M", build_s3m(tight));
    S3mSpec many;
    // Short samples, as the many instruments already make the file large enough.
    many.sample_length = 200;
    many.instrument_names = names(95, "s3m");
    add("s3m_95_named", Format::kS3m, "MANY.S3M", build_s3m(many));
    many.instrument_names = names(99, "s3m");
    many.default_panning = true;
    add("s3m_99_named", Format::kS3m, "FULL.S3M", build_s3m(many));
    S3mSpec blank;
    blank.sample_length = 500;
    blank.instrument_names = std::vector<std::string>(20, "");
    add("s3m_all_blank", Format::kS3m, "BLANK.S3M", build_s3m(blank));
    S3mSpec one;
    // The only sample has to lift the file over 8,192 bytes by itself.
    one.sample_length = 9000;
    one.instrument_names = {"only"};
    add("s3m_one_instrument", Format::kS3m, "ONE.S3M", build_s3m(one));
    S3mSpec far;
    far.sample_length = 800;
    far.instrument_names = names(6, "s3m");
    far.special_data = true;
    far.padding_before_samples = 66000;  // sample data beyond 1 MiB
    add("s3m_special_data_beyond_1mib", Format::kS3m, "FAR.S3M", build_s3m(far));
    S3mSpec adlib;
    adlib.sample_length = 5000;
    adlib.instrument_names = names(4, "s3m");
    // Type 1 is a sampled instrument and type 2 an AdLib one. The two sampled ones suffice for the
    // size: 2 * 5000 = 10,000 bytes.
    adlib.instrument_types = {1, 2, 1, 2};
    add("s3m_adlib", Format::kS3m, "ADLIB.S3M", build_s3m(adlib));
    S3mSpec holes;
    holes.sample_length = 3000;
    holes.instrument_names = names(4, "s3m");
    holes.patterns = 3;
    // 255 ends the song. Pattern 1, the one not stored, is also left out of the order list.
    holes.orders = {0, 2, 255};
    holes.empty_patterns = {1};
    add("s3m_pattern_not_stored", Format::kS3m, "HOLES.S3M", build_s3m(holes));
    S3mSpec none;
    none.instrument_names = {};
    // Without instruments there is no sample data to give the file its size; 600 paragraphs of 16
    // bytes are 9,600 bytes.
    none.padding_before_samples = 600;
    add("s3m_no_instruments", Format::kS3m, "NONE.S3M", build_s3m(none));
  }

  // XM: the closing run of blank names, appended instruments and the type byte.
  {
    const std::string xm_message = "A song message\rin a text chunk\r";
    // Returns a fresh spec, so each "s = xm(...)" below drops all earlier settings, chunks and
    // type bytes included. With the default length, three instruments already bring 9,000 bytes of
    // sample data.
    auto xm = [](std::vector<std::string> instrument_names, uint32_t sample_length = 3000) {
      XmSpec s;
      s.instrument_names = std::move(instrument_names);
      s.sample_length = sample_length;
      return s;
    };
    add("xm_four_named", Format::kXm, "FOUR.XM", build_xm(xm(names(4, "xm"))));
    add("xm_blank_tail", Format::kXm, "TAIL.XM", build_xm(xm(names(6, "xm", {4, 5, 6}))));
    XmSpec s = xm(names(6, "xm", {2, 5, 6}));
    // Matched to the names by position: instrument 2 is blank and without samples between named
    // ones, instrument 3 has two samples, and the closing 5 and 6 have neither name nor sample.
    s.samples_per_instrument = {1, 0, 2, 1, 0, 0};
    add("xm_instruments_without_samples", Format::kXm, "EMPTY.XM", build_xm(s));
    s = xm(names(3, "xm"));
    s.instrument_type = 0x5C;  // FastTracker 2 leaves the same junk byte in every instrument
    add("xm_type_byte", Format::kXm, "TYPED.XM", build_xm(s));
    s.instrument_types = {0x5C, 0x00, 0x17};
    add("xm_mixed_type_bytes", Format::kXm, "MIXED.XM", build_xm(s));
    add("xm_127_named", Format::kXm, "LIMIT.XM", build_xm(xm(names(127, "xm"), 100)));
    add("xm_120_named", Format::kXm, "NEAR.XM", build_xm(xm(names(120, "xm"), 100)));
    s = xm(names(3, "xm"));
    s.trailing_garbage = 16;
    add("xm_trailing_garbage", Format::kXm, "JUNK.XM", build_xm(s));
    s = xm(names(3, "xm"));
    s.version = 0x0103;
    add("xm_version_103", Format::kXm, "OLD.XM", build_xm(s));
    s = xm(names(3, "xm"));
    s.sample_header_size = 0;
    add("xm_sample_header_size_0", Format::kXm, "SHDR0.XM", build_xm(s));
    s = xm(names(3, "xm"));
    // Two bytes more than the usual 9, so a reader must step by the stored length to find the
    // pattern data.
    s.pattern_header_length = 11;
    add("xm_pattern_header_11", Format::kXm, "PHDR11.XM", build_xm(s));
    s = xm(names(2, "xm"), 300);
    // More than 256 patterns, so the count does not fit in one byte.
    s.patterns = 260;
    add("xm_260_patterns", Format::kXm, "WIDE.XM", build_xm(s));
    add("xm_named_mod", Format::kXm, "TUNE.MOD", build_xm(xm(names(4, "xm"))));
    // Chunks behind the sample data, as OpenMPT writes them; the instrument
    // properties' values are heard (global volume, resampling, ramping).
    s = xm(names(4, "xm"));
    s.chunks = {{"text", Bytes(xm_message.begin(), xm_message.end())}, {"PNAM", Bytes(64, 'p')},
                {"CNAM", Bytes(40, 'c')}, {"CHFX", Bytes(16, 0)}};
    // Four values in each entry, one for each of the four instruments.
    s.instrument_properties = {
        {"..RV", 2, {0, 40, 0, 300}}, {"..VG", 4, {16, 64, 40, 8}}, {"...R", 4, {0, 5, 2, 1}}, {"HOVP", 1, {2, 2, 0, 2}}};
    // Two properties, each a four-character identifier, a 16-bit size and the value, low byte
    // first: "..TD" with 125 and ".BPR" with 4.
    s.song_properties = {'.', '.', 'T', 'D', 4, 0, 125, 0, 0, 0, '.', 'B', 'P', 'R', 4, 0, 4, 0, 0, 0};
    add("xm_chunks_appended", Format::kXm, "CHUNKS.XM", build_xm(s));
    // Six instruments now, but the properties above still list four values each, so the two blank
    // ones have none of their own.
    s.instrument_names = names(6, "xm", {5, 6});
    add("xm_chunks_blank_tail", Format::kXm, "CHUNKT.XM", build_xm(s));
    // Added to the four known properties, which stay in place, and with no values of its own.
    s.instrument_properties.push_back({"..K[", 1, {}});
    add("xm_chunks_unknown_property", Format::kXm, "CHUNKU.XM", build_xm(s));
    // The last instrument, without samples, with a 29-byte header that ends
    // the module: libxmp cannot read it whole.
    s = xm(names(5, "xm", {5}));
    // The fresh spec has no chunks, which matters here: anything behind the last header would keep
    // it from ending the module.
    s.samples_per_instrument = {1, 1, 1, 1, 0};
    s.empty_header_sizes = {33, 33, 33, 33, 29};
    add("xm_short_last_instrument", Format::kXm, "SHORT.XM", build_xm(s));
  }

  // MTM: a fixed table of as many slots as the header counts.
  {
    MtmSpec s;
    s.sample_names = names(20, "mtm");
    add("mtm_twenty_named", Format::kMtm, "TWENTY.MTM", build_mtm(s));
    s.sample_names = {};
    add("mtm_all_blank", Format::kMtm, "BLANK.MTM", build_mtm(s));
    MtmSpec twelve;
    // Twelve slots with ten names leave the last two blank.
    twelve.samples = 12;
    twelve.sample_length = 800;
    twelve.sample_names = names(10, "mtm");
    add("mtm_12_samples", Format::kMtm, "TWELVE.MTM", build_mtm(twelve));
    MtmSpec few;
    few.samples = 3;
    few.sample_length = 3000;
    few.sample_names = names(1, "mtm");
    // Two comment lines of 40 characters: the dashes, then 30 characters of text padded with 10
    // spaces.
    few.comment = std::string(40, '-') + "A comment line of the fixture." + std::string(10, ' ');
    add("mtm_three_samples", Format::kMtm, "FEW.MTM", build_mtm(few));
    MtmSpec none;
    none.samples = 0;
    // 200 lines of 40 characters, which take the place of sample data in reaching the required
    // size.
    none.comment = std::string(8000, '*');
    add("mtm_no_samples", Format::kMtm, "NONE.MTM", build_mtm(none));
  }

  // 669: the stop slot and the last slots.
  {
    S669Spec s;
    s.sample_names = names(3, "669");
    add("s669_three_named", Format::k669, "THREE.669", build_669(s));
    // The same spec grown to twenty samples, every one named, so no blank slot is left.
    s.samples = 20;
    s.sample_length = 300;
    s.sample_names = names(20, "669");
    add("s669_all_named", Format::k669, "FULL.669", build_669(s));
    S669Spec few;
    few.samples = 3;
    few.sample_length = 2000;
    few.sample_names = {"", "", ""};
    add("s669_three_samples", Format::k669, "FEW.669", build_669(few));
    S669Spec unis;
    unis.unis = true;
    unis.sample_names = names(2, "669");
    add("s669_unis", Format::k669, "UNIS.669", build_669(unis));
  }

  // ULT: message lines, every version, the 254-line limit.
  {
    // The digit is a string because it goes into the signature, the fixture name and the file name
    // alike.
    for (const char* v : {"1", "2", "3", "4"}) {
      UltSpec s;
      s.signature = std::string("MAS_UTrack_V00") + v;
      s.message = {"first line of the message", "second line"};
      s.sample_names = names(4, "ult");
      add(std::string("ult_v00") + v, Format::kUlt, std::string("V") + v + ".ULT", build_ult(s));
    }
    UltSpec quiet;
    quiet.sample_names = names(4, "ult");
    add("ult_no_message", Format::kUlt, "QUIET.ULT", build_ult(quiet));
    UltSpec full;
    // 17 lines below the limit of 254; the 250 lines of the next fixture leave room for only 4.
    full.message = std::vector<std::string>(237, "message line");
    add("ult_237_lines", Format::kUlt, "FULL.ULT", build_ult(full));
    full.message = std::vector<std::string>(250, "message line");
    add("ult_250_lines", Format::kUlt, "LIMIT.ULT", build_ult(full));
  }

  // DMF: the message chunk with and without INFO, its padding and lengths.
  {
    DmfSpec s;
    add("dmf_message", Format::kDmf, "MSG.DMF", build_dmf(s));
    s.info = true;
    add("dmf_info_then_message", Format::kDmf, "INFO.DMF", build_dmf(s));
    DmfSpec empty;
    empty.text = "";
    empty.message_filler = false;
    add("dmf_message_length_0", Format::kDmf, "EMPTY0.DMF", build_dmf(empty));
    // The text is still empty, so the filler byte is all that the message holds; the fixture above
    // has not even that.
    empty.message_filler = true;
    add("dmf_message_filler_only", Format::kDmf, "EMPTY1.DMF", build_dmf(empty));
    DmfSpec lines;
    // Lines are 40 characters wide: 80 characters fill two with nothing over, while the 41 of the
    // next fixture leave a single character on the second line.
    lines.text = std::string(40, 'a') + std::string(40, 'b');
    add("dmf_two_whole_lines", Format::kDmf, "WHOLE.DMF", build_dmf(lines));
    lines.text = std::string(40, 'a') + "z";
    add("dmf_one_character_line", Format::kDmf, "ONECHAR.DMF", build_dmf(lines));
    DmfSpec first;
    first.chunk_order = {"SEQU", "CMSG", "PATT", "SMPI", "SMPD", "ENDE"};
    add("dmf_sequence_first", Format::kDmf, "SEQ.DMF", build_dmf(first));
    first.info = true;
    // An explicit chunk order lists INFO itself, besides the flag set above.
    first.chunk_order = {"INFO", "SEQU", "CMSG", "PATT", "SMPI", "SMPD", "ENDE"};
    add("dmf_info_then_sequence", Format::kDmf, "INFOSEQ.DMF", build_dmf(first));
    DmfSpec big;
    big.text = std::string(65526, 'm');  // with the filler byte: 65,527
    add("dmf_message_65527", Format::kDmf, "BIG.DMF", build_dmf(big));
    // One character more than the fixture above: 65,527 of text and the filler byte make 65,528.
    big.text += "m";
    add("dmf_message_65528", Format::kDmf, "HUGE.DMF", build_dmf(big));
    DmfSpec v4;
    v4.version = 4;
    add("dmf_version_4", Format::kDmf, "V4.DMF", build_dmf(v4));
  }

  // IT: blank sample names, then the song message with its line ends, and
  // OpenMPT's extension data behind the samples.
  {
    ItSpec s;
    add("it_no_names", Format::kIt, "BLANK.IT", build_it(s));
    s.sample_names = names(6, "it");
    add("it_all_named", Format::kIt, "NAMED.IT", build_it(s));
    s.sample_names = names(3, "it");
    s.message = "A song message\rof two lines\r";
    add("it_message_cr", Format::kIt, "MSGCR.IT", build_it(s));
    s.sample_names = names(6, "it");
    // Unlike the message before it, this one does not finish with a line end.
    s.message = "A song message\r\nof two lines";
    add("it_message_crlf", Format::kIt, "MSGCRLF.IT", build_it(s));
    // Song properties behind the sample data: the default tempo above 255
    // is heard, and the properties end where the appended message's zero
    // bytes begin.
    s.message = "A song message\nof LF lines\n";
    const std::string properties = "STPM..TD";
    s.trailer.assign(properties.begin(), properties.end());
    // The size 4 in two bytes, then the tempo, low byte first: 0x012C = 256 + 44.
    for (uint8_t b : {4, 0, 0x2C, 0x01, 0, 0}) s.trailer.push_back(b);  // 300
    add("it_openmpt_extensions", Format::kIt, "EXT.IT", build_it(s));
    s.version = 0x0889;
    // Without the trailer, the version field alone has to tell this module from a plain IT; the
    // expected format is kNone.
    s.trailer.clear();
    add("it_mptm_version", Format::kNone, "MPTM.IT", build_it(s));
  }
  return all;
}

}  // namespace

// The list is built once, on the first call, and lives until the program ends, so callers may keep
// references into it. If add() throws, the exception reaches the caller and the next call builds
// the list anew.
const std::vector<FixtureModule>& fixture_modules() {
  static const std::vector<FixtureModule> all = make_all();
  return all;
}

}  // namespace plix::openmpt_proof
