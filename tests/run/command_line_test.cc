#include "run/command_line.h"

#include <gtest/gtest.h>

#include "run/options.h"

namespace plix {
namespace {

OptionSet switched(const std::vector<std::string>& params) {
  OptionSet options;
  options.per_file_backups = true;  // as a configuration keyword would leave it
  apply_switches(params, &options);
  return options;
}

TEST(Switches, SecondLetterActsAndSwitchesOverrideKeywords) {
  EXPECT_TRUE(switched({"x", "/Backup"}).per_file_backups);
  const OptionSet single = switched({"x", "/s"});
  EXPECT_TRUE(single.single_backup);
  EXPECT_FALSE(single.per_file_backups);
  EXPECT_FALSE(switched({"-a", "x"}).archives_enabled);
  const OptionSet many = switched({"/M", "-D", "/c", "/X", "x"});
  EXPECT_TRUE(many.modules_only && many.never_overwrite && many.always_convert && many.diagnostics);
  // One parameter: no switch pass at all.
  EXPECT_FALSE(switched({"/X"}).diagnostics);
  // A single character is no switch; other letters do nothing.
  const OptionSet none = switched({"/", "-", "/Q", "x"});
  EXPECT_TRUE(none.per_file_backups && none.archives_enabled && !none.diagnostics);
}

TEST(Switches, NoModSigInAnyCaseAfterTheFirstCharacter) {
  for (const char* param : {"/NO_MOD_SIG", "/no_mod_sig", "-No_Mod_Sig", "@NO_MOD_SIG", "xNO_MOD_SIG"}) {
    EXPECT_FALSE(switched({param, "x"}).mod_signature_required) << param;
  }
  EXPECT_TRUE(switched({"/NO_MOD_SIGS", "x"}).mod_signature_required);
  EXPECT_TRUE(switched({"NO_MOD_SIG", "x"}).mod_signature_required);
}

TEST(FileSpec, FirstParameterNotStartingWithSlashOrAt) {
  EXPECT_EQ(choose_file_spec({"/B", "@x.cfg", "song.mod", "other"}), "song.mod");
  EXPECT_EQ(choose_file_spec({"-B", "song.mod"}), "-B");  // a '-' switch is taken
  EXPECT_EQ(choose_file_spec({"/X"}), "");
  EXPECT_EQ(choose_file_spec({"", "song.mod"}), "");
}

TEST(FileSpec, SplitIntoDirNameExt) {
  struct Case {
    std::string path, dir, name, ext;
  };
  const std::vector<Case> cases = {
      {"SONG.MOD", "", "SONG", ".MOD"},
      {"C:\\MODS\\SONG.MOD", "C:\\MODS\\", "SONG", ".MOD"},
      {"MUSIC/MODS/*.S3M", "MUSIC/MODS/", "*", ".S3M"},
      {"C:SONG", "C:", "SONG", ""},
      {"A.B.C", "", "A.B", ".C"},
      {"LONGFILENAME.MODULE", "", "LONGFILE", ".MOD"},
      {"DIR.X\\SONG", "DIR.X\\", "SONG", ""},
      {"", "", "", ""},
      {std::string(70, 'D') + "\\S.M", std::string(67, 'D'), "S", ".M"},
  };
  for (const Case& c : cases) {
    const NameParts parts = split_name(c.path);
    EXPECT_EQ(parts.dir, c.dir) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.ext, c.ext) << c.path;
  }
}

}  // namespace
}  // namespace plix
