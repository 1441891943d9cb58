/*
 * Turns the text of the environment setting or of the link file into a LinkPlan. ParseLinkPlan
 * cuts the text into items; each is tried as a word for all ports, then as lptN= with a cable,
 * whose word is looked up in the table of cable kinds and whose remainder is read as that kind's
 * row asks. Failed items are gathered and reported only at the end, when it is known whether the
 * plan as a whole is readable. Callers must look at that flag before they wire anything.
 */
#include "wiring/link_plan.h"

#include "wiring/cable_kinds.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace wiring {

namespace {

// Digits only, and no more than an int holds, as every number here is kept in one.
std::optional<unsigned> Number(std::string_view text) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
        value > unsigned(INT_MAX))
        return std::nullopt;
    return value;
}

std::string_view Trimmed(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// "/dev/ttyACM0@115200": the path, and the baud rate when the kind takes one and one is named.
std::optional<Assignment> Serial(const CableKind &kind, std::string_view text) {
    if (!text.starts_with(':')) return std::nullopt;
    text = text.substr(1);
    Assignment cable = Assignment::Of(kind.kind);
    // The last @ counts, so a path may hold one itself as long as a baud rate follows. For a kind
    // that takes only a path, an @ is simply part of it.
    size_t at = text.rfind('@');
    if (kind.takes == Takes::PathAndBaud && at != std::string_view::npos) {
        std::optional<unsigned> baud = Number(text.substr(at + 1));
        if (!baud || *baud == 0) return std::nullopt;
        cable.baud = *baud;
        text = text.substr(0, at);
    }
    // Checked after the baud rate is cut off, so that "gray:@9600", which names no tty, is refused
    // as well.
    if (text.empty()) return std::nullopt;
    cable.path = text;
    return cable;
}

// What follows a kind's word: "" for virtual, "0" for parport0, ":2" for silver:2, ...
std::optional<Assignment> Following(const CableKind &kind, std::string_view rest) {
    switch (kind.takes) {
    case Takes::Nothing:
        if (!rest.empty()) return std::nullopt;
        return Assignment::Of(kind.kind);
    case Takes::Index:
        if (std::optional<unsigned> index = Number(rest))
            return Assignment::Of(kind.kind, int(*index));
        return std::nullopt;
    case Takes::Which: {
        // A bare "silver" becomes number 1, exactly as "silver:1" does. The wiring compares whole
        // assignments to see whether a cable is already named, so both spellings have to give
        // equal values.
        if (rest.empty()) return Assignment::Of(kind.kind, 1);
        std::optional<unsigned> which =
            rest.starts_with(':') ? Number(rest.substr(1)) : std::nullopt;
        if (!which || *which == 0) return std::nullopt;
        return Assignment::Of(kind.kind, int(*which));
    }
    case Takes::Path:
    case Takes::PathAndBaud:
        return Serial(kind, rest);
    }
    return std::nullopt;
}

// What one port is assigned: "parport0", "silver:2", "gray:/dev/ttyUSB0", "none", ...
std::optional<Assignment> Assigned(std::string_view text) {
    // The first word that fits decides, and no later row is tried if the rest is wrong. This works
    // because no kind's word begins with another's; a new word must keep to that.
    for (const CableKind &kind : CableKinds())
        if (text.starts_with(kind.word)) return Following(kind, text.substr(kind.word.size()));
    return std::nullopt;
}

std::optional<LinkPlan::Mode> ModeNamed(std::string_view word) {
    using Mode = LinkPlan::Mode;
    if (word == "auto") return Mode::Auto;
    if (word == "virtual") return Mode::Virtual;
    if (word == "parport") return Mode::Parport;
    if (word == "none") return Mode::None;
    return std::nullopt;
}

// Applies one item; false when it is neither a word for all ports nor an assignment.
bool Apply(std::string_view item, LinkPlan &plan, bool &modeNamed) {
    if (std::optional<LinkPlan::Mode> mode = ModeNamed(item)) {
        plan.mode = *mode;
        modeNamed = true;
        return true;
    }
    // The length check comes first, as it makes the fourth and fifth characters and the substr(5)
    // below valid. "lpt1=" gets past it, but is refused by Assigned since no kind's word fits.
    if (item.size() < 5 || !item.starts_with("lpt") || item[4] != '=') return false;
    int lpt = item[3] - '0';
    if (lpt < 1 || lpt > pc::Ports::Count) return false;
    std::optional<Assignment> cable = Assigned(item.substr(5));
    if (!cable) return false;
    plan.lpt[lpt - 1] = *cable;
    // Assignments alone leave the other ports empty. A word for all ports wins wherever it stands:
    // "auto,lpt1=silver" and "lpt1=silver,auto" both end in Auto.
    if (!modeNamed) plan.mode = LinkPlan::Mode::None;
    return true;
}

// What an item not understood would be: a port's cable given without its port is most likely
// meant for LPT1.
std::string Hint(std::string_view item) {
    // "silver" alone gets the hint lpt1=silver. An item such as "lpt4=silver" gets none, as it
    // does not begin with a cable's word.
    if (!Assigned(item)) return "";
    return "; for LPT1 write lpt1=" + std::string(item);
}

constexpr const char *Forms =
    "auto, virtual, parport or none, or lpt1= to lpt3= with parportN, silver, silver:N, "
    "gray:TTY, gray:TTY@BAUD, black:TTY, virtual or none, separated by commas";

// The file's text; nothing when there is no such file. A file that is there but cannot be read
// leaves why in error.
std::optional<std::string> FileText(const std::string &path, std::string &error) {
    std::ifstream file(path);
    if (!file) {
        // errno is read straight after the failed open, before another call can change it. A
        // missing file leaves error empty, which is how the caller tells it from one that cannot
        // be read.
        if (errno != ENOENT) error = std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

LinkPlan ParseLinkPlan(std::string_view text, std::string_view source, std::ostream &errors) {
    LinkPlan plan;
    bool modeNamed = false;
    std::vector<std::string_view> notUnderstood;
    int understood = 0;
    while (!text.empty()) {
        size_t end = text.find_first_of(",#\n");
        std::string_view item = Trimmed(text.substr(0, end));
        if (!item.empty()) {
            if (Apply(item, plan, modeNamed))
                understood++;
            else
                notUnderstood.push_back(item);
        }
        // The item before the # has been applied by now. Moving end to the newline skips the
        // comment whole, so commas inside it do not start new items; without a newline the text is
        // finished.
        if (end != std::string_view::npos && text[end] == '#') end = text.find('\n', end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    // Text that is empty or only comments is readable and means the defaults. One good item among
    // bad ones is enough too, while "foo" alone is not.
    plan.readable = understood > 0 || notUnderstood.empty();
    for (std::string_view item : notUnderstood)
        errors << "tarvik: " << source << ": not understood" << (plan.readable ? ", left out" : "")
               << ": " << item << Hint(item) << '\n';
    if (!plan.readable)
        errors << "tarvik: " << source << ": nothing understood, so no port is wired; write "
               << Forms << '\n';
    return plan;
}

std::string LinkFilePath(const Settings &settings) {
    return settings.configHome.empty() ? "" : settings.configHome + "/tarvik/link";
}

LinkPlan ConfiguredLinkPlan(const Settings &settings, std::ostream &errors) {
    // A link setting that is not empty is used alone: even when it turns out unreadable, the file
    // is not tried.
    if (!settings.link.empty()) return ParseLinkPlan(settings.link, "TARVIK_LINK", errors);
    std::string path = LinkFilePath(settings), error;
    if (std::optional<std::string> text = FileText(path, error))
        return ParseLinkPlan(*text, path, errors);
    LinkPlan plan;
    if (!error.empty()) {
        errors << "tarvik: " << path << ": cannot read: " << error << '\n';
        plan.readable = false;
    }
    return plan;
}

} // namespace wiring
