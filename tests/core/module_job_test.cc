#include "core/module_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/options.h"
#include "core/stamp_lines.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

TEST(ModuleJob, TheWorkFileIsMadeBesideTheModuleAndMarked) {
  Sandbox box;
  ASSERT_EQ(mkdir(box.path("mods").c_str(), 0755), 0);
  OptionSet options;
  StampLines lines;
  TransferBuffer buffer;
  CurrentFile file;
  file.dir = box.path("MODS") + "\\";
  file.name = "SONG";
  file.ext = file.disk_ext = ".MOD";
  ModuleJob job{box.fs, box.con, options, lines, buffer, file};
  EXPECT_EQ(file.module_path(), box.path("MODS") + "\\SONG.MOD");
  ASSERT_TRUE(create_work_file(job));
  EXPECT_TRUE(file.work_created);
  EXPECT_NE(file.work, kNoHandle);
  box.fs.close(file.work);
  EXPECT_EQ(read_text(box.path("mods/PLIX$$$.TMP")), "");
  // A work file that cannot be made is not marked, so nothing is removed
  // in its name later.
  file.work = kNoHandle;
  file.work_created = false;
  box.fs.fail_call(FsOp::kCreate, 1, kDosAccessDenied, "PLIX$$$.TMP");
  EXPECT_FALSE(create_work_file(job));
  EXPECT_FALSE(file.work_created);
  EXPECT_EQ(file.work, kNoHandle);
}

}  // namespace
}  // namespace plix::testing
