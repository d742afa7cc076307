#include "run/command_line.h"

#include <gtest/gtest.h>

#include "core/options.h"

namespace plix {
namespace {

OptionSet switched(const std::vector<std::string>& params) {
  OptionSet options;
  options.per_file_backups = true;  // as a configuration keyword would leave it
  apply_switches(read_command_line(params), &options);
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

TEST(Switches, RecursiveAsSlashRDashRAndTheLongOption) {
  for (const char* param : {"/R", "/r", "-r", "-R", "/Recursive", "--recursive"}) {
    EXPECT_TRUE(switched({param, "x"}).recursive) << param;
  }
  for (const std::vector<std::string>& params : std::vector<std::vector<std::string>>{
           {"--RECURSIVE", "x"}, {"--recursiv", "x"}, {"/r/x.mod", "x"}, {"--", "--recursive"}, {"-r"}}) {
    EXPECT_FALSE(switched(params).recursive) << params[0];
  }
}

TEST(Switches, PathsAndEverythingAfterTheEndMarkAreNoSwitches) {
  // /home/... is not the switch /H; -B after "--" is a file name.
  const OptionSet paths = switched({"/backup/x.mod", "/b.", "--", "-A", "/X"});
  EXPECT_TRUE(paths.per_file_backups && paths.archives_enabled && !paths.diagnostics);
  EXPECT_TRUE(switched({"/x/NO_MOD_SIG", "x"}).mod_signature_required);
  EXPECT_TRUE(switched({"--", "xNO_MOD_SIG"}).mod_signature_required);
}

TEST(Operands, EveryParameterThatIsNeitherSwitchNorAt) {
  struct Case {
    std::vector<std::string> params;
    std::vector<std::string> operands;
    std::vector<std::string> configs;
  };
  const std::vector<Case> cases = {
      {{"/B", "@x.cfg", "song.mod", "other"}, {"song.mod", "other"}, {"x.cfg"}},
      // A '-' switch is never the file pattern.
      {{"-B", "song.mod"}, {"song.mod"}, {}},
      {{"/X"}, {}, {}},
      {{"", "song.mod"}, {"", "song.mod"}, {}},
      // A '/' parameter holding a further '/' or a '.' is a path.
      {{"/home/me/x.mod", "/srv/mods/", "/x.mod", "/B", "/Backup", "/NO_MOD_SIG", "/"},
       {"/home/me/x.mod", "/srv/mods/", "/x.mod"}, {}},
      // A lone '-' is no switch; "--" ends the switches and is no operand.
      {{"-", "--", "-B", "/B", "@y.cfg", "--"}, {"-", "-B", "/B", "@y.cfg", "--"}, {}},
      {{"--help", "a"}, {"a"}, {}},
  };
  for (const Case& c : cases) {
    const CommandLine line = read_command_line(c.params);
    EXPECT_EQ(line.operands(), c.operands) << c.params[0];
    EXPECT_EQ(line.config_names(), c.configs) << c.params[0];
  }
}

TEST(Operands, HelpAndVersionBeforeTheEndMark) {
  EXPECT_EQ(read_command_line({"a", "--help", "--version"}).info, InfoRequest::kHelp);
  EXPECT_EQ(read_command_line({"--version", "--help"}).info, InfoRequest::kVersion);
  EXPECT_EQ(read_command_line({"--", "--help"}).info, InfoRequest::kNone);
  EXPECT_EQ(read_command_line({"-help", "--HELP"}).info, InfoRequest::kNone);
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
      // A directory is never cut.
      {std::string(70, 'D') + "\\S.M", std::string(70, 'D') + "\\", "S", ".M"},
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
