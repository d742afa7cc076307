#include "modules/recognition.h"

#include <array>
#include <string>

#include "core/end_run.h"
#include "core/file_io.h"
#include "core/options.h"
#include "core/stamp_lines.h"
#include "formats/formats.h"
#include "modules/extension_check.h"
#include "modules/messages.h"
#include "modules/replacement.h"
#include "platform/forwarding_file_system.h"

namespace plix {

namespace msg = module_messages;

namespace {

// The module cannot be opened or read: the run ends with the host's error.
[[noreturn]] void abort_on_read_error(ModuleJob& job, int error) {
  Console& con = job.con;
  show(con, msg::kReadError, {number_arg(static_cast<unsigned>(error)), text_arg(job.file.module_path())});
  end_run_on_error(error);
}

// Scores every type; returns the chosen one or kModuleTypeCount for none.
ModuleType choose_type(const ModuleJob& job) {
  const CurrentFile& file = job.file;
  const uint8_t* block = job.buffer.data;
  std::array<int, kModuleTypeCount> score{};
  bool any = false;
  for (size_t t = 0; t < kModuleTypeCount; ++t) {
    if (stamper_for(static_cast<ModuleType>(t)).probe(block, file.first_read)) score[t] += 2;
  }
  if (!job.options.mod_signature_required && file.ext == ".MOD") score[kMod] += 2;
  for (int s : score) any = any || s != 0;
  if (!any) return kModuleTypeCount;
  int best = 0;
  for (size_t t = 0; t < kModuleTypeCount; ++t) {
    if (file.ext == kModuleTypes[t].canonical_ext) score[t] += 1;
    if (score[t] > best) best = score[t];
  }
  // Only a type with the highest score is ever chosen; an empty list or a
  // disabled format passes it over but never lets a lower score in.
  for (size_t t = 0; t < kModuleTypeCount; ++t) {
    const auto type = static_cast<ModuleType>(t);
    if (score[t] == best && !job.lines[type].empty() && job.options.format_enabled[t]) return type;
  }
  return kModuleTypeCount;
}

// After a stamp in the buffer: the work file gets the first-read bytes.
bool write_buffer(ModuleJob& job) {
  return create_work_file(job) && write_exact(job.fs, job.file.work, job.buffer.data, job.file.first_read);
}

}  // namespace

void OutcomeCounts::add(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::kStamped: ++stamped; break;
    case FileOutcome::kAlreadyStamped: ++already_stamped; break;
    case FileOutcome::kNotStamped: ++not_stamped; break;
    case FileOutcome::kNotTaken: ++not_taken; break;
  }
}

void OutcomeCounts::add(const OutcomeCounts& other) {
  stamped += other.stamped;
  already_stamped += other.already_stamped;
  not_stamped += other.not_stamped;
  not_taken += other.not_taken;
}

namespace {

// Why the module was not stamped, on one line, where a cause is known
// that no message before told: an error of the host first, as it is what
// made a step fail.
void tell_why(ModuleJob& job) {
  const CurrentFile& file = job.file;
  Console& con = job.con;
  const std::string error = std::to_string(file.io_error);
  if (file.io_error != 0 && file.io_error_writing) {
    if (file.io_error == kDosWriteFault) {
      show(con, msg::kWhyDiskFull);
    } else {
      show(con, msg::kWhyWriteError, {text_arg(error)});
    }
  } else if (file.io_error != 0) {
    show(con, msg::kWhyReadError, {text_arg(file.name + file.disk_ext), text_arg(error)});
  } else if (file.work_error == kDosFileExists) {
    show(con, msg::kWorkNameTaken, {text_arg(file.work_path())});
  } else if (file.work_error == kDosAccessDenied) {
    show(con, msg::kWhyFolderLocked, {text_arg(file.name + file.disk_ext)});
  } else if (file.work_error != 0) {
    show(con, msg::kWhyWorkNotMade, {text_arg(file.work_path()), text_arg(std::to_string(file.work_error))});
  } else if (file.why != nullptr) {
    show(con, *file.why, {text_arg(file.why_arg), text_arg(std::to_string(file.why_error))});
  }
}

// The host's first error on the module or the work file, kept for the
// failure path: the steps that meet it see only that a read or write
// failed.
class WatchedFiles : public ForwardingFileSystem {
 public:
  WatchedFiles(FileSystem& fs, CurrentFile& file) : ForwardingFileSystem(fs), file_(file) {}

  int read(Handle h, void* buf, size_t n, size_t* got) override {
    return watch(h, false, ForwardingFileSystem::read(h, buf, n, got));
  }
  int write(Handle h, const void* buf, size_t n, size_t* put) override {
    const int error = ForwardingFileSystem::write(h, buf, n, put);
    watch(h, true, error == 0 && *put < n ? kDosWriteFault : error);
    return error;
  }
  int flush(Handle h) override { return watch(h, true, ForwardingFileSystem::flush(h)); }
  int close(Handle h) override {
    const int error = ForwardingFileSystem::close(h);
    return h == file_.work ? watch(h, true, error) : error;
  }

