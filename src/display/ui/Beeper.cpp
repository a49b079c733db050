/*
 * Holds the one beeper that install() swaps and current() returns, at first a SystemBeeper.
 */
#include "display/ui/Beeper.h"

#include <QApplication>

void SystemBeeper::beep() { QApplication::beep(); }

namespace beeper {
namespace {
std::shared_ptr<Beeper> &installed()
{
    static std::shared_ptr<Beeper> one = std::make_shared<SystemBeeper>();
    return one;
}
} // namespace

void install(std::shared_ptr<Beeper> beeper)
{
    installed() = beeper ? std::move(beeper) : std::make_shared<SystemBeeper>();
}

// Don't keep the reference: the next install() may destroy its beeper.
Beeper &current() { return *installed(); }

} // namespace beeper
