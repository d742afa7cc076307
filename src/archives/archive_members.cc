/*
 * Lists the modules of an unpacked archive and stamps them where they lie in the work directory.
 * The folder list is built first, because the checks for an empty directory and for the work
 * file's name, the collecting of members and the clearing of attributes all walk it. The collected
 * members then go through the shared file walk, which reports each outcome back into the archive's
 * result. Whether a member was newly stamped is handed back and helps decide if the archive is
 * packed again.
 */
#include "archives/archive_steps.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/end_run.h"
#include "core/extension_lists.h"
#include "dos/dos_names.h"
#include "modules/recognition.h"
#include "modules/replacement.h"

namespace plix {

namespace msg = archive_messages;

namespace {

// Archives inside the archive are never stamped; ".HYP" is not among them.
constexpr std::string_view kExclusionList = ".ZIP.ARJ.RAR.LZH.UC2.SQZ.ZOO.PAK.ARC.LHA";

}  // namespace

bool ArchiveProcessing::work_dir_empty() {
  return std::all_of(folders_.begin(), folders_.end(),
                     [&](const MemberFolder& folder) { return fs_.find(folder.dir + "*.*", kMaskFiles).empty(); });
}

void ArchiveProcessing::find_member_folders() {
  folders_.clear();
  folders_.push_back({work_dir() + "\\", ""});
  for (size_t i = 0; i < folders_.size(); ++i) {
    std::vector<MemberFolder> inner;
    for (const DirEntry& entry : fs_.find(folders_[i].dir + "*.*", kMaskEverything)) {
      if ((entry.attr & kAttrDirectory) == 0 || entry.name == "." || entry.name == "..") continue;
      const std::string dir = folders_[i].dir + entry.name;
      inner.push_back({dir + "\\", folders_[i].inside + host_name(dir, entry) + "/"});
    }
    // The inner folders go right behind their parent, so the loop takes them before the parent's
    // siblings. With A and B at the top and C in A, the list grows from top, A, B to top, A, C, B.
    // The insertion may move the elements, which is why the loop counts with an index and holds no
    // reference across it.
    folders_.insert(folders_.begin() + static_cast<std::ptrdiff_t>(i) + 1, inner.begin(), inner.end());
  }
}

std::string ArchiveProcessing::host_name(const std::string& path, const DirEntry& entry) {
  if (!entry.long_name.empty()) return entry.long_name;
  const std::string spelled = fs_.host_spelling(path);
  return spelled.empty() ? entry.name : spelled;
}

bool ArchiveProcessing::work_name_free() {
  const auto taken = [&](const MemberFolder& folder) {
    // The mask makes a folder of that name count as well as a file.
    return !fs_.find(folder.dir + kWorkFileName, kMaskEverything).empty();
  };
  if (std::none_of(folders_.begin(), folders_.end(), taken)) return true;
  show(con_, msg::kWorkNameInArchive);
  show(con_, msg::kNotThisArchive);
  show(con_, msg::kEmptyLine);
  restore();
  return false;
}

void ArchiveProcessing::collect_members() {
  const ListRules rules{[&](const DirEntry&, const std::string& ext) {
                          if (options_.modules_only && !in_extension_list(ext, kModuleExtensions)) return false;
                          return !in_extension_list(ext, kExclusionList);
                        },
                        kMemberThreshold};
  for (const MemberFolder& folder : folders_) {
    const size_t first = members_.size();
    std::vector<DirEntry> entries = fs_.find(folder.dir + options_.member_mask, kMaskNormal);
    const bool whole = list_files(entries, job_.heap, rules, &nodes_, [&](DirEntry& entry) {
      // Below the top a member is shown with its path inside the archive.
      std::string shown =
          folder.inside.empty() ? entry.long_name : folder.inside + host_name(folder.dir + entry.name, entry);
      members_.push_back({folder.dir, entry.name, std::move(shown), {}});
    });
    // Only the part this folder added is turned round: with two members there before and X, Y, Z
    // added, the last three become Z, Y, X. It comes before the check for a cut list, so members
    // already collected keep their order and are still stamped.
    std::reverse(members_.begin() + static_cast<std::ptrdiff_t>(first), members_.end());
    if (!whole) {
      show(con_, msg::kMembersCut);
      return;
    }
  }
}

bool ArchiveProcessing::stamp_members() {
  ModuleJob& outer = job_.module;
  CurrentFile member;
  // Members are walked with a CurrentFile of their own, because archive_path still needs the
  // archive's name parts in file_. No backup policy is passed on, so the job keeps its default.
  ModuleJob job{outer.fs, outer.con, outer.options, outer.lines, outer.buffer, member};
  bool newly_stamped = false;
  const FileWalk walk{msg::kMemberStart, nullptr, [&](const ListedFile&, FileOutcome outcome) {
                        result_.members.add(outcome);
                        if (outcome == FileOutcome::kNotTaken) {
                          show(con_, msg::kMemberUnknown);
                        } else if (outcome == FileOutcome::kAlreadyStamped) {
                          members_already_stamped_ = true;
                        } else if (outcome == FileOutcome::kStamped) {
                          newly_stamped = true;
                          show(con_, msg::kOk);
                        } else {
                          result_.member_not_stamped = true;
                        }
                        show(con_, msg::kLineEnd);
                      }};
  walk_files(job, members_, walk);
  return newly_stamped;
}

void ArchiveProcessing::clear_work_attributes() {
  for (const MemberFolder& folder : folders_) {
    for (const DirEntry& entry : fs_.find(folder.dir + "*.*", kMaskFiles)) fs_.set_attributes(folder.dir + entry.name, 0);
  }
}

}  // namespace plix
