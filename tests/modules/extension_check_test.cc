// The extension check: a module under a wrong extension comes out under the
// right one when that name is free, run through the whole program in-process.
#include "modules/extension_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fixtures/module_builders.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;

TEST(ExtensionCheck, RenamesWhenTheNameIsFree) {
  Sandbox box;
  write_text(box.path("PLIX.CFG"), "MOD  stamped\n");
  fixtures::write_file(box.path("Song.nst"), fixtures::build_mod({}));
  // The name is given in capitals while the file is Song.nst. The messages repeat the name as
  // given, but the renamed file keeps the spelling of its stem.
  EXPECT_EQ(box.run({"SONG.NST"}), 0);
  EXPECT_NE(box.con.text().find("Processing: SONG.NST\n\n"
                                "\a\aWARNING:File-Extension of SONG.NST does not match signature !\n\n"
                                "FileType: *.MOD      Ext: *.NST   File will be renamed !!!!!!!\n\n"
                                "MOD detected..."),
            std::string::npos)
      << box.con.text();
  // The renaming run pauses exactly once; the run that finds the name taken does not pause at all.
  EXPECT_EQ(box.con.pauses(), std::vector<unsigned>{500});
  // The new extension follows the letter case of the old one.
  const std::vector<std::string> names = box.dir.names();
  EXPECT_EQ(names, (std::vector<std::string>{"PLIX.CFG", "Song.mod"}));
}

TEST(ExtensionCheck, KeepsTheNameWhenTaken) {
  // A directory blocks the new name just as a file does, so both must lead to the same message and
  // exit level 0.
  for (bool directory : {false, true}) {
    Sandbox box;
    write_text(box.path("PLIX.CFG"), "MOD  stamped\n");
    const Bytes module = fixtures::build_mod({});
    fixtures::write_file(box.path("TUNE.XM"), module);
    if (directory) {
      ASSERT_EQ(mkdir(box.path("TUNE.MOD").c_str(), 0755), 0);
    } else {
      // The text is read back after the run to show that the file in the way was not replaced.
      write_text(box.path("TUNE.MOD"), "in the way");
    }
    EXPECT_EQ(box.run({"TUNE.XM"}), 0);
    EXPECT_NE(box.con.text().find("\a\aWARNING:File-Extension of TUNE.XM does not match signature !\n\n"
                                  "\n                       File could not be renamed !!!!\nMOD detected..."),
              std::string::npos)
        << box.con.text();
    EXPECT_TRUE(box.con.pauses().empty());
    EXPECT_NE(fixtures::read_file(box.path("TUNE.XM")), module);  // stamped under its old name
    if (!directory) {
      EXPECT_EQ(read_text(box.path("TUNE.MOD")), "in the way");
    }
  }
}

TEST(ExtensionCheck, NoExtensionAndAFailedStampKeepsTheOldName) {
  Sandbox box;
  write_text(box.path("PLIX.CFG"), "MOD  stamped\n");
  fixtures::ModSpec refused;
  // A MOD order table has 128 entries, so a song length of 129 is one too many and the stamp is
  // refused.
  refused.song_length_override = 129;
  const Bytes module = fixtures::build_mod(refused);
  fixtures::write_file(box.path("SONG"), module);
  EXPECT_EQ(box.run({"SONG"}), 1);
  // With no extension the message shows a bare "*" after "Ext:".
  EXPECT_NE(box.con.text().find("FileType: *.MOD      Ext: *   File will be renamed"), std::string::npos);
  // The renaming was announced, yet after the failed stamp the file is still SONG, with its bytes
  // unchanged.
  EXPECT_EQ(box.dir.names(), (std::vector<std::string>{"PLIX.CFG", "SONG"}));
  EXPECT_EQ(fixtures::read_file(box.path("SONG")), module);
}

}  // namespace
}  // namespace plix::testing
