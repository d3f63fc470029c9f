#pragma once
// The script module "net": the scripts' hold on the game connection and the authentication
// connection (handlers, phase windows, connecting, account, state, chat switches) and their
// game requests. A missing or unreadable argument answers None and does nothing, as does every
// method while there is no game stream.
void initnet();
