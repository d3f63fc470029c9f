#pragma once
// The script module "ServerStateChecker" over the channel-status checker.
void initServerStateChecker();
