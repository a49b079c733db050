#pragma once
class EcuLink;

// Shows what the link tells the user, each as a message box with the program's title, and asks
// its ignition question, while the link exists.
void showLinkNotices(EcuLink &link);
