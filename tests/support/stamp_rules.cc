/*
 * Works out from a module's original bytes what stamping text lines into it may give, and checks
 * stamped results against that. expect_stamp turns the format into one expect_* function, which
 * first rules out modules that must stay as they are, then places the lines and returns an
 * Expected saying whether the module may be stamped, may be kept and with which exits. Where the
 * rules fix each byte, the Expected also carries the whole stamped image. Where they do not,
 * check_s3m_structure and check_lines_in_slots compare the module before and after, using the
 * slots, offsets and appended count that the same Expected holds.
 */
#include "support/stamp_rules.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace plix::stamp_rules {
namespace {

using fixtures::get16;
using fixtures::get32;
using fixtures::put16;
using fixtures::put32;

constexpr size_t kSizeThreshold = 8192;  // files this small are never listed
constexpr size_t kFirstRead = 65535;     // what the in-place stampers can see

// Bytes past the end of the file count as zero, so a name cut off by the end is blank rather than
// a read out of bounds.
bool blank(const Bytes& b, size_t at, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    const uint8_t c = at + i < b.size() ? b[at + i] : 0;
    if (c != 0 && c != ' ') return false;
  }
  return true;
}

// The module must stay as it is, and the run must end with one of the given exits.
Expected keep(std::string why, std::vector<int> exits) {
  Expected e;
  e.why = std::move(why);
  e.may_keep = true;
  e.keep_exits = std::move(exits);
  return e;
}

// Exit 1 marks a module that was taken up and turned down; callers of keep use 0 for one that is
// not taken and 2 for one that is not listed.
Expected refused(std::string why) { return keep(std::move(why), {1}); }

// Allows the stamped result only. A rule that also accepts an untouched module passes the result
// on to or_kept.
Expected stamped(std::string why) {
  Expected e;
  e.why = std::move(why);
  e.may_stamp = true;
  return e;
}

// The program's choice: stamped by the rules, or left alone.
void or_kept(Expected& e, const std::string& why) {
  // may_stamp is left alone, so both outcomes pass afterwards. The exits are replaced, not added
  // to.
  e.why += "; or kept (" + why + ")";
  e.may_keep = true;
  e.keep_exits = {0, 1};
}

// Writes the full width, so the rest of a longer old name is zeroed. There is no bounds check: the
// caller must know that at + width lies inside b.
void put_line(Bytes& b, size_t at, const std::string& value, size_t width) {
  const Bytes line = stamp_line(value, width);
  std::copy(line.begin(), line.end(), b.begin() + at);
}

std::string str(unsigned n) { return std::to_string(n); }

// Fixed name tables (MOD, MTM, 669) never grow: the lines go behind the
// last used name when they fit there, else over the last slots, or not at
// all under /D. first is the slot behind the last used name.
Expected fixed_table(const Bytes& b, std::vector<size_t> offsets, size_t width, unsigned first,
                     const std::vector<std::string>& values, bool dont_kill) {
  const unsigned slots = offsets.size();
  const unsigned n = values.size();
  Expected e;
  // The last line lands in slot first + n - 1. With 31 slots and 3 lines, first 29 ends at 31 and
  // fits, while first 30 would end at 32.
  if (first + n - 1 <= slots) {
    e = stamped("lines from slot " + str(first) + " of " + str(slots));
  } else if (dont_kill) {
    return refused("lines from slot " + str(first) + " would pass slot " + str(slots));
  } else if (n <= slots) {
    e = stamped("lines over the last " + str(n) + " of " + str(slots) + " slots");
    // Moves the start back so that the last line ends in the last slot: 31 slots and 3 lines give
    // 29, whatever names stand there.
    first = slots + 1 - n;
  } else {
    e = stamped(str(slots) + " slots for " + str(n) + " lines");
    // With more lines than slots it is not fixed which lines go where, so the function returns
    // below without slots or an image, leaving only the offsets and width to check by.
    e.any_slots = true;
    or_kept(e, "more lines than slots");
  }
  e.slot_offsets = std::move(offsets);
  e.slot_width = width;
  if (e.any_slots) return e;
  Bytes image = b;
  for (unsigned i = 0; i < n; ++i) {
    // Slots are counted from 1, lines and offsets from 0; hence the - 1 when the offset is looked
    // up.
    e.slots[first + i] = i;
    put_line(image, e.slot_offsets[first + i - 1], values[i], width);
  }
  e.image = image;
  return e;
}

// Offset i belongs to slot i + 1: table(20, 30, 31) gives 20 for slot 1, 50 for slot 2 and 920 for
// slot 31.
std::vector<size_t> table(size_t start, size_t stride, unsigned count) {
  std::vector<size_t> offsets;
  for (unsigned i = 0; i < count; ++i) offsets.push_back(start + stride * i);
  return offsets;
}

// MOD: the scan from the top stops at sample 1 whatever it holds, so sample
// 1 never receives a line.
Expected expect_mod(const Bytes& b, const std::vector<std::string>& values, bool dont_kill, bool fifteen) {
  // The names start at 20 and are 30 bytes apart, so the song length follows the table directly:
  // 20 + 15 * 30 = 470, or 20 + 31 * 30 = 950.
  const std::vector<size_t> offsets = table(20, 30, fifteen ? 15 : 31);
  const unsigned song_length = b[fifteen ? 470 : 950];
  if (!fifteen && song_length > 128) return refused("song length " + str(song_length) + " is above 128");
  unsigned k = offsets.size();
  while (k > 1 && blank(b, offsets[k - 1], 22)) --k;
  // k is the last used slot and at least 1, so the first line goes to slot 2 at the earliest.
  Expected e = fixed_table(b, offsets, 22, k + 1, values, dont_kill);
  // The 15-sample layout may be refused as a whole.
  if (fifteen && !e.may_keep) or_kept(e, "15-sample layout");
  // A refusal already has may_keep set and skips the call above with exit 1 alone; this lets exit
  // 0 pass for it too.
  if (fifteen) e.keep_exits = {0, 1};
  return e;
}

