#include "archivers/pack.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>

#include "archivers/archive_record.h"
#include "archivers/command_line.h"
#include "archivers/host_files.h"
#include "archivers/tool.h"
#include "archivers/unpack.h"
#include "dos/dos_names.h"
#include "platform/file_system_posix.h"
#include "platform/host_tree_posix.h"

namespace plix::archivers {

namespace {

constexpr size_t kMostComment = 65535;  // what a ZIP comment holds

class OwnedFd {
 public:
  OwnedFd() = default;
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

struct Source {
  std::string name;  // host name in the source directory
  dev_t dev;
  ino_t ino;
};

std::string join(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

// The DOS directory of a pattern, separator kept, and its mask.
void split_pattern(const std::string& pattern, std::string* dir, std::string* mask) {
  const size_t cut = pattern.find_last_of("/\\");
  *dir = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
  *mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
}

// The regular files the pattern names, as the platform's directory search
// finds them (so never a link), by their host names.
int list_sources(HostNames& host_names, const std::string& pattern, std::string* source_dir, std::vector<Source>* sources) {
  // "DIR/" means all its files.
  const std::string search = names_directory(pattern) ? pattern + "*.*" : pattern;
  std::string dir_dos;
  std::string mask;
  split_pattern(search, &dir_dos, &mask);
  *source_dir = absolute(host_names.resolve(dir_dos).path());
  PosixFileSystem fs(host_names);
  for (const DirEntry& entry : fs.find(search, kMaskFiles)) {
    const std::string name = entry.long_name.empty() ? host_names.resolve(dir_dos + entry.name).name : entry.long_name;
    struct stat st;
    if (::lstat(join(*source_dir, name).c_str(), &st) != 0) return errno;
    if (S_ISREG(st.st_mode)) sources->push_back(Source{name, st.st_dev, st.st_ino});
  }
  return 0;
}

// A private directory of this system's programs, left by one that was
// killed: never a source.
bool is_private_dir(const std::string& name) {
  constexpr std::string_view kPrefix = ".plix-";
  return name.size() == kPrefix.size() + 6 && name.starts_with(kPrefix);
}

// The regular files and folders below the open directory `dir_fd` (at
// `path` from the source directory on), never through a link; `mask`
// selects files by their names, as long names are matched.
int list_tree(int dir_fd, const std::string& path, const std::string& mask, std::vector<Source>* sources,
              PackTree* tree) {
  std::vector<std::string> names;
  if (int e = host_names_in(dir_fd, &names)) return e;
  std::vector<std::string> folders;
  for (const std::string& name : names) {
    struct stat st;
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    const std::string at = path.empty() ? name : path + "/" + name;
    if (S_ISDIR(st.st_mode)) {
      if (!(path.empty() && is_private_dir(name))) folders.push_back(name);
    } else if (S_ISREG(st.st_mode) && long_name_match(mask, name)) {
      sources->push_back(Source{at, st.st_dev, st.st_ino});
      tree->files.push_back(at);
    }
  }
  for (const std::string& name : folders) {
    const std::string at = path.empty() ? name : path + "/" + name;
    tree->folders.push_back(at);
    const int sub = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) return errno;
    const int e = list_tree(sub, at, mask, sources, tree);
    ::close(sub);
    if (e != 0) return e;
  }
  return 0;
}

int list_source_tree(HostNames& host_names, const std::string& pattern, std::string* source_dir, std::vector<Source>* sources,
                     PackTree* tree) {
  const std::string search = names_directory(pattern) ? pattern + "*.*" : pattern;
  std::string dir_dos;
  std::string mask;
  split_pattern(search, &dir_dos, &mask);
  *source_dir = absolute(host_names.resolve(dir_dos).path());
  const int fd = ::open(source_dir->empty() ? "." : source_dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int e = list_tree(fd, "", mask, sources, tree);
  ::close(fd);
  return e;
}

// The folders that get an entry: those the replaced archive had (all when
// that is not known), and every empty one.
std::vector<std::string> folder_entries(const PackTree& tree, const ArchiveRecord* record) {
  std::vector<std::string> out;
  for (const std::string& folder : tree.folders) {
    const std::string inside = folder + "/";
    const auto holds = [&](const std::string& path) { return path.starts_with(inside); };
    const bool empty = std::none_of(tree.files.begin(), tree.files.end(), holds) &&
                       std::none_of(tree.folders.begin(), tree.folders.end(), holds);
    const bool had = record == nullptr || !record->folders_known ||
                     std::find(record->folders.begin(), record->folders.end(), folder) != record->folders.end();
    if (empty || had) out.push_back(folder);
  }
  return out;
}

// Gives the ZIP archive at `path`, which has no comment, the comment
// `text` byte for byte.
int set_zip_comment(const std::string& path, const std::string& text) {
  constexpr size_t kEndRecord = 22;
  OwnedFd fd;
  fd.reset(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return errno;
  if (st.st_size < static_cast<off_t>(kEndRecord) || text.size() > kMostComment) return EINVAL;
  unsigned char end[kEndRecord];
  if (::pread(fd.get(), end, kEndRecord, st.st_size - static_cast<off_t>(kEndRecord)) != static_cast<ssize_t>(kEndRecord) ||
      std::string_view(reinterpret_cast<char*>(end), 4) != "PK\x05\x06" || end[20] != 0 || end[21] != 0) {
    return EINVAL;
  }
  const unsigned char size[2] = {static_cast<unsigned char>(text.size() & 0xFF),
                                 static_cast<unsigned char>(text.size() >> 8)};
  if (::pwrite(fd.get(), size, 2, st.st_size - 2) != 2 ||
      ::pwrite(fd.get(), text.data(), text.size(), st.st_size) != static_cast<ssize_t>(text.size())) {
    return errno != 0 ? errno : EIO;
  }
  return ::fsync(fd.get()) == 0 ? 0 : errno;
}

// The list a tool reads its names from, written to a new private file at
// `path` and open for reading from its start.
int write_list(const std::string& path, const std::string& text, OwnedFd* fd) {
  OwnedFd out;
  out.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) return errno;
  for (size_t done = 0; done < text.size();) {
    const ssize_t put = ::write(out.get(), text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put < 0 ? errno : EIO;
    done += static_cast<size_t>(put);
  }
  fd->reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  return fd->get() < 0 ? errno : 0;
}

// The comment a tool reads: the file, or what standard input held.
Outcome open_comment(HostNames& host_names, const PackJob& job, OwnedFd* fd) {
  if (job.comment == CommentFrom::kFile) {
    const std::string path = host_names.resolve(job.comment_file).path();
    fd->reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (fd->get() < 0 || ::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      return failure(Fault::kCannotOpen, "cannot open the comment file " + job.comment_file);
    }
  } else if (job.comment == CommentFrom::kStandardInput) {
    // Nobody is asked: a comment is read only from a file or a pipe.
    if (::isatty(0)) return failure(Fault::kBadComment, "the comment must come on standard input, not from a terminal");
    std::string text;
    char buf[4096];
    for (;;) {
      const ssize_t got = ::read(0, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return failure(Fault::kBadComment, "cannot read the comment from standard input");
      if (got == 0) break;
      text.append(buf, static_cast<size_t>(got));
      if (text.size() > kMostComment) return failure(Fault::kBadComment, "the comment is longer than 65,535 bytes");
    }
    fd->reset(::memfd_create("comment", MFD_CLOEXEC));
    if (fd->get() < 0) return host_failure(errno, "cannot keep the comment");
    if (::write(fd->get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::lseek(fd->get(), 0, SEEK_SET) != 0) {
      return host_failure(errno, "cannot keep the comment");
    }
  }
  return Outcome{};
}

// A tool run that ended badly, as an outcome; kNone when it went well.
Outcome judged(const ToolRun& run, const std::string& tool, bool passes_codes, Fault otherwise,
               const std::string& build_dir) {
  if (!run.started) return not_started(tool, run.spawn_error);
  if (run.signal != 0 || termination_requested() != 0) {
    return Outcome{Fault::kInterrupted, 0, run.signal, tool + " was interrupted", run.output};
  }
  if (run.code == 0) return Outcome{};
  Outcome o;
  if (passes_codes) {
    o = failure(Fault::kToolCode, tool + " failed with code " + std::to_string(run.code));
    o.tool_code = run.code;
  } else if (out_of_space(build_dir, run.output)) {
    o = failure(Fault::kDiskFull, "the disk is full");
  } else {
    o = failure(otherwise, tool + " failed");
  }
  o.detail = run.output;
  return o;
}

// The archive holds every source, by name, and the folder entries it
// should, and nothing else.
bool holds_exactly(ArchiveFormat kind, const std::string& archive, std::vector<std::string> names) {
  std::optional<std::vector<std::string>> held = member_names(kind, archive, true);
  if (!held) return false;
  for (std::string& name : *held) {
    if (name.size() > 1 && name.back() == '/') name.pop_back();
  }
  std::sort(held->begin(), held->end());
  std::sort(names.begin(), names.end());
  return *held == names;
}

}  // namespace

Outcome pack_command(HostNames& host_names, const Arguments& args_given, std::initializer_list<std::string_view> allowed,
                     PackJob job, const Packer& packer) {
  Arguments args = args_given;
  job.record = take_record_switch(&args.switches);
  if (!all_known(args.switches, allowed) || args.operands.size() != 2) {
    return failure(Fault::kBadParameters, "bad parameters for packing");
  }
  job.archive = args.operands[0];
  job.sources = args.operands[1];
  return pack(host_names, job, packer);
}

namespace {

bool failed(const Outcome& o) { return o.fault != Fault::kNone; }

// One packing, step by step: what goes in, where the archive goes, the
// copies the tool sees, the tool's run, the checks of what it made, and the
// naming and the sources' removal. Each step's outcome is kNone to go on.
class Packing {
 public:
  Packing(HostNames& host_names, const PackJob& job, const Packer& packer)
      : host_names_(host_names), job_(job), packer_(packer) {}

  Outcome run() {
    for (Outcome (Packing::*step)() : {&Packing::gather, &Packing::place, &Packing::take_comment, &Packing::stage,
                                       &Packing::make, &Packing::check, &Packing::name_and_clear}) {
      if (Outcome o = (this->*step)(); failed(o)) return o;
    }
    return done();
  }

 private:
  // The sources, and what the replaced archive held besides its files.
  Outcome gather() {
    const int listed = job_.keep_paths ? list_source_tree(host_names_, job_.sources, &source_dir_, &sources_, &tree_)
                                       : list_sources(host_names_, job_.sources, &source_dir_, &sources_);
    if (listed != 0) return host_failure(listed, "cannot read " + job_.sources);
    if (sources_.empty()) return failure(Fault::kNoFiles, "no files match " + job_.sources);
    ArchiveRecord record;
    bool have_record = false;
    if (!job_.record.empty()) {
      const int e = read_record(host_names_.resolve(job_.record).path(), &record);
      if (e != 0 && e != ENOENT) return failure(Fault::kCannotOpen, "cannot read " + job_.record);
      have_record = e == 0;
    }
    if (job_.keep_paths) tree_.entries = folder_entries(tree_, have_record ? &record : nullptr);
    if (job_.comment == CommentFrom::kNone && have_record) kept_comment_ = record.comment;
    return {};
  }

  Outcome place() {
    archive_dos_ = has_extension(job_.archive) ? job_.archive : job_.archive + job_.ext;
    place_ = host_names_.resolve(archive_dos_, true);
    if (place_.found) return failure(Fault::kCannotCreate, archive_dos_ + " exists already");
    if (place_.new_name.empty()) return failure(Fault::kCannotCreate, "cannot make " + archive_dos_ + " there");
    archive_dir_ = absolute(place_.dir);
    return {};
  }

  // ARJ reads a kept comment as a file; a ZIP's is written in after.
  Outcome take_comment() {
    if (Outcome o = open_comment(host_names_, job_, &comment_); failed(o)) return o;
    kept_for_arj_ = kept_comment_ && packer_.kind == ArchiveFormat::kArj;
    if (kept_for_arj_) {
      comment_.reset(::memfd_create("comment", MFD_CLOEXEC));
      if (comment_.get() < 0 ||
          ::write(comment_.get(), kept_comment_->data(), kept_comment_->size()) !=
              static_cast<ssize_t>(kept_comment_->size()) ||
          ::lseek(comment_.get(), 0, SEEK_SET) != 0) {
        return host_failure(errno, "cannot keep the comment");
      }
    }
    return {};
  }

  // The archive is made beside its final place, so that naming it is a
  // rename; the tool sees copies of the sources (hard links where it can),
  // so that no other file of the directory can slip in.
  Outcome stage() {
    if (int e = build_.make_in(archive_dir_)) return host_failure(e, "cannot write in " + archive_dir_);
    if (int e = stage_.make_in(source_dir_)) return host_failure(e, "cannot write in " + source_dir_);
    for (const std::string& folder : tree_.folders) {
      if (::mkdir(join(stage_.path(), folder).c_str(), 0700) != 0) return host_failure(errno, "cannot take " + folder);
    }
    for (const Source& s : sources_) {
      if (int e = link_or_copy(join(source_dir_, s.name), join(stage_.path(), s.name))) {
        return host_failure(e, "cannot take " + s.name);
      }
      names_.push_back(s.name);
    }
    if (!job_.keep_paths) tree_.files = names_;
    if (const int sig = termination_requested()) return Outcome{Fault::kInterrupted, 0, sig, "interrupted", ""};
    return {};
  }

  // The tool packs the copies, and gives the archive its comment after
  // where it takes it by a command of its own.
  Outcome make() {
    built_ = build_.path() + "/NEW" + job_.ext;
    const bool with_comment = job_.comment != CommentFrom::kNone;
    const bool comment_after = with_comment && packer_.comment_command;
    const std::string list_path = build_.path() + "/NAMES";
    how_ = packer_.command(built_, tree_, list_path, (with_comment && !comment_after) || kept_for_arj_);
    OwnedFd list;
    if (!how_.list.empty()) {
      if (int e = write_list(list_path, how_.list, &list)) return host_failure(e, "cannot write the list of files");
    }
    ToolCall call{.argv = how_.argv, .cwd = stage_.path()};
    if (how_.list_on_input) {
      call.stdin_fd = list.get();
    } else if (job_.comment == CommentFrom::kStandardInput && !comment_after) {
      call.stdin_fd = comment_.get();
    }
    if (job_.comment == CommentFrom::kFile || kept_for_arj_) call.fd3 = comment_.get();
    call.env = packer_.env;
    tool_ = call.argv[0];
    made_ = run_tool(call);
    if (Outcome o = judged(made_, tool_, packer_.passes_codes, Fault::kTestFailed, build_.path()); failed(o)) return o;
    if (comment_after) {
      ToolCall commenting{.argv = packer_.comment_command(built_), .cwd = build_.path(), .stdin_fd = comment_.get()};
      commenting.env = packer_.env;
      const ToolRun commented = run_tool(commenting);
      if (Outcome o = judged(commented, commenting.argv[0], packer_.passes_codes, Fault::kBadComment, build_.path());
          failed(o)) {
        return o;
      }
    }
    return {};
  }

  // What the tool made is a private, whole archive of every source.
  Outcome check() {
    const std::vector<std::string> test = packer_.test(built_);
    struct stat st;
    if (::lstat(built_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return made_badly(tool_ + " made no archive");
    if (kept_comment_ && packer_.kind == ArchiveFormat::kZip) {
      if (int e = set_zip_comment(built_, *kept_comment_)) return host_failure(e, "cannot keep the comment");
    }
    // Nobody else reads the new archive before whoever asked for it gives it
    // the rights it is to have.
    if (::chmod(built_.c_str(), S_IRUSR | S_IWUSR) != 0) return host_failure(errno, "cannot make the archive private");
    const ToolRun tested = run_tool(ToolCall{.argv = test, .cwd = build_.path()});
    if (Outcome o = judged(tested, test[0], false, Fault::kTestFailed, build_.path()); failed(o)) {
      if (o.fault == Fault::kTestFailed) o.text = "the new archive fails its test";
      if (o.fault == Fault::kDiskFull || o.fault == Fault::kTestFailed) o.detail = made_.output + tested.output;
      return o;
    }
    std::vector<std::string> expected = names_;
    expected.insert(expected.end(), how_.entries.begin(), how_.entries.end());
    if (!holds_exactly(packer_.kind, built_, expected)) return made_badly("the new archive does not hold every file");
    return {};
  }

  // A tool that made too little was short of room, or failed.
  Outcome made_badly(const std::string& text) const {
    Outcome o = failure(out_of_space(build_.path(), made_.output) ? Fault::kDiskFull : Fault::kTestFailed, text);
    o.detail = made_.output;
    return o;
  }

  Outcome name_and_clear() {
    if (int e = rename_no_replace(built_, join(archive_dir_, place_.new_name))) {
      if (e == EEXIST) return failure(Fault::kCannotCreate, archive_dos_ + " exists already");
      return host_failure(e, "cannot name the archive " + archive_dos_);
    }
    if (!job_.move) return {};
    size_t kept = 0;
    for (const Source& s : sources_) {
      const std::string path = join(source_dir_, s.name);
      // A file put in a source's place meanwhile is not the one packed.
      struct stat now;
      if (::lstat(path.c_str(), &now) != 0 || now.st_dev != s.dev || now.st_ino != s.ino || ::unlink(path.c_str()) != 0) {
        ++kept;
      }
    }
    if (kept > 0) {
      return failure(Fault::kSourcesKept, "packed into " + place_.new_name + ", but " + std::to_string(kept) +
                                              " of the files could not be deleted");
    }
    return {};
  }

  Outcome done() const {
    Outcome o;
    o.text = "packed " + std::to_string(sources_.size()) + (sources_.size() == 1 ? " file" : " files") + " into " +
             place_.new_name + (job_.comment != CommentFrom::kNone || kept_comment_ ? ", with the comment" : "") +
             (job_.move ? "; sources deleted" : "");
    return o;
  }

  HostNames& host_names_;
  const PackJob& job_;
  const Packer& packer_;
  std::string source_dir_;
  std::vector<Source> sources_;
  PackTree tree_;
  std::optional<std::string> kept_comment_;
  std::string archive_dos_;
  HostPath place_;
  std::string archive_dir_;
  OwnedFd comment_;
  bool kept_for_arj_ = false;
  PrivateDir build_;
  PrivateDir stage_;
  std::vector<std::string> names_;
  std::string built_;
  PackCall how_;
  std::string tool_;
  ToolRun made_;
};

}  // namespace

Outcome pack(HostNames& host_names, const PackJob& job, const Packer& packer) {
  return Packing(host_names, job, packer).run();
}

}  // namespace plix::archivers
