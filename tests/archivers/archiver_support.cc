/*
 * Starts programs in child processes and makes archives for the tests, either with the real tools
 * or by putting headers together byte by byte. run_archiver and run_tool_in both end in
 * run_program, which gathers standard output and error through one pipe and turns the wait status
 * into a code or a signal. The make_ functions write their files to a scratch directory and pass
 * the names to a tool; the build_ functions return the bytes as a string, using shared
 * little-endian writers and checksums. tree gives the sorted listing that digests and
 * run_on_small_disk rely on.
 */
#include "archivers/archiver_support.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_host.h"

extern char** environ;

namespace plix::testing::archivers {

namespace {

namespace fs = std::filesystem;

// execve searches no PATH, so args[0] has to be a path, and a relative one is resolved after the
// change to dir. The strings for arguments and environment are built before the fork, which leaves
// the child only descriptors, chdir and exec.
ProgramRun run_program(const std::string& dir, std::vector<std::string> args, const RunOptions& options) {
  int out[2];
  int in[2];
  if (::pipe(out) != 0 || ::pipe(in) != 0) std::abort();
  std::string path = options.path.empty() ? (std::getenv("PATH") ? std::getenv("PATH") : "") : options.path;
  // With path_front "/fakes" and a PATH of "/usr/bin" this gives "/fakes:/usr/bin", so a fake is
  // found before the real tool of that name.
  if (!options.path_front.empty()) path = options.path_front + ":" + path;
  std::vector<std::string> env_strings;
  // The inherited PATH is left out, as a second entry would leave it to the program which of the
  // two counts.
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("PATH=", 0) != 0) env_strings.emplace_back(*e);
  }
  env_strings.push_back("PATH=" + path);
  // envp and argv point into env_strings and args, so neither vector may change from here to the
  // exec.
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    if (options.input) {
      ::dup2(in[0], 0);
    } else {
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
    }
    // A child that kept in[1] would hold the write end of its own standard input open and never
    // read an end of file.
    for (int fd : {out[0], out[1], in[0], in[1]}) ::close(fd);
    // 127 is what a shell gives for a command not found. _exit keeps the child from running the
    // test program's exit handlers and flushing its copied buffers.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(in[0]);
  if (options.input) {
    const ssize_t put = ::write(in[1], options.input->data(), options.input->size());
    (void)put;
  }
  ::close(in[1]);
  ProgramRun run;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) run.out.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  // The wait comes after the pipe's end: a child with more output than the pipe holds would block
  // in its write and never exit if it were waited for first.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Just one of the two is set: an exit leaves signal at 0, a signal leaves code at -1.
  if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

// Takes the first executable match in PATH order, or gives "" when there is none. An empty entry,
// as in "/bin::/usr/bin", stands for the current directory, as in a shell.
std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Low byte first whatever the host's order, so 0xEA60 is written as 60 EA; bits above the
// sixteenth are dropped.
void put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// The CRC-32 of ZIP and ARJ, one bit at a time with the reflected polynomial. It starts with all
// bits set and is inverted at the end, so empty data gives 0.
uint32_t crc32(std::string_view data) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

// The CRC-16 that LZH and ARC store. Unlike crc32 it starts at 0 and is not inverted.
uint32_t crc16(std::string_view data) {
  uint32_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below: 0 << 9
// | 1 << 5 | 1 = 0x21. Shifted left by 16 it becomes a full stamp whose time half is 0.
constexpr uint32_t kDosDate1980 = 0x0021;  // 1980-01-01

// command gets the names in the order of files and returns the tool's whole argv. The tool runs
// inside the scratch directory, so a relative archive path would end up there and not with the
// caller. A tool that is not installed gives -1 and thus false.
bool make_with(const Files& files,
               const std::function<std::vector<std::string>(const std::vector<std::string>&)>& command) {
  TempDir scratch;
  write_files(scratch.path(), files);
  std::vector<std::string> names;
  for (const auto& [name, content] : files) names.push_back(name);
  return run_tool_in(scratch.path(), command(names)) == 0;
}

}  // namespace

