#pragma once
// The commands of the table, on a machine whose program has started: each holds the program's
// own conversations and tells what became of them.
#include "apps/commands/arguments.h"
#include "apps/commands/command_host.h"
#include "apps/commands/reports.h"
#include "state/front_end.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace apps {

// The commands are the program's front end: they name what the calculator sends, answer every
// question as --force says, and follow each transfer's progress.
class Commands : public FrontEnd {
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

    Naming NameOffer(const VarType &var, char *name, size_t size) override;
    void Landed(const Item &item) override;
    int16_t RemoteRoom() override { return INT16_MAX; } // no pane: every variable it holds
    Answers HowAnswered() override { return request_.force ? Answers::Replace : Answers::Keep; }
    void Progress(const char *what, uint64_t total) override { host_.Follow(what, total); }

  private:
    void Fail(const std::string &what, const std::string &why) { reports_.Fail(what, why); }
    void NotAsked(const std::string &name) {
        Fail(name, "not asked: the calculator stopped answering");
    }
    bool ListCalculator();
    void ForChosen(size_t first, const std::function<void(int)> &take);
    std::string Shown(const std::string &file) const;
    void Tell(const Item &item, const std::string &what);
    void Press(const std::vector<std::string> &keys);
    long WaitSeconds() const;
    void GetOne(const VarType &var);
    bool GetNamedOne(const std::string &name, std::set<std::string> &got);
    void SendOne(const std::string &path);

    const Request &request_;
    CommandHost &host_;
    Reports &reports_;
};

} // namespace apps
