// The contract every format's stamper keeps with module recognition.
//
// A stamper may rely on: the current file's name parts, the module file open
// just behind the first read (closed for the types that reopen it), the
// transfer buffer holding the first `first_read` bytes of the file, the
// option set, and its own stamp-line list, which is not empty. It writes its
// own progress messages and returns its StampResult.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/module_job.h"
#include "core/module_type.h"
#include "formats/messages.h"

namespace plix {

// What a stamper made of its module.
enum class StampResult : uint8_t {
  kNotStamped,      // refused or failed: recognition's failure path discards what it wrote
  kStamped,         // recognition goes on as the stamper's AfterStamp says
  kAlreadyStamped,  // it carries this run's lines: left as it is, and counted as stamped
};

// What recognition does after StampResult::kStamped.
enum class AfterStamp : uint8_t {
  kWriteBufferThenFinish,  // stamped in the buffer: write it, then copy the rest
  kFinish,                 // the stamper wrote the rebuilt front: copy the rest
  kReplace,                // the stamper wrote the whole module
};

struct Stamper {
  ModuleType type;
  // Does the first block carry this format's signature? Only called for
  // files of more than 8,192 bytes, so every tested byte has been read.
  bool (*probe)(const uint8_t* block, size_t size);
  StampResult (*stamp)(ModuleJob& job);
  AfterStamp after_stamp;
};

// Shared by the stampers that write into name slots, when the lines would
// overwrite names and that is forbidden: the refusal, in red, then light grey.
void write_refusal(Console& con);

// A module this stamper cannot stamp safely: the cause (a row of a message
// table, with the text it names) is noted for the failure path, and
// StampResult::kNotStamped is the result to return, or false the step's.
StampResult refuse(ModuleJob& job, const Message& why, std::string_view arg = {});
bool fails(ModuleJob& job, const Message& why, std::string_view arg = {});

// The module already carries this run's lines: the message, then
// StampResult::kAlreadyStamped to return.
StampResult report_already_stamped(Console& con);

// The names the stamp lines write over, told after "Working... " one a line
// once the lines are in, so that no name a composer wrote goes without a
// word.
class ReplacedNames {
 public:
  // A name about to be written over; a blank one is not told.
  void note(const uint8_t* name, size_t width);
  // In a dry run: where the lines go, told before the names they write
  // over. Lines 1 to `count` take the slots `where` names from `first` on;
  // those from `appended_from` on (0: none) would be new.
  void place(const ModuleJob& job, const format_messages::DryPlacement& where, size_t count, size_t first,
             size_t appended_from = 0);
  void show(Console& con) const;

 private:
  std::vector<std::string> names_;
  const format_messages::DryPlacement* where_ = nullptr;
  size_t count_ = 0;
  size_t first_ = 0;
  size_t appended_from_ = 0;
};

// In a dry run: where the lines go, for a stamper that writes over no name.
void tell_placement(const ModuleJob& job, const format_messages::DryPlacement& where, size_t count, size_t first,
                    size_t appended_from = 0);

// Module bytes shown on the console: every byte that is not 0.
void write_nonzero_bytes(Console& con, const uint8_t* bytes, size_t n);

}  // namespace plix
