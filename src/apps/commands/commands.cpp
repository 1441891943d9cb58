// Booting the PC the commands run on, and running the one asked for.
#include "apps/commands/commands.h"

#include "apps/commands/command_host.h"
#include "apps/commands/conversations.h"
#include "apps/commands/link_check.h"
#include "apps/commands/reports.h"
#include "apps/commands/results.h"
#include "apps/commands/table.h"
#include "parallel/calc.h"
#include "pc/machine.h"
#include "pc/wire_trace.h"
#include "shell/main.h"
#include "shell/port.h"
#include "state/front_end.h"
#include "wiring/links.h"

#include <filesystem>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace apps {

namespace {

// The folder get writes into, made when missing; the PC's DOS starts there. What is wrong with
// it, or empty.
std::string EnterFolder(const std::string &folder) {
    std::error_code error;
    if (fs::exists(folder, error) && !fs::is_directory(folder, error)) return "not a directory";
    fs::create_directories(folder, error);
    return !error && chdir(folder.c_str()) == 0 ? "" : "cannot write";
}

} // namespace

int RunCommand(int argc, char **argv, const std::string &startPath,
               const wiring::Settings &settings) {
    FlushEachLine();
    Request request;
    std::string problem = Parse(argc, argv, CommandTable(), request);
    if (request.help) return std::cout << UsageText(CommandTable()), 0;
    if (request.version) return std::cout << "tarvik " TARVIK_VERSION "\n", 0;
    if (!problem.empty()) {
        std::cerr << "tarvik: " << problem << "\nTry 'tarvik --help'.\n";
        return 2;
    }
    if (request.command->onFiles) return request.command->onFiles(request);
    // A backup's file is named from where the command was given, whatever -d says.
    if (!request.output.empty()) request.outputPath = fs::absolute(request.output).string();
    std::string tracePath =
        request.trace.empty() ? settings.trace : fs::absolute(request.trace).string();
    if (std::string why = request.dir.empty() ? "" : EnterFolder(request.dir); !why.empty()) {
        std::cerr << "tarvik: " << request.dir << ": " << why << '\n';
        return 1;
    }
    pc::RealClock clock;
    std::string error;
    std::unique_ptr<pc::WireTrace> trace;
    if (!tracePath.empty() && !(trace = pc::WireTrace::Open(tracePath, clock, error))) {
        std::cerr << "tarvik: " << tracePath << ": cannot write the trace: " << error << '\n';
        return 1;
    }
    CommandHost host(clock, isatty(STDERR_FILENO));
    pc::Machine machine(clock, host);
    host.CountBits(machine.ports);
    // Nobody watches the lamps, so the virtual TI-86 need not keep a real one's pace. The check
    // says itself what is wrong with a cable.
    bool checking = request.command->verb == std::string("check");
    std::vector<wiring::PortProblem> problems;
    std::ostringstream toldByCheck;
    if (!wiring::WireLinks(machine, wiring::Pace::Fast, settings,
                           checking ? toldByCheck : std::cerr, &problems))
        return 1;
    Reports reports(host);
    Commands commands(request, host, reports);
    UseFrontEnd(commands);
    StartUp(startPath.c_str());
    if (request.lpt != 0 && request.lpt != LptPort) {
        LptPort = int8_t(request.lpt);
        PortInit();
    }
    if (checking) {
        bool answered = CheckLink(machine, wiring::LinkSetting{}, problems, LptPort, std::cout);
        LoseVars();
        return answered ? 0 : 1;
    }
    // A port noted unusable has been told of by the wiring, with the cause and the fix.
    bool unusable = !machine.ports.Port(LptPort) && !machine.ports.Description(LptPort).empty();
    if (machine.ports.Port(LptPort))
        request.command->run(commands);
    else if (!unusable)
        reports.Fail("LPT" + std::to_string(LptPort), Words(Cause::NoCable));
    LoseVars();
    return unusable ? 1 : reports.ExitStatus();
}

} // namespace apps
