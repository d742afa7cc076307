// The aliases a run has given, handed to its child processes: an archiver
// program that plix starts reaches every file by the name plix showed for
// it, and a stem keeps its alias while its file lies aside under a work
// name.
#pragma once

#include <string>
#include <unordered_map>

#include "dos/short_names.h"

namespace plix {

// The alias parts of every directory seen, by its canonical host path.
using AliasTables = std::unordered_map<std::string, AliasParts>;

// The variable in which a child finds the path of the tables handed over.
const char* shared_alias_tables_variable();

// The tables written to a new private file; its path, or "" when there is
// nothing to hand over or the file cannot be written. The caller removes
// the file.
std::string share_alias_tables(const AliasTables& tables);

// The tables a parent process handed over, added to `tables`; nothing when
// there are none.
void read_shared_alias_tables(AliasTables* tables);

}  // namespace plix
