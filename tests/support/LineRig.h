#pragma once
#include "app/LinkNotices.h"
#include "link/EcuLink.h"
#include "support/FakeView.h"
#include "support/PtyLine.h"
#include "support/TestEnv.h"

// A test of its own settings and messages, and the link on a pseudo-terminal line on which the
// test plays the unit, with a stand-in for the main window's controls.
struct LineRig {
    TestEnv env;
    PtyLine line;
    EcuLink link;
    FakeView view;
    LineRig() { showLinkNotices(link); }
    // Opens the link's port on the line.
    bool open()
    {
        return line.ready() && link.openScanned(line.portNumber(), QStringLiteral("9600,N,8,1")).opened();
    }
};
