#include "formats/stamper.h"

#include <string>

#include "core/options.h"
#include "core/stamp_lines.h"
#include "formats/messages.h"

namespace plix {

void write_refusal(Console& con) {
  show(con, format_messages::kRefusal);
  show(con, format_messages::kAfterRefusal);
}

StampResult refuse(ModuleJob& job, const Message& why, std::string_view arg) {
  note_why(job.file, why, arg);
  return StampResult::kNotStamped;
}

bool fails(ModuleJob& job, const Message& why, std::string_view arg) {
  note_why(job.file, why, arg);
  return false;
}

StampResult report_already_stamped(Console& con) {
  show(con, format_messages::kAlreadyStamped);
  show(con, format_messages::kLeftUntouched);
  show(con, format_messages::kAfterAlreadyStamped);
  return StampResult::kAlreadyStamped;
}

void ReplacedNames::note(const uint8_t* name, size_t width) {
  if (is_blank_line(name, width)) return;
  // As the name is shown everywhere: its bytes that are not 0, without the
  // blanks that pad it.
  std::string text;
  for (size_t i = 0; i < width; ++i) {
    if (name[i] != 0) text.push_back(static_cast<char>(name[i]));
  }
  text.erase(text.find_last_not_of(' ') + 1);
  names_.push_back(std::move(text));
}

void ReplacedNames::place(const ModuleJob& job, const format_messages::DryPlacement& where, size_t count,
                          size_t first, size_t appended_from) {
  if (!job.options.dry_run || count == 0) return;
  where_ = &where;
  count_ = count;
  first_ = first;
  appended_from_ = appended_from;
}

void ReplacedNames::show(Console& con) const {
  if (names_.empty() && where_ == nullptr) return;
  const size_t last = first_ + count_ - 1;
  if (where_ != nullptr && count_ == 1) plix::show(con, where_->one, {number_arg(first_)});
  if (where_ != nullptr && count_ > 1) plix::show(con, where_->many, {number_arg(count_), number_arg(first_), number_arg(last)});
  if (where_ != nullptr && appended_from_ == last) plix::show(con, format_messages::kDryAppendedOne, {number_arg(last)});
  if (where_ != nullptr && appended_from_ != 0 && appended_from_ < last) {
    plix::show(con, format_messages::kDryAppended, {number_arg(appended_from_), number_arg(last)});
  }
  for (const std::string& name : names_) plix::show(con, format_messages::kReplaced, {module_text_arg(name)});
  plix::show(con, format_messages::kAfterReplaced);
}

void tell_placement(const ModuleJob& job, const format_messages::DryPlacement& where, size_t count, size_t first,
                    size_t appended_from) {
  ReplacedNames placement;
  placement.place(job, where, count, first, appended_from);
  placement.show(job.con);
}

void write_nonzero_bytes(Console& con, const uint8_t* bytes, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] != 0) text.push_back(static_cast<char>(bytes[i]));
  }
  con.write_module_text(text);
}

}  // namespace plix