// MTM: all blank names put the first line into sample 1.
Expected expect_mtm(const Bytes& b, const std::vector<std::string>& values, bool dont_kill) {
  // The number of slots comes from the file and may be 0. Then k is 1 and the lines cannot fit:
  // fixed_table refuses under dont_kill and otherwise reports more lines than slots.
  const std::vector<size_t> offsets = table(66, 37, b[30]);
  // Starts one behind the table and moves down while the slot before it is blank, so k is the
  // first slot of the closing blank run and can reach 1, unlike in expect_mod.
  unsigned k = offsets.size() + 1;
  while (k > 1 && blank(b, offsets[k - 2], 22)) --k;
  return fixed_table(b, offsets, 22, k, values, dont_kill);
}

// 669: the stop slot is the last named slot, searching down and never
// testing slot 1.
Expected expect_669(const Bytes& b, const std::vector<std::string>& values, bool dont_kill) {
  // Only Composer 669's "if" is a 669 signature; UNIS 669 ("JN") is not taken.
  if (b[0] != 'i' || b[1] != 'f') return keep("signature JN: not taken", {0});
  const std::vector<size_t> offsets = table(497, 25, b[110]);
  // With a count of 0 the loop does not run and stop stays 0, so the first line would go to slot 1
  // of an empty table, which fixed_table settles.
  unsigned stop = offsets.size();
  while (stop > 1 && blank(b, offsets[stop - 1], 13)) --stop;
  return fixed_table(b, offsets, 13, stop + 1, values, dont_kill);
}

// ---------------------------------------------------------------- S3M

Expected expect_s3m(const Bytes& b, const std::vector<std::string>& values, bool dont_kill) {
  // Only the low bytes of the three 16-bit counts are read; the test of bytes 33, 35 and 37 below
  // makes sure that nothing is lost by it.
  const unsigned orders = b[32], count = b[34], patterns = b[36];
  const unsigned n = values.size();
  const bool panning = b[53] == 252;
  if (b[33] || b[35] || b[37]) return refused("a count above 255");
  if (count == 0) return refused("no instruments");
  if (count >= 255) return refused("255 instruments");
  const size_t table = 96 + orders;
  // Parapointer of instrument i, counted from 1, in paragraphs of 16 bytes. check_s3m_structure
  // has a pp of its own that counts from 0 and returns bytes.
  auto pp = [&](unsigned i) -> unsigned { return get16(b, table + 2 * (i - 1)); };
  const size_t pointers_end = table + 2 * count + 2 * patterns;
  const size_t tables_end = pointers_end + (panning ? 32 : 0);
  const size_t block = 16 * size_t{pp(1)};
  // A header takes 80 bytes, which is 5 paragraphs: if the first is at paragraph 20, the second
  // must be at 25. Only then do block and count describe the whole run of headers, as the tests
  // below and old_end in check_s3m_structure assume.
  for (unsigned i = 2; i <= count; ++i) {
    if (pp(i) != pp(1) + 5 * (i - 1)) return refused("instrument headers not one after another");
  }
  // Early Scream Tracker 3 versions set the flag with the headers less than
  // 32 bytes behind the pattern parapointers: players read the table there,
  // into the first header, and the stamped module must keep those bytes as
  // its table in front of its headers, whatever room that takes.
  const bool panning_in_block = panning && block >= pointers_end && block < tables_end;
  // A panning table that reaches into the first header is let through, so the headers then only
  // have to clear the pattern parapointers.
  if (block < (panning_in_block ? pointers_end : tables_end)) return refused("instrument headers inside the tables");
  if (block + 80 * count > std::min(b.size(), kFirstRead)) return refused("instrument headers beyond the first block");
  // The special-data pointer counts only with flag bit 7 set; without it the
  // field is stale and copied as it is.
  const bool has_special = (b[38] & 0x80) != 0;
  const size_t special = has_special ? 16 * size_t{get16(b, 62)} : 0;
  // Tests whether the 16 bytes at special overlap the stretch from the tables to the end of the
  // headers. Special data ending at or before the table, or starting at or behind the last header,
  // passes.
  if (special != 0 && special + 16 > table && special < block + 80 * count) {
    return refused("special data where the tables and instrument headers are rebuilt");
  }

  // k ends as the first slot of the closing blank run but does not go below 2, since the loop
  // stops at instrument 1 even if its name is blank. Three blank instruments take k from 4 to 3 to
  // 2.
  unsigned k = count + 1;
  bool far = false;  // a parapointer above 630 on the way
  while (true) {
    if (!blank(b, 16 * size_t{pp(k - 1)} + 48, 27)) break;
    if (k <= 2) break;
    if (pp(k - 1) > 630) far = true;
    --k;
  }
  unsigned last = k + n - 1;
  // Instrument 99 is the last that may receive a line. Past it, 3 lines go into 97 to 99, over
  // whatever names stand there, even if the module has more than 99 instruments.
  if (last > 99) {
    if (dont_kill) return refused("lines from instrument " + str(k) + " would pass instrument 99");
    k = 100 - n;
    last = 99;
  }
  Expected e = stamped("lines into instruments " + str(k) + " to " + str(last));
  for (unsigned i = 0; i < n; ++i) e.slots[k + i] = i;
  // Only slots behind the existing instruments need new headers: count 10 and last 12 append 2,
  // while count 120 and last 99 append none.
  e.appended = last > count ? last - count : 0;
  // The scan above noted only the blank instruments it passed, so those that receive a line are
  // tested here, which matters after k was moved back to 100 - n.
  for (unsigned i = k; i <= std::min(last, count); ++i) far = far || pp(i) > 630;
  // Each appended header lies 5 paragraphs further on, and the + 1 is the paragraph made for the
  // grown tables. With the last header at 620 and 2 appended, 620 + 10 + 1 = 631 is above 630.
  if (e.appended && pp(count) + 5 * e.appended + 1 > 630) far = true;
  if (far) or_kept(e, "an instrument header above paragraph 630");
  // The grown tables (and the panning table behind them) may need more
  // room than the one paragraph the rules make.
  const size_t grown_end = table + 2 * std::max(last, count) + 2 * patterns + (panning ? 32 : 0);
  if (grown_end > block + 16 && !panning_in_block) or_kept(e, "grown tables need more than one paragraph");
  // No image is set, as the rules leave room for the layout to differ; check_s3m_structure judges
  // the result from slots and appended.
  return e;
}

