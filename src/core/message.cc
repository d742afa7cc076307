#include "core/message.h"

#include <string>

namespace plix {

void show(Console& con, const Message& message, std::initializer_list<MessageArg> args) {
  // Program text goes out in as few writes as the arguments allow, put
  // together in a buffer whose room is kept from message to message. It is
  // filled anew after every write, so a message shown from within a write
  // would not mix with this one.
  static thread_local std::string pending;
  pending.assign(message.ends_before, '\n');
  if (!pending.empty()) con.write(pending);
  if (message.color != kSameColor) con.set_color(message.color);
  pending.assign(message.ends_ahead, '\n');
  pending.append(message.bells_before, '\a');
  pending.append(message.blanks, ' ');
  std::string_view text = message.text;
  const MessageArg* arg = args.begin();
  for (size_t mark = text.find("{}"); mark != std::string_view::npos; mark = text.find("{}")) {
    pending.append(text.substr(0, mark));
    text.remove_prefix(mark + 2);
    if (arg == args.end()) continue;
    switch (arg->kind) {
      case MessageArg::Kind::kText:
        pending.append(arg->text);
        break;
      case MessageArg::Kind::kNumber:
      case MessageArg::Kind::kModuleText:
      case MessageArg::Kind::kHostName:
        if (!pending.empty()) con.write(pending);
        pending.clear();
        if (arg->kind == MessageArg::Kind::kNumber) {
          write_number(con, arg->number, arg->width);
        } else if (arg->kind == MessageArg::Kind::kModuleText) {
          con.write_module_text(arg->text);
        } else {
          con.write_host_name(arg->text);
        }
        break;
    }
    ++arg;
  }
  pending.append(text);
  pending.append(message.bells_after, '\a');
  pending.append(message.ends_after, '\n');
  if (!pending.empty()) con.write(pending);
  if (message.pause_ms != 0 && con.pauses()) con.pause(message.pause_ms);
}

}  // namespace plix
