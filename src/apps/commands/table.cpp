/*
 * Holds the commands as constant rows: usage and help text, the options allowed, a check of the
 * request and the function that carries it out. A check answers with the complaint to show, or
 * with an empty string when the request may go ahead. Rows that work through Commands give a
 * function taking it; view, pack, split and join have nullptr there and name a function of their
 * own after it.
 */
#include "apps/commands/table.h"

#include "apps/commands/checks.h"
#include "apps/commands/conversations.h"
#include "apps/commands/readable_files.h"

namespace apps {

namespace {

// The help text lists them in this order.
constexpr Command Table[] = {
    {"list", "",
     "the calculator's variables, one a line:\nNAME<TAB>TYPE<TAB>SIZE, then free<TAB>BYTES\n", 0,
     [](const Request &r) -> std::string { return r.words.empty() ? "" : "list takes no names"; },
     [](Commands &c) { c.List(); }},
    {"get", "NAME... | --all [-d DIR]", "each variable into its own variable file\n", All | Dir,
     [](const Request &r) { return Choice(r, 0); }, [](Commands &c) { c.Get(); }},
    {"group", "FILE NAME... | --all",
     "the variables into one group file (.86g added\nwhen FILE has no extension)\n", All,
     [](const Request &r) {
         // Tested first, because the next line reads words[0]. The explicit std::string makes both
         // returns deduce one type, which a bare literal would not.
         if (r.words.empty()) return std::string("group needs a FILE");
         // A quoted empty argument still counts as a word, so it is refused here. Choice gets 1
         // where get passes 0, since FILE takes the first word.
         return r.words[0].empty() ? "group: '' is no file name" : Choice(r, 1);
     },
     [](Commands &c) { c.Group(); }},
    {"send", "FILE...", "variable and group files to the calculator\n", 0,
     [](const Request &r) -> std::string {
         // The declared return type turns either literal into a std::string.
         return r.words.empty() ? "send needs at least one FILE" : "";
     },
     [](Commands &c) { c.Send(); }},
    {"shot", "FILE",
     "the calculator's screen: a PNG when FILE ends in\n.png, otherwise a BMP (.bmp added when "
     "FILE has\nno extension)\n",
     0,
     [](const Request &r) -> std::string {
         // Exactly one: both no FILE and a second one are refused.
         return r.words.size() == 1 ? "" : "shot takes one FILE";
     },
     [](Commands &c) { c.Shot(); }},
    {"receive", "[-d DIR] [-o FILE]",
     "what the calculator sends from its LINK menu:\neach variable into its variable file, a "
     "backup\ninto FILE\n",
     Dir | Output | Wait,
     [](const Request &r) -> std::string {
         // The folder and file are given with -d and -o, so a plain word has no meaning here.
         return r.words.empty() ? "" : "receive takes no names";
     },
     [](Commands &c) { c.Receive(); }},
    {"restore", "FILE.86b",
     "a backup put back on the calculator, in place of\nall it holds, once its user agrees there\n",
     Wait,
     [](const Request &r) -> std::string {
         return r.words.size() == 1 ? "" : "restore takes one FILE";
     },
     [](Commands &c) { c.Restore(); }},
    {"keys", "KEY...",
     "keys pressed on the calculator, in turn: ENTER,\nF1, UP, A, a, 7, 0xNN... (a wrong name "
     "lists "
     "all)\n",
     0,
     [](const Request &r) {
         // The count is checked first, so CheckKeys is given at least one key.
         return r.words.empty() ? std::string("keys needs at least one KEY")
                                : CheckKeys(r.words, "keys:");
     },
     [](Commands &c) { c.Keys(); }},
    {"run", "NAME", "the program NAME started on the calculator: QUIT,\nCLEAR, its name, ENTER\n",
     0, CheckRun, [](Commands &c) { c.Run(); }},
    {"view", "FILE...",
     "what variable, group and backup files hold, as\ntext; --png FILE: the picture as a PNG;\n"
     "--csv: a list, vector or matrix as CSV\n",
     Csv | Png, CheckView, nullptr, View},
    {"pack", "FILE [-o FILE]",
     "a variable file from view's text, from CSV with\n--csv, or a picture from a 128x63 PNG\n",
     Output | Csv,
     [](const Request &r) -> std::string {
         // The output goes in -o, so a second plain word is an error.
         return r.words.size() == 1 ? "" : "pack takes one FILE";
     },
     nullptr, Pack},
    {"split", "GROUP.86g [-d DIR]", "each variable of a group into its own file\n", Dir,
     [](const Request &r) -> std::string {
         // One group at a time; the folder for its files comes with -d.
         return r.words.size() == 1 ? "" : "split takes one GROUP file";
     },
     nullptr, Split},
    {"join", "OUT.86g FILE...",
     "the variables of the files into one group file\n(.86g added when OUT has no extension)\n", 0,
     [](const Request &r) -> std::string {
         // OUT is the first word, so two words are the least: "join all.86g" alone is refused.
         return r.words.size() >= 2 ? "" : "join needs OUT and at least one FILE";
     },
     nullptr, Join},
    // RunCommand runs it itself: it looks at the cable before anything is said to it.
    {"check", "",
     "the link, step by step: the cables, the port's,\nthe calculator; what to do next\n", 0,
     [](const Request &r) -> std::string { return r.words.empty() ? "" : "check takes no names"; },
     [](Commands &) {}},
};

} // namespace

std::span<const Command> CommandTable() {
    // The span takes its length from the array, so a new row needs no count changed. Table lasts
    // as long as the program, and so the span stays valid for its callers.
    return Table;
}

} // namespace apps