// ----------------------------------------------------------------- XM

// An instrument property behind "XTPM": where its values end, the size of
// one, and the value a tracker gives a new instrument (none: unknown).
struct XmPropertyPlace {
  size_t values_end;
  size_t size;
  std::optional<uint8_t> fresh;
};

// What walk_xm learned about one file. The offsets are those of the original bytes and in file
// order, which expect_xm relies on when it inserts. When complete is false, broken says why.
struct XmWalk {
  bool complete = false;     // the walk ended exactly at the end of the file
  std::string broken;        // why it did not
  std::vector<size_t> instruments;  // offset of each instrument's size field
  std::vector<std::string> odd;     // what the rules leave to the program
  size_t chunks = 0;                // where the chunks behind the sample data begin
  std::vector<XmPropertyPlace> properties;
};

// OpenMPT writes each property code as a little-endian number: "VR.." is
// stored "..RV". Only "PTTF" is written the other way round, as named.
std::optional<uint8_t> fresh_property_value(const std::string& stored) {
  static const std::map<std::string, uint8_t> by_name = {
      {"VR..", 0},    {"MiP.", 0},    {"MC..", 0},    {"MP..", 0},    {"MB..", 0}, {"P...", 128}, {"GV..", 64},
      {"FO..", 0},    {"R...", 5},    {"CS..", 0},    {"RS..", 0},    {"FM..", 255}, {"PERN", 255},
      {"AERN", 255},  {"VERN", 255},  {"PTTL", 0},    {"PVEH", 0},    {"PVOH", 2},
  };
  if (stored == "PTTF") return 0;
  const auto it = by_name.find(std::string(stored.rbegin(), stored.rend()));
  // An unknown code does not fail the walk. expect_xm refuses such a module only if it has to
  // append instruments, as only then is a new value needed.
  if (it == by_name.end()) return std::nullopt;
  return it->second;
}

// The chunks behind the sample data, from `pos` to the end: "" when they
// walk whole, else why not.
std::string walk_xm_chunks(const Bytes& b, size_t pos, unsigned instruments, XmWalk& w) {
  // Does not check the end of the file; its callers make sure first that 4 bytes are left.
  auto id_at = [&](size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); };
  // Song properties are a 4-byte code, a 2-byte size and the data, and they run to the end of the
  // file, so no other chunk is looked for behind them.
  auto song_properties = [&](size_t at) -> std::string {
    while (at < b.size()) {
      if (b.size() - at < 6) return "a song property cut short";
      const size_t size = get16(b, at + 4);
      if (b.size() - at - 6 < size) return "a song property runs past the end";
      at += 6 + size;
    }
    return "";
  };
  while (pos < b.size()) {
    if (b.size() - pos < 4) return str(b.size() - pos) + " bytes behind the last sample data";
    const std::string id = id_at(pos);
    if (id == "STPM") return song_properties(pos + 4);
    if (id == "XTPM") {
      pos += 4;
      while (pos < b.size()) {
        if (b.size() - pos < 4) return "an instrument property cut short";
        const std::string code = id_at(pos);
        // This has to come before the test for 6 bytes, because the marker has no size field and
        // may be the last 4 bytes of the file.
        if (code == "STPM") return song_properties(pos + 4);
        if (b.size() - pos < 6) return "an instrument property cut short";
        const size_t size = get16(b, pos + 4);
        // A property holds one value of size bytes for each instrument. With 10 instruments, 40
        // bytes left allow a size of 4, since 40 / 10 is not below 4. Without instruments there
        // are no values, and the division is skipped.
        if (instruments > 0 && (b.size() - pos - 6) / instruments < size) return "an instrument property runs past the end";
        pos += 6 + size * instruments;
        // pos already stands behind the values, which is where expect_xm puts those of appended
        // instruments.
        w.properties.push_back({pos, size, fresh_property_value(code)});
      }
      return "";
    }
    // Takes ids such as FX00 or F123: an F, then an X or a digit, then two digits.
    const bool plugin = id[0] == 'F' && (id[1] == 'X' || std::isdigit(static_cast<unsigned char>(id[1]))) &&
                        std::isdigit(static_cast<unsigned char>(id[2])) && std::isdigit(static_cast<unsigned char>(id[3]));
    if (!plugin && id != "text" && id != "MIDI" && id != "PNAM" && id != "CNAM" && id != "CHFX") {
      return "bytes behind the last sample data that are no chunk (" + id + ")";
    }
    // The first half makes sure that the 8-byte chunk header is there before its size is read and
    // before 8 is subtracted from what is left.
    if (b.size() - pos < 8 || b.size() - pos - 8 < get32(b, pos + 4)) return "chunk " + id + " runs past the end";
    pos += 8 + size_t{get32(b, pos + 4)};
  }
  return "";
}

