#pragma once

// Which Connect or unit-id scan took the link: a procedure whose ticket no longer holds (the line
// was lost, the close took the link, Connect was ended for it) sends nothing more.
using ConnectTicket = int;