// The name is joined without a separator, so PLIX_ARCHIVERS_DIR has to end in a slash.
ProgramRun run_archiver(const std::string& name, const std::string& dir, const std::vector<std::string>& args,
                        const RunOptions& options) {
  std::vector<std::string> argv{std::string(PLIX_ARCHIVERS_DIR) + name};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(dir, std::move(argv), options);
}

// argv needs at least the tool's name, which is looked up on the test's own PATH. When it is not
// found, output stays as it was; a tool ended by a signal also gives -1, but with its output.
int run_tool_in(const std::string& dir, const std::vector<std::string>& argv, std::string* output) {
  const std::string found = find_on_path(argv[0]);
  if (found.empty()) return -1;
  std::vector<std::string> args = argv;
  args[0] = found;
  const ProgramRun run = run_program(dir, args, {});
  if (output != nullptr) *output = run.out;
  return run.code;
}

bool have_tool(const std::string& name) { return !find_on_path(name).empty(); }

// Without zip and arj the text starts "not installed: zip, arj". An empty string means that
// nothing is missing, and callers test for that.
std::string missing_tools(const std::vector<std::string>& tools) {
  std::string missing;
  for (const std::string& t : tools) {
    if (!have_tool(t)) missing += (missing.empty() ? "" : ", ") + t;
  }
  return missing.empty() ? "" : "not installed: " + missing + " (the Debian packages of the README)";
}

// A message that skipped already holds is not added again, so table rows that need the same tools
// leave one line between them.
bool have_tools(const std::vector<std::string>& tools, std::string* skipped) {
  const std::string missing = missing_tools(tools);
  if (!missing.empty() && skipped->find(missing) == std::string::npos) *skipped += missing + "\n";
  return missing.empty();
}

void write_files(const std::string& dir, const Files& files) {
  for (const auto& [name, content] : files) {
    const fs::path p = fs::path(dir) / name;
    fs::create_directories(p.parent_path());
    write_text(p.string(), content);
  }
}

std::vector<std::string> tree(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string rel = it->path().lexically_relative(dir).string();
    // Links are tested first because is_directory follows them: a link to a directory would
    // otherwise be listed as a directory. The iterator does not descend into linked directories by
    // default, so nothing behind a link is listed.
    if (it->is_symlink()) {
      rel += " -> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      rel += "/";
    }
    out.push_back(rel);
  }
  // Directory order is up to the file system; sorting lets tests compare with a fixed list.
  std::sort(out.begin(), out.end());
  return out;
}

bool make_zip(const std::string& archive, const Files& files) {
  return make_with(files, [&](const std::vector<std::string>& names) {
    // The "--" ends zip's options, so a member named "-odd.s3m" is taken as a file.
    std::vector<std::string> argv{"zip", "-q", "-X", archive, "--"};
    argv.insert(argv.end(), names.begin(), names.end());
    return argv;
  });
}

bool make_arj(const std::string& archive, const Files& files) {
  return make_with(files, [&](const std::vector<std::string>& names) {
    std::vector<std::string> argv{"arj", "a", "-y", "-i", archive};
    // The "./" keeps a name that begins with a dash from being read as a switch.
    for (const std::string& n : names) argv.push_back("./" + n);
    return argv;
  });
}

bool make_lzh(const std::string& archive, const Files& files) {
  return make_with(files, [&](const std::vector<std::string>& names) {
    std::vector<std::string> argv{"jlha", "c", archive};
    for (const std::string& n : names) argv.push_back("./" + n);
    return argv;
  });
}