// Walks the file as its version lays it out and notes where things lie. Unusual values that can
// still be walked go into odd and do not stop it; a part that passes the end of the file does.
XmWalk walk_xm(const Bytes& b) {
  XmWalk w;
  const uint16_t version = get16(b, 58);
  const uint32_t header = get32(b, 60);
  const unsigned patterns = get16(b, 70), count = get16(b, 72);
  if (version != 0x0104) w.odd.push_back("version " + str(version));
  if (patterns > 255) w.odd.push_back(str(patterns) + " patterns");
  if (count > 255) w.odd.push_back(str(count) + " instruments");
  size_t pos = 60 + size_t{header};
  // The header size counts from offset 60 and includes its own 4 bytes, so a value below 4 cannot
  // be right. Returning here keeps the walk from starting at a wild position.
  if (header < 4 || header - 4 > 65535) {
    w.broken = "header size " + str(header);
    return w;
  }
  auto need = [&](size_t bytes) { return pos + bytes <= b.size(); };
  auto walk_patterns = [&]() -> bool {
    for (unsigned p = 0; p < patterns; ++p) {
      if (!need(9)) return false;
      const uint32_t length = get32(b, pos);
      if (length != 9) w.odd.push_back("pattern header length " + str(length));
      // The pattern header of version 1.02 is a byte shorter in front of the packed size, so the
      // size is at 6 instead of 7.
      const unsigned data = version == 0x0102 ? get16(b, pos + 6) : get16(b, pos + 7);
      pos += length;
      if (!need(data)) return false;
      pos += data;
    }
    return true;
  };
  std::vector<uint32_t> pending;  // versions before 1.04 keep all data behind the patterns
  auto walk_instruments = [&]() -> bool {
    for (unsigned i = 0; i < count; ++i) {
      if (!need(4)) return false;
      const uint32_t size = get32(b, pos);
      if (size < 29) w.odd.push_back("instrument header size " + str(size));
      // A size below 4 would not even cover the size field itself.
      if (size < 4 || !need(size)) return false;
      w.instruments.push_back(pos);
      // The sample count is the two bytes at 27, so it is read only if the header reaches 29; a
      // shorter one counts as having no samples.
      const unsigned samples = size >= 29 ? get16(b, pos + 27) : 0;
      const uint32_t sample_header = samples && size >= 33 ? get32(b, pos + 29) : 40;
      if (samples && size < 33) w.odd.push_back("instrument header without sample header size");
      pos += size;
      if (samples == 0) continue;
      // Players read 40-byte sample headers whatever the field says.
      if (sample_header != 40) w.odd.push_back("sample header size " + str(sample_header));
      // 64 bits wide, because the sum of many 32-bit sample lengths can pass what 32 bits hold.
      uint64_t data = 0;
      for (unsigned s = 0; s < samples; ++s) {
        if (!need(40)) return false;
        data += get32(b, pos);
        pos += 40;
      }
      if (version >= 0x0104) {
        if (!need(data)) return false;
        pos += data;
      } else {
        pending.push_back(static_cast<uint32_t>(data));
      }
    }
    return true;
  };
  bool whole;
  if (version >= 0x0104) {
    whole = walk_patterns() && walk_instruments();
  } else {
    // Older versions store the instruments first, then the patterns, then the sample data of all
    // instruments, so the sums in pending can be stepped over only after both walks.
    whole = walk_instruments() && walk_patterns();
    for (uint32_t d : pending) {
      whole = whole && need(d);
      pos += d;
    }
  }
  w.chunks = pos;
  if (!whole) {
    w.broken = "the module ends early";
  } else if (pos != b.size() && version < 0x0104) {
    // Chunks are looked for only from version 1.04 on; in older versions, bytes left over make the
    // walk incomplete.
    w.broken = str(b.size() - pos) + " bytes behind the last sample data";
  } else {
    // When the sample data ends the file there is nothing to walk, the answer is empty and the
    // module counts as complete.
    w.broken = walk_xm_chunks(b, pos, count, w);
    w.complete = w.broken.empty();
  }
  return w;
}

