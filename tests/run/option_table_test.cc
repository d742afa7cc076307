/*
 * Holds the option table to its lookup functions and to the texts that repeat its names. One test
 * goes from a row through each lookup and expects the same row back. The next searches the man
 * page, completion script and README for the names, then takes the man page's long options back to
 * the table. The last runs the completion in bash and compares its output with a line built from
 * the rows, so a new row is checked without a change here.
 */
#include "run/option_table.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "core/options.h"
#include "support/test_host.h"

namespace plix {
namespace {

// How the man page writes a spelling: every '-' escaped.
std::string in_roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '-') out += '\\';
    out += c;
  }
  return out;
}

TEST(OptionTable, EveryRowIsFoundByItsSpellings) {
  std::set<std::string_view> names;
  for (const OptionRow& row : kOptionTable) {
    if (row.id == OptionId::kEndOfOptions) continue;
    EXPECT_TRUE(names.insert(row.long_name).second) << row.long_name;
    // Addresses are compared, so the lookup has to return the element of kOptionTable itself, not
    // an equal copy.
    EXPECT_EQ(long_option(row.long_name), &row);
    if (!row.short_form.empty()) {
      EXPECT_EQ(short_option(row.short_form), &row);
    }
    if (row.dos_form.size() == 2) {
      EXPECT_EQ(dos_letter_option(row.dos_form[1]), &row);
    }
    EXPECT_LE(row.help.size(), 50u) << row.long_name;
  }
  EXPECT_EQ(long_option(""), nullptr);
  EXPECT_EQ(short_option("-x"), nullptr);
  EXPECT_EQ(dos_letter_option('Q'), nullptr);
  EXPECT_EQ(all_spellings(*long_option("recursive")), "-r, /R, --recursive");
  EXPECT_EQ(all_spellings(*long_option("config")), "@FILE, --config=FILE");
}

// The man page, the bash completion, the help and the README name every
// option the parser takes, and the man page and the completion no other.
TEST(OptionTable, TheManPageAndTheCompletionListEveryOptionAndNoOther) {
  const std::string man = testing::read_text(PLIX_TESTS_DIR "/../doc/plix.1.in");
  const std::string completion = testing::read_text(PLIX_COMPLETION);
  const std::string readme = testing::read_text(PLIX_TESTS_DIR "/../README.md");
  ASSERT_FALSE(man.empty());
  ASSERT_FALSE(completion.empty());
  // The completion's words, as bash's compgen -W splits them.
  std::set<std::string> offered;
  // A word ends at white space, a double quote or a parenthesis, so "-r /R" in quotes gives -r and
  // /R.
  const std::regex word(R"([^\s"()]+)");
  for (auto it = std::sregex_iterator(completion.begin(), completion.end(), word); it != std::sregex_iterator(); ++it) {
    offered.insert(it->str());
  }
  std::set<std::string> table;
  for (const OptionRow& row : kOptionTable) {
    const std::string name = std::string("--").append(row.long_name);
    table.insert(name);
    EXPECT_NE(man.find(in_roff(name)), std::string::npos) << name;
    EXPECT_NE(readme.find(std::string("`").append(name)), std::string::npos) << name;
    // An option with a value is offered with its equals sign: --config= counts, a bare --config
    // does not.
    EXPECT_EQ(offered.count(row.value.empty() ? name : name + "="), 1u) << name;
    for (std::string_view form : {row.short_form, row.dos_form}) {
      if (form.empty() || form.starts_with('@')) continue;
      EXPECT_NE(man.find(in_roff(form)), std::string::npos) << form;
      EXPECT_EQ(offered.count(std::string(form)), 1u) << form;
    }
  }
  // Matches the escaped form: for \-\-dry\-run the group holds dry\-run, which is unescaped below
  // to --dry-run before the lookup.
  const std::regex long_word(R"(\\-\\-([a-z][a-z\\-]*))");
  for (auto it = std::sregex_iterator(man.begin(), man.end(), long_word); it != std::sregex_iterator(); ++it) {
    const std::string name = std::string("--").append(std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
    EXPECT_EQ(table.count(name), 1u) << name << " is in the man page, not in the table";
  }
}

// The completion itself, run by bash as readline would run it.
TEST(OptionTable, TheCompletionOffersTheTablesOptions) {
  testing::TempDir dir;
  testing::write_text(dir / "my.cfg", "");
  // COMP_CWORD is the index of the last argument, so that is the word being completed. The
  // separate = mirrors readline, which splits words there.
  const std::string script = "source '" PLIX_COMPLETION "'\n"
                             "offer() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _plix 2>/dev/null;"
                             " echo \"${COMPREPLY[*]}\"; }\n"
                             "offer plix --\n offer plix /NO\n offer plix --config m\n offer plix --config = m\n"
                             " offer plix -- --b\n";
  // The script travels in an environment variable, so the outer shell does not interpret its
  // quotes and dollar signs.
  const testing::BinaryRun run = testing::run_in_shell(dir.path(), "bash -c \"$SCRIPT\"", {{"SCRIPT", script}});
  std::string every;
  for (const OptionRow& row : kOptionTable) {
    every += std::string(every.empty() ? "" : " ").append("--").append(row.long_name).append(row.value.empty() ? "" : "=");
  }
  // One line per offer call; the last is empty because nothing is offered after a bare --.
  EXPECT_EQ(run.out, every + "\n/NO_MOD_SIG\nmy.cfg\nmy.cfg\n\n") << run.err;
}

}  // namespace
}  // namespace plix