namespace {

// Made on Unix, so that the modes count, or on DOS, whose names unzip
// reads in code page 437.
std::string build_zip_made_on(const std::vector<Member>& members, bool dos) {
  // local gathers headers and data, central the directory entries. The result starts with local,
  // so an offset into it is also the offset into the archive.
  std::string local;
  std::string central;
  for (const Member& m : members) {
    // A ZIP marks a directory by the slash at its name's end, so "sub" becomes "sub/". A
    // directory's name must not be empty, as back() needs a character.
    const std::string name = m.type == Member::kDirectory && m.name.back() != '/' ? m.name + "/" : m.name;
    const std::string& data = m.type == Member::kDirectory ? std::string() : m.content;
    const uint32_t mode = m.type == Member::kSymlink ? (S_IFLNK | 0777) : m.type == Member::kDirectory ? (S_IFDIR | 0755) : (S_IFREG | 0644);
    // Taken before this member's bytes are appended, so it points at its local header.
    const uint32_t offset = static_cast<uint32_t>(local.size());
    // The fields from the version needed to the extra length are laid out alike in the local
    // header and the central entry, so they are built once for both.
    std::string common;
    put16(common, 10);  // version needed
    put16(common, 0);   // flags
    put16(common, 0);   // stored
    put16(common, 0);   // time
    put16(common, kDosDate1980);
    put32(common, crc32(data));
    put32(common, static_cast<uint32_t>(data.size()));
    put32(common, static_cast<uint32_t>(data.size()));
    put16(common, static_cast<uint32_t>(name.size()));
    put16(common, 0);  // extra
    local += "PK\x03\x04" + common + name + data;
    central += "PK\x01\x02";
    // The high byte names the system that made the entry, 3 for Unix and 0 for DOS; the low byte
    // 20 means version 2.0. Unix thus gives 0x0314.
    put16(central, dos ? 20 : 3 << 8 | 20);
    central += common;
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    // Unix keeps the mode in the upper 16 bits, DOS its attributes in the low byte. A Unix
    // directory gives 0x41ED0010, a DOS file 0x20.
    put32(central, (dos ? 0x20 : mode << 16) | (m.type == Member::kDirectory ? 0x10 : 0));
    put32(central, offset);
    central += name;
  }
  std::string end = "PK\x05\x06";
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<uint32_t>(members.size()));
  put16(end, static_cast<uint32_t>(members.size()));
  put32(end, static_cast<uint32_t>(central.size()));
  put32(end, static_cast<uint32_t>(local.size()));
  put16(end, 0);
  return local + central + end;
}

}  // namespace

std::string build_zip(const std::vector<Member>& members) { return build_zip_made_on(members, false); }
std::string build_dos_zip(const std::vector<Member>& members) { return build_zip_made_on(members, true); }

std::string build_arj(const std::vector<Member>& members) {
  // Wraps a basic header: the mark 60 EA, its size, its bytes and their CRC. Size and CRC cover
  // the basic header alone, so it must be complete before it comes here.
  auto header = [](std::string basic) {
    std::string out = "\x60\xEA";
    put16(out, static_cast<uint32_t>(basic.size()));
    out += basic;
    put32(out, crc32(basic));
    put16(out, 0);  // no extended header
    return out;
  };
  std::string main;
  // The fixed part counts itself: 1 + 7 + 4 * 4 + 2 * 2 + 2 = 30 bytes. The name and an empty
  // comment follow, each ended by a NUL.
  main += static_cast<char>(30);
  main += std::string("\x0B\x01\x00\x00\x00\x02\x00", 7);  // version 11, needs 1, DOS, main header
  put32(main, kDosDate1980 << 16);
  put32(main, kDosDate1980 << 16);
  put32(main, 0);
  put32(main, 0);
  put16(main, 0);
  put16(main, 0);
  main += std::string("\x00\x00", 2);
  main += std::string("TEST.ARJ\0\0", 10);
  std::string out = header(main);
  for (const Member& m : members) {
    const std::string& data = m.type == Member::kDirectory ? std::string() : m.content;
    std::string basic;
    basic += static_cast<char>(30);
    basic += std::string("\x0B\x01\x00\x00\x00", 5);                 // version, needs, DOS, flags, stored
    basic += static_cast<char>(m.type == Member::kDirectory ? 3 : 0);  // file type
    basic += '\0';
    put32(basic, kDosDate1980 << 16);
    put32(basic, static_cast<uint32_t>(data.size()));
    put32(basic, static_cast<uint32_t>(data.size()));
    put32(basic, crc32(data));
    put16(basic, 0);  // where the name starts past its path
    put16(basic, m.type == Member::kDirectory ? 0x10 : 0x20);
    put16(basic, 0);
    basic += m.name + std::string("\0\0", 2);
    out += header(basic) + data;
  }
  // A header size of 0 ends an ARJ archive.
  return out + std::string("\x60\xEA\x00\x00", 4);
}