Expected expect_xm(const Bytes& b, const std::vector<std::string>& values, bool dont_kill) {
  const XmWalk w = walk_xm(b);
  if (!w.complete) return refused(w.broken);
  const unsigned count = get16(b, 72);
  const unsigned n = values.size();
  unsigned first = 1;  // first slot of the closing run of blank names
  for (unsigned i = 1; i <= count; ++i) {
    // libxmp drops an instrument it cannot read 33 bytes of: it is used.
    const bool unread = w.instruments[i - 1] + 33 > b.size();
    // The loop runs through all instruments and the last used one wins, so a blank name between
    // two used ones receives no line.
    if (!blank(b, w.instruments[i - 1] + 4, 22) || unread) first = i + 1;
  }
  // Instrument 127 is the last that may receive a line; 3 lines that would pass it go into 125 to
  // 127 instead.
  if (first + n - 1 > 127) {
    if (dont_kill) return refused("lines from instrument " + str(first) + " would pass instrument 127");
    first = 128 - n;
  }
  const unsigned last = first + n - 1;
  Expected e = stamped("lines into instruments " + str(first) + " to " + str(last));
  e.appended = last > count ? last - count : 0;
  if (e.appended) {
    for (const XmPropertyPlace& p : w.properties) {
      if (!p.fresh) return refused("an instrument property without a known value for new instruments");
    }
  }
  Bytes image = b;
  for (unsigned i = 0; i < n; ++i) {
    const unsigned slot = first + i;
    e.slots[slot] = i;
    // Only existing instruments are written in place. Lines for later slots go into the records
    // built below.
    if (slot <= count) put_line(image, w.instruments[slot - 1] + 4, values[i], 22);
  }
  if (e.appended) {
    put16(image, 72, last);
    // Appended instruments take the type byte of the last existing one,
    // and go in front of the chunks; each instrument property gains a
    // new instrument's value for each.
    const uint8_t type = count ? b[w.instruments.back() + 26] : 0;
    // Built as a new copy, so that the offsets from the walk stay valid for image while the parts
    // are put together.
    Bytes grown(image.begin(), image.begin() + w.chunks);
    for (unsigned slot = count + 1; slot <= last; ++slot) {
      // An instrument without samples: size 33 at 0, the line at 4, the type at 26, a sample count
      // of zero at 27 and the sample header size of 40 at 29.
      Bytes record(33, 0);
      put32(record, 0, 33);
      put_line(record, 4, values[slot - first], 22);
      record[26] = type;
      put32(record, 29, 40);
      grown.insert(grown.end(), record.begin(), record.end());
    }
    // Copies by turns: the old bytes up to the end of a property's values, then the new values.
    // With 2 old and 3 new instruments and a size of 2, 4 old bytes are followed by 6 new ones.
    size_t from = w.chunks;
    for (const XmPropertyPlace& p : w.properties) {
      grown.insert(grown.end(), image.begin() + from, image.begin() + p.values_end);
      for (unsigned k = 0; k < e.appended; ++k) {
        Bytes value(p.size, 0);
        // The number is little-endian, so its value goes into the first byte and the rest stay
        // zero. A property of size 0 has no byte to set.
        if (p.size > 0) value[0] = *p.fresh;
        grown.insert(grown.end(), value.begin(), value.end());
      }
      from = p.values_end;
    }
    grown.insert(grown.end(), image.begin() + from, image.end());
    image = grown;
  }
  // Older versions keep their instruments in front of the patterns, so
  // where appended ones belong is the program's affair; for the others the
  // walk is the players' and the bytes are fixed.
  if (get16(b, 58) >= 0x0104) e.image = image;
  // Anything unusual met on the way makes leaving the module alone acceptable as well; the reasons
  // are joined into one.
  if (!w.odd.empty()) {
    std::string odd;
    for (const auto& o : w.odd) odd += (odd.empty() ? "" : ", ") + o;
    or_kept(e, odd);
  }
  return e;
}

// ----------------------------------------------------------------- IT

// Lines go into the blank sample names behind the last used one (25
// characters and a NUL each); when those are too few, behind the text of
// the song message, which moves to the end of the file behind four zero
// bytes. OpenMPT's MPTM modules (the same signature) are not taken.
Expected expect_it(const Bytes& b, const std::vector<std::string>& values) {
  const unsigned version = get16(b, 40);
  if (version >= 0x0889 && version <= 0x0FFF) return keep("version " + str(version) + ": MPTM, not taken", {0});
  const size_t orders = get16(b, 32), instruments = get16(b, 34), samples = get16(b, 36), patterns = get16(b, 38);
  const size_t sample_table = 192 + orders + 4 * instruments;
  // The sample offsets are read from the file without further checks, so their table must end
  // inside it, and inside the first read as well.
  if (sample_table + 4 * (samples + patterns) > std::min(b.size(), kFirstRead)) {
    return refused("offset tables beyond the first block");
  }
  std::vector<size_t> names;
  for (size_t n = 0; n < samples; ++n) {
    const size_t at = get32(b, sample_table + 4 * n);
    if (at < 192 || at + 80 > b.size() || std::string(b.begin() + at, b.begin() + at + 4) != "IMPS") {
      return refused("sample " + str(n + 1) + " has no sample header");
    }
    names.push_back(at + 20);
  }
  const unsigned n = values.size();
  // Counts the used names, not a slot: 0 means that all are blank and the first line goes into
  // sample 1.
  size_t used = names.size();
  while (used > 0 && blank(b, names[used - 1], 26)) --used;
  Bytes image = b;
  if (used + n <= names.size()) {
    Expected e = stamped("lines into samples " + str(used + 1) + " to " + str(used + n));
    for (unsigned i = 0; i < n; ++i) {
      e.slots[used + 1 + i] = i;
      const Bytes name = stamp_line(values[i], 26 - 1);
      std::copy(name.begin(), name.end(), image.begin() + names[used + i]);
      // stamp_line fills up to 25 bytes and may leave no zero of its own, so the 26th byte of the
      // field is set here.
      image[names[used + i] + 25] = 0;
    }
    e.image = image;
    return e;
  }
  // Without the flag, the stored length and offset are not trusted to mean a message and the text
  // starts out empty.
  const bool attached = (get16(b, 46) & 1) != 0;
  const size_t length = attached ? get16(b, 54) : 0, at = get32(b, 56);
  std::string text;
  if (length > 0) {
    if (at < 192 || at + length > b.size()) return refused("the song message lies outside the file");
    text.assign(b.begin() + at, b.begin() + at + length);
    // The text ends at its first NUL, even if the stored length is greater.
    text = text.substr(0, text.find('\0'));
    // Blanks the old message over its whole stored length but leaves the room in place, so that no
    // other offset in the file has to change.
    std::fill(image.begin() + at, image.begin() + at + length, 0);
  }
  // New lines take the line end that the message uses: CR LF if it occurs, LF if there is no CR at
  // all, and CR otherwise, also for an empty message.
  std::string end = "\r";
  if (text.find("\r\n") != std::string::npos) {
    end = "\r\n";
  } else if (text.find('\n') != std::string::npos && text.find('\r') == std::string::npos) {
    end = "\n";
  }
  std::string message = text;
  // A line end is added only when the text lacks one, so the first new line neither joins the old
  // text nor leaves an empty line.
  if (!message.empty() && message.back() != '\r' && message.back() != '\n') message += end;
  for (unsigned i = 0; i < n; ++i) {
    const Bytes line = stamp_line(values[i], 25);
    // Cuts off the zero padding from stamp_line, because a NUL in the middle would end the message
    // there.
    message += (i > 0 ? end : "") + std::string(line.begin(), std::find(line.begin(), line.end(), 0));
  }
  message.push_back('\0');
  // The closing NUL counts towards the 8000 bytes and towards the length stored below.
  if (message.size() > 8000) return refused("a message of " + str(message.size()) + " bytes");
  Expected e = stamped(str(n) + " lines behind a message of " + str(text.size()) + " bytes");
  e.message_lines = n;
  put16(image, 46, get16(b, 46) | 1);
  put16(image, 54, message.size());
  // Skips the four zero bytes inserted next: for a file of 10,000 bytes the message starts at
  // 10,004.
  put32(image, 56, b.size() + 4);
  image.insert(image.end(), 4, 0);
  image.insert(image.end(), message.begin(), message.end());
  e.image = image;
  return e;
}

