#include "platform/alias_handover_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "scratch.h"

namespace plix {
namespace {

using testing::ScopedEnv;

// One directory's tables: an alias part given to a stem, and a pin.
AliasParts parts_of(const std::string& stem, const std::string& pinned) {
  AliasParts parts;
  EXPECT_TRUE(parts.give({stem, ""}, [](std::string_view) { return false; }));
  parts.pin(pinned, "SONG~1.BAK");
  return parts;
}

std::string text_of(const AliasParts& parts) {
  std::string text;
  parts.write_to(&text);
  return text;
}

TEST(PosixAliasHandover, AChildReadsTheTablesAsTheyWereGiven) {
  AliasTables given;
  given["/music/a"] = parts_of("Ballz Song", "song.bak");
  given["/music/b\tc"] = parts_of("Other Song", "other.bak");  // no line can hold the name
  given["/music/d"] = parts_of("Dance Tune", "dance.bak");
  const std::string path = share_alias_tables(given);
  ASSERT_FALSE(path.empty());
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the child's to read, nobody else's

  AliasTables read;
  {
    ScopedEnv handed(shared_alias_tables_variable(), path.c_str());
    read_shared_alias_tables(&read);
  }
  ::unlink(path.c_str());
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(text_of(read["/music/a"]), text_of(given["/music/a"]));
  EXPECT_EQ(text_of(read["/music/d"]), text_of(given["/music/d"]));
  EXPECT_EQ(read.count("/music/b\tc"), 0u);
}

TEST(PosixAliasHandover, NothingToHandOverOrNothingHandedOver) {
  EXPECT_EQ(share_alias_tables({}), "");
  AliasTables read;
  {
    ScopedEnv none(shared_alias_tables_variable(), nullptr);
    read_shared_alias_tables(&read);
  }
  {
    ScopedEnv gone(shared_alias_tables_variable(), "/nonexistent/plix-aliases");
    read_shared_alias_tables(&read);
  }
  EXPECT_TRUE(read.empty());
}

}  // namespace
}  // namespace plix
