#include "run/command_line.h"

#include <gtest/gtest.h>

#include <tuple>

#include "core/options.h"

namespace plix {
namespace {

// The fields the switches set.
auto effects(const OptionSet& o) {
  return std::make_tuple(o.per_file_backups, o.single_backup, o.archives_enabled, o.modules_only, o.never_overwrite,
                         o.always_convert, o.recursive, o.diagnostics, o.mod_signature_required);
}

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
           {"/r/x.mod", "x"}, {"--", "--recursive"}, {"-R"}}) {
    EXPECT_FALSE(switched(params).recursive) << params[0];
  }
  // -r is a short option: it acts alone too, as the long ones do.
  EXPECT_TRUE(switched({"-r"}).recursive);
  EXPECT_TRUE(switched({"--recursive"}).recursive);
}

// Each long option does what its DOS twin does, in the same order.
TEST(Switches, EveryLongOptionActsAsItsDosTwin) {
  auto switched = [](const std::vector<std::string>& params) {
    OptionSet options;
    apply_switches(read_command_line(params), &options);
    return options;
  };
  size_t twins = 0;
  for (const OptionRow& row : kOptionTable) {
    if (row.dos_form.empty() || row.dos_form[0] != '/') continue;
    ++twins;
    const auto dos = effects(switched({std::string(row.dos_form), "x"}));
    EXPECT_EQ(effects(switched({long_spelling(row), "x"})), dos) << row.long_name;
    EXPECT_NE(effects(switched({"x", "y"})), dos) << row.long_name << " does nothing";
  }
  EXPECT_EQ(twins, 9u);
  // The last of two switches wins, whichever their spelling.
  EXPECT_TRUE(switched({"--backup", "/S", "x"}).single_backup);
  EXPECT_TRUE(switched({"/S", "--backup", "x"}).per_file_backups);
  // Long options act alone, DOS switches do not.
  EXPECT_TRUE(switched({"--single-backup"}).single_backup);
  EXPECT_FALSE(switched({"/S"}).single_backup);
}

TEST(Switches, TheLinuxOnesWithoutTwins) {
  EXPECT_TRUE(switched({"--no-pause"}).no_pause);
  EXPECT_TRUE(switched({"--dry-run", "x"}).dry_run);
  EXPECT_TRUE(switched({"-n"}).dry_run);
  // -N and /N keep the DOS rule: a letter that does nothing.
  EXPECT_FALSE(switched({"-N", "x"}).dry_run);
  EXPECT_FALSE(switched({"/n", "x"}).dry_run);
}

TEST(UsageErrors, UnknownWordsAndWrongValuesBeforeTheEndMark) {
  struct Case {
    std::vector<std::string> params;
    UsageError::Kind kind;
    std::string option;
  };
  using K = UsageError::Kind;
  const std::vector<Case> cases = {
      {{"--backpu", "x"}, K::kUnknown, "--backpu"},
      {{"x", "--RECURSIVE"}, K::kUnknown, "--RECURSIVE"},
      {{"--recursiv"}, K::kUnknown, "--recursiv"},
      {{"--NO_MOD_SIG"}, K::kUnknown, "--NO_MOD_SIG"},
      {{"--=x"}, K::kUnknown, "--=x"},
      {{"--backup=yes", "x"}, K::kTakesNoValue, "--backup"},
      {{"x", "--config"}, K::kNeedsValue, "--config"},
      {{"--config=", "x"}, K::kNeedsValue, "--config"},
      // The first wrong one is told.
      {{"--help", "--bogus", "--config"}, K::kUnknown, "--bogus"},
      {{"--", "--bogus"}, K::kNone, ""},
      {{"-help", "-x", "/bogus", "-NO_MOD_SIG"}, K::kNone, ""},
  };
  for (const Case& c : cases) {
    const UsageError error = read_command_line(c.params).error;
    EXPECT_EQ(error.kind, c.kind) << c.params[0];
    EXPECT_EQ(error.option, c.option) << c.params[0];
  }
}

TEST(Operands, TheConfigurationByAtAndByTheLongOption) {
  const CommandLine line = read_command_line({"@a.cfg", "--config=b.cfg", "song.mod", "--config", "c.cfg", "--", "--config=d"});
  EXPECT_EQ(line.config_names(), (std::vector<std::string>{"a.cfg", "b.cfg", "c.cfg"}));
  EXPECT_EQ(line.operands(), (std::vector<std::string>{"song.mod", "--config=d"}));
  // The value of --config is no switch and no operand.
  EXPECT_EQ(read_command_line({"--config", "-B"}).operands(), std::vector<std::string>{});
  EXPECT_FALSE(switched({"--config", "/A", "x"}).archives_enabled == false);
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
  EXPECT_EQ(read_command_line({"-h"}).info, InfoRequest::kHelp);
  EXPECT_EQ(read_command_line({"x", "-V"}).info, InfoRequest::kVersion);
  EXPECT_EQ(read_command_line({"--", "--help"}).info, InfoRequest::kNone);
  EXPECT_EQ(read_command_line({"-help", "-H", "/h", "-v"}).info, InfoRequest::kNone);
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