// ---------------------------------------------------------------- ULT

Expected expect_ult(const Bytes& b, const std::vector<std::string>& values) {
  const unsigned lines = b[47];
  const unsigned n = values.size();
  // The number of message lines is stored in the single byte at 47, and at most 254 are allowed:
  // 250 lines can take 4 more but not 5.
  if (lines + n > 254) return refused(str(lines) + " message lines and " + str(n) + " more pass 254");
  // Message lines are 32 bytes each from offset 48, so 2 lines end at 112. The new ones go in
  // there, and everything behind moves by 32 bytes a line.
  const size_t message_end = 48 + 32 * size_t{lines};
  if (message_end > b.size()) return refused("the module ends inside the message");
  Expected e = stamped(str(n) + " lines behind " + str(lines) + " message lines");
  e.message_lines = n;
  Bytes image(b.begin(), b.begin() + message_end);
  image[47] = static_cast<uint8_t>(lines + n);
  for (const auto& v : values) {
    const Bytes line = stamp_line(v, 32);
    image.insert(image.end(), line.begin(), line.end());
  }
  image.insert(image.end(), b.begin() + message_end, b.end());
  e.image = image;
  return e;
}

// ---------------------------------------------------------------- DMF

Expected expect_dmf(const Bytes& b, const std::vector<std::string>& values) {
  constexpr uint32_t kMaxChunk = 65527;
  // Gives an empty string when fewer than 4 bytes are left, which matches no chunk id.
  auto id_at = [&](size_t at) { return at + 4 <= b.size() ? std::string(b.begin() + at, b.begin() + at + 4) : ""; };
  size_t at = 66;
  if (at + 8 > b.size()) return refused("no chunk header");
  // Only an INFO chunk may stand in front of the message. After any other chunk the message is not
  // searched for, and the module is refused below.
  if (id_at(at) == "INFO") {
    const uint32_t length = get32(b, at + 4);
    if (length > kMaxChunk || at + 8 + length > b.size()) return refused("INFO chunk of " + str(length) + " bytes");
    at += 8 + length;
  }
  if (at + 8 > b.size() || id_at(at) != "CMSG") return refused("no message chunk where the rules look");
  const uint32_t length = get32(b, at + 4);
  if (length > kMaxChunk || at + 8 + length > b.size()) return refused("message chunk of " + str(length) + " bytes");
  const size_t n = values.size();
  Bytes image(b.begin(), b.begin() + at);
  Bytes header = {'C', 'M', 'S', 'G', 0, 0, 0, 0};
  Bytes added;
  Expected e;
  if (length == 0) {
    // No filler byte to keep: players skip one before the text, so one is written.
    e = stamped("empty message chunk: a filler byte and the lines");
    added.push_back(0);
  } else {
    // The first byte is the filler and the text behind it runs in lines of 40. A length of 61 has
    // 60 bytes of text, 20 of them in the last line, so 20 blanks fill it up; a length of 41 needs
    // none.
    const size_t rest = (length - 1) % 40;
    const size_t pad = rest ? 40 - rest : 0;
    e = stamped("message of " + str(length) + " bytes, " + str(pad) + " blanks of padding");
    added.insert(added.end(), b.begin() + at + 8, b.begin() + at + 8 + length);
    added.insert(added.end(), pad, ' ');
  }
  for (const auto& v : values) {
    const Bytes line = stamp_line(v, 40);
    added.insert(added.end(), line.begin(), line.end());
  }
  // The size can be set only now, as it covers the old text, the padding and the new lines.
  put32(header, 4, added.size());
  image.insert(image.end(), header.begin(), header.end());
  image.insert(image.end(), added.begin(), added.end());
  image.insert(image.end(), b.begin() + at + 8 + length, b.end());
  e.image = image;
  e.message_lines = n;
  if (length == 0) or_kept(e, "empty message chunk");
  return e;
}

}  // namespace

