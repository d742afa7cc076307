/*
 * Writes the run's fixed texts and its closing count line to the console it is given. Wording,
 * colours and line ends come from the message table, and the help's option lines from
 * kOptionTable, so this code decides only order, padding and which messages apply. Nothing is kept
 * between calls.
 */
#include "run/reports.h"

#include <algorithm>
#include <string>

#include "core/message.h"
#include "run/messages.h"
#include "run/option_table.h"

namespace plix {

namespace msg = run_messages;

namespace {

// 1234567 as "1,234,567".
std::string with_thousands(uint64_t n) {
  std::string digits = std::to_string(n);
  // Working from the right leaves the positions still to come unmoved: 1234567 gets commas at 4,
  // then at 1. Stopping at 3 avoids a leading comma, so 123456 gives "123,456".
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

}  // namespace

void write_banner(Console& con) {
  // The credit has no line end, so the remark continues its line; keep them adjacent.
  for (const Message& line : {msg::kBannerTitle, msg::kBannerCredit, msg::kBannerRemark, msg::kBannerContact}) {
    show(con, line);
  }
}

void write_usage(Console& con) {
  show(con, msg::kUsage);
  show(con, msg::kUsageHeading);
  for (const Message& line : msg::kUsageLines) show(con, line);
  show(con, msg::kUsageEnd);
}

void write_help(Console& con) {
  for (const Message& line : msg::kHelpHead) show(con, line);
  for (const OptionRow& row : kOptionTable) {
    std::string spellings = all_spellings(row);
    // Pads to the help column, but always leaves at least one blank, even behind spellings that
    // reach past it.
    spellings.resize(std::max(spellings.size() + 1, msg::kHelpOptionColumn), ' ');
    show(con, msg::kHelpOption, {text_arg(spellings), text_arg(row.help)});
  }
  for (const Message& line : msg::kHelpTail) show(con, line);
}

void refuse_usage(Console& errors, const UsageError& error) {
  const Message* what = &msg::kUnknownOption;
  if (error.kind == UsageError::Kind::kTakesNoValue) what = &msg::kOptionTakesNoValue;
  if (error.kind == UsageError::Kind::kNeedsValue) what = &msg::kOptionNeedsValue;
  // Only the needs-a-value text has a second place, which the usage fills.
  show(errors, *what, {host_name_arg(error.option), text_arg(error.usage)});
  show(errors, msg::kTryHelp);
  errors.flush();
}

void write_summary(Console& err, const OutcomeCounts& counts, uint64_t archives, bool dry_run) {
  show(err, dry_run ? msg::kSummaryDryRun : msg::kSummary);
  const struct {
    uint64_t count;
    const Message& one;
    const Message& many;
  } parts[] = {
      {counts.stamped, dry_run ? msg::kSummaryWouldStamp : msg::kSummaryStamped,
       dry_run ? msg::kSummaryWouldStamp : msg::kSummaryStamped},
      {counts.already_stamped, msg::kSummaryAlready, msg::kSummaryAlready},
      {counts.not_stamped, msg::kSummaryNotStamped, msg::kSummaryNotStamped},
      {archives, msg::kSummaryArchive, msg::kSummaryArchives},
      {counts.not_taken, msg::kSummarySkippedOne, msg::kSummarySkipped},
  };
  bool first = true;
  for (const auto& part : parts) {
    // Zero counts are left out: 1200 stamped and 1 archive give "plix: 1,200 stamped, 1 archive".
    // With all counts zero, only the prefix and line end appear.
    if (part.count == 0) continue;
    if (!first) show(err, msg::kSummaryBetween);
    // Cleared only once a part is shown, so skipped parts leave no stray comma.
    first = false;
    show(err, part.count == 1 ? part.one : part.many, {text_arg(with_thousands(part.count))});
  }
  show(err, msg::kLineEnd);
}

}  // namespace plix
