#pragma once
#include <memory>

// The system beep of the dashboard alerts, behind an interface so that a headless test can
// count the beeps instead of hearing them.
class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

// The program's beeper: the desktop's own beep.
class SystemBeeper : public Beeper {
public:
    void beep() override;
};

// Counts instead of sounding.
class CountingBeeper : public Beeper {
public:
    void beep() override { ++count; }
    int count = 0;
};

namespace beeper {

// Every beep goes to `beeper`; nullptr puts the system beeper back.
void install(std::shared_ptr<Beeper> beeper);
Beeper &current();

} // namespace beeper
