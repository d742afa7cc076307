#include "archivers/tools.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "archivers/tool.h"

namespace plix::archivers {

namespace {

using Strings = std::vector<std::string>;

// jlha is a Java program; it is started as its Debian wrapper starts it,
// without the wrapper's shell.
constexpr const char* kJlhaJar = "/usr/share/java/jlhafrontend.jar";

// A name as the Java launcher reads it from an argument file: quoted, with
// the quote and the backslash escaped, and the control characters it
// knows as escapes.
std::string java_argument(std::string_view arg) {
  std::string out = "\"";
  for (char c : arg) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\f': out += "\\f"; break;
      default: out += c;
    }
  }
  return out + "\"\n";
}

// The members as their own tool lists them, directories included.
std::function<std::optional<Strings>(const std::string&)> listed_as(ArchiveFormat kind) {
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

// What jlha is given for a tree: jlha gives a folder named to it an entry
// and takes in all below it, each folder there with an entry too; so a
// folder with an entry is named, and one without is opened and what is in
// it named. `entries` are the folder entries that come of it.
std::vector<std::string> jlha_names(const PackTree& tree, std::vector<std::string>* entries) {
  std::vector<std::string> out;
  std::vector<std::string> given;  // folders named, each ending with '/'
  const auto inside_given = [&](const std::string& path) {
    return std::any_of(given.begin(), given.end(), [&](const std::string& g) { return path.starts_with(g); });
  };
  for (const std::string& folder : tree.folders) {
    if (inside_given(folder + "/")) {
      entries->push_back(folder);
    } else if (std::find(tree.entries.begin(), tree.entries.end(), folder) != tree.entries.end()) {
      out.push_back(folder);
      given.push_back(folder + "/");
      entries->push_back(folder);
    }
  }
  for (const std::string& file : tree.files) {
    if (!inside_given(file)) out.push_back(file);
  }
  return out;
}

// The comment of an archive of this kind.
std::function<std::optional<std::string>(const std::string&)> comment_of(ArchiveFormat kind) {
  return [kind](const std::string& archive) { return archive_comment(kind, archive); };
}

}  // namespace

const Unpacker& arj_unpacker() {
  static const Unpacker tool{
      [](const std::string& archive) { return Strings{"arj", "x", "-y", "-i", archive}; },
      true,  // arj's codes are ARJ's
      ArchiveFormat::kUnknown,
      listed_as(ArchiveFormat::kArj),
      {},
      comment_of(ArchiveFormat::kArj),
  };
  return tool;
}

const Unpacker& arj_unpacker_for(const std::string& archive) {
  const std::optional<Strings> names = member_names(ArchiveFormat::kArj, archive);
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
      ArchiveFormat::kUnknown,
      listed_as(ArchiveFormat::kZip),
      {},
      comment_of(ArchiveFormat::kZip),
      // unzip carries a DOS-made name from code page 437 into Latin-1 (and
      // some bytes into the same one): it reads a copy whose such entries
      // say VFAT, whose names it keeps byte for byte.
      [](const std::string& archive) {
        std::vector<std::pair<uint64_t, char>> changes;
        if (const auto entries = zip_dos_named_entries(archive)) {
          for (uint64_t at : *entries) changes.emplace_back(at, kZipMadeOnVfat);
        }
        return changes;
      },
  };
  return tool;
}

const Unpacker& lhasa_unpacker() {
  static const Unpacker tool{
      [](const std::string& archive) { return Strings{"lhasa", "xfq", archive}; },
      false,
      ArchiveFormat::kLzh,  // lhasa ends with 0 at a header it cannot read
      listed_as(ArchiveFormat::kLzh),
      // lhasa writes a path without small letters in small letters (taking
      // it for a DOS name); the program gives it back its own.
      [](const std::string& path) {
        if (std::any_of(path.begin(), path.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return path;
        std::string made = path;
        for (char& c : made) {
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return made;
      },
  };
  return tool;
}

const Unpacker& unar_unpacker() {
  static const Unpacker tool{
      [](const std::string& archive) { return Strings{"unar", "-q", "-f", "-D", "-nr", "-k", "skip", archive}; },
      false,
      ArchiveFormat::kUnknown,
      lsar_names,
  };
  return tool;
}

// -U keeps the names' case as the archive has it.
const Unpacker& nomarch_unpacker() {
  static const Unpacker tool{
      [](const std::string& archive) { return Strings{"nomarch", "-U", archive}; },
      false,
      ArchiveFormat::kUnknown,
      listed_as(ArchiveFormat::kArc),
  };
  return tool;
}

const Packer& arj_packer() {
  static const Packer tool{
      ArchiveFormat::kArj,
      // arj expands wildcards in every name it is given, so it gets one
      // wildcard over the directory that holds exactly the files: flat, or
      // the tree below it with -r, where -a1 gives every folder an entry.
      [](const std::string& archive, const PackTree& tree, const std::string&, bool comment) {
        PackCall call{{"arj", "a", tree.folders.empty() ? "-e" : "-r", "-y", "-i", "-2h", "-jm", "-m1"}};
        if (!tree.entries.empty()) {
          call.argv.push_back("-a1");
          call.entries = tree.folders;
        }
        if (comment) call.argv.push_back("-z/dev/fd/3");
        call.argv.push_back(archive);
        call.argv.push_back("*");
        return call;
      },
      [](const std::string& archive) { return Strings{"arj", "t", "-y", "-i", archive}; },
      true,
      {},
  };
  return tool;
}

const Packer& zip_packer() {
  static const Packer tool{
      ArchiveFormat::kZip,
      // zip reads its names from standard input, a line each (but for the
      // rare one that holds a line break, given after "--"); with wildcards
      // off each name is a name.
      [](const std::string& archive, const PackTree& tree, const std::string&, bool) {
        PackCall call{{"zip", "-q", "-X", "-nw", archive, "-@", "--"}, "", true};
        // A folder named with its '/' is given its entry alone.
        std::vector<std::string> names;
        for (const std::string& folder : tree.entries) names.push_back(folder + "/");
        names.insert(names.end(), tree.files.begin(), tree.files.end());
        call.entries = tree.entries;
        for (const std::string& n : names) {
          if (n.find_first_of("\r\n") != std::string::npos) {
            call.argv.push_back("./" + n);
          } else {
            call.list += n + "\n";
          }
        }
        return call;
      },
      [](const std::string& archive) { return Strings{"unzip", "-tqq", archive}; },
      true,
      {},
      // zip reads the comment from standard input up to a line of a single
      // dot.
      [](const std::string& archive) { return Strings{"zip", "-q", "-z", archive}; },
  };
  return tool;
}

const Packer& jlha_packer() {
  static const Packer tool{
      ArchiveFormat::kLzh,
      // The Java launcher reads the whole command from an argument file.
      [](const std::string& archive, const PackTree& tree, const std::string& list, bool) {
        PackCall call{{"java", "@" + list}};
        for (std::string_view arg : {std::string_view("-jar"), std::string_view(kJlhaJar), std::string_view("c")}) {
          call.list += java_argument(arg);
        }
        call.list += java_argument(archive);
        // jlha takes every name after the archive for a file, as written
        // (a "./" would stay in front of it in the archive).
        for (const std::string& n : jlha_names(tree, &call.entries)) call.list += java_argument(n);
        return call;
      },
      [](const std::string& archive) { return Strings{"lhasa", "tq", archive}; },
      false,  // jlha ends with 0 even after a failure
      {"LC_ALL=C.UTF-8"},  // names read as UTF-8
  };
  return tool;
}

}  // namespace plix::archivers