// The returned references stay valid, as the entries are static. The 15-sample layout and an
// unrecognised file share the MOD entry.
const FormatInfo& format_info(Format f) {
  static const FormatInfo kMod{"MOD", 22, ".MOD"}, kS3m{"S3M", 27, ".S3M"}, kXm{"XM", 22, ".XM"},
      kMtm{"MTM", 22, ".MTM"}, k669{"669", 13, ".669"}, kUlt{"ULT", 32, ".ULT"}, kDmf{"DMF", 40, ".DMF"},
      kIt{"IT", 25, ".IT"};
  switch (f) {
    case Format::kMod:
    case Format::kMod15:
    case Format::kNone:
      return kMod;
    case Format::kS3m:
      return kS3m;
    case Format::kXm:
      return kXm;
    case Format::kMtm:
      return kMtm;
    case Format::k669:
      return k669;
    case Format::kUlt:
      return kUlt;
    case Format::kDmf:
      return kDmf;
    case Format::kIt:
      return kIt;
  }
  return kMod;
}

// Cuts a long value and fills a short one with zeros. A value that takes the whole width has no
// closing zero, so readers must go by the width.
Bytes stamp_line(const std::string& value, size_t width) {
  Bytes line(width, 0);
  std::copy_n(value.begin(), std::min(width, value.size()), line.begin());
  return line;
}

