// The messages of archive handling, as rows of its table: text, colour,
// leading blanks, bells, line ends and pauses together, in the order
// archive processing shows them.
#pragma once

#include "core/message.h"
#include "dos/work_names.h"

namespace plix::archive_messages {

inline constexpr uint8_t kRedBlink = kRed | kBlink;
inline constexpr uint8_t kLightRedBlink = kLightRed | kBlink;

// The archiver check: a program missing, for this archive or for every one.
inline constexpr Message kArchiverMissing{.color = kRed,
                                          .bells_before = 1,
                                          .blanks = 17,
                                          .text = "The required Archiver could not be found !!!!",
                                          .ends_after = 1};
inline constexpr Message kCheckSettings{
    .blanks = 11, .text = "(Please check settings PACK & UNPACK in the Config-File !!!)", .ends_after = 1};
inline constexpr Message kNotThisArchive{.blanks = 21, .text = "This archive will not be processed !!!!!", .ends_after = 1};
inline constexpr Message kNoMoreArchives{
    .color = kLightRedBlink, .ends_ahead = 1, .blanks = 23, .text = "NO MORE ARCHIVES WILL BE STAMPED !!!!!", .ends_after = 1};
inline constexpr Message kWithEveryArchive{
    .blanks = 16, .text = "(The error would occur with every other archive !)", .ends_after = 1};
inline constexpr Message kEmptyLine{.color = kLightGrey, .ends_after = 1};
// Which programs were not found (UTILS or PATH names their folder), or that
// none packs an archive of this kind again.
inline constexpr Message kWhichArchiverMissing{.blanks = 11, .text = "({} could not be found)", .ends_after = 1};
inline constexpr Message kNoPackerForKind{
    .blanks = 11, .text = "(no archiver packs a {} archive again: PACK SAME cannot keep it)", .ends_after = 1};

// A RAR archive under PACK SAME: nothing on this system packs RAR.
inline constexpr Message kNoRarPacker{.color = kRed,
                                      .bells_before = 1,
                                      .blanks = 12,
                                      .text = "A RAR archive can not be packed again as RAR on this system !!!",
                                      .ends_after = 1};
inline constexpr Message kConvertRar{
    .blanks = 11, .text = "(PACK ZIP in the Config-File converts it to a ZIP archive !!!)", .ends_after = 1};

// The conversion check; the second line names the archive in the way.
inline constexpr Message kCannotConvert{.ends_before = 1,
                                        .color = kRedBlink,
                                        .bells_before = 1,
                                        .blanks = 13,
                                        .text = "The archive can not be packed with the desired archiver,",
                                        .ends_after = 1};
inline constexpr Message kAlreadyExists{
    .blanks = 11, .text = "because {}{} already exists !!!", .ends_after = 1, .pause_ms = 500};
inline constexpr Message kLineEnd{.ends_after = 1};

// The archive work directory: what could not be cleared, or made.
inline constexpr Message kTempNotCleared{.ends_before = 1,
                                         .color = kRedBlink,
                                         .bells_before = 1,
                                         .blanks = 5,
                                         .text = "There are files in the TEMP-Directory, that could not be deleted !!!",
                                         .ends_after = 1};
inline constexpr Message kNoMoreArchivesProcessed{
    .blanks = 7, .text = "No more archives will be processed !!!", .ends_after = 1, .pause_ms = 1500};
inline constexpr Message kTempNotCreated{.ends_before = 1,
                                         .color = kRed,
                                         .bells_before = 1,
                                         .text = "TEMP-Directory PLIXTMP.$$$ could not be created !!!",
                                         .ends_after = 2};

// Unpacking, and its light and severe errors.
inline constexpr Message kUnpacking{.color = kWhite, .text = "UnPacking of the Archive:", .ends_after = 1};
inline constexpr Message kUnpackLight{.ends_before = 1,
                                      .color = kRedBlink,
                                      .blanks = 14,
                                      .text = "LIGHT ERROR OCCURED WHILE UNPACKING !!!!",
                                      .ends_after = 1};
inline constexpr Message kUnpackNoMore{.blanks = 14, .text = "No more Archives will be processed !!!", .ends_after = 1};
inline constexpr Message kUnpackSevere{.ends_before = 1,
                                       .color = kRedBlink,
                                       .ends_ahead = 1,
                                       .blanks = 12,
                                       .text = "SEVERE ERROR OCCURED WHILE UNPACKIING !!!!",
                                       .ends_after = 1};
inline constexpr Message kUnpackTerminated{.blanks = 17, .text = "THE PROGRAM WILL BE TERMINATED !!!", .ends_after = 1};
inline constexpr Message kLightGrey{.color = plix::kLightGrey};

// The members: a list cut short, none a module, each member's report.
inline constexpr Message kMembersCut{.ends_before = 1,
                                     .color = kLightRed,
                                     .bells_before = 1,
                                     .blanks = 11,
                                     .text = "Not enough memory to process all Files in the archive !!",
                                     .ends_after = 2};
inline constexpr Message kStampingMembers{.color = kWhite, .text = "Stamping of modules in the archive:", .ends_after = 1};
inline constexpr Message kNoModuleInArchive{.ends_before = 1,
                                            .color = kRedBlink,
                                            .bells_before = 1,
                                            .blanks = 13,
                                            .text = "NO VALID SOUND-MODULE COULD BE FOUND IN THE ARCHIVE !!! :-( ",
                                            .bells_after = 1};
inline constexpr Message kMemberStart{.ends_before = 1, .color = kWhite};
inline constexpr Message kMemberUnknown{.color = kLightRed,
                                        .text = "File-Type Unknown / File could not be processed !",
                                        .ends_after = 1,
                                        .pause_ms = 100};
inline constexpr Message kOk{.text = "OK !!", .ends_after = 1};

// Repacking, and its light and severe errors.
inline constexpr Message kRepacking{.color = kWhite, .text = "RePacking of modules:", .ends_after = 1};
inline constexpr Message kPackLight{
    .ends_before = 1, .color = kRedBlink, .text = "LIGHT ERROR WHILE REPACKING THE MODULES !!!!", .ends_after = 1};
inline constexpr Message kPackNoMore{.text = "No more Archives will be processed !!!", .ends_after = 1};
inline constexpr Message kPackSevere{.color = kRedBlink,
                                     .ends_ahead = 1,
                                     .blanks = 21,
                                     .text = "SEVERE ERROR WHILE REPACKING OF MODULES !!!!",
                                     .ends_after = 1};
inline constexpr Message kPackTerminated{.blanks = 26, .text = "PROGRAM WILL BE TERMINATED !!!", .ends_after = 1};

// A dry run: the packer that would run, and the archive it would make; a
// work directory holding files, which a dry run does not delete.
inline constexpr Message kDryPacked{.text = "{} would pack the members into {} (dry run: not run)", .ends_after = 1};
inline constexpr Message kDryWorkDirHolds{.color = kRed,
                                          .bells_before = 1,
                                          .blanks = 11,
                                          .text = "PLIXTMP.$$$ holds files, which a dry run does not delete !!",
                                          .ends_after = 1};

// The archive is done; the main loop adds "OK !!".
inline constexpr Message kArchiveDone{.color = plix::kLightGrey, .text = "Stamping of Archive done..."};

// The exit word of a child under /X.
inline constexpr Message kExitWord{.text = "{}", .ends_after = 1};
// An archiver still running at the time limit (CHILD_TIMEOUT) was stopped.
inline constexpr Message kArchiverStopped{.ends_before = 1,
                                          .color = kRed,
                                          .bells_before = 1,
                                          .blanks = 11,
                                          .text = "The archiver did not end within {} seconds and was stopped !!!",
                                          .ends_after = 1};

// Where no archive may be touched, before anything is renamed: a path that
// a DOS command line cannot carry, and a copy of an archive left by an
// earlier run, which may be the only one.
inline constexpr Message kBlankInPath{
    .color = kRed, .bells_before = 1, .blanks = 11, .text = "A blank in the path cannot reach the archiver:", .ends_after = 1};
inline constexpr Message kCopyInTheWay{.color = kRed,
                                       .bells_before = 1,
                                       .blanks = 11,
                                       .text = "PLIXARC.$$$ of an earlier run is in the way - please look at it !!",
                                       .ends_after = 1};
// The record of what an archive holds besides its files has the same rule.
inline constexpr Message kRecordInTheWay{.color = kRed,
                                         .bells_before = 1,
                                         .blanks = 11,
                                         .text = "PLIXINF.$$$ of an earlier run is in the way - please look at it !!",
                                         .ends_after = 1};
inline constexpr Message kPathShown{.blanks = 11, .text = "{}", .ends_after = 1};
// The archive work directory is no plain directory of this user: a link
// there may lead to any folder, which clearing it would empty.
inline constexpr Message kWorkDirNotOwn{.color = kRed,
                                        .bells_before = 1,
                                        .blanks = 11,
                                        .text = "PLIXTMP.$$$ is not a folder of your own - please look at it !!",
                                        .ends_after = 1};
// A member bears the work file's name, which stamping must not take.
inline constexpr Message kWorkNameInArchive{.ends_before = 1,
                                            .color = kRed,
                                            .bells_before = 1,
                                            .blanks = 11,
                                            .text = "A file in the archive is named PLIX$$$.TMP, as the work file !!",
                                            .ends_after = 1};

// The work names these texts spell out are the ones the run works under.
static_assert(names(kTempNotCreated, kArchiveWorkDir) && names(kDryWorkDirHolds, kArchiveWorkDir) &&
              names(kWorkDirNotOwn, kArchiveWorkDir));
static_assert(names(kCopyInTheWay, kArchiveCopyName) && names(kRecordInTheWay, kArchiveRecordName) &&
              names(kWorkNameInArchive, kWorkFileName));

}  // namespace plix::archive_messages
