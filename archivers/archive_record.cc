/*
 * Turns an ArchiveRecord into a small tagged text and back, and finds the switch that names its
 * file. The text is a heading line and then entries of one shape, which put() writes and take()
 * reads, so a change to one needs the same change in the other. Both directions hold the whole
 * text in memory.
 */
#include "archivers/archive_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "archivers/command_line.h"

namespace plix::archivers {

namespace {

constexpr std::string_view kHeading = "plix archive record 1\n";
constexpr std::string_view kSwitch = "-keep=";
constexpr size_t kMostRecord = 16 << 20;

// "TAG SIZE\n" and SIZE bytes, then a line end: any bytes fit.
void put(std::string* out, std::string_view tag, std::string_view bytes) {
  out->append(tag).append(" ").append(std::to_string(bytes.size())).append("\n").append(bytes).append("\n");
}

// Cuts one entry off the front of `in`, or returns false and leaves `in` as it was. For "comment
// 5\nhello\n" the blank is at 7 and the line end at 9, so the bytes start at 10 and the entry
// takes 9 + 1 + 5 + 1 = 16.
bool take(std::string_view* in, std::string* tag, std::string* bytes) {
  const size_t blank = in->find(' ');
  const size_t end = in->find('\n');
  if (blank == std::string_view::npos || end == std::string_view::npos || blank > end) return false;
  size_t size = 0;
  for (char c : in->substr(blank + 1, end - blank - 1)) {
    // Testing the size before each digit keeps the product far below overflow.
    if (c < '0' || c > '9' || size > kMostRecord) return false;
    size = size * 10 + static_cast<size_t>(c - '0');
  }
  if (in->size() < end + 1 + size + 1 || (*in)[end + 1 + size] != '\n') return false;
  *tag = in->substr(0, blank);
  *bytes = in->substr(end + 1, size);
  in->remove_prefix(end + 1 + size + 1);
  return true;
}

}  // namespace

int write_record(const std::string& path, const ArchiveRecord& record) {
  std::string text(kHeading);
  if (record.comment) put(&text, "comment", *record.comment);
  if (record.folders_known) put(&text, "folders", "");
  for (const std::string& folder : record.folders) put(&text, "folder", folder);
  // O_EXCL makes an existing file an error, so the unlink below cannot hit a file that was there
  // before.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int e = 0;
  for (size_t done = 0; done < text.size() && e == 0;) {
    const ssize_t put_now = ::write(fd, text.data() + done, text.size() - done);
    if (put_now < 0 && errno == EINTR) continue;
    if (put_now <= 0) e = put_now < 0 ? errno : EIO;
    if (put_now > 0) done += static_cast<size_t>(put_now);
  }
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e != 0) ::unlink(path.c_str());
  return e;
}

int read_record(const std::string& path, ArchiveRecord* record) {
  *record = ArchiveRecord{};
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO, which the S_ISREG test then
  // turns away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? EINVAL : errno;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      static_cast<size_t>(st.st_size) > kMostRecord) {
    ::close(fd);
    return EINVAL;
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t r = ::read(fd, text.data() + got, text.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  std::string_view in(text);
  if (got != text.size() || !in.starts_with(kHeading)) return EINVAL;
  in.remove_prefix(kHeading.size());
  std::string tag;
  std::string bytes;
  while (!in.empty()) {
    if (!take(&in, &tag, &bytes)) return EINVAL;
    // A tag not listed here is passed over without an error.
    if (tag == "comment") {
      record->comment = bytes;
    } else if (tag == "folders") {
      record->folders_known = true;
    } else if (tag == "folder") {
      record->folders.push_back(bytes);
    }
  }
  return 0;
}

std::string take_record_switch(std::vector<std::string>* switches) {
  std::string path;
  std::erase_if(*switches, [&](const std::string& s) {
    // A bare `-keep=` stays in the list as an ordinary switch; of several with a name the last one
    // counts.
    if (s.size() <= kSwitch.size() || !switch_is(s.substr(0, kSwitch.size()), kSwitch)) return false;
    path = s.substr(kSwitch.size());
    return true;
  });
  return path;
}

}  // namespace plix::archivers
