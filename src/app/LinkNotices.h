#pragma once
class EcuLink;

// Shows what the link tells the user, each as a message box with the program's title, and asks
// its ignition question, while the link exists. Wired where the link is made: its signals are
// the link's own, the answer goes back through its owner's calls (LinkUpkeep).
void showLinkNotices(EcuLink &link);
