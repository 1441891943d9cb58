#pragma once
// The commands of the table, on a machine whose program has started: each holds the program's
// own conversations and tells what became of them.
#include "apps/commands/arguments.h"
#include "apps/commands/command_host.h"
#include "apps/commands/reports.h"
#include "state/state.h"

#include <functional>
#include <string>
#include <vector>

namespace apps {

class Commands {
  public:
    Commands(const Request &request, CommandHost &host, Reports &reports)
        : request_(request), host_(host), reports_(reports) {}

    void List();
    void Get();
    void Group();
    void Send();
    void Shot();
    void Receive();
    void Restore();
    void Keys();
    void Run();

  private:
    void Fail(const std::string &what, const std::string &why) { reports_.Fail(what, why); }
    void Begin(const std::string &what, uint64_t total);
    bool ListCalculator();
    void ForChosen(size_t first, const std::function<void(int)> &take);
    std::string Shown(const std::string &file) const;
    void Check(const std::string &what, const std::string &file, const struct FileState &before);
    void Press(const std::vector<std::string> &keys);
    long WaitSeconds() const;
    bool NameOffered(const VarType &var, char *name, size_t size);
    void Land(const char *name, bool written);
    void GetOne(const VarType &var);
    void SendOne(const std::string &path);

    static Commands *Receiving; // whose receive the program's conversation reports to

    const Request &request_;
    CommandHost &host_;
    Reports &reports_;
};

} // namespace apps
