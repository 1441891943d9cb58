// Booting the PC the commands run on, and running the one asked for.
#include "apps/commands/commands.h"

#include "apps/commands/command_host.h"
#include "apps/commands/conversations.h"
#include "apps/commands/reports.h"
#include "apps/commands/table.h"
#include "parallel/calc.h"
#include "pc/machine.h"
#include "shell/main.h"
#include "shell/port.h"
#include "state/front_end.h"
#include "wiring/links.h"

#include <filesystem>
#include <iostream>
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
    if (!request.output.empty()) request.output = fs::absolute(request.output).string();
    if (std::string why = request.dir.empty() ? "" : EnterFolder(request.dir); !why.empty()) {
        std::cerr << "tarvik: " << request.dir << ": " << why << '\n';
        return 1;
    }
    pc::RealClock clock;
    CommandHost host(clock, isatty(STDERR_FILENO));
    pc::Machine machine(clock, host);
    host.CountBits(machine.ports);
    // Nobody watches the lamps, so the virtual TI-86 need not keep a real one's pace.
    wiring::WireLinks(machine, wiring::Pace::Fast, settings);
    Reports reports(host);
    Commands commands(request, host, reports);
    UseFrontEnd(commands);
    StartUp(startPath.c_str());
    if (request.lpt != 0 && request.lpt != LptPort) {
        LptPort = int8_t(request.lpt);
        PortInit();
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
