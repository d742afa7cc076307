#include "archivers/tools.h"

namespace plix::archivers {

namespace {

using Strings = std::vector<std::string>;

// jlha is a Java program; it is started as its Debian wrapper starts it,
// without the wrapper's shell.
constexpr const char* kJlhaJar = "/usr/share/java/jlhafrontend.jar";

Strings with_names(Strings argv, const Strings& names) {
  for (const std::string& n : names) argv.push_back("./" + n);
  return argv;
}

}  // namespace

const Unpacker kArjUnpacker{
    [](const std::string& archive) { return Strings{"arj", "x", "-y", "-i", archive}; },
    true,  // arj's codes are ARJ's
};

const Unpacker kUnzipUnpacker{
    // An empty password: an encrypted member is skipped (code 82), never
    // asked for.
    [](const std::string& archive) { return Strings{"unzip", "-qq", "-o", "-P", "", archive}; },
    true,  // Info-ZIP's codes follow PKWARE's
};

const Unpacker kLhasaUnpacker{
    [](const std::string& archive) { return Strings{"lhasa", "xfq", archive}; },
    false,
};

const Unpacker kUnarUnpacker{
    [](const std::string& archive) { return Strings{"unar", "-q", "-f", "-D", "-nr", "-k", "skip", archive}; },
    false,
};

// -U keeps the names' case as the archive has it.
const Unpacker kNomarchUnpacker{
    [](const std::string& archive) { return Strings{"nomarch", "-U", archive}; },
    false,
};

const Packer kArjPacker{
    ArchiveKind::kArj,
    // arj expands wildcards in every name it is given, so it gets one
    // wildcard over the directory that holds exactly the files.
    [](const std::string& archive, const Strings&, bool comment) {
      Strings argv{"arj", "a", "-e", "-y", "-i", "-2h", "-jm", "-m1"};
      if (comment) argv.push_back("-z/dev/fd/3");
      argv.push_back(archive);
      argv.push_back("*");
      return argv;
    },
    [](const std::string& archive) { return Strings{"arj", "t", "-y", "-i", archive}; },
    true,
    {},
};

const Packer kZipPacker{
    ArchiveKind::kZip,
    // zip reads the comment from standard input up to a line of a single
    // dot; with wildcards off and "--", each name is a name.
    [](const std::string& archive, const Strings& names, bool comment) {
      Strings argv{"zip", "-q", "-X", "-nw"};
      if (comment) argv.push_back("-z");
      argv.push_back(archive);
      argv.push_back("--");
      return with_names(argv, names);
    },
    [](const std::string& archive) { return Strings{"unzip", "-tqq", archive}; },
    true,
    {},
};

const Packer kJlhaPacker{
    ArchiveKind::kLzh,
    [](const std::string& archive, const Strings& names, bool) {
      return with_names(Strings{"java", "-jar", kJlhaJar, "c", archive}, names);
    },
    [](const std::string& archive) { return Strings{"lhasa", "tq", archive}; },
    false,  // jlha ends with 0 even after a failure
    {"LC_ALL=C.UTF-8"},  // names read as UTF-8
};

}  // namespace plix::archivers
