// Writes plix's bash completion from the table of its options, so that the
// completion offers exactly what the parser takes.
#include <iostream>
#include <string>

#include "run/option_table.h"

int main() {
  std::string gnu;  // long options and short forms
  std::string dos;  // DOS switches
  for (const plix::OptionRow& row : plix::kOptionTable) {
    // An option that takes a value is offered with its '='.
    gnu.append(" ").append(row.value.empty() ? plix::long_spelling(row) : std::string("--").append(row.long_name).append("="));
    if (!row.short_form.empty()) gnu.append(" ").append(row.short_form);
    if (row.dos_form.starts_with('/')) dos.append(" ").append(row.dos_form);
  }
  std::cout << "# bash completion for plix(1), made from its table of options.\n"
               "_plix() {\n"
               "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} i\n"
               "  COMPREPLY=()\n"
               "  # After \"--\" every word is a file.\n"
               "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
               "    if [[ ${COMP_WORDS[i]} == -- ]]; then\n"
               "      COMPREPLY=($(compgen -f -- \"$cur\"))\n"
               "      return\n"
               "    fi\n"
               "  done\n"
               "  # The value of --config is a file, as the next word or behind '=', which\n"
               "  # bash makes a word of its own.\n"
               "  if [[ $prev == --config && $cur == = ]]; then\n"
               "    COMPREPLY=($(compgen -f))\n"
               "    return\n"
               "  fi\n"
               "  if [[ $prev == --config || ( $prev == = && ${COMP_WORDS[COMP_CWORD-2]} == --config ) ]]; then\n"
               "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
               "    return\n"
               "  fi\n"
               "  case $cur in\n"
               "    --config=*)\n"
               "      COMPREPLY=($(compgen -f -P --config= -- \"${cur#--config=}\"))\n"
               "      ;;\n"
               "    -*)\n"
               "      COMPREPLY=($(compgen -W \""
            << gnu.substr(1)
            << "\" -- \"$cur\"))\n"
               "      [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace\n"
               "      ;;\n"
               "    @*)\n"
               "      COMPREPLY=($(compgen -f -P @ -- \"${cur#@}\"))\n"
               "      ;;\n"
               "    /*)\n"
               "      # A DOS switch, or an absolute path.\n"
               "      COMPREPLY=($(compgen -W \""
            << dos.substr(1)
            << "\" -- \"$cur\") $(compgen -f -- \"$cur\"))\n"
               "      ;;\n"
               "    *)\n"
               "      COMPREPLY=($(compgen -f -- \"$cur\"))\n"
               "      ;;\n"
               "  esac\n"
               "}\n"
               "complete -o filenames -F _plix plix\n";
}
