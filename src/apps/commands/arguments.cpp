/*
 * Turns the command line into a Request, or into one sentence saying what is wrong with it, and
 * lays out the usage text. Parse lets getopt_long split the words, storing values as they come and
 * keeping the first problem met. Only after the last word is the command looked up, since options
 * may stand before it; options limited to certain commands are then held against its option bits.
 * The command's own check has the last say. The same table of commands feeds the lookup, the
 * messages about misplaced options and the usage text.
 */
#include "apps/commands/arguments.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

namespace apps {

namespace {

// Values of the options that have no one-letter form, beyond every letter.
enum LongOnly : int {
    // Starting at 256 keeps these apart from the character codes getopt_long returns; OptionText
    // and Unknown tell long from short by the same bound.
    AllOption = 256,
    ForceOption,
    LptOption,
    WaitOption,
    TraceOption,
    HelpOption,
    VersionOption,
    CsvOption,
    PngOption
};

constexpr option LongOptions[] = {
    {"all", no_argument, nullptr, AllOption},
    {"force", no_argument, nullptr, ForceOption},
    {"lpt", required_argument, nullptr, LptOption},
    {"wait", required_argument, nullptr, WaitOption},
    {"trace", required_argument, nullptr, TraceOption},
    {"help", no_argument, nullptr, HelpOption},
    {"version", no_argument, nullptr, VersionOption},
    {"csv", no_argument, nullptr, CsvOption},
    {"png", required_argument, nullptr, PngOption},
    {nullptr, 0, nullptr, 0},
};

// Words in their order ('-'), our own messages (':'), -d and -o with a value.
constexpr const char *ShortOptions = "-:d:o:";

constexpr const char *Header = "usage: tarvik [COMMAND [OPTION]...]\n"
                               "Without a command, the program in its window. The commands:\n";

constexpr const char *OptionsText =
    R"(Options:
  --lpt N    the printer port of the cable, 1 to 3 (default: the one in tarvik.ini)
  --force    replace existing files; without it they are left alone and reported
  -d DIR     the folder get, receive and split write into, made when missing (default:
             the current one)
  -o FILE    the file receive writes a backup into (default: backup-YYYYMMDD-HHMMSS.86b);
             the variable file pack makes (default: its name and type's extension)
  --csv      view and pack a list, vector or matrix as comma-separated values
  --png FILE the PNG view writes a picture into
  --wait S   how long receive and restore wait for the calculator, in seconds
             (default 60; 0: for ever)
  --all      every variable on the calculator
  --trace F  a line into the file F for each packet on the wire and each event of the
             link, as it happens: attach it to a report (also TARVIK_TRACE=F)
  --help     this text
  --version  the version
  --         the words after it are names or files, even those that begin with -
Exit status: 0 when all was done, 1 when something failed (each said on standard error),
2 for a usage error.
)";

// An option as the user writes it, from its value.
std::string OptionText(int value) {
    if (value < 256) return std::string("-") + char(value);
    // The closing entry of the table has a null name, which must be tested before it is made into
    // a string.
    for (const option &o : LongOptions)
        if (o.name && o.val == value) return std::string("--") + o.name;
    return "";
}

// The option getopt did not take, from where it stopped.
std::string Unknown(int argc, char **argv) {
    // getopt leaves the option's value in optopt when a long option was given a value it does not
    // take: --all=1 gives "--all takes no value".
    if (optopt >= 256) return OptionText(optopt) + " takes no value";
    if (optopt != 0) return "no option " + OptionText(optopt);
    // For an unknown long name optopt is 0 and optind has already moved past the word, so the word
    // is the one before. It is cut at the equals sign: --nosuch=5 gives "no option --nosuch".
    std::string word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    return "no option " + word.substr(0, word.find('='));
}

// "get", "get and group", "get, group and send".
std::string Joined(const std::vector<std::string> &names) {
    std::string text;
    for (size_t i = 0; i < names.size(); i++)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// What is wrong with giving the option to command: one not every command takes.
std::string Misplaced(Option option, const Command &command, std::span<const Command> commands) {
    // An empty answer means the command takes the option; note then has to be given it harmlessly,
    // as Parse does below.
    if (command.options & option) return "";
    std::vector<std::string> takers;
    for (const Command &c : commands)
        if (c.options & option) takers.push_back(c.verb);
    std::string name = option == Dir      ? "-d"
                       : option == Output ? "-o"
                       : option == Wait   ? "--wait"
                       : option == Csv    ? "--csv"
                       : option == Png    ? "--png"
                                          : "--all";
    return name + " is for " + Joined(takers) + (takers.size() == 1 ? " only" : "");
}

// The verb must match exactly, and the pointer returned points into commands, so the table must
// outlive the Request that keeps it.
const Command *Find(const std::string &verb, std::span<const Command> commands) {
    for (const Command &c : commands)
        if (verb == c.verb) return &c;
    return nullptr;
}

} // namespace

// Returns an empty string when the request can be carried out. Words are appended and unset
// options left untouched, so request must come in fresh, with a negative wait: zero or more counts
// as --wait given.
std::string Parse(int argc, char **argv, std::span<const Command> commands, Request &request) {
    std::string problem, verb;
    bool hasVerb = false, dirGiven = false, outputGiven = false;
    // The first word is the command and the rest are its words, wherever options stand: "--force
    // get A B" gives the verb get and the words A and B.
    auto word = [&](const char *text) {
        if (hasVerb)
            request.words.push_back(text);
        else
            verb = text, hasVerb = true;
    };
    auto note = [&](const std::string &what) {
        if (problem.empty()) problem = what;
    };
    optind = 0; // from the start, whatever was parsed before
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ShortOptions, LongOptions, nullptr)) != -1;) {
        switch (c) {
        case 1:
            word(optarg);
            break;
        case AllOption:
            request.all = true;
            break;
        case 'd':
            request.dir = optarg;
            dirGiven = true;
            break;
        case 'o':
            request.output = optarg;
            outputGiven = true;
            break;
        case WaitOption:
            // An empty value would pass the digits test, hence the look at its first character. At
            // most 8 digits are let through, so atol cannot overflow.
            if (*optarg && strspn(optarg, "0123456789") == strlen(optarg) && strlen(optarg) < 9)
                request.wait = atol(optarg);
            else
                note("--wait takes a number of seconds");
            break;
        case TraceOption:
            request.trace = optarg;
            break;
        case ForceOption:
            request.force = true;
            break;
        case LptOption:
            if (strlen(optarg) == 1 && optarg[0] >= '1' && optarg[0] <= '3')
                request.lpt = optarg[0] - '0';
            else
                note("--lpt takes 1, 2 or 3");
            break;
        case HelpOption:
            request.help = true;
            break;
        case VersionOption:
            request.version = true;
            break;
        case CsvOption:
            request.csv = true;
            break;
        case PngOption:
            request.png = optarg;
            break;
        case ':':
            note(OptionText(optopt) + " needs a value");
            break;
        default:
            note(Unknown(argc, argv));
        }
    }
    // getopt_long stops at "--" without handing over what follows, so those words are taken here,
    // even ones like -x.
    for (; optind < argc; optind++)
        word(argv[optind]);
    // Help and version need no command, so they leave before one is asked for; a problem already
    // noted is still returned with them.
    if (request.help || request.version || !problem.empty()) return problem;
    if (!hasVerb) return "no command";
    request.command = Find(verb, commands);
    if (!request.command) return "no command '" + verb + "'";
    // The flags record that -d or -o was given, whatever its value, so even an empty one is
    // checked against the command.
    if (dirGiven) note(Misplaced(Dir, *request.command, commands));
    if (request.all) note(Misplaced(All, *request.command, commands));
    if (outputGiven) note(Misplaced(Output, *request.command, commands));
    if (request.wait >= 0) note(Misplaced(Wait, *request.command, commands));
    if (request.csv) note(Misplaced(Csv, *request.command, commands));
    if (!request.png.empty()) note(Misplaced(Png, *request.command, commands));
    return problem.empty() ? request.command->check(request) : problem;
}

std::string UsageText(std::span<const Command> commands) {
    constexpr size_t Column = 39; // where the texts about the commands begin
    std::string text = Header;
    for (const Command &c : commands) {
        std::string line =
            std::string("  tarvik ") + c.verb + (*c.synopsis ? " " : "") + c.synopsis;
        // Each line of about must end with a newline, as strchr has to find one. The first shares
        // its line with the synopsis, later ones are indented to the same column; a command with
        // an empty about is not listed.
        for (const char *about = c.about; *about;) {
            const char *end = strchr(about, '\n');
            // At least one space always parts the two: a synopsis line of 20 characters is padded
            // to 39, one of 45 to 46.
            line.resize(std::max(line.size() + 1, Column), ' ');
            text += line.append(about, end) + '\n';
            line.clear();
            about = end + 1;
        }
    }
    return text + OptionsText;
}

} // namespace apps
