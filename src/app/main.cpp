// zelvaro: the command line's subcommands, one table.
#include <clocale>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "app/cli.h"
#include "app/help.h"
#include "desktop/gui.h"

namespace {

// One row ties a command's name, texts and entry point together. The dispatch in main, the listing
// of Usage and the text of Help read the same rows, so a new row is at once runnable, listed and
// documented. The rows are filled by position, so a change in the order of these fields must be
// followed in every row.
struct Subcommand {
  // Matched whole and case-sensitively. The words main answers before its table search (help,
  // --help, -h, --version, -V) would never reach a row of that name.
  const char* name;
  // Holds no line end of its own, since Usage and Help each put it into a line and end that line.
  const char* usage;
  // Must end with a line end, because Help adds none after it.
  const char* description;  // what `zelvaro NAME --help` says below the usage
  bool setNames;             // the help lists the --set names
  // The returned value becomes the exit status of the process unchanged.
  int (*run)(int argc, char** argv);  // argv[0] is the subcommand
};

const Subcommand kSubcommands[] = {
    {"gui", "zelvaro [gui [VIDEO]]",
     "Opens the desktop window (zelvaro without arguments does too, when a display is set).\n"
     "VIDEO, when given, is opened as if it had been dropped on the window: the automatic run\n"
     "starts on it. The window needs a display of at least 1024 x 768 pixels with 24-bit\n"
     "colour; F1 in the window shows the workflow and the keys.\n",
     false, GuiCommand},
    {"run", "zelvaro run SCRIPT|-",
     "Runs the workspace commands of SCRIPT (or of the standard input for -), one per line:\n"
     "  open PATH, set NAME VALUE, press LABEL, pass analysis|fine-tune, import TABLE PATH,\n"
     "  export TABLE PATH, bitmap SLOT PATH, print NAME   (# starts a comment, \"...\" groups words)\n"
     "`zelvaro run -- SCRIPT` reads a script whose name starts with - (also one called -).\n"
     "The whole script is read first: an unknown verb, name, button or table exits 2 before\n"
     "anything runs; a command that fails stops the script with exit 1.\n",
     false, RunCommand},
    {"sample", "zelvaro sample OUT.avi [--noise] [--static-object] [--fps N] [--size WxH] [--scene Z,DX,DY] "
               "[--release-phase F] [--seed N] [--hand-covers-ball]",
     "Writes the built-in synthetic pitch clip (two seconds) and its truth file.\n"
     "  --noise           a camera's noise in every frame\n"
     "  --static-object   a still white object beside the flight\n"
     "  --fps N           the same two seconds at N frames per second (1 to 1000; default 29.97)\n"
     "  --size WxH        the frame's size in pixels (even sides; default 320x240)\n"
     "  --scene Z,DX,DY   the scene zoomed by Z about the centre and moved by DX, DY of the frame\n"
     "                    (y upward), so the players stand elsewhere than the default marks\n"
     "  --release-phase F the release F of a frame after a frame (0 <= F < 1; default: on frame 20)\n"
     "  --seed N          a pitch of another speed (0: the pitch as drawn)\n"
     "  --hand-covers-ball  the hand over the ball for a 29.97th of a second after the release\n"
     "  --                the end of the options: the next word is OUT.avi, even one starting with -\n",
     false, SampleCommand},
    {"analyze", "zelvaro analyze VIDEO [--out DIR] [--set NAME=VALUE]... [--fit|--no-fit] [--quiet] [--json] [--verbose]",
     "Analyses one pitch: both passes, the spline, the 3D flight and the result picture, and\n"
     "writes the tables, bitmaps, trajectory.png, report.html and summary.json into DIR.\n"
     "The speed is the last line on standard output, for example\n"
     "  Release 79.3 mph (74.3\u201384.9), plate 72.6 mph; flight 0.50 s; ball in 14 of 14 frames; results in s.zelvaro/\n"
     "(or, without a route, what to try); in DIR/report.html, a page to open, print or send; and in\n"
     "DIR/summary.json as release_speed_mph and plate_speed_mph (m/s and the ranges beside them).\n"
     "  --out DIR         the output folder (default: <video stem>.zelvaro beside the video):\n"
     "                    a new or empty one, or one Zelvaro wrote before (it holds .zelvaro-output);\n"
     "                    only the outputs are replaced there, and only once the video has opened\n"
     "  --set NAME=VALUE  a parameter, as below; may be repeated\n"
     "  --fit             fit the settings to the clip first (Fit to Clip; a value set stays)\n"
     "  --no-fit          never fit: without it, a run that finds no route or a doubtful\n"
     "                    flight fits the settings to the clip, says so and runs again, and\n"
     "                    follows the ball by its motion where that finds more of its flight\n"
     "  --quiet           no progress on stderr (stdout keeps the result line)\n"
     "  --json            summary.json's text on stdout instead of the result line\n"
     "  --verbose         also the window's failure boxes, as the window would show them\n"
     "  --                the end of the options: the next word is the video, even one starting with -\n"
     "Exit codes: 0 reconstructed, 3 no route found or the clip's timing unusable, 1 the video\n"
     "could not be read (or was replaced meanwhile), an output not written or the memory ran out,\n"
     "2 bad usage.\n",
     true, AnalyzeCommand},
    {"batch", "zelvaro batch CLIP... [--list FILE] [--out DIR] [--shard K/N] [--jobs N] [--set NAME=VALUE]... "
              "[--fit|--no-fit] [--quiet] [--verbose]",
     "Analyses many pitches, several at once, each exactly as analyze would, into\n"
     "DIR/<clip stem>.zelvaro/ (a second clip of the same stem gets <stem>-2.zelvaro, and so on,\n"
     "in the order given), and writes DIR/pitches.csv and DIR/pitches.json with one row per clip.\n"
     "Each clip's result line (as analyze prints it, after the clip's name) goes to stdout as the\n"
     "clip finishes; progress goes to stderr.\n"
     "  --list FILE       the clips of FILE too, one path a line, where --list stands among the\n"
     "                    clips (LF or CR LF line ends; empty lines, lines of blanks and lines\n"
     "                    starting with # are skipped; every other byte, blanks and non-UTF-8\n"
     "                    bytes too, is the path's)\n"
     "  --out DIR         the folder of the clips' folders and the two tables (default: .)\n"
     "  --shard K/N       one task of a season on a cluster: of the clips (the whole list, the\n"
     "                    same on every task) analyse every N-th from the K-th on (0 <= K < N)\n"
     "                    into the folders a batch of the whole list gives them, and write this\n"
     "                    shard's table as DIR/shards/K-of-N.csv and .json, not DIR/pitches.*;\n"
     "                    the N tasks run at once into one DIR, a second task of one shard is\n"
     "                    refused, and a task run again redoes its shard alone. Then `zelvaro\n"
     "                    collect DIR` (docs/cluster.md)\n"
     "  --jobs N          clips analysed at once (default: one per core); never more than the\n"
     "                    memory takes: four fifths of MemAvailable (/proc/meminfo) over about\n"
     "                    16 MB + 32 bytes a pixel of the largest clip's frame a clip (280 MB at\n"
     "                    3840 x 2160), less where the memory cgroup's limit leaves less, and\n"
     "                    within an address-space limit (ulimit -v) when set\n"
     "  --set NAME=VALUE  a parameter for every clip, as below; may be repeated\n"
     "  --fit, --no-fit   as for analyze, for every clip\n"
     "  --quiet           no progress on stderr (the result lines stay on stdout)\n"
     "  --verbose         also each clip's failure boxes\n"
     "  --                the end of the options: every word after it is a clip, even one starting with -\n"
     "Exit codes: 0 every clip reconstructed, 3 some had no route or no usable timing, 1 some\n"
     "could not be read or written (or ran out of memory), 2 bad usage.\n"
     "The two tables are replaced as the clips finish: at any moment they hold a row for each\n"
     "finished clip, which agrees with its folder. A clip that fails leaves nothing in its folder.\n",
     true, BatchCommand},
    {"collect", "zelvaro collect DIR [--quiet]",
     "Writes DIR/pitches.csv and DIR/pitches.json of a season whose shards ran into DIR\n"
     "(zelvaro batch ... --out DIR --shard K/N, one task a shard): the rows of every shard's\n"
     "table in the order of the list, byte for byte what one zelvaro batch of the whole list\n"
     "writes. When a shard's table is missing, incomplete or not as zelvaro wrote it, nothing is\n"
     "written: it names each such shard, why, and its clips that have no row, and the shards to\n"
     "run again. A table that is not Zelvaro's under either name is never replaced.\n"
     "Exit codes: 0 the tables written, 1 the season is not whole or a file could not be read\n"
     "or written (DIR is locked by a task of it still running), 2 bad usage.\n",
     false, CollectCommand},
};

// The caller picks stream and code together: standard output and 0 when the listing was asked for,
// standard error and 2 when the command line was wrong. The code is handed back so that main can
// print and leave in one return.
int Usage(std::ostream& out, int code) {
  out << "usage:\n";
  for (const Subcommand& s : kSubcommands) out << "  " << s.usage << '\n';
  // --version has no row in the table, so its line is written by hand after the loop.
  out << "  zelvaro --version\n"
         "`zelvaro COMMAND --help` tells more of each.\n";
  return code;
}

// Goes to standard output with 0, since help that was asked for is a result and not an error.
int Help(const Subcommand& s) {
  std::cout << "usage: " << s.usage << "\n\n" << s.description;
  // The leading line end leaves a blank line between the description, which has ended its own last
  // line, and the names.
  if (s.setNames) std::cout << '\n' << SetNamesHelp();
  return 0;
}

// Looks for a help flag anywhere among the subcommand's words, not just in first place, so
// `zelvaro analyze a.avi --help` counts.
bool AsksForHelp(int argc, char** argv) {
  // Starts at 2 to pass over the program and the subcommand. A -- ends the search: in `zelvaro
  // analyze -- --help` the last word is left to the command as a video's name.
  for (int i = 2; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Keeps the C library's number reading and printing on the decimal point, whatever LANG or
  // LC_NUMERIC say. A program starts in this locale anyway; the call states the dependence.
  std::setlocale(LC_ALL, "C");
  // After this branch argv[1] is known to exist.
  if (argc < 2) {
    // Without a display the bare command ends as a usage error instead of trying to open a window.
    if (!DisplayAvailable()) return Usage(std::cerr, 2);
    // A writable array, because argv's elements are char* and a string literal does not convert to
    // that.
    static char gui[] = "gui";
    // Ends with a null pointer as main's own argv does; the count of 1 passed below leaves it out.
    char* args[] = {gui, nullptr};
    return GuiCommand(1, args);
  }
  // A std::string, so that the == comparisons below compare characters and not pointers.
  const std::string name = argv[1];
  // Only the first word is looked at: `zelvaro help run` prints the general listing too.
  if (name == "-h" || name == "--help" || name == "help") return Usage(std::cout, 0);
  if (name == "--version" || name == "-V") {
    std::cout << "zelvaro " << ZelvaroVersion() << '\n';
    return 0;
  }
  for (const Subcommand& s : kSubcommands) {
    if (name != s.name) continue;
    // Asked before the command starts, so a request for help does none of its work, even when the
    // other arguments are wrong.
    if (AsksForHelp(argc, argv)) return Help(s);
    try {
      // Shifts the words by one: `zelvaro run -- -x` arrives with argc 4 and RunCommand sees 3,
      // with "run" at 0 and "--" at 1.
      return s.run(argc - 1, argv + 1);
    } catch (const std::bad_alloc&) {
      // Unwinding has already freed what the command's local objects held. The code is 1, not 2,
      // since the command line was not at fault; other exceptions are not caught here.
      std::cerr << "zelvaro: out of memory\n";
      return 1;
    }
  }
  // Reached only when no row matched, as a matching row returns on each path. The reason comes
  // before the listing, both on standard error, so standard output stays empty for a caller that
  // reads it.
  std::cerr << "zelvaro: unknown command " << name << '\n';
  return Usage(std::cerr, 2);
}
