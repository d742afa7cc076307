// Archives made by the real archivers, stamped by the binary through the
// archiver programs of archivers/: the modules inside come out stamped, the
// archive keeps its date, and a hostile archive changes nothing outside
// the work directory. Skipped where an archiver is not installed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "archivers/archiver_support.h"
#include "fixtures/module_builders.h"
#include "support/test_host.h"

namespace plix::testing {
namespace {

using fixtures::Bytes;

constexpr time_t kOldDate = 946684800;  // 2000-01-01

bool have(const std::string& tool) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    if (access((std::string(dir) + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

Bytes module_named(const std::string& title) {
  fixtures::ModSpec recipe;
  recipe.title = title;
  recipe.sample_names = {"kick", "snare"};
  return fixtures::build_mod(recipe);
}

// Bytes no archiver can pack small: the archive stays over 8,192 bytes.
std::string noise() {
  std::string out(12000, '\0');
  uint32_t x = 12345;
  for (char& c : out) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

bool stamped(const Bytes& mod) {
  return mod.size() > 100 && std::memcmp(mod.data() + 20 + 30 * 2, "mark\0", 5) == 0;
}

// A shell command line of the test's own, with names the test chose.
int sh(const std::string& dir, const std::string& command) {
  return run_in_shell(dir, command + " >/dev/null 2>&1", {{"PATH", "/usr/bin:/bin"}}).status;
}

struct RealCase {
  const char* name;
  std::vector<const char*> tools;
  const char* make;       // makes the archive from SONG.MOD and README.TXT in the folder
  const char* archive;
  const char* settings;   // PLIX.CFG lines
  const char* result;     // the archive afterwards
  const char* unpack;     // unpacks the result into the folder "out"
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

class RealArchives : public ::testing::TestWithParam<RealCase> {
 protected:
  void SetUp() override {
    for (const char* tool : GetParam().tools) {
      if (!have(tool)) GTEST_SKIP() << tool << " is not installed (see the README's archive section)";
    }
    if (access(PLIX_ARCHIVERS_DIR "PKZIP.EXE", X_OK) != 0) GTEST_SKIP() << "the archiver programs are not built";
  }
  TempDir dir;
};

TEST_P(RealArchives, ModulesInsideComeOutStamped) {
  const RealCase& c = GetParam();
  ASSERT_EQ(mkdir((dir / "src").c_str(), 0755), 0);
  fixtures::write_file(dir / "src/SONG.MOD", module_named("inside"));
  write_text(dir / "src/README.TXT", noise());
  ASSERT_EQ(sh(dir / "src", c.make), 0) << c.make;
  ASSERT_EQ(rename((dir / ("src/" + std::string(c.archive))).c_str(), (dir / c.archive).c_str()), 0);
  const timespec times[2] = {{0, UTIME_OMIT}, {kOldDate, 0}};
  utimensat(AT_FDCWD, (dir / c.archive).c_str(), times, 0);
  write_text(dir / "PLIX.CFG", std::string("MOD mark\nUTILS " PLIX_ARCHIVERS_DIR "\n") + c.settings);

  const BinaryRun run = run_binary(dir.path(), {c.archive}, {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Stamping of Archive done...OK !!"), std::string::npos) << run.out;
  ASSERT_TRUE(exists(dir / c.result)) << run.out;
  if (std::string(c.result) != c.archive) {
    EXPECT_FALSE(exists(dir / c.archive));
  }
  struct stat st {};
  stat((dir / c.result).c_str(), &st);
  EXPECT_EQ(st.st_mtime, kOldDate);
  EXPECT_FALSE(exists(dir / "PLIXARC.$$$"));

  // Read back with the real tool: the module is stamped, the other file whole.
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  ASSERT_EQ(sh(dir.path(), c.unpack), 0) << c.unpack;
  // LHA archives of DOS origin hold their names in lower case.
  const auto unpacked = [&](const std::string& name) {
    std::string low = name;
    for (char& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return exists(dir / ("out/" + name)) ? dir / ("out/" + name) : dir / ("out/" + low);
  };
  EXPECT_TRUE(stamped(fixtures::read_file(unpacked("SONG.MOD"))));
  EXPECT_EQ(read_text(unpacked("README.TXT")), noise());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RealArchives,
    ::testing::Values(
        RealCase{"zip_to_zip", {"zip", "unzip"}, "zip -q SONGS.ZIP SONG.MOD README.TXT", "SONGS.ZIP", "PACK SAME\n",
                 "SONGS.ZIP", "unzip -q SONGS.ZIP -d out"},
        RealCase{"arj_to_arj", {"arj"}, "arj a -y SONGS.ARJ SONG.MOD README.TXT", "SONGS.ARJ", "PACK SAME\n", "SONGS.ARJ",
                 "cd out && arj e -y ../SONGS.ARJ"},
        RealCase{"lzh_to_lzh", {"jlha", "lhasa"}, "jlha a SONGS.LZH SONG.MOD README.TXT", "SONGS.LZH", "PACK SAME\n",
                 "SONGS.LZH", "cd out && lhasa e ../SONGS.LZH"},
        RealCase{"lha_to_lzh", {"jlha", "lhasa"}, "jlha a SONGS.LHA SONG.MOD README.TXT", "SONGS.LHA", "PACK SAME\n",
                 "SONGS.LZH", "cd out && lhasa e ../SONGS.LZH"},
        RealCase{"zip_to_arj", {"zip", "unzip", "arj"}, "zip -q SONGS.ZIP SONG.MOD README.TXT", "SONGS.ZIP", "PACK ARJ\n",
                 "SONGS.ARJ", "cd out && arj e -y ../SONGS.ARJ"},
        RealCase{"zip_to_lzh", {"zip", "unzip", "jlha", "lhasa"}, "zip -q SONGS.ZIP SONG.MOD README.TXT", "SONGS.ZIP",
                 "PACK LHA\n", "SONGS.LZH", "cd out && lhasa e ../SONGS.LZH"},
        // No Debian tool makes a RAR: this runs where the non-free rar is installed.
        RealCase{"rar_to_zip", {"rar", "unar", "zip", "unzip"}, "rar a -inul SONGS.RAR SONG.MOD README.TXT", "SONGS.RAR",
                 "PACK ZIP\n", "SONGS.ZIP", "unzip -q SONGS.ZIP -d out"},
        RealCase{"arc_through_gus", {"arc", "nomarch", "zip", "unzip"}, "arc a SONGS.ARC SONG.MOD README.TXT", "SONGS.ARC",
                 "UNPACK GUS\nPACK ZIP\n", "SONGS.ZIP", "unzip -q SONGS.ZIP -d out"}),
    [](const ::testing::TestParamInfo<RealCase>& info) { return std::string(info.param.name); });

// A ZIP built byte by byte with the names no tool writes: nothing outside
// the work directory is made or changed, and no link is followed.
TEST(RealArchivesHostile, ChangeNothingOutsideTheWorkDirectory) {
  if (!have("zip") || !have("unzip") || access(PLIX_ARCHIVERS_DIR "PKZIP.EXE", X_OK) != 0) {
    GTEST_SKIP() << "zip, unzip or the archiver programs are missing";
  }
  const Bytes mod = module_named("hostile");
  const std::string module(mod.begin(), mod.end());
  using archivers::Member;
  // Every trick at once, and the two that unzip passes without a warning.
  for (bool every_trick : {true, false}) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "work").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "outside").c_str(), 0755), 0);
    write_text(dir / "outside/target.txt", "not to be touched");
    std::vector<Member> members = {
        {"LINK.MOD", "../outside/target.txt", Member::kSymlink},
        {"sub/", "", Member::kDirectory},
        {"GOOD.MOD", module},
        {"NOISE.TXT", archivers::noise(10000)},
    };
    if (every_trick) {
      members.push_back({"../X.MOD", module});
      members.push_back({dir / "outside/Y.MOD", module});
      members.push_back({"sub/../../Z.MOD", module});
    }
    const std::string zip = archivers::build_zip(members);
    write_text(dir / "work/EVIL.ZIP", zip);
    write_text(dir / "work/PLIX.CFG", std::string("MOD mark\nUTILS " PLIX_ARCHIVERS_DIR "\nPACK SAME\n"));
    const BinaryRun run = run_binary(dir / "work", {"EVIL.ZIP"}, {{"PATH", "/usr/bin:/bin"}});
    EXPECT_NE(run.status, 2) << run.out;
    EXPECT_EQ(read_text(dir / "outside/target.txt"), "not to be touched");
    EXPECT_EQ(archivers::tree(dir / "outside"), (std::vector<std::string>{"target.txt"}));
    EXPECT_FALSE(exists(dir / "X.MOD"));
    EXPECT_FALSE(exists(dir / "Z.MOD"));
    for (const std::string& name : archivers::tree(dir / "work")) {
      EXPECT_TRUE(name == "EVIL.ZIP" || name == "PLIX.CFG" || name.rfind("PLIXTMP.$$$/", 0) == 0) << name;
    }
    // An unpacker may refuse such an archive: then it is as it was. When it
    // is repacked, it holds regular files only, the module stamped.
    if (run.status != 0) {
      EXPECT_TRUE(every_trick) << run.out;
      EXPECT_EQ(read_text(dir / "work/EVIL.ZIP"), zip) << run.out;
      continue;
    }
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
    ASSERT_EQ(sh(dir.path(), "unzip -q work/EVIL.ZIP -d out"), 0) << run.out;
    // The folder entry comes back with the archive: folders are kept.
    EXPECT_EQ(archivers::tree(dir / "out"), (std::vector<std::string>{"GOOD.MOD", "NOISE.TXT", "sub/"})) << run.out;
    EXPECT_TRUE(stamped(fixtures::read_file(dir / "out/GOOD.MOD")));
  }
}

// Long names: the archive is reached through its alias, and comes back
// under its own name, converted ones too. Its neighbour shares the alias's
// beginning, so the programs must number the aliases as plix does.
TEST(RealArchivesLongNames, ComeBackUnderTheirNames) {
  if (!have("zip") || !have("unzip") || !have("arj") || access(PLIX_ARCHIVERS_DIR "PKZIP.EXE", X_OK) != 0) {
    GTEST_SKIP() << "zip, unzip, arj or the archiver programs are missing";
  }
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "src").c_str(), 0755), 0);
  fixtures::write_file(dir / "src/Long Member.mod", module_named("inside"));
  write_text(dir / "src/README.TXT", noise());
  ASSERT_EQ(sh(dir / "src", "zip -q ../'Ballz Song.zip' 'Long Member.mod' README.TXT"), 0);
  ASSERT_EQ(sh(dir / "src", "zip -q ../'Ballzsong remix.zip' README.TXT"), 0);
  write_text(dir / "PLIX.CFG", std::string("MOD mark\nUTILS " PLIX_ARCHIVERS_DIR "\nPACK SAME\n"));
  BinaryRun run = run_binary(dir.path(), {"Ballz Song.zip"}, {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Processing: BALLZS~1.ZIP (Ballz Song.zip)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Processing: PLIXTMP.$$$\\LONGME~1.MOD (Long Member.mod)"), std::string::npos) << run.out;
  EXPECT_TRUE(exists(dir / "Ballz Song.zip"));
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  ASSERT_EQ(sh(dir.path(), "unzip -q 'Ballz Song.zip' -d out"), 0);
  EXPECT_TRUE(stamped(fixtures::read_file(dir / "out/Long Member.mod")));
  // Converted, with a backup of the old archive beside it; another line, so
  // that the module inside is stamped again.
  write_text(dir / "PLIX.CFG", std::string("MOD mark\nMOD more\nUTILS " PLIX_ARCHIVERS_DIR "\nPACK ARJ\n"));
  run = run_binary(dir.path(), {"Ballz Song.zip", "/B"}, {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(archivers::tree(dir.path()),
            (std::vector<std::string>{"Ballz Song.arj", "Ballz Song.bak", "Ballzsong remix.zip", "PLIX.CFG", "out/",
                                      "out/Long Member.mod", "out/README.TXT", "src/", "src/Long Member.mod",
                                      "src/README.TXT"}))
      << run.out;
}

// The archives of the corpus, under the names they were found with: each
// is repacked (a RAR, which no Debian tool packs, as a ZIP), keeps the
// user's spelling and its date, and holds all it held. One whose only
// module is refused (a full 15-sample one) comes back byte for byte.
TEST(RealArchivesCorpus, EveryArchiveRepacked) {
  const std::string corpus = corpus_dir();
  if (corpus.empty()) GTEST_SKIP() << "the corpus folder is missing";
  if (!have("unzip") || !have("zip") || !have("unar") || !have("lsar") || !have("lhasa") || !have("jlha") ||
      access(PLIX_ARCHIVERS_DIR "PKZIP.EXE", X_OK) != 0) {
    GTEST_SKIP() << "an archiver or the archiver programs are missing (see the README's archive section)";
  }
  struct Case {
    const char* file;
    const char* settings;
    const char* result;
    bool repacked = true;
  };
  const Case cases[] = {
      {"SpaceDebris.zip", "PACK SAME\n", "SpaceDebris.zip"},
      {"ponylips.rar", "PACK ZIP\n", "ponylips.zip"},
      {"l0_lzhuff1.lzh", "PACK SAME\n", "l0_lzhuff1.lzh"},
      {"l2_lzhuff7.lzh", "PACK SAME\n", "l2_lzhuff7.lzh", false},
      {"zipdata2.zip", "PACK SAME\nCONVERT\n", "zipdata2.zip"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string original = read_text(corpus + "/archive/" + c.file);
    if (original.empty()) continue;
    write_text(dir / c.file, original);
    const timespec times[2] = {{0, UTIME_OMIT}, {kOldDate, 0}};
    utimensat(AT_FDCWD, (dir / c.file).c_str(), times, 0);
    write_text(dir / "PLIX.CFG", std::string("MOD mark\nUTILS " PLIX_ARCHIVERS_DIR "\n") + c.settings);
    // A 15-sample module of the corpus is stamped only so.
    const BinaryRun run = run_binary(dir.path(), {c.file, "/NO_MOD_SIG"}, {{"PATH", "/usr/bin:/bin"}});
    if (!c.repacked) {
      EXPECT_EQ(run.status, 1) << c.file << "\n" << run.out;
      EXPECT_EQ(run.out.find("RePacking"), std::string::npos) << c.file << "\n" << run.out;
      EXPECT_EQ(read_text(dir / c.file), original) << c.file;
      EXPECT_EQ(dir.names(), (std::vector<std::string>{"PLIX.CFG", c.file})) << c.file;
      continue;
    }
    EXPECT_EQ(run.status, 0) << c.file << "\n" << run.out;
    EXPECT_NE(run.out.find("Stamping of Archive done...OK !!"), std::string::npos) << c.file;
    ASSERT_TRUE(exists(dir / c.result)) << c.file;
    struct stat st {};
    stat((dir / c.result).c_str(), &st);
    EXPECT_EQ(st.st_mtime, kOldDate) << c.file;
    // As many members as before, read by one tool for both.
    std::string before, after;
    archivers::run_tool_in(dir.path(), {"lsar", corpus + "/archive/" + c.file}, &before);
    archivers::run_tool_in(dir.path(), {"lsar", c.result}, &after);
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    EXPECT_EQ(lines(after), lines(before)) << c.file << "\nbefore:\n" << before << "after:\n" << after;
  }
}

}  // namespace
}  // namespace plix::testing
