#include "archivers/tools.h"

#include <algorithm>
#include <optional>

#include "archivers/tool.h"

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

// The members as their own tool lists them, directories included.
std::function<std::optional<Strings>(const std::string&)> listed_as(ArchiveKind kind) {
  return [kind](const std::string& archive) { return member_names(kind, archive, true); };
}

// lsar lists what unar unpacks: a line naming the archive, then one line a
// member (a name holding a line break comes as two lines, each of them
// checked as a name).
std::optional<Strings> lsar_names(const std::string& archive) {
  const ToolRun run = run_tool(ToolCall{.argv = {"lsar", archive}, .cwd = "/", .whole_output = true});
  if (!run.started || run.signal != 0 || run.code != 0) return std::nullopt;
  Strings names;
  size_t start = run.output.find('\n');
  while (start != std::string::npos && start + 1 < run.output.size()) {
    const size_t end = run.output.find('\n', start + 1);
    names.push_back(run.output.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
    start = end;
  }
  return names;
}

}  // namespace

const Unpacker& arj_unpacker() {
  static const Unpacker tool{
      [](const std::string& archive) { return Strings{"arj", "x", "-y", "-i", archive}; },
      true,  // arj's codes are ARJ's
      ArchiveKind::kUnknown,
      listed_as(ArchiveKind::kArj),
  };
  return tool;
}

const Unpacker& arj_unpacker_for(const std::string& archive) {
  const std::optional<Strings> names = member_names(ArchiveKind::kArj, archive);
  // "." and ".." are no such names: arj takes them out of a path.
  const auto dotted_name = [](const std::string& n) {
    const std::string first = n.substr(0, n.find_first_of("/\\"));
    return !first.empty() && first[0] == '.' && first != "." && first != "..";
  };
  const bool dotted = names && std::any_of(names->begin(), names->end(), dotted_name);
  return dotted ? unar_unpacker() : arj_unpacker();
}

const Unpacker& unzip_unpacker() {
  static const Unpacker tool{
      // An empty password: an encrypted member is skipped (code 82), never
      // asked for.
      [](const std::string& archive) { return Strings{"unzip", "-qq", "-o", "-P", "", archive}; },
      true,  // Info-ZIP's codes follow PKWARE's
      ArchiveKind::kUnknown,
      listed_as(ArchiveKind::kZip),
  };
  return tool;
}

const Unpacker& lhasa_unpacker() {
  static const Unpacker tool{
      [](const std::string& archive) { return Strings{"lhasa", "xfq", archive}; },
      false,
      ArchiveKind::kLzh,  // lhasa ends with 0 at a header it cannot read
      listed_as(ArchiveKind::kLzh),
  };
  return tool;
}

const Unpacker& unar_unpacker() {
  static const Unpacker tool{
      [](const std::string& archive) { return Strings{"unar", "-q", "-f", "-D", "-nr", "-k", "skip", archive}; },
      false,
      ArchiveKind::kUnknown,
      lsar_names,
  };
  return tool;
}

// -U keeps the names' case as the archive has it.
const Unpacker& nomarch_unpacker() {
  static const Unpacker tool{
      [](const std::string& archive) { return Strings{"nomarch", "-U", archive}; },
      false,
      ArchiveKind::kUnknown,
      listed_as(ArchiveKind::kArc),
  };
  return tool;
}

const Packer& arj_packer() {
  static const Packer tool{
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
  return tool;
}

const Packer& zip_packer() {
  static const Packer tool{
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
  return tool;
}

const Packer& jlha_packer() {
  static const Packer tool{
      ArchiveKind::kLzh,
      [](const std::string& archive, const Strings& names, bool) {
        return with_names(Strings{"java", "-jar", kJlhaJar, "c", archive}, names);
      },
      [](const std::string& archive) { return Strings{"lhasa", "tq", archive}; },
      false,  // jlha ends with 0 even after a failure
      {"LC_ALL=C.UTF-8"},  // names read as UTF-8
  };
  return tool;
}

}  // namespace plix::archivers
