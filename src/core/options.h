// The option set and the archiver locations: filled at start-up by the
// configuration file and then the switches, read everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/module_type.h"

namespace plix {

// The values of the PACK and UNPACK settings.
enum PackSetting : uint8_t { kPackArj = 2, kPackZip = 3, kPackRar = 4, kPackUc2 = 5, kPackLha = 6, kPackSame = 101 };
enum UnpackSetting : uint8_t { kUnpackGus = 1, kUnpackPacker = 102 };

struct OptionSet {
  bool per_file_backups = false;  // /B, FULL_BACKUP
  bool single_backup = false;     // /S, SINGLE_BACKUP
  bool archives_enabled = true;   // /A, NO_ARCHIVES
  bool modules_only = false;      // /M, MODS_ONLY
  bool never_overwrite = false;   // /D, DONT_KILL
  bool mod_signature_required = true;  // /NO_MOD_SIG
  bool always_convert = false;    // /C, CONVERT
  bool diagnostics = false;       // /X
  bool recursive = false;         // /R, -r, --recursive: every folder of the tree
  bool no_pause = false;          // --no-pause, NO_PAUSE: no pauses after messages
  bool dry_run = false;           // -n, --dry-run: nothing on disk is changed
  uint8_t packer = kPackArj;
  uint8_t unpacker = kUnpackPacker;
  std::string archiver_dir;         // UTILS, any host path
  std::string member_mask = "*.*";  // ARC_SPEC, up to 8 characters
  std::string comment_file;         // COMMENT, any host path
  unsigned child_timeout = 600;     // CHILD_TIMEOUT: seconds an archiver may run
  std::array<bool, kModuleTypeCount> format_enabled{true, true, true, true, true, true, true, true};
};

// The archiver programs, in the order they are looked for.
enum Archiver : uint8_t { kArj, kGus, kPkunzip, kPkzip, kRar, kUc, kLha, kArchiverCount };
inline constexpr std::array<const char*, kArchiverCount> kArchiverPrograms = {
    "ARJ.EXE", "GUS.EXE", "PKUNZIP.EXE", "PKZIP.EXE", "RAR.EXE", "UC.EXE", "LHA.EXE"};

struct ArchiverLocation {
  bool found = false;
  std::string prefix;  // directory prefix, empty for the current directory
};
using ArchiverLocations = std::array<ArchiverLocation, kArchiverCount>;

// Text values that are not paths are cut at their maximum lengths without a
// message; paths are never cut.
inline std::string cut(std::string text, size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

}  // namespace plix