 private:
  int watch(Handle h, bool writing, int error) {
    if (error != 0 && file_.io_error == 0 && h != kNoHandle && (h == file_.module || h == file_.work)) {
      file_.io_error = error;
      file_.io_error_writing = writing;
    }
    return error;
  }

  CurrentFile& file_;
};

}  // namespace

void run_failure_path(ModuleJob& job) {
  CurrentFile& file = job.file;
  Console& con = job.con;
  show(con, msg::kNotStamped, {text_arg(file.name + file.disk_ext)});
  show(con, msg::kNotProcessed);
  show(con, msg::kUntouched);
  tell_why(job);
  discard_work_file(job);
}

void discard_work_file(ModuleJob& job) {
  CurrentFile& file = job.file;
  if (file.module != kNoHandle) {
    job.fs.close(file.module);
    file.module = kNoHandle;
  }
  if (file.work != kNoHandle) {
    job.fs.close(file.work);
    file.work = kNoHandle;
  }
  if (file.work_created) {
    job.fs.remove(file.work_path());
    file.work_created = false;
  }
}

namespace {

// The file's state anew, its name shown, and its first block read into the
// buffer; a file that cannot be read ends the run.
void open_and_read_first_block(ModuleJob& job) {
  CurrentFile& file = job.file;
  Console& con = job.con;
  FileSystem& fs = job.fs;
  file.work_created = false;
  file.work_error = 0;
  file.why = nullptr;
  file.io_error = 0;
  file.disk_ext = file.ext;
  file.saved_time_valid = false;
  const std::string shown = file.dir + file.name + file.ext;
  if (file.long_name.empty()) {
    show(con, msg::kProcessing, {text_arg(shown)});
  } else {
    show(con, msg::kProcessingLong, {text_arg(shown), host_name_arg(file.long_name)});
  }

  // What the host's folders held stands for this file, but for the run's
  // own changes; another program's is seen from the next file on.
  fs.begin_file();
  int error = fs.open_read(file.module_path(), &file.module);
  if (error != 0) {
    file.module = kNoHandle;
    abort_on_read_error(job, error);
  }
  file.saved_time_valid = fs.get_time(file.module, &file.saved_time) == 0;
  size_t got = 0;
  error = fs.read(file.module, job.buffer.data, TransferBuffer::kSize, &got);
  if (error != 0) {
    fs.close(file.module);
    file.module = kNoHandle;
    abort_on_read_error(job, error);
  }
  file.first_read = got;
  show(con, msg::kFirstRead);
}

// The stamped module put in place, as its stamper left it; false when it
// could not be.
bool put_in_place(ModuleJob& job, const Stamper& stamper) {
  switch (stamper.after_stamp) {
    case AfterStamp::kWriteBufferThenFinish: return write_buffer(job) && finish_module(job);
    case AfterStamp::kFinish: return finish_module(job);
    case AfterStamp::kReplace: return replace_module(job);
  }
  return false;
}

}  // namespace

FileOutcome recognize_module(ModuleJob& job) {
  CurrentFile& file = job.file;
  FileSystem& fs = job.fs;
  open_and_read_first_block(job);

  const ModuleType type = choose_type(job);
  if (type == kModuleTypeCount) {
    fs.close(file.module);  // a failure does not matter: nothing was written
    file.module = kNoHandle;
    return FileOutcome::kNotTaken;
  }

  const char* canonical = kModuleTypes[type].canonical_ext;
  if (file.ext != canonical) check_extension(job, canonical);

  const Stamper& stamper = stamper_for(type);

  // From the stamper on, the host's errors are watched, to be told.
  WatchedFiles watched_fs(fs, file);
  ModuleJob watched{watched_fs, job.con, job.options, job.lines, job.buffer, file, job.backups};
  // Whatever ends the run from here on (a console that cannot be written),
  // the module stays whole and this module's work file goes.
  struct WorkFileGuard {
    ModuleJob& job;
    bool armed = true;
    ~WorkFileGuard() {
      if (armed) discard_work_file(job);
    }
  } guard{watched};

  const StampResult result = stamper.stamp(watched);
  if (result == StampResult::kAlreadyStamped) {
    // Whatever the stamper made of a work file goes; the module stays.
    guard.armed = false;
    discard_work_file(watched);
    return FileOutcome::kAlreadyStamped;
  }
  const bool stamped = result == StampResult::kStamped && put_in_place(watched, stamper);
  guard.armed = false;
  if (!stamped) run_failure_path(watched);
  return stamped ? FileOutcome::kStamped : FileOutcome::kNotStamped;
}

}  // namespace plix
