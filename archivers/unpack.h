// Unpacking: the tool extracts the archive into a private directory inside
// the target directory, then every regular file found there moves into the
// target, flat under its base name or with its path, and the private
// directory goes. Nothing lands outside the target; links, devices and the
// like never leave the private directory. An archive whose member names
// climb out of the target is refused before any tool extracts it.
#pragma once

#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archivers/command_line.h"
#include "archivers/kinds.h"
#include "archivers/outcome.h"
#include "platform/host_names_posix.h"

namespace plix::archivers {

struct UnpackJob {
  std::string archive;              // DOS path
  std::string default_ext;          // added when the archive is not found and its name has no extension
  std::string target;               // DOS path of the target directory; "" the current one
  std::vector<std::string> masks;   // members kept; none or "*.*" all
  bool keep_paths = false;          // the folders inside the archive are kept
  std::string record;               // DOS path of a new file for what the archive holds besides its files; "" none
};

struct Unpacker {
  // The tool's command for an absolute archive path; it runs in the
  // (empty) private directory and extracts into it.
  std::function<std::vector<std::string>(const std::string& archive)> command;
  // The tool's nonzero exit codes are the program's own, passed on as
  // they are; otherwise any failure is told by the program's codes.
  bool passes_codes = false;
  // A tool that may stop early without saying so: the files it made are
  // counted against the archive's headers, read by the program.
  ArchiveFormat counted = ArchiveFormat::kUnknown;
  // The paths of the archive's members (directories too), read before
  // anything is unpacked; nullopt when they cannot be listed.
  std::function<std::optional<std::vector<std::string>>(const std::string& archive)> names = {};
  // The path the tool makes for a member's path (with '/'), where it
  // changes it: lhasa writes an all-capital DOS name in small letters.
  std::function<std::string(const std::string& path)> as_made = {};
  // The archive's comment, byte for byte, where the tool's kind has one.
  std::function<std::optional<std::string>(const std::string& archive)> comment = {};
  // Bytes to change in a private copy of the archive that the tool reads
  // instead, so that it keeps names it would change (at offset, the byte);
  // none: it reads the archive.
  std::function<std::vector<std::pair<uint64_t, char>>(const std::string& archive)> copy_changes = {};
};

// Whether a member's path leads out of the directory it is unpacked into:
// absolute, with a drive letter, or through "..", with either slash.
bool climbs_out(std::string_view path);

// Picks the unpacker for the archive at an absolute host path, or says
// why there is none.
using ChooseUnpacker = std::function<const Unpacker*(const std::string& archive, Outcome* refusal)>;

Outcome unpack(HostNames& host_names, const UnpackJob& job, const ChooseUnpacker& choose);

// The unpack command "archive [target/] [mask...]" with only the switches
// `allowed` (which change nothing: nothing is asked) and -keep=FILE; flat,
// or with the paths when `keep_paths`.
Outcome unpack_command(HostNames& host_names, const Arguments& args, std::initializer_list<std::string_view> allowed,
                       const std::string& default_ext, const ChooseUnpacker& choose, bool keep_paths = false);

// A chooser of one unpacker (which must outlive it); with a kind, only
// for archives that carry its signature.
ChooseUnpacker only(const Unpacker* unpacker, ArchiveFormat kind = ArchiveFormat::kUnknown);

// An outcome for a tool that could not be started.
Outcome not_started(const std::string& tool, int spawn_error);

}  // namespace plix::archivers
