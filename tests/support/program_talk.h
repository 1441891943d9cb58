#pragma once
// The three conversations of the link tests, spoken by the program's own packet routines on the
// port its Out and In name: the listing, getting one variable and sending one. What comes back
// out of order is a test failure.
#include "ti86/variable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// One variable as the listing gives it.
struct Listed {
    std::string name;
    uint8_t type = 0;
    uint16_t size = 0;
    bool operator==(const Listed &) const = default;
};

struct Listing {
    uint32_t free = 0;
    std::vector<Listed> variables;
};

// What the listing of these variables must give.
std::vector<Listed> AsListed(const std::vector<ti86::Variable> &variables);

Listing ListCalculator();
std::vector<uint8_t> GetVariable(const ti86::Variable &variable); // its data
void SendVariable(const ti86::Variable &variable);

} // namespace testsupport