std::string build_lzh(const std::vector<Member>& members) {
  std::string out;
  for (const Member& m : members) {
    const std::string& data = m.type == Member::kDirectory ? std::string() : m.content;
    std::string body = m.type == Member::kDirectory ? "-lhd-" : "-lh0-";
    put32(body, static_cast<uint32_t>(data.size()));
    put32(body, static_cast<uint32_t>(data.size()));
    put32(body, kDosDate1980 << 16);
    body += '\x20';  // attribute
    body += '\0';    // level 0
    body += static_cast<char>(m.name.size());
    body += m.name;
    put16(body, crc16(data));
    // The size and sum bytes in front cover the body from the method to the CRC, not themselves.
    // The body is 22 bytes plus the name, 27 for "A.MOD", and has to fit one byte, so a name may
    // have at most 233 characters.
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    out += static_cast<char>(body.size());
    out += static_cast<char>(sum & 0xFF);
    out += body + data;
  }
  return out + std::string(1, '\0');
}

std::string build_arc(const std::vector<Member>& members) {
  std::string out;
  for (const Member& m : members) {
    // The name field is 13 bytes with a NUL at its end, so longer names are cut to 12 characters.
    // The member's type is not looked at here.
    std::string name = m.name.substr(0, 12);
    name.resize(13, '\0');
    out += "\x1A\x02" + name;
    put32(out, static_cast<uint32_t>(m.content.size()));
    put16(out, kDosDate1980);
    put16(out, 0);
    put16(out, crc16(m.content));
    put32(out, static_cast<uint32_t>(m.content.size()));
    out += m.content;
  }
  return out + std::string("\x1A\x00", 2);
}

// std::hash promises equal values just within one run of a program, so digests are for comparing,
// not for keeping as expected values.
std::string digest(const std::string& content) {
  return std::to_string(content.size()) + "/" + std::to_string(std::hash<std::string>{}(content));
}

std::map<std::string, std::string> digests(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const std::string& name : tree(dir)) {
    struct stat st;
    // lstat does not follow links. The decorated names of tree drop out here too: "sub/" is no
    // regular file, and "a -> b" normally names nothing.
    if (::lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) out[name] = digest(read_text(dir + "/" + name));
  }
  return out;
}

// A xorshift generator, so the same size and seed give the same bytes each time, and a shorter
// result is the beginning of a longer one.
std::string noise(size_t size, unsigned seed) {
  std::string out(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

void write_fake_tool(const std::string& dir, const std::string& name, const std::string& body) {
  const std::string path = dir + "/" + name;
  write_text(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

// The child mounts, runs the program and lists the disk, then sends all of it back through a pipe,
// as the parent cannot see into the child's mount namespace.
std::optional<SmallDiskRun> run_on_small_disk(const std::string& mount_point, size_t bytes,
                                              const std::function<void()>& prepare, const std::string& name,
                                              const std::string& dir, const std::vector<std::string>& args) {
  int report[2];
  if (::pipe(report) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    // The mount lives and dies with this child's own mount namespace.
    const std::string size = "size=" + std::to_string(bytes);
    // The mounts are made private before the tmpfs is mounted; where they are shared, it would
    // otherwise show up in the host's namespace too.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, size.c_str()) != 0) {
      ::_exit(77);
    }
    // Run after the mount, which would hide files written earlier. It runs in the child, so
    // changes it makes to the test's variables do not reach the parent.
    prepare();
    const ProgramRun run = run_archiver(name, dir, args);
    // The report is text: code, signal, one line for each entry, an empty line, then the output.
    // "3\n0\na.mod\n\nfull\n" reads back as code 3, signal 0, left {"a.mod"} and output "full\n".
    std::string text = std::to_string(run.code) + "\n" + std::to_string(run.signal) + "\n";
    for (const std::string& entry : tree(mount_point)) text += entry + "\n";
    text += "\n" + run.out;
    const ssize_t put = ::write(report[1], text.data(), text.size());
    (void)put;
    ::_exit(0);
  }
  ::close(report[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(report[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  SmallDiskRun out;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  out.run.code = std::stoi(line);
  std::getline(lines, line);
  out.run.signal = std::stoi(line);
  while (std::getline(lines, line) && !line.empty()) out.left.push_back(line);
  std::string rest;
  while (std::getline(lines, line)) rest += line + "\n";
  out.run.out = rest;
  return out;
}

}  // namespace plix::testing::archivers