// The visible part of a value in a field of this width: "ab", two blanks and a NUL give "ab",
// whatever follows the NUL.
std::string shown(const std::string& value, size_t width) {
  std::string s = value.substr(0, width);
  s = s.substr(0, s.find('\0'));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

Expected expect_stamp(Format f, const Bytes& original, const std::vector<std::string>& values, bool dont_kill) {
  // Comes before the format is looked at, so a small file expects exit 2 even without a known
  // signature. It also means that fixed header bytes, such as 950 in expect_mod, can be read
  // without a check.
  if (original.size() <= kSizeThreshold) return keep("8,192 bytes or less: not listed", {2});
  switch (f) {
    case Format::kNone:
      return keep("no handled signature: not taken", {0});
    case Format::kMod:
      return expect_mod(original, values, dont_kill, false);
    case Format::kMod15:
      return expect_mod(original, values, dont_kill, true);
    case Format::kS3m:
      return expect_s3m(original, values, dont_kill);
    case Format::kXm:
      return expect_xm(original, values, dont_kill);
    case Format::kMtm:
      return expect_mtm(original, values, dont_kill);
    case Format::k669:
      return expect_669(original, values, dont_kill);
    // From here on the lines go into blank names or lengthen a message and no used name is
    // overwritten, so dont_kill is not passed on.
    case Format::kUlt:
      return expect_ult(original, values);
    case Format::kDmf:
      return expect_dmf(original, values);
    case Format::kIt:
      return expect_it(original, values);
  }
  return keep("unknown format", {0});
}

// ------------------------------------------------------------ S3M check

std::string check_s3m_structure(const Bytes& before, const Bytes& after, const Expected& e,
                                const std::vector<std::string>& values) {
  // The layout may move, so parts are found through the parapointers of each module and compared
  // by content. Returns the first problem found, or an empty string. It relies on headers lying
  // one after another in the original, which expect_s3m requires before it allows a stamp.
  std::ostringstream problem;
  const unsigned orders = before[32], count = before[34], patterns = before[36];
  const unsigned grown = count + e.appended;
  if (after.size() < 96) return "stamped module shorter than its header";
  for (size_t i = 0; i < 96; ++i) {
    // The instrument count at 34 and the special-data parapointer at 62 may change; both are
    // checked on their own below.
    if (i == 34 || i == 62 || i == 63) continue;
    if (before[i] != after[i]) {
      problem << "header byte " << i << " changed from " << int{before[i]} << " to " << int{after[i]};
      return problem.str();
    }
  }
  if (after[34] != grown) {
    problem << "instrument count " << int{after[34]} << ", expected " << grown;
    return problem.str();
  }
  if (!std::equal(before.begin() + 96, before.begin() + 96 + orders, after.begin() + 96)) return "order list changed";
  const size_t table = 96 + orders;
  auto pp = [&](const Bytes& b, unsigned i) { return 16 * size_t{get16(b, table + 2 * i)}; };
  auto pattern_pp = [&](const Bytes& b, unsigned count_in, unsigned p) {
    return 16 * size_t{get16(b, table + 2 * count_in + 2 * p)};
  };
  auto in = [](const Bytes& b, size_t at, size_t n) { return at + n <= b.size(); };
  // The end of the last original header, given that the headers follow each other.
  const size_t old_end = pp(before, 0) + 80 * size_t{count};  // what lies from here on moves

  for (unsigned i = 0; i < grown; ++i) {
    const size_t a = pp(after, i);
    if (!in(after, a, 80)) {
      problem << "instrument " << i + 1 << " header beyond the end";
      return problem.str();
    }
    const auto line = e.slots.find(i + 1);
    if (i >= count) {
      // Appended headers must match this byte for byte: zeros but for the byte at 28, the number
      // at 32 and the line at 48.
      Bytes want(80, 0);
      want[28] = 64;
      put32(want, 32, 8363);
      if (line != e.slots.end()) put_line(want, 48, values[line->second], 27);
      if (!std::equal(want.begin(), want.end(), after.begin() + a)) {
        problem << "appended instrument " << i + 1 << " is not an empty instrument with its line";
        return problem.str();
      }
      continue;
    }
    const size_t o = pp(before, i);
    for (size_t k = 0; k < 80; ++k) {
      if (k >= 13 && k < 16) continue;  // sample parapointer: follows the data
      // Skips the 27 bytes of a name that received a line, compared with that line below. Byte 75
      // behind it must still be unchanged.
      if (k >= 48 && k < 75 && line != e.slots.end()) continue;
      if (before[o + k] != after[a + k]) {
        problem << "instrument " << i + 1 << " header byte " << k << " changed";
        return problem.str();
      }
    }
    if (line != e.slots.end()) {
      const Bytes want = stamp_line(values[line->second], 27);
      if (!std::equal(want.begin(), want.end(), after.begin() + a + 48)) {
        problem << "instrument " << i + 1 << " does not hold line " << line->second + 1;
        return problem.str();
      }
    }
    if (before[o] == 1) {
      // The length counts samples, and each flag doubles the bytes: 1000 in stereo and 16-bit take
      // 4000.
      uint64_t length = get32(before, o + 16);
      if (before[o + 31] & 2) length *= 2;  // stereo
      if (before[o + 31] & 4) length *= 2;  // 16-bit
      // The parapointer is 24 bits wide, with its high byte at 13 and its low two bytes at 14.
      const size_t d0 = 16 * ((size_t{before[o + 13]} << 16) | get16(before, o + 14));
      const size_t d1 = 16 * ((size_t{after[a + 13]} << 16) | get16(after, a + 14));
      // Compares no more than the original holds, so sample data cut off by the end of the file is
      // checked as far as it goes.
      const size_t n = static_cast<size_t>(std::min<uint64_t>(length, before.size() > d0 ? before.size() - d0 : 0));
      // A parapointer of 0 stores no data, and stays 0; one behind the old
      // block moves with the rest of the module.
      const bool follows = d0 < old_end || (after.size() >= before.size() && d1 == d0 + (after.size() - before.size()));
      const bool carried = d0 == 0 ? d1 == 0
                                   : d1 != 0 && (n == 0 || (in(after, d1, n) && std::equal(before.begin() + d0, before.begin() + d0 + n, after.begin() + d1)));
      if (!follows || !carried) {
        problem << "sample data of instrument " << i + 1 << " not carried over";
        return problem.str();
      }
    }
  }
  for (unsigned p = 0; p < patterns; ++p) {
    const size_t o = pattern_pp(before, count, p), a = pattern_pp(after, grown, p);
    // A parapointer of 0 means that the pattern has no stored data, and this must be the same in
    // both modules.
    if ((o == 0) != (a == 0)) {
      problem << "pattern " << p << " stored in one and not the other";
      return problem.str();
    }
    if (o == 0 || !in(before, o, 2)) continue;
    // The length is the pattern's first two bytes. The comparison starts at those bytes, so the
    // length field is checked too.
    const size_t n = std::min<size_t>(get16(before, o), before.size() - o);
    if (!in(after, a, n) || !std::equal(before.begin() + o, before.begin() + o + n, after.begin() + a)) {
      problem << "pattern " << p << " data not carried over";
      return problem.str();
    }
  }
  if (before[53] == 252) {
    const size_t o = table + 2 * count + 2 * patterns, a = table + 2 * grown + 2 * patterns;
    if (!in(after, a, 32) || !std::equal(before.begin() + o, before.begin() + o + 32, after.begin() + a)) {
      return "default panning table not kept";
    }
  }
  // Everything behind the old instrument block is carried over unchanged
  // and ends the stamped module.
  if (old_end <= before.size()) {
    // Compared from the end backwards, so it holds however far the grown tables and headers pushed
    // this part.
    const size_t n = before.size() - old_end;
    if (after.size() < n || !std::equal(before.begin() + old_end, before.end(), after.end() - n)) {
      return "the module behind the instrument headers is not carried over unchanged";
    }
  }
  // Without flag bit 7 the field points to nothing and must stay as it was, even though the module
  // has moved.
  if ((before[38] & 0x80) == 0) {
    return get16(before, 62) == get16(after, 62) ? "" : "a stale special-data parapointer changed";
  }
  // With the flag set the data may have moved, so the 16 bytes pointed to are compared and not the
  // pointers.
  const size_t special_before = 16 * size_t{get16(before, 62)}, special_after = 16 * size_t{get16(after, 62)};
  if ((special_before == 0) != (special_after == 0)) return "special-data parapointer appeared or vanished";
  // Special data in the header is the header, checked as such.
  if (special_before >= 96 && in(before, special_before, 16) &&
      (!in(after, special_after, 16) ||
       !std::equal(before.begin() + special_before, before.begin() + special_before + 16, after.begin() + special_after))) {
    return "special data not carried over";
  }
  return "";
}

std::string check_lines_in_slots(const Bytes& before, const Bytes& after, const Expected& e,
                                 const std::vector<std::string>& values) {
  // Used where the places of the lines are not fixed. It checks that bytes changed only inside
  // name slots and that each changed slot holds a whole line in rising order, but not how many
  // lines were written.
  if (before.size() != after.size()) return "size changed";
  std::vector<bool> in_slot(before.size(), false);
  for (size_t at : e.slot_offsets) {
    for (size_t k = 0; k < e.slot_width; ++k) in_slot[at + k] = true;
  }
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i] && !in_slot[i]) return "byte " + std::to_string(i) + " outside the name slots changed";
  }
  int previous = -1;
  for (unsigned s = 0; s < e.slot_offsets.size(); ++s) {
    const size_t at = e.slot_offsets[s];
    // An unchanged slot is passed over and does not count towards the order.
    if (std::equal(before.begin() + at, before.begin() + at + e.slot_width, after.begin() + at)) continue;
    int found = -1;
    for (unsigned i = 0; i < values.size(); ++i) {
      const Bytes line = stamp_line(values[i], e.slot_width);
      if (std::equal(line.begin(), line.end(), after.begin() + at)) found = static_cast<int>(i);
    }
    if (found < 0) return "slot " + std::to_string(s + 1) + " holds no whole stamp line";
    if (found <= previous) return "lines out of order at slot " + std::to_string(s + 1);
    previous = found;
  }
  return "";
}

}  // namespace plix::stamp_rules
