// zelvaro: the command line's subcommands, one table.
#include <clocale>
#include <cstring>
#include <iostream>
#include <string>

#include "app/cli.h"

namespace {

struct Subcommand {
  const char* name;
  const char* usage;
  int (*run)(int argc, char** argv);  // argv[0] is the subcommand
};

const Subcommand kSubcommands[] = {
    {"gui", "zelvaro gui [VIDEO]           the desktop window (also: zelvaro with no arguments)", GuiCommand},
    {"run", "zelvaro run SCRIPT|-          workspace commands, one per line", RunCommand},
    {"sample", "zelvaro sample OUT.avi [--noise] [--static-object] [--fps N]", SampleCommand},
    {"analyze", "zelvaro analyze VIDEO [--out DIR] [--set NAME=VALUE]... [--quiet]", AnalyzeCommand},
};

int Usage(std::ostream& out, int code) {
  out << "usage:\n";
  for (const Subcommand& s : kSubcommands) out << "  " << s.usage << '\n';
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C");
  if (argc < 2) {
    if (!DisplayAvailable()) return Usage(std::cerr, 2);
    static char gui[] = "gui";
    char* args[] = {gui, nullptr};
    return GuiCommand(1, args);
  }
  const std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") return Usage(std::cout, 0);
  for (const Subcommand& s : kSubcommands)
    if (name == s.name) return s.run(argc - 1, argv + 1);
  std::cerr << "zelvaro: unknown command " << name << '\n';
  return Usage(std::cerr, 2);
}
