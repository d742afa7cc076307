// Packing with move semantics: the files of the source directory, flat or
// with the folders below it, go into a new archive built under a private name beside its final
// place and tested there; only then does it take its name (never over an
// existing file) and only then do the sources it holds go. After any
// failure nothing of an archive is left and every source is where it was.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archivers/command_line.h"
#include "archivers/kinds.h"
#include "archivers/outcome.h"
#include "platform/host_names_posix.h"

namespace plix::archivers {

enum class CommentFrom { kNone, kFile, kStandardInput };

struct PackJob {
  std::string archive;        // DOS path; `ext` is added when its name has none
  std::string ext;            // ".ARJ", ".ZIP", ".LZH"
  std::string sources;        // DOS pattern of the files to pack, such as "PLIXTMP.$$$/*.*"
  bool move = true;           // delete the sources once the archive is in place
  CommentFrom comment = CommentFrom::kNone;
  std::string comment_file;   // DOS path, with CommentFrom::kFile
  bool keep_paths = false;    // the folders below the source directory go in, with their paths
  std::string record;         // DOS path of an unpacker's record of the archive this one replaces; "" none
};

// What a packer packs: the files (paths with '/' from the source directory
// on), every folder they lie in, and the folders that get an entry of their
// own (an empty one always does: it is held by nothing else).
struct PackTree {
  std::vector<std::string> files;
  std::vector<std::string> folders;  // a folder before the folders in it
  std::vector<std::string> entries;
};

// How a packing tool is called: its arguments, and the text of a list of
// names it reads from a file (named in the arguments, or given as its
// standard input), so that no number of names is too many for one command
// line; and the folder entries the tool writes for the tree it is given.
struct PackCall {
  std::vector<std::string> argv;
  std::string list = {};       // the list file's text; "" for none
  bool list_on_input = false;  // the list file is the tool's standard input
  std::vector<std::string> entries = {};
};

struct Packer {
  ArchiveFormat kind;
  // The tool's call: it runs in a directory that holds exactly the files
  // and folders of `tree`, writes the absolute path `archive`, and finds
  // its list at the absolute path `list`. With a comment file it finds the
  // comment at /dev/fd/3; a comment from standard input is its standard
  // input, unless its list is (then `comment_command` puts the comment on).
  std::function<PackCall(const std::string& archive, const PackTree& tree, const std::string& list, bool comment)>
      command;
  // The tool's test of the absolute path `archive`.
  std::function<std::vector<std::string>(const std::string& archive)> test;
  bool passes_codes = false;     // as Unpacker::passes_codes
  std::vector<std::string> env;  // NAME=VALUE set for the packing tool
  // For a tool whose standard input holds its list: a second run that
  // puts the comment, read from standard input, on the new `archive`.
  std::function<std::vector<std::string>(const std::string& archive)> comment_command = {};
};

Outcome pack(HostNames& host_names, const PackJob& job, const Packer& packer);

// The pack command "archive dir/mask" with only the switches `allowed` and
// -keep=FILE; `job` comes with what the command and the other switches said.
Outcome pack_command(HostNames& host_names, const Arguments& args, std::initializer_list<std::string_view> allowed, PackJob job,
                     const Packer& packer);

}  // namespace plix::archivers
